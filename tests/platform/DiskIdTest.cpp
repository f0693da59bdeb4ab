// The name of a disk: one disk has one name however the system spells its UUID, and a name made of
// a device number is no lasting name: it proves neither that a disk is the noted one (the same
// number no more than another) nor that it is another; nor is a word every FUSE mount shows. A
// tmpfs is named for its one mount: mounted anew it is gone for good.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/DiskId.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

constexpr unsigned long long kExt4 = 0xEF53, kXfs = 0x58465342, kNfs = 0x6969, kTmpfs = 0x01021994, kFuse = 0x65735546,
                             kOverlay = 0x794C7630, kVfat = 0x4D44;

DiskFacts Facts(unsigned long long type, dev_t dev, std::string uuid, std::string fsid = {}, std::string mount = {}) {
    DiskFacts facts;
    facts.type = type;
    facts.dev = dev;
    facts.uuid = std::move(uuid);
    facts.fsid = std::move(fsid);
    facts.mount = std::move(mount);
    return facts;
}

// f_fsid as XFS and FAT fold it from the device number (huge_encode_dev, low word first), in hex.
std::string FsidOfDevice(dev_t dev) {
    const unsigned long long code = (minor(dev) & 0xffu) | (static_cast<unsigned long long>(major(dev)) << 8) |
                                    (static_cast<unsigned long long>(minor(dev) & ~0xffu) << 12);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%02llx%02llx%02llx%02llx%02llx%02llx%02llx%02llx", code & 0xff, (code >> 8) & 0xff,
                  (code >> 16) & 0xff, (code >> 24) & 0xff, (code >> 32) & 0xff, (code >> 40) & 0xff,
                  (code >> 48) & 0xff, (code >> 56) & 0xff);
    return hex;
}

