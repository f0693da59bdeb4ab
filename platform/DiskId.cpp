#include "platform/DiskId.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <linux/types.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace qv {

namespace {

// The file system's UUID, as Linux 6.9 and later give it (FS_IOC_GETFSUUID); older headers, these
// of Linux 6.1 among them, do not name it.
struct FsUuid {
    __u8 len;
    __u8 uuid[16];
};
#ifndef FS_IOC_GETFSUUID
#define FS_IOC_GETFSUUID _IOR(0x15, 0, struct FsUuid)
#endif

std::string Hex(const unsigned char* bytes, std::size_t size) {
    std::string hex;
    char digits[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        hex += digits;
    }
    return hex;
}

bool AllZero(const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// The name udev gives the block device dev in /dev/disk/by-uuid (a FAT volume's serial, say).
std::string UdevUuid(dev_t dev) {
    if (major(dev) == 0) return {};  // no block device: an anonymous device number
    DIR* dir = ::opendir("/dev/disk/by-uuid");
    if (!dir) return {};
    std::string found;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st {};
        if (e->d_name[0] != '.' && ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == dev) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The file system type, source and root of the mount of dev, as /proc/self/mountinfo gives them.
std::string MountOf(dev_t dev) {
    std::ifstream in("/proc/self/mountinfo");
    const std::string number = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    for (std::string line; std::getline(in, line);) {
        // "<id> <parent> <major:minor> <root> <mount point> <options> [<optional>...] - <type> <source> <options>"
        std::istringstream fields(line);
        std::string id, parent, device, root, field;
        fields >> id >> parent >> device >> root;
        if (device != number) continue;
        while (fields >> field && field != "-") {
        }
        std::string type, source;
        if (fields >> type >> source) return type + " " + source + " " + root;
    }
    return {};
}

constexpr std::string_view kUuid = "uuid ", kDevice = "dev ";

// A disk id with its UUID spelled one way, as the file system gives it: hex digits in lower case
// without dashes (udev writes "B7F32A3F-A19B-…" for what FS_IOC_GETFSUUID gives as "b7f32a3fa19b…").
std::string Spelled(const std::string& id) {
    if (id.rfind(kUuid, 0) != 0) return id;
    const std::size_t value = id.find(' ', kUuid.size()) + 1;
    if (value == 0) return id;
    std::string spelled = id.substr(0, value);
    for (const char c : std::string_view(id).substr(value))
        if (c != '-') spelled += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return spelled;
}

// Whether a file system's f_fsid is folded from its UUID (ext2/3/4, Btrfs), and so lasts. XFS, FAT,
// exFAT and F2FS fold the device number into it, which another plug changes.
bool FsidOfUuid(unsigned long long type) { return type == 0xEF53 || type == 0x9123683E; }

}  // namespace

std::string DiskIdOf(int fd) {
    struct stat st {};
    struct statfs fsStat {};
    if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fsStat) != 0) return {};
    DiskFacts facts;
    facts.type = static_cast<unsigned long long>(fsStat.f_type);
    facts.dev = st.st_dev;
    FsUuid uuid{};
    uuid.len = sizeof uuid.uuid;
    if (::ioctl(fd, FS_IOC_GETFSUUID, &uuid) == 0 && uuid.len > 0 && uuid.len <= sizeof uuid.uuid &&
        !AllZero(uuid.uuid, uuid.len))
        facts.uuid = Hex(uuid.uuid, uuid.len);
    else
        facts.uuid = UdevUuid(st.st_dev);
    const auto* fsid = reinterpret_cast<const unsigned char*>(&fsStat.f_fsid);
    if (!AllZero(fsid, sizeof fsStat.f_fsid)) facts.fsid = Hex(fsid, sizeof fsStat.f_fsid);
    // Only an anonymous device's mount names it (DiskIdFrom): a block device's is not read.
    if (major(st.st_dev) == 0) facts.mount = MountOf(st.st_dev);
    return DiskIdFrom(facts);
}

std::string DiskIdFrom(const DiskFacts& facts) {
    char type[24];
    std::snprintf(type, sizeof type, "%llx", facts.type);
    if (!facts.uuid.empty()) return Spelled(std::string(kUuid) + type + " " + facts.uuid);
    if (!facts.fsid.empty() && FsidOfUuid(facts.type)) return std::string("fsid ") + type + " " + facts.fsid;
    // A network share's or a FUSE mount's source lasts; a block device's is a device's name.
    if (!facts.mount.empty() && major(facts.dev) == 0) return "mount " + facts.mount;
    return std::string(kDevice) + std::to_string(static_cast<unsigned long long>(facts.dev));
}

DiskMatch CompareDisks(const std::string& noted, const std::string& now) {
    // A UUID noted as udev spelled it (by the build before) is the same UUID.
    const std::string spelled = Spelled(noted);
    if (spelled == now) return DiskMatch::Same;
    const auto kind = [](std::string_view id) { return id.substr(0, id.find(' ') + 1); };
    return kind(spelled) == kind(now) && kind(now) != kDevice ? DiskMatch::Other : DiskMatch::Unknown;
}

}  // namespace qv
