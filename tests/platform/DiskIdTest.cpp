// The name of a disk: one disk has one name however the system spells its UUID, and a name made of
// a device number is no lasting name, so that a note never waits for a disk by a name it cannot
// have again.
#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <string>

#include "platform/DiskId.h"

namespace {

using namespace qv;

constexpr unsigned long long kExt4 = 0xEF53, kXfs = 0x58465342, kNfs = 0x6969;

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
    enum Expect { Same, Other, Neither };
    struct Case {
        const char* name;
        DiskFacts noted, now;
        Expect expect;
    };
    const Case cases[] = {
        {"an ext4 UUID as udev names it and as the file system gives it",
         Facts(kExt4, sdb1, "B7F32A3F-A19B-4059-A765-C959AFAC39F6"),
         Facts(kExt4, sdc1, "b7f32a3fa19b4059a765c959afac39f6"), Same},
        {"two sticks of one layout", Facts(kExt4, sdb1, "b7f32a3fa19b4059a765c959afac39f6"),
         Facts(kExt4, sdb1, "0f6a7d2cc1c84b67a8d1f61b0b3c8e21"), Other},
        {"XFS without a UUID seen, its f_fsid of the device, plugged in again elsewhere",
         Facts(kXfs, sdb1, "", FsidOfDevice(sdb1)), Facts(kXfs, sdc1, "", FsidOfDevice(sdc1)), Neither},
        {"a disk without a UUID or f_fsid, by its mount's source, plugged in again elsewhere",
         Facts(kXfs, sdb1, "", "", "xfs /dev/sdb1 /"), Facts(kXfs, sdc1, "", "", "xfs /dev/sdc1 /"), Neither},
        {"ext4 by its f_fsid where no UUID could be seen, then by its UUID",
         Facts(kExt4, sdb1, "", "1ce5a144fa9f8922"), Facts(kExt4, sdb1, "b7f32a3fa19b4059a765c959afac39f6"), Neither},
        {"a network share under another anonymous device number",
         Facts(kNfs, makedev(0, 51), "", "", "nfs4 server:/export /"),
         Facts(kNfs, makedev(0, 63), "", "", "nfs4 server:/export /"), Same},
        {"another share", Facts(kNfs, makedev(0, 51), "", "", "nfs4 server:/export /"),
         Facts(kNfs, makedev(0, 51), "", "", "nfs4 other:/export /"), Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string noted = DiskIdFrom(c.noted), now = DiskIdFrom(c.now);
        EXPECT_EQ(CompareDisks(noted, now) == DiskMatch::Same, c.expect == Same) << noted << " / " << now;
        EXPECT_EQ(CompareDisks(noted, now) == DiskMatch::Other, c.expect == Other) << noted << " / " << now;
    }
}

}  // namespace
