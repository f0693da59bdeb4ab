// The line file's ways to its file: through a symbolic or a hard link, in a folder where no file
// can be made, the folder's sync after the rename, and the note of the folder its companion lies in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/LineFile.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/OtherUser.h"
#include "platform/testing/TempDir.h"
#include "platform/tempfiles/TempFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace qv;

// Passes opens on to open(2) and remembers them; refuses to create a file where refuse says so.
class RecordingOpen final : public FileOpener {
public:
    explicit RecordingOpen(std::function<bool(const fs::path&, int flags)> refuse = nullptr)
        : refuse_(std::move(refuse)), previous_(FileOpener::Install(this)) {}
    ~RecordingOpen() override { FileOpener::Install(previous_); }
    int Open(const fs::path& file, int flags, mode_t mode) override {
        opens.push_back({file, flags});
        if (refuse_ && refuse_(file, flags)) {
            ++refusals;
            errno = EACCES;
            return -1;
        }
        return FileOpener::System().Open(file, flags, mode);
    }
    std::vector<std::pair<fs::path, int>> opens;
    int refusals = 0;

private:
    std::function<bool(const fs::path&, int)> refuse_;
    FileOpener* previous_;
};

bool Append(const fs::path& file, std::initializer_list<const char*> lines, bool commit = true) {
    TLineFile f;
    if (!f.Open(file, TLineFile::Mode::Append)) return false;
    for (const char* line : lines)
        if (!f.WriteLine(line)) return false;
    if (!commit) {
        f.Abandon();
        return true;
    }
    return f.Commit();
}

std::size_t Entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A file the user keeps behind a link (in a synced folder, say) gets the lines, and the link stays
// what it was: a symbolic link to it, or a second name of the same file.
TEST(LineFile, ALinkedFileGetsTheLinesAndTheLinkStays) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& link)> make;
        bool symbolic;
    };
    const Case cases[] = {
        {"symbolic link", [](const fs::path& file, const fs::path& link) { fs::create_symlink(file, link); }, true},
        {"relative symbolic link",
         [](const fs::path& file, const fs::path& link) { fs::create_symlink("../synced/" + file.filename().string(), link); },
         true},
        {"hard link", [](const fs::path& file, const fs::path& link) { fs::create_hard_link(file, link); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.WriteFile("synced/list.csv", "old\r\n");
        fs::create_directories(dir.path() / "work");
        const fs::path link = dir.path() / "work" / "list.csv";
        c.make(file, link);
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);

        ASSERT_TRUE(Append(link, {"a", "b"}));
        EXPECT_EQ(ReadFileBytes(file), "old\r\na\r\nb\r\n");
        EXPECT_EQ(fs::is_symlink(link), c.symbolic);
        EXPECT_TRUE(fs::equivalent(link, file)) << "the link names the file that got the lines";
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        // Abandoned, the lines go again; nothing is left beside either name.
        ASSERT_TRUE(Append(link, {"c"}, false));
        EXPECT_EQ(ReadFileBytes(file), "old\r\na\r\nb\r\n");
        EXPECT_EQ(Entries(dir.path() / "synced"), 1u);
        EXPECT_EQ(Entries(dir.path() / "work"), 1u);
        // A file written anew through a symbolic link is the file it names, too.
        if (c.symbolic) {
            TLineFile f;
            ASSERT_TRUE(f.Open(link, TLineFile::Mode::Create));
            ASSERT_TRUE(f.WriteLine("new"));
            ASSERT_TRUE(f.Commit());
            EXPECT_EQ(ReadFileBytes(file), "new\r\n");
            EXPECT_TRUE(fs::is_symlink(link));
        }
    }
}

