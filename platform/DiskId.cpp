#include "platform/DiskId.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <type_traits>

#include <dirent.h>
#include <fcntl.h>
#include <linux/types.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <blkid/blkid.h>

#include "platform/Mounts.h"
#include "platform/tempfiles/FdIo.h"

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

// A probe of libblkid, freed when its owner goes.
struct ProbeFree {
    void operator()(blkid_probe probe) const { ::blkid_free_probe(probe); }
};
using UniqueProbe = std::unique_ptr<std::remove_pointer_t<blkid_probe>, ProbeFree>;

// The UUID or serial the volume on the block device dev holds, read from the device itself as udev
// reads it for its links (libblkid): where no udev names it (a system without udev, a stick that a
// FUSE driver mounts through its device). Empty where the device cannot be read (a user not
// allowed to), holds no such name, or its node is not the device dev.
std::string VolumeSerialOnDevice(dev_t dev) {
    if (major(dev) == 0) return {};
    char* name = ::blkid_devno_to_devname(dev);
    if (name == nullptr) return {};
    const UniqueFd fd(::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    std::free(name);
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != dev) return {};
    const UniqueProbe owned(::blkid_new_probe());
    const blkid_probe probe = owned.get();
    if (probe == nullptr) return {};
    std::string serial;
    const char* value = nullptr;
    std::size_t size = 0;
    if (::blkid_probe_set_device(probe, fd.Get(), 0, 0) == 0 && ::blkid_probe_enable_superblocks(probe, 1) == 0 &&
        ::blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID) == 0 && ::blkid_do_safeprobe(probe) == 0 &&
        ::blkid_probe_lookup_value(probe, "UUID", &value, &size) == 0 && value != nullptr)
        serial.assign(value, ::strnlen(value, size));
    // A name as udev would write it into a link's name: hex digits and dashes alone.
    const bool plain = !serial.empty() && serial.size() <= 64 &&
                       serial.find_first_not_of("0123456789abcdefABCDEF-") == std::string::npos;
    return plain ? serial : std::string();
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

constexpr std::string_view kUuid = "uuid ", kDevice = "dev ", kOnce = "once ";
// The file system that lives in memory, its UUID made at each mount.
constexpr unsigned long long kTmpfs = 0x01021994;

// A file system type as a name spells it.
std::string TypeHex(unsigned long long type) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", type);
    return hex;
}

// A disk id with its UUID spelled one way, as the file system gives it: hex digits in lower case
// without dashes (udev writes "B7F32A3F-A19B-…" for what FS_IOC_GETFSUUID gives as "b7f32a3fa19b…").
// A tmpfs's UUID names its mount alone ("once"), though the build before noted it as lasting.
std::string Spelled(const std::string& id) {
    if (id.rfind(kUuid, 0) != 0) return id;
    const std::size_t value = id.find(' ', kUuid.size()) + 1;
    if (value == 0) return id;
    std::string spelled = id.substr(0, value);
    for (const char c : std::string_view(id).substr(value))
        if (c != '-') spelled += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (spelled.rfind(std::string(kUuid) + TypeHex(kTmpfs) + " ", 0) == 0) spelled.replace(0, kUuid.size(), kOnce);
    return spelled;
}

// Whether a file system's f_fsid is folded from its UUID (ext2/3/4, Btrfs), and so lasts. XFS, FAT,
// exFAT and F2FS fold the device number into it, which another plug changes.
bool FsidOfUuid(unsigned long long type) { return type == 0xEF53 || type == 0x9123683E; }

// Whether a mount's source names a place on the network that lasts: "host:path" (NFS, sshfs, a
// URL) or "//host/share" (CIFS); not a word that every mount of its kind shows.
bool NamesAPlace(std::string_view mount) {
    const std::size_t from = mount.find(' ') + 1, to = mount.find(' ', from);
    const std::string_view source = mount.substr(from, to == std::string_view::npos ? to : to - from);
    return source.find(':') != std::string_view::npos || source.rfind("//", 0) == 0;
}

}  // namespace

std::string UdevUuid(dev_t dev, const std::string& folder) {
    if (major(dev) == 0) return {};  // no block device: an anonymous device number
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) return {};
    std::string found;
    while (const dirent* e = ::readdir(dir.get())) {
        struct stat st {};
        if (e->d_name[0] != '.' && ::fstatat(::dirfd(dir.get()), e->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == dev) {
            found = e->d_name;
            break;
        }
    }
    return found;
}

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
        facts.uuid = UdevUuid(st.st_dev, kUdevUuids);
    if (facts.uuid.empty()) facts.uuid = VolumeSerialOnDevice(st.st_dev);
    const auto* fsid = reinterpret_cast<const unsigned char*>(&fsStat.f_fsid);
    if (!AllZero(fsid, sizeof fsStat.f_fsid)) facts.fsid = Hex(fsid, sizeof fsStat.f_fsid);
    // Only an anonymous device's mount names it (DiskIdFrom): a block device's is not read.
    if (major(st.st_dev) == 0) facts.mount = MountOf(st.st_dev);
    return DiskIdFrom(facts);
}

