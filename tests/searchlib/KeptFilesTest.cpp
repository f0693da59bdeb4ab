// The data files kept open between telephone searches: a kept descriptor reads what its path names
// now; on a removable medium all of them are closed once they lie idle, on a fixed one they stay
// open until their folder changes or goes.
#include "searchlib/KeptFiles.h"
#include "tests/searchlib/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using namespace zelmot;

namespace {

std::string ReadAll(const TKeptFile& file) {
    char buf[64] = {};
    const ssize_t n = ::pread(file.Descriptor(), buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// What descriptor fd of this process names, empty when it is closed.
std::string Names(int fd) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? std::string() : target.string();
}

class KeptFiles : public ::testing::Test {
protected:
    ~KeptFiles() override {
        CloseKeptFiles();
        SetRemovableRule(nullptr);
    }
    qv::testing::ScratchDir dir;
};

bool Removable(const std::string&) { return true; }
bool Fixed(const std::string&) { return false; }

// Waits until the descriptor no longer names the file; a loaded machine may take its time.
bool ClosedWithin(int fd, const std::filesystem::path& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Names(fd) == path.string() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Names(fd) != path.string();
}


TEST_F(KeptFiles, ADescriptorIsKeptForTheNextCall) {
    dir.Write("corptm", "first");
    auto a = TKeptFolder(dir.Folder()).Open("corptm");
    ASSERT_TRUE(a);
    EXPECT_EQ(ReadAll(*a), "first");
    auto b = TKeptFolder(dir.Folder()).Open("corptm");
    EXPECT_EQ(a, b);
    // Written in place: read through the same inode as it is now.
    dir.Write("corptm", "second");
    EXPECT_EQ(ReadAll(*TKeptFolder(dir.Folder()).Open("corptm")), "second");
}

TEST_F(KeptFiles, AReplacedFileOrFolderIsOpenedAgain) {
    dir.Write("corpti1", "old");
    const auto old = TKeptFolder(dir.Folder()).Open("corpti1");
    ASSERT_TRUE(old);
    // Another file put in its place.
    dir.Write("new", "replaced");
    std::filesystem::rename(dir.Path() / "new", dir.Path() / "corpti1");
    const auto replaced = TKeptFolder(dir.Folder()).Open("corpti1");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(ReadAll(*replaced), "replaced");
    EXPECT_EQ(ReadAll(*old), "old");  // a call still holding the old one reads on undisturbed

    // The whole folder moved away and another put at its path.
    std::filesystem::rename(dir.Path() / "corpti1", dir.Path() / "keep");
    std::filesystem::create_directory(dir.Path() / "data");
    dir.Write("data/corpti1", "in the first folder");
    const std::string folder = (dir.Path() / "data").string() + "/";
    EXPECT_EQ(ReadAll(*TKeptFolder(folder).Open("corpti1")), "in the first folder");
    std::filesystem::rename(dir.Path() / "data", dir.Path() / "gone");
    std::filesystem::create_directory(dir.Path() / "data");
    dir.Write("data/corpti1", "in the second folder");
    EXPECT_EQ(ReadAll(*TKeptFolder(folder).Open("corpti1")), "in the second folder");
}

TEST_F(KeptFiles, MissingFilesAndFoldersOpenNothing) {
    EXPECT_FALSE(TKeptFolder(dir.Folder()).Open("corptm"));
    EXPECT_FALSE(TKeptFolder(dir.Folder() + "none/").Open("corptm"));
    dir.Write("corptm", "there");
    EXPECT_TRUE(TKeptFolder(dir.Folder()).Open("corptm"));  // a file that appears is found
}

TEST_F(KeptFiles, IdleDescriptorsOfARemovableMediumAreClosed) {
    SetRemovableRule(Removable);
    const auto path = dir.Write("corpbm", "x");
    int fd = -1;
    {
        const auto file = TKeptFolder(dir.Folder()).Open("corpbm");
        ASSERT_TRUE(file);
        fd = file->Descriptor();
    }
    EXPECT_EQ(Names(fd), path.string());
    // Closed a second after the last use.
    EXPECT_TRUE(ClosedWithin(fd, path, std::chrono::seconds(20)));
}

// A user types one number at a time: after a pause the files of the hard-disk copy are still open,
// and closed only once their folder has changed (here a file put into it) or is gone.
TEST_F(KeptFiles, IdleDescriptorsOfAFixedDiscStayOpenWhileTheirFolderStays) {
    SetRemovableRule(Fixed);
    for (const bool removeFolder : {false, true}) {
        SCOPED_TRACE(removeFolder ? "folder removed" : "folder changed");
        qv::testing::ScratchDir data;
        const auto path = data.Write("corptm", "x");
        int fd = -1;
        {
            const auto first = TKeptFolder(data.Folder()).Open("corptm");
            ASSERT_TRUE(first);
            fd = first->Descriptor();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleCloseMilliseconds + 500));
        EXPECT_EQ(Names(fd), path.string()) << "kept over the pause";
        EXPECT_EQ(TKeptFolder(data.Folder()).Open("corptm")->Descriptor(), fd) << "and handed out again";
        if (removeFolder) {
            std::filesystem::remove_all(data.Path());
        } else {
            data.Write("corpti1", "new");
        }
        EXPECT_TRUE(ClosedWithin(fd, path, std::chrono::seconds(20)));
    }
}

TEST(KeptFilesMedium, WhatTheSystemCannotTellAboutCountsAsRemovable) {
    EXPECT_TRUE(IsOnRemovableMedium("/proc/"));  // no block device, no local disc's file system
    EXPECT_TRUE(IsOnRemovableMedium("/no/such/folder/"));
    // A memory file system names no block device either, but goes only with the machine.
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == 0x01021994) {
        EXPECT_FALSE(IsOnRemovableMedium("/dev/shm/"));
    }
}

}  // namespace
