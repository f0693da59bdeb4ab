// The name of a disk: one disk has one name however the system spells its UUID, and a name made of
// a device number is no lasting name, so that a note never waits for a disk by a name it cannot
// have again; nor is a word every FUSE mount shows. A tmpfs is named for its one mount: mounted
// anew it is gone for good.
#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <string>

#include "platform/DiskId.h"

namespace {

using namespace qv;

constexpr unsigned long long kExt4 = 0xEF53, kXfs = 0x58465342, kNfs = 0x6969, kTmpfs = 0x01021994, kFuse = 0x65735546;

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

}  // namespace