std::string DiskIdFrom(const DiskFacts& facts) {
    const std::string type = TypeHex(facts.type);
    if (!facts.uuid.empty()) return Spelled(std::string(kUuid) + type + " " + facts.uuid);
    if (!facts.fsid.empty() && FsidOfUuid(facts.type)) return std::string("fsid ") + type + " " + facts.fsid;
    // A network share's source lasts; a block device's is a device's name.
    if (!facts.mount.empty() && major(facts.dev) == 0 && NamesAPlace(facts.mount)) return "mount " + facts.mount;
    return std::string(kDevice) + std::to_string(static_cast<unsigned long long>(facts.dev));
}

bool InodesLastOn(std::string_view type) {
    // The types whose drivers number files per mount. fuseblk is exfat-fuse's and ntfs-3g's.
    static constexpr std::string_view kNumberedPerMount[] = {
        "vfat", "msdos", "umsdos", "exfat", "ntfs", "ntfs3", "fuseblk", "fuse.exfat", "fuse.fusefat", "fuse.ntfs-3g",
    };
    for (const std::string_view t : kNumberedPerMount)
        if (type == t) return false;
    return true;
}

bool InodesLast(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return true;
    const std::string mount = MountOf(st.st_dev);
    return InodesLastOn(std::string_view(mount).substr(0, mount.find(' ')));
}

// The root on its disk and the mount point of the mount of the file open on fd, as
// /proc/self/mountinfo gives them; false where it is not found. sx gets fd's statx (its mount id).
bool MountOfFile(int fd, struct statx& sx, std::string& root, std::string& point) {
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID)) return false;
    std::ifstream in("/proc/self/mountinfo");
    const std::string id = std::to_string(sx.stx_mnt_id);
    for (std::string line; std::getline(in, line);) {
        // "<id> <parent> <major:minor> <root> <mount point> ..."
        std::istringstream fields(line);
        std::string mountId, parent, device;
        fields >> mountId >> parent >> device >> root >> point;
        if (mountId != id) continue;
        root = Unescaped(root);
        point = Unescaped(point);
        return true;
    }
    return false;
}

std::string DiskBornOf(int fd) {
    struct statx sx {}, top {};
    std::string root, point;
    if (!MountOfFile(fd, sx, root, point) || root != "/") return {};
    // The mount point's folder as this mount shows it (not another mount on top of it).
    if (::statx(AT_FDCWD, point.c_str(), AT_NO_AUTOMOUNT, STATX_BTIME | STATX_MNT_ID, &top) != 0 ||
        !(top.stx_mask & STATX_BTIME) || !(top.stx_mask & STATX_MNT_ID) || top.stx_mnt_id != sx.stx_mnt_id)
        return {};
    return std::to_string(static_cast<long long>(top.stx_btime.tv_sec)) + "." + std::to_string(top.stx_btime.tv_nsec);
}

std::string PlaceOnDisk(int fd) {
    struct statx sx {};
    std::string root, point;
    char link[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (n <= 0 || link[0] != '/' || !MountOfFile(fd, sx, root, point)) return {};
    const std::string path(link, static_cast<std::size_t>(n));
    std::string below;
    if (point == "/") below = path;
    else if (path == point) below = "/";
    else if (path.rfind(point + "/", 0) == 0) below = path.substr(point.size());
    else return {};
    return root == "/" ? below : below == "/" ? root : root + below;
}

bool MountedNow(const std::string& noted) {
    // Only the memory's mounts are opened, picked by the table: no other mount is asked anything.
    for (const MountEntry& m : MountTable()) {
        if (m.type != "tmpfs") continue;
        const UniqueFd fd(::open(m.point.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
        if (fd.Valid() && CompareDisks(noted, DiskIdOf(fd.Get())) == DiskMatch::Same) return true;
    }
    return false;
}

DiskMatch CompareDisks(const std::string& noted, const std::string& now) {
    // Every stick a FUSE driver mounts in turn may get the number the noted one had: equal numbers
    // prove nothing either.
    if (noted.rfind(kDevice, 0) == 0) return DiskMatch::Unknown;
    // A UUID noted as udev spelled it (by the build before) is the same UUID.
    const std::string spelled = Spelled(noted);
    if (spelled == now) return DiskMatch::Same;
    return spelled.rfind(kOnce, 0) == 0 ? DiskMatch::Gone : DiskMatch::Other;
}

}  // namespace qv