TEST(DiskId, OneDiskHasOneNameAndADeviceNumberNoneThatLasts) {
    const dev_t sdb1 = makedev(8, 17), sdc1 = makedev(8, 33);
    const struct {
        const char* name;
        DiskFacts noted, now;
        DiskMatch match;
    } cases[] = {
        {"an ext4 UUID as udev names it and as the file system gives it",
         Facts(kExt4, sdb1, "B7F32A3F-A19B-4059-A765-C959AFAC39F6"),
         Facts(kExt4, sdc1, "b7f32a3fa19b4059a765c959afac39f6"), DiskMatch::Same},
        {"two sticks of one layout", Facts(kExt4, sdb1, "b7f32a3fa19b4059a765c959afac39f6"),
         Facts(kExt4, sdb1, "0f6a7d2cc1c84b67a8d1f61b0b3c8e21"), DiskMatch::Other},
        {"XFS without a UUID seen, its f_fsid of the device, plugged in again elsewhere",
         Facts(kXfs, sdb1, "", FsidOfDevice(sdb1)), Facts(kXfs, sdc1, "", FsidOfDevice(sdc1)), DiskMatch::Unknown},
        {"a disk without a UUID or f_fsid, by its mount's source, plugged in again elsewhere",
         Facts(kXfs, sdb1, "", "", "xfs /dev/sdb1 /"), Facts(kXfs, sdc1, "", "", "xfs /dev/sdc1 /"), DiskMatch::Unknown},
        {"another disk in the same port, by the port's name",
         Facts(kXfs, sdb1, "", "", "xfs /dev/disk/by-path/pci-0000:00:14.0-usb-0:2:1.0-scsi-0:0:0:0 /"),
         Facts(kXfs, sdc1, "", "", "xfs /dev/disk/by-path/pci-0000:00:14.0-usb-0:2:1.0-scsi-0:0:0:0 /"), DiskMatch::Unknown},
        {"ext4 seen by its f_fsid alone (no UUID told), plugged in again elsewhere",
         Facts(kExt4, sdb1, "", "1ce5a144fa9f8922"), Facts(kExt4, sdc1, "", "1ce5a144fa9f8922"), DiskMatch::Same},
        // The stick's mount point on a disk named another way (Btrfs by its f_fsid): another disk is
        // there, and the stick may come back.
        {"a stick's mount point, nothing mounted, on a disk named by its f_fsid",
         Facts(kExt4, sdb1, "b7f32a3fa19b4059a765c959afac39f6"), Facts(0x9123683E, makedev(0, 31), "", "1ce5a144fa9f8922"),
         DiskMatch::Other},
        {"a Btrfs subvolume seen by its f_fsid alone, mounted again under another anonymous device number",
         Facts(0x9123683E, makedev(0, 31), "", "1ce5a144fa9f8922"), Facts(0x9123683E, makedev(0, 44), "", "1ce5a144fa9f8922"),
         DiskMatch::Same},
        {"a network share under another anonymous device number",
         Facts(kNfs, makedev(0, 51), "", "", "nfs4 server:/export /"),
         Facts(kNfs, makedev(0, 63), "", "", "nfs4 server:/export /"), DiskMatch::Same},
        {"another share", Facts(kNfs, makedev(0, 51), "", "", "nfs4 server:/export /"),
         Facts(kNfs, makedev(0, 51), "", "", "nfs4 other:/export /"), DiskMatch::Other},
        {"a Windows share under another anonymous device number",
         Facts(0xFF534D42, makedev(0, 51), "", "", "cifs //server/share /"),
         Facts(0xFF534D42, makedev(0, 63), "", "", "cifs //server/share /"), DiskMatch::Same},
        {"another FAT stick through fusefat, which names every stick alike",
         Facts(kFuse, makedev(0, 60), "", "", "fuse.fusefat fusefat /"),
         Facts(kFuse, makedev(0, 61), "", "", "fuse.fusefat fusefat /"), DiskMatch::Unknown},
        // Each stick a FUSE driver mounts in turn may get the number the one before had.
        {"a FAT stick through fusefat under the number the noted one had",
         Facts(kFuse, makedev(0, 60), "", "", "fuse.fusefat fusefat /"),
         Facts(kFuse, makedev(0, 60), "", "", "fuse.fusefat fusefat /"), DiskMatch::Unknown},
        {"an overlay without a UUID mounted again under the number it had", Facts(kOverlay, makedev(0, 48), ""),
         Facts(kOverlay, makedev(0, 48), ""), DiskMatch::Unknown},
        {"a FAT stick without udev under the block device number the noted one had", Facts(kVfat, sdb1, "", FsidOfDevice(sdb1)),
         Facts(kVfat, sdb1, "", FsidOfDevice(sdb1)), DiskMatch::Unknown},
        {"an exFAT stick through exfat-fuse by its volume serial, back on another loop device",
         Facts(kFuse, makedev(7, 0), "6FFD-DB62"), Facts(kFuse, makedev(7, 1), "6FFD-DB62"), DiskMatch::Same},
        {"another exFAT stick through exfat-fuse on the same loop device", Facts(kFuse, makedev(7, 0), "6FFD-DB62"),
         Facts(kFuse, makedev(7, 0), "1A2B-3C4D"), DiskMatch::Other},
        {"a stick by its volume serial, now a disk of a device number alone in its place",
         Facts(kFuse, makedev(7, 0), "6FFD-DB62"), Facts(kFuse, makedev(0, 60), "", "", "fuse.fusefat fusefat /"),
         DiskMatch::Other},
        {"a tmpfs, the mount it was", Facts(kTmpfs, makedev(0, 40), "9bd3d7f0c6d84cde8f5e0a51a1e3e0a4"),
         Facts(kTmpfs, makedev(0, 40), "9bd3d7f0c6d84cde8f5e0a51a1e3e0a4"), DiskMatch::Same},
        {"a tmpfs mounted anew at its place", Facts(kTmpfs, makedev(0, 40), "9bd3d7f0c6d84cde8f5e0a51a1e3e0a4"),
         Facts(kTmpfs, makedev(0, 40), "2f0c2b1e7d6a4c39a8e51f0d9b7c6a13"), DiskMatch::Gone},
        {"a tmpfs, another disk mounted at its place", Facts(kTmpfs, makedev(0, 40), "9bd3d7f0c6d84cde8f5e0a51a1e3e0a4"),
         Facts(kExt4, sdb1, "b7f32a3fa19b4059a765c959afac39f6"), DiskMatch::Gone},
    };
    for (const auto& c : cases) {
        const std::string noted = DiskIdFrom(c.noted), now = DiskIdFrom(c.now);
        EXPECT_EQ(CompareDisks(noted, now), c.match) << c.name << ": " << noted << " / " << now;
    }
    // The build before noted a tmpfs's UUID as a lasting one: the same mount all the same, and gone
    // once it is mounted anew.
    const std::string tmpfs = DiskIdFrom(Facts(kTmpfs, makedev(0, 40), "9bd3d7f0c6d84cde8f5e0a51a1e3e0a4"));
    EXPECT_EQ(CompareDisks("uuid 1021994 9bd3d7f0c6d84cde8f5e0a51a1e3e0a4", tmpfs), DiskMatch::Same);
    EXPECT_EQ(CompareDisks("uuid 1021994 2f0c2b1e7d6a4c39a8e51f0d9b7c6a13", tmpfs), DiskMatch::Gone);
}

