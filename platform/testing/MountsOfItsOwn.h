// A mount that does not answer, as a user meets one (a share whose server has gone, a FUSE driver
// that hangs), where no other program on the machine meets it: a FAT image mounted through FUSE
// (fusefat) whose daemon is stopped, in a mount namespace of the test's own.
//
// A test that needs one is run by a second test in a run of its program of its own, in a mount
// namespace of its own, and ended where it hangs:
//
//     TEST(Drives, AStaleShareIsLeftOut) {
//         if (!qv::InMountsOfItsOwn()) GTEST_SKIP() << "run by Drives.InMountsOfItsOwn";
//         qv::FuseMount share(image, point, "sshfs");
//         share.StopAnswering();
//         ...
//     }
//     TEST(Drives, InMountsOfItsOwn) {
//         if (const std::string why = qv::WhyNoMountsOfItsOwn(); !why.empty()) GTEST_SKIP() << why;
//         EXPECT_EQ(qv::RunInMountsOfItsOwn("Drives.AStaleShareIsLeftOut", std::chrono::seconds(60)), 0);
//     }
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace qv {

// A FAT image (made by MakeFatImage) mounted through fusefat on point, in this process's mounts,
// with the FUSE subtype given ("sshfs": a share, of type fuse.sshfs and source server:/share; "": a
// stick's, fuse.fusefat), read-only unless writable. Ends the daemon and takes the mount away when
// it goes, whatever happened.
class FuseMount {
public:
    FuseMount(const std::filesystem::path& image, const std::filesystem::path& point, const std::string& subtype,
              bool writable = false);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;
    // Mounted, and answering.
    bool Mounted() const { return mounted_; }
    // Its daemon stopped: every question to the mount waits, for as long as it stays stopped.
    void StopAnswering();
    void AnswerAgain();

private:
    std::filesystem::path point_;
    pid_t daemon_ = -1;
    bool mounted_ = false;
};

// An empty FAT file system of 8 MB in image; false where it cannot be made.
bool MakeFatImage(const std::filesystem::path& image);

// Empty where this machine lets a test make mounts of its own (root, /dev/fuse, fusefat and
// mkfs.vfat); else why not.
std::string WhyNoMountsOfItsOwn();
// Whether this run of the program is the one RunInMountsOfItsOwn made.
bool InMountsOfItsOwn();
// Runs this test program with --gtest_filter=filter in a mount namespace of its own, whose mounts
// are private: its exit code; -1 where it did not end within limit (it is ended, with every
// process it started).
int RunInMountsOfItsOwn(const std::string& filter, std::chrono::seconds limit);

}  // namespace qv
