// The mount table as the drive scan and the start's repair read it, and the mount that holds a
// path, told from the table alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Mounts.h"

namespace {

using qv::MountEntry;

TEST(Mounts, TheTableTellsPlaceTypeAndSourceOfEveryMount) {
    // Lines as the system writes them: optional fields before the dash, blanks and backslashes in
    // names as octal escapes, a line cut short.
    const std::string table =
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "40 22 11:0 / /media/user/MY\\040DISC ro,nosuid shared:20 master:3 - iso9660 /dev/sr0 ro\n"
        "41 22 0:50 / /mnt/back\\134slash rw - fuse.sshfs user@server:/home/user rw,user_id=0\n"
        "42 22 0:51 /sub /srv/share rw - nfs4 server:/export rw\n"
        "43 22 0:52 / /cut rw\n"
        "44 22 0:53 / /no/type rw -\n";
    const std::vector<MountEntry> mounts = qv::MountsFrom(table);
    const std::vector<std::vector<std::string>> expected = {
        {"/", "ext4", "/dev/sda2"},
        {"/media/user/MY DISC", "iso9660", "/dev/sr0"},
        {"/mnt/back\\slash", "fuse.sshfs", "user@server:/home/user"},
        {"/srv/share", "nfs4", "server:/export"},
    };
    ASSERT_EQ(mounts.size(), expected.size());
    for (std::size_t i = 0; i < mounts.size(); ++i)
        EXPECT_EQ((std::vector<std::string>{mounts[i].point, mounts[i].type, mounts[i].source}), expected[i]) << i;
}

TEST(Mounts, APathIsHeldByTheDeepestMountItLiesInByName) {
    const std::vector<MountEntry> mounts = {
        {"/", "ext4", "/dev/sda2"},           {"/mnt/disc", "iso9660", "/dev/sr0"},
        {"/mnt/disc2", "udf", "/dev/sr1"},    {"/srv/share", "nfs4", "server:/export"},
        {"/srv/share", "tmpfs", "tmpfs"},  // mounted over the share: the one there now
    };
    struct Case {
        const char* path;
        const char* type;  // of the mount that holds it; "": none
    };
    const Case cases[] = {
        {"/mnt/disc/Adrs/Book1/Adrs.DB", "iso9660"},
        {"/mnt/disc", "iso9660"},
        {"/mnt/disc/", "iso9660"},
        {"/mnt/disc2/a", "udf"},           // not /mnt/disc's, though its name begins so
        {"/mnt/discs/a", "ext4"},
        {"/mnt/disc/../disc2/a", "udf"},   // by its name made plain
        {"/srv/share/list.csv", "tmpfs"},
        {"/home/user/list.csv", "ext4"},
        {"relative/list.csv", ""},
    };
    for (const Case& c : cases) {
        const MountEntry* holding = qv::MountHolding(mounts, c.path);
        EXPECT_EQ(holding ? holding->type : std::string(), c.type) << c.path;
    }
}

}  // namespace