// udev's links by UUID, in a folder of the test's, lead to device nodes beside them as udev's own
// lead ("../../sdb1"). A block device is named by the link that leads to it; not by a hidden entry,
// a character device of its number, a link that leads nowhere or a file that is no device; and an
// anonymous device number (a FUSE or network mount's) is no block device's whatever leads to it.
TEST(DiskId, UdevNamesABlockDeviceByTheLinkThatLeadsToIt) {
    namespace fs = std::filesystem;
    const qv::TempDir dir;
    const fs::path byUuid = dir.path() / "disk" / "by-uuid";
    fs::create_directories(byUuid);
    const dev_t sdb1 = makedev(8, 17), sdc1 = makedev(8, 33), sdd1 = makedev(8, 49), anonymous = makedev(0, 60);
    const auto node = [&](const char* name, mode_t type, dev_t dev) {
        return ::mknod((dir.path() / name).c_str(), type | 0600, dev) == 0;
    };
    if (!node("sdb1", S_IFBLK, sdb1)) GTEST_SKIP() << "device nodes cannot be made here (needs root): " << std::strerror(errno);
    ASSERT_TRUE(node("sdc1", S_IFBLK, sdc1));
    ASSERT_TRUE(node("sdd1", S_IFBLK, sdd1));
    ASSERT_TRUE(node("tty9", S_IFCHR, makedev(8, 65)));
    ASSERT_TRUE(node("fuse", S_IFBLK, anonymous));
    const auto link = [&](const char* uuid, const char* to) { fs::create_symlink(fs::path("../..") / to, byUuid / uuid); };
    link("B7F3-2A3F", "sdb1");
    link("0F6A-7D2C", "sdc1");
    link(".D1D1-0001", "sdd1");
    link("C4A8-0002", "tty9");
    link("DEAD-0003", "sde1");
    link("F05E-0004", "fuse");
    { std::ofstream(byUuid / "A11E-0005") << "8:81"; }

    const struct {
        const char* name;
        dev_t dev;
        const char* uuid;
    } rows[] = {
        {"a stick", sdb1, "B7F3-2A3F"},
        {"another stick", sdc1, "0F6A-7D2C"},
        {"a hidden entry alone leads to it", sdd1, ""},
        {"a character device of its number", makedev(8, 65), ""},
        {"no link leads to it", makedev(8, 81), ""},
        {"an anonymous device number", anonymous, ""},
    };
    for (const auto& row : rows) EXPECT_EQ(UdevUuid(row.dev, byUuid.string()), row.uuid) << row.name;
    EXPECT_EQ(UdevUuid(sdb1, (dir.path() / "none").string()), "") << "no udev";
    // Its name is the disk's, spelled one way.
    EXPECT_EQ(CompareDisks(DiskIdFrom(Facts(0x4D44, sdb1, UdevUuid(sdb1, byUuid.string()))), "uuid 4d44 b7f32a3f"),
              DiskMatch::Same);
}

// A file's place on its disk is its path from the disk's root, whatever the disk is mounted on and
// through whichever folder of it: one file has one place, through a mount of its folder alone too,
// and another file at the same path below another mount point another place.
TEST(DiskId, AFileHasOnePlaceOnItsDiskWhereverTheDiskIsMounted) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs and a folder of it";
    const qv::TempDir dir;
    const fs::path disk = dir.path() / "disk", folder = dir.path() / "folder";
    fs::create_directories(disk);
    fs::create_directories(folder);
    ASSERT_EQ(::mount("placetest", disk.c_str(), "tmpfs", 0, "size=1m"), 0);
    fs::create_directories(disk / "out");
    { std::ofstream(disk / "out" / "list.csv") << "x"; }
    { std::ofstream(disk / "list.csv") << "y"; }
    const bool bound = ::mount((disk / "out").c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    const auto place = [](const fs::path& file) {
        const int fd = ::open(file.c_str(), O_PATH | O_CLOEXEC);
        const std::string at = fd >= 0 ? PlaceOnDisk(fd) : std::string("not opened");
        if (fd >= 0) ::close(fd);
        return at;
    };
    EXPECT_EQ(place(disk / "out" / "list.csv"), "/out/list.csv");
    EXPECT_EQ(place(disk / "list.csv"), "/list.csv");
    EXPECT_TRUE(bound) << "a folder of the disk mounted on its own";
    if (bound) {
        EXPECT_EQ(place(folder / "list.csv"), "/out/list.csv") << "through a mount of its folder alone";
        ::umount2(folder.c_str(), MNT_DETACH);
    }
    const int fd = ::open(disk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(fd >= 0 && InodesLast(fd)) << "a tmpfs keeps its inode numbers while it is mounted";
    if (fd >= 0) ::close(fd);
    ::umount2(disk.c_str(), MNT_DETACH);
}

}  // namespace