// A file the user may write, in a folder where the user may not create one: appended to in place,
// its old contents kept; a new file cannot be made there and the old one stays.
TEST(LineFile, AFileInAFolderClosedToNewFilesIsAppendedToInPlace) {
    TempDir dir;
    const fs::path folder = dir.path() / "shared";
    const fs::path file = dir.WriteFile("shared/list.csv", "old\r\n");
    {
        // Through the seam: creating the companion is refused as for a user without the right.
        RecordingOpen closed([&](const fs::path& p, int flags) { return (flags & O_CREAT) && p.parent_path() == folder; });
        ASSERT_TRUE(Append(file, {"a"}));
        EXPECT_GT(closed.refusals, 0);
        EXPECT_EQ(ReadFileBytes(file), "old\r\na\r\n");
        ASSERT_TRUE(Append(file, {"b"}, false));
        EXPECT_EQ(ReadFileBytes(file), "old\r\na\r\n") << "abandoned lines are cut off again";
        TLineFile f;
        EXPECT_FALSE(f.Open(file, TLineFile::Mode::Create));
    }
    EXPECT_EQ(ReadFileBytes(file), "old\r\na\r\n");

    // And for a real user, where the folder's mode says so.
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root to run as another user";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const int rc = RunAsOtherUser([&] {
        if (::access(folder.c_str(), W_OK) == 0 || ::access(file.c_str(), W_OK) != 0) return 10;  // no fault
        if (!Append(file, {"c"})) return 1;
        if (!Append(file, {"d"}, false)) return 2;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadFileBytes(file), "old\r\na\r\nc\r\n");
    EXPECT_EQ(Entries(folder), 1u);
}

// The rename that puts the file in place lasts through a power cut only once its folder is synced.
TEST(LineFile, TheFolderIsSyncedAfterTheRename) {
    TempDir dir;
    const fs::path file = dir.WriteFile("out/list.csv", "old\r\n");
    for (auto mode : {TLineFile::Mode::Create, TLineFile::Mode::Append}) {
        TLineFile f;
        RecordingOpen opens;
        ASSERT_TRUE(f.Open(file, mode));
        ASSERT_TRUE(f.WriteLine("a"));
        const std::size_t before = opens.opens.size();
        ASSERT_TRUE(f.Commit());
        ASSERT_EQ(opens.opens.size(), before + 1);
        EXPECT_EQ(opens.opens.back().first, file.parent_path());
        EXPECT_TRUE(opens.opens.back().second & O_DIRECTORY);
    }
}

// A note of the folder the companion lies in, held from before the companion is made until it is
// gone: the companion's folder (a link's file's), and none for a file appended to in place.
TEST(LineFile, TheCompanionsFolderIsNotedWhileItIsThere) {
    struct Log {
        std::vector<std::string> events;
    } log;
    class Note final : public tempfiles::DestinationNote {
    public:
        Note(Log& log, std::string folder) : log_(log), folder_(std::move(folder)) {}
        ~Note() override { log_.events.push_back("forget " + folder_); }

    private:
        Log& log_;
        std::string folder_;
    };
    const auto previous = tempfiles::SetDestinationNoter([&](const fs::path& folder, int depth) {
        const bool companions = std::any_of(fs::directory_iterator(folder), fs::directory_iterator(),
                                            [](const auto& e) { return tempfiles::OwnerOf(e.path().filename().string()); });
        log.events.push_back("note " + folder.string() + " " + std::to_string(depth) + (companions ? " late" : ""));
        return std::make_unique<Note>(log, folder.string());
    });
    TempDir dir;
    const fs::path file = dir.WriteFile("synced/list.csv", "old\r\n");
    const fs::path link = dir.path() / "list.csv";
    fs::create_symlink(file, link);
    const std::string synced = (dir.path() / "synced").string();
    {
        TLineFile f;
        ASSERT_TRUE(f.Open(dir.path() / "new.csv", TLineFile::Mode::Create));
        EXPECT_EQ(log.events, std::vector<std::string>{"note " + dir.path().string() + " 0"});
        ASSERT_TRUE(f.Commit());
        EXPECT_EQ(log.events.back(), "forget " + dir.path().string());
    }
    log.events.clear();
    ASSERT_TRUE(Append(link, {"a"}, false));
    EXPECT_EQ(log.events, (std::vector<std::string>{"note " + synced + " 0", "forget " + synced}));
    log.events.clear();
    {
        TLineFile f;  // dropped as a kill would leave it: the note goes only with the companion
        ASSERT_TRUE(f.Open(link, TLineFile::Mode::Append));
        EXPECT_EQ(log.events.size(), 1u);
    }
    EXPECT_EQ(log.events.back(), "forget " + synced);
    log.events.clear();
    fs::create_hard_link(file, dir.path() / "second.csv");
    ASSERT_TRUE(Append(link, {"b"}));
    EXPECT_EQ(log.events, std::vector<std::string>{}) << "no companion, no note";
    tempfiles::SetDestinationNoter(previous);
}

}  // namespace
