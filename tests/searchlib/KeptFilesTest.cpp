// The data files kept open between telephone searches: a kept descriptor reads what its path names
// now, and all of them are closed once they lie idle.
#include "KeptFiles.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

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
    ~KeptFiles() override { CloseKeptFiles(); }
    qv::testing::ScratchDir dir;
};

}  // namespace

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

TEST_F(KeptFiles, IdleDescriptorsAreClosed) {
    const auto path = dir.Write("corpbm", "x");
    int fd = -1;
    {
        const auto file = TKeptFolder(dir.Folder()).Open("corpbm");
        ASSERT_TRUE(file);
        fd = file->Descriptor();
    }
    EXPECT_EQ(Names(fd), path.string());
    // Closed a second after the last use; a loaded machine may take longer to get round to it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Names(fd) == path.string() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(Names(fd), path.string());
}
