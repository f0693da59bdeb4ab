// The line file's ways to its file: appended in place with the flags the shell's ">>" uses,
// through a symbolic or a hard link, a shared file left its owner's, one output at a time, a
// killed run put back by the next start, and new files made without asking for the umask.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <poll.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/IniFile.h"
#include "platform/LineFile.h"
#include "platform/RunNote.h"
#include "platform/process/ProcessFacts.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/OtherUser.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"
#include "tests/support/ReproFiles.h"
#include "platform/tempfiles/TempFiles.h"
#include "tests/platform/LineFileRuns.h"

// Every ask for the umask in this program is counted: asking sets it for a moment, under every
// other thread's new files.
namespace {
std::atomic<int> gUmaskCalls{0};
}
extern "C" mode_t umask(mode_t mask) noexcept {
    ++gUmaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::runtest;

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
    // The flags of every open of file.
    std::vector<int> Of(const fs::path& file) const {
        std::vector<int> flags;
        for (const auto& [path, f] : opens)
            if (path == file) flags.push_back(f);
        return flags;
    }
    std::vector<std::pair<fs::path, int>> opens;
    int refusals = 0;

private:
    std::function<bool(const fs::path&, int)> refuse_;
    FileOpener* previous_;
};

// Another writer's ">>".
void AppendBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

bool Write(const fs::path& file, TLineFile::Mode mode, std::initializer_list<const char*> lines, bool commit = true) {
    TLineFile f;
    if (!f.Open(file, mode)) return false;
    for (const char* line : lines)
        if (!f.WriteLine(line)) return false;
    if (!commit) {
        f.Abandon();
        return true;
    }
    return f.Commit();
}
bool Append(const fs::path& file, std::initializer_list<const char*> lines, bool commit = true) {
    return Write(file, TLineFile::Mode::Append, lines, commit);
}

struct stat StatOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st;
}

std::string Attribute(const fs::path& file, const char* name) {
    char value[64] = {};
    const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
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
        const struct stat before = StatOf(file);

        ASSERT_TRUE(Append(link, {"a", "b"}));
        EXPECT_EQ(ReadFileBytes(file), "old\r\na\r\nb\r\n");
        EXPECT_EQ(fs::is_symlink(link), c.symbolic);
        EXPECT_TRUE(fs::equivalent(link, file)) << "the link names the file that got the lines";
        EXPECT_EQ(StatOf(file).st_nlink, before.st_nlink);
        // Abandoned, the lines go again; nothing is left beside either name.
        ASSERT_TRUE(Append(link, {"c"}, false));
        EXPECT_EQ(ReadFileBytes(file), "old\r\na\r\nb\r\n");
        EXPECT_EQ(Entries(dir.path() / "synced"), 1u);
        EXPECT_EQ(Entries(dir.path() / "work"), 1u);
        // Written anew through either link, too: the file it names, and the link stays.
        ASSERT_TRUE(Write(link, TLineFile::Mode::Create, {"new"}));
        EXPECT_EQ(ReadFileBytes(file), "new\r\n");
        EXPECT_EQ(fs::is_symlink(link), c.symbolic);
        EXPECT_TRUE(fs::equivalent(link, file));
        EXPECT_EQ(StatOf(file).st_ino, before.st_ino);
    }
}

// An append opens the file itself as the shell's ">>" does, O_APPEND and never O_CREAT on a file
// that is there (a desktop's protected_regular refuses that on another user's file in a sticky
// folder), so the file keeps its inode, its links and its attributes; a missing file is made with
// O_CREAT | O_EXCL, and a link to a missing file makes the file it names.
TEST(LineFile, AnAppendOpensTheFileItselfWithTheShellsFlags) {
    TempDir dir;
    const fs::path file = dir.WriteFile("out/list.csv", "old\r\n");
    ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "office", 6, 0), 0);
    const struct stat before = StatOf(file);
    {
        RecordingOpen opens;
        ASSERT_TRUE(Append(file, {"a"}));
        const std::vector<int> flags = opens.Of(file);
        ASSERT_EQ(flags.size(), 1u);
        EXPECT_EQ(flags[0] & (O_ACCMODE | O_APPEND | O_CREAT | O_TRUNC), O_WRONLY | O_APPEND);
        EXPECT_EQ(opens.opens.size(), 1u) << "nothing else is made or opened";
    }
    EXPECT_EQ(ReadFileBytes(file), "old\r\na\r\n");
    EXPECT_EQ(StatOf(file).st_ino, before.st_ino);
    EXPECT_EQ(Attribute(file, "user.origin"), "office");
    EXPECT_EQ(Entries(dir.path() / "out"), 1u);

    const fs::path fresh = dir.path() / "out" / "new.csv";
    {
        RecordingOpen opens;
        ASSERT_TRUE(Append(fresh, {"n"}));
        const std::vector<int> flags = opens.Of(fresh);
        ASSERT_EQ(flags.size(), 2u);
        EXPECT_EQ(flags[0] & O_CREAT, 0);
        EXPECT_EQ(flags[1] & (O_APPEND | O_CREAT | O_EXCL), O_APPEND | O_CREAT | O_EXCL);
    }
    EXPECT_EQ(ReadFileBytes(fresh), "n\r\n");

    // A link to a file not there yet: the link stays, and the file it names is made. Both ways.
    for (auto mode : {TLineFile::Mode::Append, TLineFile::Mode::Create}) {
        const fs::path target = dir.path() / "synced" / (mode == TLineFile::Mode::Append ? "a.csv" : "c.csv");
        const fs::path link = dir.path() / "out" / target.filename();
        fs::create_directories(target.parent_path());
        fs::create_symlink(target, link);
        ASSERT_TRUE(Write(link, mode, {"x"}));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadFileBytes(target), "x\r\n");
        // Abandoned, the file made through it goes again.
        fs::remove(target);
        ASSERT_TRUE(Write(link, mode, {"y"}, false));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_FALSE(fs::exists(target));
    }
}

// Written anew: a file that a companion can stand in for unchanged gets one (and the folder is
// synced after the rename); a file of more names than one is emptied and written in place, its
// old contents put back from a private copy when the run fails (a full disk) or is abandoned.
TEST(LineFile, AnOverwriteKeepsTheFileWhereNoCompanionCanTakeItsPlace) {
    TempDir dir;
    const fs::path file = dir.WriteFile("out/list.csv", "old\r\n");
    {
        RecordingOpen opens;
        ASSERT_TRUE(Write(file, TLineFile::Mode::Create, {"a"}));
        ASSERT_FALSE(opens.opens.empty());
        EXPECT_EQ(opens.opens.back().first, file.parent_path());
        EXPECT_TRUE(opens.opens.back().second & O_DIRECTORY) << "the folder synced after the rename";
    }
    EXPECT_EQ(ReadFileBytes(file), "a\r\n");

    const fs::path second = dir.path() / "second.csv";
    fs::create_hard_link(file, second);
    const RunNotes notes(dir.path() / "notes");
    ASSERT_TRUE(Write(file, TLineFile::Mode::Create, {"b"}));
    EXPECT_EQ(ReadFileBytes(second), "b\r\n") << "both names keep one file";
    ASSERT_TRUE(Write(file, TLineFile::Mode::Create, {"c"}, false));
    EXPECT_EQ(ReadFileBytes(second), "b\r\n");
    {
        const std::string big(100000, 'o');
        {
            TLineFile f;
            ASSERT_TRUE(f.Open(file, TLineFile::Mode::Create));
            ASSERT_TRUE(f.WriteLine(big));
            ASSERT_TRUE(f.Commit());
        }
        FileSizeLimit full(200000);
        ASSERT_TRUE(full.Active());
        TLineFile f;
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Create));
        bool ok = true;
        for (int i = 0; i < 10000 && ok; ++i) ok = f.WriteLine(std::string(60, 'x'));
        EXPECT_FALSE(ok && f.Commit());
        f.Abandon();
        EXPECT_TRUE(ReadFileBytes(second) == big + "\r\n") << "the old contents, at once";
    }
    EXPECT_EQ(StatOf(file).st_nlink, 2u);
    EXPECT_EQ(Entries(notes.Folder()), 0u) << "no note, no private copy left";
}

// A companion (a new file, or an overwrite the companion can take) lies in the destination's
// folder: that folder is noted before the companion exists and forgotten only once it is gone,
// committed or dropped as a kill would leave it. An append in place makes no companion and no note.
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
    const std::string synced = (dir.path() / "synced").string();
    {
        TLineFile f;
        ASSERT_TRUE(f.Open(dir.path() / "new.csv", TLineFile::Mode::Create));
        EXPECT_EQ(log.events, std::vector<std::string>{"note " + dir.path().string() + " 0"});
        ASSERT_TRUE(f.Commit());
        EXPECT_EQ(log.events.back(), "forget " + dir.path().string());
    }
    log.events.clear();
    {
        TLineFile f;  // dropped as a kill would leave it: the note goes only with the companion
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Create));
        EXPECT_EQ(log.events, std::vector<std::string>{"note " + synced + " 0"});
    }
    EXPECT_EQ(log.events.back(), "forget " + synced);
    EXPECT_EQ(Entries(dir.path() / "synced"), 1u) << "the companion is gone with its note";
    EXPECT_EQ(ReadFileBytes(file), "old\r\n");
    log.events.clear();
    ASSERT_TRUE(Append(file, {"a"}));
    EXPECT_EQ(log.events, std::vector<std::string>{}) << "no companion, no note";
    tempfiles::SetDestinationNoter(previous);
}

// One output at a time per file, whatever its name: a second line file on it is refused while the
// first is open, in this process (where locks between processes never conflict) and in another.
TEST(LineFile, ASecondOutputToTheSameFileIsRefusedWhileOneWritesIt) {
    TempDir dir;
    const fs::path file = dir.WriteFile("list.csv", "old\r\n");
    const fs::path hard = dir.path() / "hard.csv";
    const fs::path soft = dir.path() / "soft.csv";
    fs::create_hard_link(file, hard);
    fs::create_symlink(file, soft);
    {
        TLineFile first;
        ASSERT_TRUE(first.Open(file, TLineFile::Mode::Append));
        ASSERT_TRUE(first.WriteLine("first"));
        for (const fs::path& name : {file, hard, soft}) {
            for (auto mode : {TLineFile::Mode::Append, TLineFile::Mode::Create}) {
                SCOPED_TRACE(name.filename().string() + (mode == TLineFile::Mode::Append ? " append" : " create"));
                TLineFile second;
                EXPECT_FALSE(second.Open(name, mode));
                EXPECT_TRUE(second.Busy());
            }
        }
        ASSERT_TRUE(first.Commit());
    }
    EXPECT_EQ(ReadFileBytes(file), "old\r\nfirst\r\n");
    TLineFile after;
    EXPECT_TRUE(after.Open(hard, TLineFile::Mode::Append)) << "free again once the first is done";
    EXPECT_FALSE(after.Busy());
    after.Abandon();

    // Another program's output holds the file: this one is refused until it ends.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TLineFile held;
        const char opened = held.Open(soft, TLineFile::Mode::Append) && held.WriteLine("other") ? 'y' : 'n';
        (void)!::write(ready[1], &opened, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(held.Commit() ? 0 : 1);
    }
    char opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    EXPECT_EQ(opened, 'y');
    {
        TLineFile mine;
        EXPECT_FALSE(mine.Open(file, TLineFile::Mode::Append));
        EXPECT_TRUE(mine.Busy());
    }
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    EXPECT_TRUE(Append(file, {"mine"}));
    EXPECT_EQ(ReadFileBytes(file), "old\r\nfirst\r\nother\r\nmine\r\n");
}

// A run killed before its commit: the next start puts the file back as Abandon would have, while
// it is the file the run left; a file that changed since (or went) is left as it is, and said so.
TEST(LineFile, TheNextStartPutsBackWhatAKilledRunLeft) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    const std::string old = "old\r\n";
    // Killed half-way, after more than one buffer of lines has reached the file.
    const auto killedRun = [](const fs::path& file, TLineFile::Mode mode) {
        const pid_t child = ::fork();
        if (child == 0) {
            TLineFile f;
            if (!f.Open(file, mode)) ::_exit(1);
            for (int i = 0; i < 6000; ++i) f.WriteLine(std::string(99, 'k'));
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status);
    };
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        bool exists;
        bool hardLinked;  // so that an overwrite is written in place
        RecoveredRun::Outcome outcome;
    };
    using Outcome = RecoveredRun::Outcome;
    const Case cases[] = {
        {"appended", TLineFile::Mode::Append, true, false, Outcome::CutBack},
        {"made", TLineFile::Mode::Append, false, false, Outcome::Removed},
        {"emptied", TLineFile::Mode::Create, true, true, Outcome::Restored},
    };
    for (const Case& c : cases) {
        for (bool changed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (changed ? ", changed since" : ""));
            const fs::path file = dir.path() / (std::string(c.name) + (changed ? "-changed" : "") + ".csv");
            if (c.exists) dir.WriteFile(file.filename(), old);
            if (c.hardLinked) fs::create_hard_link(file, file.string() + ".link");
            ASSERT_TRUE(killedRun(file, c.mode));
            ASSERT_TRUE(fs::exists(file));
            const std::string left = ReadFileBytes(file);
            EXPECT_GT(left.size(), 256u * 1024) << "the run reached the file before the kill";
            if (changed) {
                std::FILE* out = std::fopen(file.c_str(), "ab");
                std::fputs("x", out);
                std::fclose(out);
            }
            const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
            ASSERT_EQ(done.size(), 1u);
            EXPECT_EQ(done[0].file, file);
            EXPECT_EQ(done[0].outcome, changed ? Outcome::Left : c.outcome);
            if (changed) EXPECT_EQ(ReadFileBytes(file), left + "x");
            else if (c.exists) EXPECT_EQ(ReadFileBytes(file), old);
            else EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(Entries(notes.Folder()), 0u) << "the note and the private copy go";
        }
    }
    // The run of a process at work is left to it.
    const fs::path file = dir.WriteFile("open.csv", old);
    TLineFile open;
    ASSERT_TRUE(open.Open(file, TLineFile::Mode::Append));
    for (int i = 0; i < 6000; ++i) ASSERT_TRUE(open.WriteLine("w"));
    EXPECT_TRUE(RecoverRuns(notes.Folder()).empty());
    ASSERT_TRUE(open.Commit());
    EXPECT_EQ(Entries(notes.Folder()), 0u);
}

// A file of user A shared with user B through their group, in a shared folder, a sticky one, or
// one where B may not make files: B's append or overwrite leaves it A's, with its group, mode,
// attributes and links, and A can go on writing it. A write-only file takes B's append.
TEST(LineFile, ASharedFileStaysItsOwnersWhenAnotherMemberWritesIt) {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root to run as the group's members";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        mode_t fileMode;
        TLineFile::Mode mode;
        const char* expected;
    };
    const Case cases[] = {
        {"shared folder, append", 02775, kGroupMemberA.uid, 0664, TLineFile::Mode::Append, "old\r\nb\r\n"},
        {"shared folder, overwrite", 02775, kGroupMemberA.uid, 0664, TLineFile::Mode::Create, "b\r\n"},
        {"sticky folder, append", 01777, 0, 0664, TLineFile::Mode::Append, "old\r\nb\r\n"},
        {"sticky folder, overwrite", 01777, 0, 0664, TLineFile::Mode::Create, "b\r\n"},
        {"A's own folder, overwrite", 0755, kGroupMemberA.uid, 0664, TLineFile::Mode::Create, "b\r\n"},
        {"write-only file, append", 02775, kGroupMemberA.uid, 0620, TLineFile::Mode::Append, "old\r\nb\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.path() / ("f" + std::to_string(n++));
        const fs::path file = dir.WriteFile(folder.filename() / "list.csv", "old\r\n");
        const fs::path link = folder / "copy.csv";
        fs::create_hard_link(file, link);
        ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "office", 6, 0), 0);
        ASSERT_EQ(::chown(file.c_str(), kGroupMemberA.uid, kSharedGroupId), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, kSharedGroupId), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

        EXPECT_EQ(RunAsUser(kGroupMemberB, [&] { return Write(file, c.mode, {"b"}) ? 0 : 1; }), 0);
        const struct stat after = StatOf(file);
        EXPECT_EQ(after.st_uid, kGroupMemberA.uid);
        EXPECT_EQ(after.st_gid, kSharedGroupId);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(Attribute(file, "user.origin"), "office");
        EXPECT_EQ(ReadFileBytes(link), c.expected);
        EXPECT_EQ(Entries(folder), 2u);
        EXPECT_EQ(RunAsUser(kGroupMemberA, [&] { return Append(file, {"a"}) ? 0 : 1; }), 0) << "A writes it still";
        EXPECT_EQ(ReadFileBytes(file), std::string(c.expected) + "a\r\n");
    }
}

// New files get the mode open(2) leaves under the umask, and no one asks for the umask on the way.
TEST(LineFile, NewFilesAreMadeWithoutAskingForTheUmask) {
    TempDir dir;
    const UmaskGuard mask(027);
    const int before = gUmaskCalls;
    ASSERT_TRUE(Write(dir.path() / "created.csv", TLineFile::Mode::Create, {"a"}));
    ASSERT_TRUE(Write(dir.path() / "appended.csv", TLineFile::Mode::Append, {"a"}));
    IniFile ini(dir.path() / "settings.ini");
    ini.WriteString("S", "K", "V");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(gUmaskCalls - before, 0);
    for (const char* name : {"created.csv", "appended.csv", "settings.ini"})
        EXPECT_EQ(StatOf(dir.path() / name).st_mode & 0777, 0640u) << name;
}

// A run that finds the disk full says so (NoRoom), whichever way it writes, and leaves the file as
// it was: a new file, an append, a file of its own replaced through a companion. So does one that
// meets the file size limit.
TEST(LineFile, ARunThatFindsTheDiskFullSaysSo) {
    TempDir dir;
    SmallDisk disk(dir.path() / "small", 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "needs root to mount a small disk";
    const std::string line(1000, 'x');
    const struct {
        const char* what;
        const char* old;  // nullptr: no file before
        TLineFile::Mode mode;
    } cases[] = {
        {"a new file", nullptr, TLineFile::Mode::Create},
        {"an append", "old\r\n", TLineFile::Mode::Append},
        {"a file replaced", "old\r\n", TLineFile::Mode::Create},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.path() / "small" / "list.csv";
        fs::remove(file);
        if (c.old) dir.WriteFile("small/list.csv", c.old);
        TLineFile f;
        ASSERT_TRUE(f.Open(file, c.mode));
        bool written = true;
        for (int i = 0; i < 200 && written; ++i) written = f.WriteLine(line);
        EXPECT_FALSE(written && f.Commit());
        EXPECT_EQ(f.LastProblem(), TLineFile::Problem::NoRoom);
        if (c.old) EXPECT_EQ(ReadFileBytes(file), c.old);
        else EXPECT_FALSE(fs::exists(file));
    }
    FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.Active());
    TLineFile f;
    ASSERT_TRUE(f.Open(dir.path() / "limited.csv", TLineFile::Mode::Create));
    for (int i = 0; i < 200; ++i) f.WriteLine(line);
    EXPECT_FALSE(f.Commit());
    EXPECT_EQ(f.LastProblem(), TLineFile::Problem::NoRoom);
}

// The old contents of a file written over in place are kept in a private copy, which is relied on
// only once it reads back whole: with the notes on a disk too small for it the overwrite is
// refused and the file left as it was; a refill that a full disk stops is no put-back, and the
// copy stays for the next start.
TEST(LineFile, AnOverwriteReliesOnlyOnAWholeCopy) {
    TempDir dir;
    const std::string old = std::string(888888, 'o') + "\r\n";
    if (!AsRoot()) GTEST_SKIP() << "needs root to mount small disks";
    {
        SmallDisk disk(dir.path() / "small-notes", 512 * 1024);
        ASSERT_TRUE(disk.Mounted());
        const RunNotes notes(dir.path() / "small-notes");
        const fs::path file = dir.WriteFile("shared/over.csv", old);
        fs::create_hard_link(file, dir.path() / "shared" / "second.csv");
        TLineFile f;
        EXPECT_FALSE(f.Open(file, TLineFile::Mode::Create));
        EXPECT_EQ(f.LastProblem(), TLineFile::Problem::NoRoomForCopy);
        EXPECT_EQ(ReadFileBytes(file), old) << "untouched";
        EXPECT_EQ(Entries(notes.Folder()), 0u);
    }
    // Killed half-way; then the file's disk fills up before the next start.
    SmallDisk data(dir.path() / "data", 1536 * 1024);
    ASSERT_TRUE(data.Mounted());
    const RunNotes notes(dir.path() / "notes");
    const fs::path file = dir.WriteFile("data/list.csv", old);
    fs::create_hard_link(file, dir.path() / "data" / "second.csv");
    ASSERT_TRUE(KilledRun(file, TLineFile::Mode::Create));
    {
        std::ofstream filler(dir.path() / "data" / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 1000 && filler; ++i) filler.write(block.data(), block.size());
    }
    std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, RecoveredRun::Failed);
    ASSERT_FALSE(done[0].kept.empty()) << "the message says where the old contents are";
    EXPECT_EQ(ReadFileBytes(done[0].kept), old);
    EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u) << "the next start tries again";
    // With room again, the next start puts it back whole.
    fs::remove(dir.path() / "data" / "filler");
    done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, RecoveredRun::Restored);
    EXPECT_TRUE(ReadFileBytes(file) == old);
    EXPECT_EQ(Entries(notes.Folder()), 0u);
}

// What another writer did to the file after a kill is never undone: the next start leaves the
// file as it is and says so, and the old contents of an overwrite are kept beside it.
TEST(LineFile, TheNextStartLeavesWhatAnotherWriterDidAfterTheKill) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    const std::string old = "old\r\n";
    std::string owners;
    for (int i = 0; i < 1024; ++i) owners += "owner " + std::to_string(i) + "\r\n";
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        std::function<void()> inTheRun;              // before the run opens the file
        std::function<bool(const fs::path&)> after;  // false: the case cannot be made here
    };
    const Case cases[] = {
        {"an append cut short in its write, then 30 bytes by >>", TLineFile::Mode::Append,
         [] {
             static FileSizeLimit* limit = new FileSizeLimit(100005);
             (void)limit;
         },
         [](const fs::path& file) {
             AppendBytes(file, std::string(28, 'x') + "\r\n");
             return true;
         }},
        {"an overwrite that emptied the list, then the owner's own export into it", TLineFile::Mode::Create, nullptr,
         [&](const fs::path& file) {
             TLineFile f;
             if (!f.Open(file, TLineFile::Mode::Create)) return false;
             f.WriteLine(owners.substr(0, owners.size() - 2));
             return f.Commit();
         }},
        {"the file deleted and made again with the same inode", TLineFile::Mode::Append, nullptr,
         [](const fs::path& file) {
             const std::string bytes = ReadFileBytes(file);
             const ino_t ino = StatOf(file).st_ino;
             std::vector<fs::path> others;
             bool same = false;
             fs::remove(file);
             for (int i = 0; i < 50 && !same; ++i) {
                 std::ofstream(file, std::ios::binary) << bytes;
                 same = StatOf(file).st_ino == ino;
                 if (!same) {
                     others.push_back(file.string() + "." + std::to_string(i));
                     fs::rename(file, others.back());
                 }
             }
             for (const fs::path& o : others) fs::remove(o);
             return same;
         }},
    };
    RowsLeftOut rows;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.WriteFile("f" + std::to_string(n++) + ".csv", old);
        const bool overwrite = c.mode == TLineFile::Mode::Create;
        if (overwrite) fs::create_hard_link(file, file.string() + ".link");
        ASSERT_TRUE(KilledRun(file, c.mode, c.inTheRun));
        if (!c.after(file)) {
            rows.Leave(c.name, "the temporary folder's file system gives a new file another inode");
            RecoverRuns(notes.Folder());
            continue;
        }
        const std::string left = ReadFileBytes(file);
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].file, file);
        EXPECT_EQ(done[0].outcome, RecoveredRun::Left);
        EXPECT_TRUE(ReadFileBytes(file) == left) << "left as it is";
        if (overwrite) {
            EXPECT_EQ(done[0].kept.parent_path(), file.parent_path()) << "kept beside the file";
            EXPECT_EQ(done[0].kept.empty() ? std::string() : ReadFileBytes(done[0].kept), old);
        }
        EXPECT_EQ(Entries(notes.Folder()), 0u);
    }
    if (rows.Any()) GTEST_SKIP() << rows.Said();
}

// A run that fails (a full disk) while another writer appends to the file keeps that writer's
// lines: it is left as it is and the caller hears so.
TEST(LineFile, AFailedRunLeavesWhatAnotherWriterAddedDuringIt) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    const fs::path file = dir.WriteFile("list.csv", "old\r\n");
    TLineFile f;
    ASSERT_TRUE(f.Open(file, TLineFile::Mode::Append));
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(f.WriteLine(std::string(99, 'r')));
    AppendBytes(file, "outside\r\n");
    {
        FileSizeLimit full(static_cast<rlim_t>(fs::file_size(file)) + 10000);
        ASSERT_TRUE(full.Active());
        bool ok = true;
        for (int i = 0; i < 6000 && ok; ++i) ok = f.WriteLine(std::string(99, 'r'));
        EXPECT_FALSE(ok && f.Commit());
        f.Abandon();
    }
    EXPECT_EQ(f.LastProblem(), TLineFile::Problem::LeftAsIs);
    EXPECT_NE(ReadFileBytes(file).find("outside\r\n"), std::string::npos) << "the other writer's line is kept";
    EXPECT_EQ(Entries(notes.Folder()), 0u);
}

// An overwrite that another writer changed during the run is left as it is, its old contents kept
// from the copy the run checked, whatever has taken that copy's name since (a file the user put
// there), in the file's folder or, from a notes folder on another disk, copied there.
TEST(LineFile, ALeftOverwriteKeepsTheCopyItCheckedWhateverTakesItsName) {
    TempDir dir;
    struct Case {
        const char* name;
        bool notesElsewhere;  // on a disk of their own
    };
    const Case cases[] = {
        {"the notes beside the file", false},
        {"the notes on another disk", true},
    };
    RowsLeftOut rows;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.path() / ("notes" + std::to_string(n));
        std::unique_ptr<SmallDisk> disk;
        if (c.notesElsewhere) {
            if (!rows.AsRoot(c.name)) continue;
            disk = std::make_unique<SmallDisk>(folder, 8 << 20);
            ASSERT_TRUE(disk->Mounted());
        }
        const RunNotes notes(folder);
        const fs::path file = dir.WriteFile("list" + std::to_string(n++) + ".csv", "old\r\n");
        fs::create_hard_link(file, file.string() + ".link");
        TLineFile f;
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Create));
        for (int i = 0; i < 3000; ++i) ASSERT_TRUE(f.WriteLine(std::string(99, 'r')));
        ASSERT_TRUE(f.WriteLine("last"));
        std::vector<fs::path> copies;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".old") copies.push_back(e.path());
        ASSERT_EQ(copies.size(), 1u);
        fs::remove(copies[0]);
        std::ofstream(copies[0], std::ios::binary) << "another file\r\n";
        ::chmod(copies[0].c_str(), 0600);
        AppendBytes(file, "outside\r\n");
        f.Abandon();
        EXPECT_EQ(f.LastProblem(), TLineFile::Problem::LeftAsIs);
        ASSERT_FALSE(f.KeptCopy().empty());
        EXPECT_EQ(f.KeptCopy().parent_path(), file.parent_path());
        EXPECT_EQ(ReadFileBytes(f.KeptCopy()), "old\r\n");
        EXPECT_EQ(ReadFileBytes(copies[0]), "another file\r\n") << "what took its name stays";
    }
    if (rows.Any()) GTEST_SKIP() << rows.Said();
}

// A note is acted on only when it is whole, the user's own and private, and its copy proves
// itself; any other is told of, and the files it names are left alone. So is a note of another
// machine's name. Each is written by the note's own writer, or by a real run, with one thing broken.
TEST(LineFile, ANoteIsObeyedOnlyWhenItIsWholeAndTheUsersOwn) {
    const TempHome home;
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    fs::create_directories(notes.Folder());
    const std::string precious = "precious\r\n", otherBytes = "other file\r\n";
    const fs::path victim = dir.WriteFile("victim.csv", precious);
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // A note of this machine naming the victim as it is, written by the writer.
    const auto victimNote = [&](RunKind kind, const std::string& copy) {
        RunNote note;
        const int fd = ::open(victim.c_str(), O_RDONLY);
        struct stat st {};
        EXPECT_TRUE(NoteIdentity(fd, note, st));
        ::close(fd);
        note.kind = kind;
        note.host = process::HostName();
        note.machine = process::MachineId();
        note.pid = gone;
        note.file = victim;
        note.high = 20;
        if (kind == RunKind::Overwrite) {
            note.old = static_cast<off_t>(copy.size());
            RunSum sum;
            sum.Add(copy);
            note.copySum = sum.Hex();
        }
        return RunNoteText(note);
    };
    using Outcome = RecoveredRun::Outcome;
    // A note of a real run, changed afterwards.
    const auto realNote = [&](const fs::path& file, TLineFile::Mode mode) {
        if (mode == TLineFile::Mode::Create) fs::create_hard_link(file, file.string() + ".link");
        EXPECT_TRUE(KilledRun(file, mode));
        const std::vector<fs::path> found = NotesIn(notes.Folder());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? fs::path() : found[0];
    };
    const fs::path crafted = notes.Folder() / (process::HostTag() + "-" + std::to_string(gone) + "-0badcafe.run");
    struct Case {
        const char* name;
        std::function<fs::path(fs::path& named, fs::path& told)> make;  // the note; the file it names, and what is told
        Outcome outcome;
        bool needsRoot = false;  // gives the note to another user
    };
    const Case cases[] = {
        {"another user's note cutting the user's file",
         [&](fs::path& named, fs::path& told) {
             named = victim;
             told = crafted;
             std::ofstream(crafted, std::ios::binary) << victimNote(RunKind::Append, {});
             EXPECT_EQ(::chown(crafted.c_str(), kOtherUserId, kOtherGroupId), 0);
             return crafted;
         },
         Outcome::Damaged, true},
        {"a note others may write, filling the user's file from its copy",
         [&](fs::path& named, fs::path& told) {
             named = victim;  // the copy proves the note's word, but nothing is done or told by it
             told = crafted;
             std::ofstream(crafted, std::ios::binary) << victimNote(RunKind::Overwrite, otherBytes);
             ::chmod(crafted.c_str(), 0666);
             std::ofstream(CopyOf(crafted), std::ios::binary) << otherBytes;
             ::chmod(CopyOf(crafted).c_str(), 0600);
             return crafted;
         },
         Outcome::Damaged},
        {"a note of two names",
         [&](fs::path& named, fs::path& told) {
             named = victim;
             told = crafted;
             std::ofstream(crafted, std::ios::binary) << victimNote(RunKind::Append, {});
             fs::create_hard_link(crafted, dir.path() / "second.run");
             return crafted;
         },
         Outcome::Damaged},
        {"a note with a byte of its file's name changed",
         [&](fs::path& named, fs::path& told) {
             named = victim;
             told = crafted;
             std::string text = victimNote(RunKind::Append, {});
             text[text.rfind("victim")] = 'V';
             std::ofstream(crafted, std::ios::binary) << text;
             return crafted;
         },
         Outcome::Damaged},
        {"a real note whose copy was swapped for another file",
         [&](fs::path& named, fs::path& told) {
             named = told = dir.WriteFile("c5.csv", precious);
             const fs::path note = realNote(named, TLineFile::Mode::Create);
             fs::rename(CopyOf(note), dir.path() / "moved.old");
             std::ofstream(CopyOf(note), std::ios::binary) << otherBytes;
             fs::permissions(CopyOf(note), fs::perms::owner_read | fs::perms::owner_write);
             return note;
         },
         Outcome::Damaged},
        {"a real note another could have written (0644)",
         [&](fs::path& named, fs::path& told) {
             named = dir.WriteFile("c6.csv", precious);
             const fs::path note = realNote(named, TLineFile::Mode::Append);
             told = note;
             fs::permissions(note, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
             return note;
         },
         Outcome::Damaged},
        {"a real note of another machine's name",
         [&](fs::path& named, fs::path& told) {
             named = told = dir.WriteFile("c7.csv", precious);
             const fs::path note = realNote(named, TLineFile::Mode::Append);
             std::optional<RunNote> read = ReadRunNote(ReadFileBytes(note));
             EXPECT_TRUE(read.has_value());
             if (read) read->host = "formername";
             std::ofstream(note, std::ios::binary | std::ios::trunc) << (read ? RunNoteText(*read) : std::string());
             return note;
         },
         Outcome::OtherHost},
    };
    RowsLeftOut rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !rows.AsRoot(c.name)) continue;
        fs::path named, told;
        c.make(named, told);
        const std::string before = ReadFileBytes(named);
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u) << "told of, not dropped in silence";
        EXPECT_EQ(done[0].outcome, c.outcome);
        EXPECT_EQ(done[0].file, told);
        if (c.outcome == Outcome::OtherHost) {
            EXPECT_EQ(done[0].host, "formername");
        }
        EXPECT_TRUE(ReadFileBytes(named) == before) << "the file it names is left as it is";
        EXPECT_EQ(ReadFileBytes(victim), precious);
        EXPECT_TRUE(RecoverRuns(notes.Folder()).empty()) << "told once";
        for (const auto& e : fs::directory_iterator(notes.Folder())) fs::remove(e.path());
    }
    if (rows.Any()) GTEST_SKIP() << rows.Said();
}

// A new file is noted before it is made: a kill right after it was made leaves it where the next
// start removes it. So does one made through a link to a missing file, on the disk the link names.
TEST(LineFile, ANewFileKilledRightAfterItWasMadeGoesAtTheNextStart) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    const SmallDisk disk(dir.path() / "disk", 1 << 20);
    struct Case {
        const char* name;
        fs::path file;  // what the run is given
        fs::path made;  // what it makes
        bool needsDisk;  // a disk of its own, which only root mounts
    };
    const Case cases[] = {
        {"a new file", dir.path() / "new.csv", dir.path() / "new.csv", false},
        {"through a link to a missing file on another disk", dir.path() / "link.csv", dir.path() / "disk" / "new.csv", true},
    };
    RowsLeftOut rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsDisk && !rows.AsRoot(c.name)) continue;
        if (c.needsDisk) {
            ASSERT_TRUE(disk.Mounted());
        }
        if (c.file != c.made) fs::create_symlink(c.made, c.file);
        ASSERT_TRUE(KilledAfter([&] {
            KillAfterMaking kill(c.file);
            Append(c.file, {"a"});
        }));
        ASSERT_TRUE(fs::exists(c.made));
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, RecoveredRun::Removed);
        EXPECT_FALSE(fs::exists(c.made));
        EXPECT_EQ(Entries(notes.Folder()), 0u);
    }
    if (rows.Any()) GTEST_SKIP() << rows.Said();
}

// A file the run made that is gone at the next start is as it was before the run: a start stopped
// after it removed the file, before its note went, leaves the next one to say it was taken back.
TEST(LineFile, AFileTheRunMadeThatIsGoneWasTakenBack) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    const fs::path file = dir.path() / "made.csv";
    ASSERT_TRUE(KilledRun(file, TLineFile::Mode::Append));
    ASSERT_TRUE(fs::exists(file));
    fs::remove(file);
    const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, RecoveredRun::Removed);
    EXPECT_EQ(Entries(notes.Folder()), 0u);
}

// The old contents of a file whose name is long (80 characters of Japanese: 240 bytes) are kept
// under a name the system takes, its own cut by whole characters, the mark and its extension whole.
TEST(LineFile, AKeptCopyOfALongNameIsNamedWithinTheSystemsLimit) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    std::string name;
    for (int i = 0; i < 80; ++i) name += "顧";
    const fs::path file = dir.WriteFile(name + ".csv", "old\r\n");
    ASSERT_TRUE(fs::exists(KilledOverwrite(file, notes.Folder())));
    AppendBytes(file, "outside\r\n");
    const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, RecoveredRun::Left);
    EXPECT_EQ(done[0].kept.parent_path(), file.parent_path());
    const std::string kept = done[0].kept.filename().string();
    EXPECT_LE(kept.size(), 255u);
    EXPECT_EQ(kept.rfind("顧顧", 0), 0u);
    EXPECT_EQ(kept.substr(kept.size() - std::string("（出力前の内容）.csv").size()), "（出力前の内容）.csv");
    EXPECT_EQ(ReadFileBytes(done[0].kept), "old\r\n");
    EXPECT_EQ(Entries(notes.Folder()), 0u);
}

// A file another program holds locked at the next start is in use, not changed: its note stays,
// and the start after puts it back.
TEST(LineFile, AFileInUseAtTheNextStartIsPutBackAtTheOneAfter) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    const fs::path file = dir.WriteFile("list.csv", "old\r\n");
    ASSERT_TRUE(KilledRun(file, TLineFile::Mode::Append));
    const std::string left = ReadFileBytes(file);
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(release[1]);
        const int fd = ::open(file.c_str(), O_RDONLY);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        const char held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, RecoveredRun::InUse);
    EXPECT_TRUE(ReadFileBytes(file) == left);
    EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u) << "the note stays";
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    ::waitpid(holder, nullptr, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, RecoveredRun::CutBack);
    EXPECT_EQ(ReadFileBytes(file), "old\r\n");
    EXPECT_EQ(Entries(notes.Folder()), 0u);
}

// A note the start cannot trust (another could have written it, a byte was added or it was cut,
// emptied or grown, it is another user's or cannot be read, a link or a folder is in its place) is
// not obeyed, and chooses no place: the start tells it by the note's own name. A damaged note of the
// user's own (private, of one name) says which file it names where its framing still holds: that is
// told, as what it says, and names the kept copy; any other chooses no name. The private copy of its
// run, the only old contents of an overwritten file, is never lost: it goes into the documents
// folder, and the start says where, now and at no later start again.
TEST(LineFile, TheCopyOfANoteTheStartCannotTrustIsKeptWhereTheUserFindsIt) {
    const TempHome home;
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    const std::string old = std::string(1023998, 'o') + "\r\n";
    struct Case {
        const char* name;
        std::function<void(const fs::path& note)> damage;
        bool named;  // a damaged note of the user's own that names its file whole
        bool needsRoot = false;
    };
    const auto flip = [](std::size_t at) {
        return [=](const fs::path& note) {
            std::string text = ReadFileBytes(note);
            text[at] = static_cast<char>(text[at] ^ 0x01);
            std::ofstream(note, std::ios::binary | std::ios::trunc) << text;
        };
    };
    const Case cases[] = {
        {"made 0644", [](const fs::path& note) { ::chmod(note.c_str(), 0644); }, false},
        {"cut to its first block", [](const fs::path& note) { fs::resize_file(note, kRunReachBytes); }, false},
        {"emptied", [](const fs::path& note) { fs::resize_file(note, 0); }, false},
        {"grown far past any note's size",
         [](const fs::path& note) { fs::resize_file(note, fs::file_size(note) + (8 << 20)); }, true},
        {"another user's", [](const fs::path& note) { ASSERT_EQ(::chown(note.c_str(), kOtherUserId, kOtherGroupId), 0); },
         false, true},
        {"a final newline, as an editor saves it", [](const fs::path& note) { AppendBytes(note, "\n"); }, true},
        {"a '/' after it", [](const fs::path& note) { AppendBytes(note, "/"); }, true},
        {"a byte of its reach changed (a bad sector)", flip(40), true},
        {"a byte of its checksum changed", [&](const fs::path& note) { flip(fs::file_size(note) - 2)(note); }, true},
        {"cut inside its file's name",
         [](const fs::path& note) {
             const std::string text = ReadFileBytes(note);
             fs::resize_file(note, text.rfind(".csv") - 2);
         },
         false},
        {"made unreadable (0000)", [](const fs::path& note) { ::chmod(note.c_str(), 0); }, false},
        {"a link in its place",
         [](const fs::path& note) {
             const fs::path elsewhere = note.parent_path().parent_path() / note.filename();
             fs::rename(note, elsewhere);
             fs::create_symlink(elsewhere, note);
         },
         false},
        {"a folder in its place",
         [](const fs::path& note) {
             fs::remove(note);
             fs::create_directory(note);
         },
         false},
    };
    RowsLeftOut rows;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !rows.AsRoot(c.name)) continue;
        const fs::path file = dir.WriteFile("f" + std::to_string(n++) + ".csv", old);
        const fs::path note = KilledOverwrite(file, notes.Folder());
        c.damage(note);
        const std::string left = ReadFileBytes(file);
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, RecoveredRun::Damaged);
        EXPECT_EQ(done[0].file, note) << "told by its own name";
        EXPECT_EQ(done[0].named, c.named ? file : fs::path()) << "and by the file it names, where it is the user's own";
        ASSERT_FALSE(done[0].kept.empty()) << "the message says where the old contents are";
        EXPECT_EQ(done[0].kept.parent_path(), home.Documents()) << "never where the note says";
        if (c.named) {
            EXPECT_EQ(done[0].kept.filename(), "f" + std::to_string(n - 1) + "（出力前の内容）.csv");
        } else {
            EXPECT_NE(done[0].kept.filename().string().rfind(file.stem().string(), 0), 0u) << "nor named as it says";
        }
        EXPECT_TRUE(ReadFileBytes(done[0].kept) == old);
        EXPECT_TRUE(ReadFileBytes(file) == left) << "the file is left as it is";
        EXPECT_TRUE(RecoverRuns(notes.Folder()).empty()) << "told once";
        EXPECT_TRUE(fs::exists(done[0].kept));
        EXPECT_EQ(Entries(notes.Folder()), 0u);
        fs::remove(done[0].kept);
    }
    if (rows.Any()) GTEST_SKIP() << rows.Said();
}

// A note the build before wrote, in its own layout, is obeyed as that build would have obeyed it:
// the killed run's file is put back (its disk known by its device number, its machine by that
// build's tag of it), so that an update never turns a run that could be put back into a guess.
TEST(LineFile, ANoteOfTheBuildBeforeIsObeyedAsThatBuildWroteIt) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    const std::string old = std::string(100000, 'o') + "\r\n";
    const auto previous = PreviousLayoutNote;
    for (const TLineFile::Mode mode : {TLineFile::Mode::Append, TLineFile::Mode::Create}) {
        const bool append = mode == TLineFile::Mode::Append;
        SCOPED_TRACE(append ? "an append" : "an overwrite");
        const fs::path file = dir.WriteFile(append ? "append.csv" : "over.csv", old);
        if (!append) fs::create_hard_link(file, dir.path() / "second.csv");
        ASSERT_TRUE(KilledRun(file, mode));
        const std::vector<fs::path> found = NotesIn(notes.Folder());
        ASSERT_EQ(found.size(), 1u);
        const std::optional<RunNote> note = ReadRunNote(ReadFileBytes(found[0]));
        ASSERT_TRUE(note.has_value());
        std::ofstream(found[0], std::ios::binary | std::ios::trunc) << previous(*note, found[0]);
        ASSERT_TRUE(ReadPreviousRunNote(ReadFileBytes(found[0])).has_value()) << "as that build wrote it";
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, append ? RecoveredRun::CutBack : RecoveredRun::Restored);
        EXPECT_EQ(done[0].file, file);
        EXPECT_TRUE(ReadFileBytes(file) == old);
        EXPECT_EQ(Entries(notes.Folder()), 0u);
    }
}

// The notes folder holds what only the user may change: a run makes it private where it is the
// user's own, and notes nothing (the file untouched) where another user owns it or can write in
// the folder it is in.
TEST(LineFile, ARunNotesOnlyInAFolderNoOtherUserCanChange) {
    TempDir dir;
    struct Case {
        const char* name;
        bool asRoot;  // gives a folder to another user
        std::function<void(const fs::path& notes)> prepare;
        bool noted;
    };
    const auto folder = [](mode_t mode, uid_t owner = ::geteuid()) {
        return [=](const fs::path& notes) {
            fs::create_directories(notes);
            ASSERT_EQ(::chown(notes.c_str(), owner, static_cast<gid_t>(-1)), 0);
            ASSERT_EQ(::chmod(notes.c_str(), mode), 0);
        };
    };
    const Case cases[] = {
        {"the user's own, open to all", false, folder(0777), true},
        {"another user's", true, folder(0700, kOtherUserId), false},
        {"in a folder all may write, not sticky",
         false, [](const fs::path& notes) {
             fs::create_directories(notes.parent_path());
             ASSERT_EQ(::chmod(notes.parent_path().c_str(), 0777), 0);
         },
         false},
    };
    RowsLeftOut rows;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asRoot && !rows.AsRoot(c.name)) continue;
        const fs::path notesFolder = dir.path() / ("case" + std::to_string(n)) / "notes";
        c.prepare(notesFolder);
        const RunNotes notes(notesFolder);
        const fs::path file = dir.WriteFile("list" + std::to_string(n++) + ".csv", "old\r\n");
        TLineFile f;
        EXPECT_EQ(f.Open(file, TLineFile::Mode::Append), c.noted);
        if (c.noted) {
            EXPECT_EQ(ModeOf(notesFolder.string()), 0700u);
            EXPECT_EQ(NotesIn(notesFolder).size(), 1u);
            f.Abandon();
        }
        EXPECT_EQ(ReadFileBytes(file), "old\r\n");
    }
    if (rows.Any()) GTEST_SKIP() << rows.Said();
}

// The run and the start may spell the notes folder differently (through a link to the home
// folder, or HOME spelled otherwise): the run's note and copy are known by their place in it.
TEST(LineFile, TheNotesFolderIsTheSameUnderAnotherSpelling) {
    TempDir dir;
    fs::create_directories(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    const std::string old = std::string(1023998, 'o') + "\r\n";
    const fs::path file = dir.WriteFile("list.csv", old);
    {
        const RunNotes notes(dir.path() / "link" / "notes");
        KilledOverwrite(file, notes.Folder());
    }
    const std::vector<RecoveredRun> done = RecoverRuns(dir.path() / "real" / "notes");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, RecoveredRun::Restored);
    EXPECT_TRUE(ReadFileBytes(file) == old);
    EXPECT_EQ(Entries(dir.path() / "real" / "notes"), 0u);
}

// Holds a child's every openat until this process lets it go on (seccomp's notices to a
// supervisor), so that a test can change the files around the child at the moment of one of them.
class OpenHolder {
public:
    // In the child, told to the parent through tell: false where the system keeps no such notices.
    static bool HoldOpens(int tell) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        const int listener = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                                 ? static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                                              SECCOMP_FILTER_FLAG_NEW_LISTENER, &program))
                                 : -1;
        return ::write(tell, &listener, sizeof listener) == sizeof listener && listener >= 0;
    }
    // In the parent: each open of the child's (its name as the child gave it, its flags) handed to
    // seen before it goes on, until the child ends. False where its notices cannot be taken.
    static bool Watch(pid_t child, int told, const std::function<void(const std::string& name, int flags)>& seen) {
        int number = -1;
        if (::read(told, &number, sizeof number) != sizeof number || number < 0) return false;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        const int listener = pidfd < 0 ? -1 : static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, number, 0));
        if (pidfd >= 0) ::close(pidfd);
        if (listener < 0) return false;
        const std::string memory = "/proc/" + std::to_string(child) + "/mem";
        for (;;) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0 || (p.revents & POLLIN) == 0) break;  // the child ended
            seccomp_notif notice{};
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &notice) != 0) continue;
            char name[4096] = {};
            const int mem = ::open(memory.c_str(), O_RDONLY | O_CLOEXEC);
            if (mem >= 0) {
                (void)!::pread(mem, name, sizeof name - 1, static_cast<off_t>(notice.data.args[1]));
                ::close(mem);
            }
            seen(name, static_cast<int>(notice.data.args[2]));
            seccomp_notif_resp answer{};
            answer.id = notice.id;
            answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            (void)::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
        }
        ::close(listener);
        return true;
    }
};

// The notes folder is used as it was checked: another folder put at its name right after the
// check (a name swapped, as whoever can change a folder on the way may swap it) gets no note of
// the run, which notes in the folder checked or is refused.
TEST(LineFile, TheNotesFolderIsUsedAsItWasChecked) {
    TempDir dir;
    const fs::path notes = dir.path() / "OutputRuns", checked = dir.path() / "checked", other = dir.path() / "other";
    fs::create_directories(notes);
    fs::create_directories(other);
    for (const fs::path& folder : {notes, other}) ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    const fs::path file = dir.WriteFile("list.csv", "old\r\n");
    int tell[2];
    ASSERT_EQ(::pipe(tell), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!OpenHolder::HoldOpens(tell[1])) ::_exit(3);
        const RunNotes runNotes(notes);
        TLineFile f;
        ::_exit(f.Open(file, TLineFile::Mode::Append) ? 0 : 1);  // killed, as it were: its note stays
    }
    bool checking = false, swapped = false;
    const bool watched = OpenHolder::Watch(child, tell[0], [&](const std::string& name, int flags) {
        // The check looks at the folder last by its own name (O_PATH); what the run opens next
        // comes after the check.
        if (checking && !swapped) {
            std::error_code ec;
            fs::rename(notes, checked, ec);
            if (!ec) fs::rename(other, notes, ec);
            swapped = !ec;
        }
        if (name == "OutputRuns" && (flags & O_PATH) != 0) checking = true;
    });
    int status = 0;
    if (!watched) ::kill(child, SIGKILL);  // its opens held, with no one to let them go on
    ::waitpid(child, &status, 0);
    ::close(tell[0]);
    ::close(tell[1]);
    if (!watched) GTEST_SKIP() << "the system hands no process's system calls to another (seccomp notices)";
    ASSERT_TRUE(WIFEXITED(status)) << "the run ended";
    ASSERT_TRUE(swapped) << "the folder was checked";
    EXPECT_TRUE(NotesIn(notes).empty()) << "a note in the folder put in the checked one's place";
    EXPECT_EQ(NotesIn(checked).size(), WEXITSTATUS(status) == 0 ? 1u : 0u) << "noted in the folder checked, or refused";
    EXPECT_EQ(ReadFileBytes(file), "old\r\n");
}

// A file the start cannot reach (its disk away, read-only, or its folder not there) has not
// changed, nor has one whose note cannot be dropped (the notes' disk read-only): its note stays
// and says so, and the start that reaches both puts it back.
TEST(LineFile, AFileOutOfReachAtTheStartIsPutBackWhenItIsBack) {
    TempDir dir;
    std::unique_ptr<SmallDisk> store;
    if (AsRoot()) {
        store = std::make_unique<SmallDisk>(dir.path() / "store", 8 << 20);
        ASSERT_TRUE(store->Mounted());
    }
    const fs::path disk = dir.path() / "disk";
    const std::string old = "old\r\n";
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<Mount>& mount)> away, back;
        bool notesThere = false;  // the notes folder is on the disk, the file elsewhere
        RecoveredRun::Outcome outcome = RecoveredRun::Unreachable;
        bool needsRoot = true;  // the disk a bind mount of a disk of its own, which only root mounts
    };
    const auto bind = [&](std::unique_ptr<Mount>& mount) {
        mount = std::make_unique<Mount>(dir.path() / "store", disk, nullptr, MS_BIND);
        ASSERT_TRUE(mount->Mounted());
    };
    const auto remount = [&](unsigned long flags) {
        return [=](std::unique_ptr<Mount>&) {
            ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_BIND | flags, nullptr), 0);
        };
    };
    const Case cases[] = {
        {"its disk away", [](std::unique_ptr<Mount>& mount) { mount->Away(); }, bind},
        {"its disk read-only", remount(MS_RDONLY), remount(0)},
        {"its folder not there", [&](std::unique_ptr<Mount>&) { fs::rename(disk / "sub", disk / "sub-away"); },
         [&](std::unique_ptr<Mount>&) { fs::rename(disk / "sub-away", disk / "sub"); }, false,
         RecoveredRun::Unreachable, false},
        {"the notes' disk read-only", remount(MS_RDONLY), remount(0), true, RecoveredRun::NotesReadOnly},
    };
    RowsLeftOut rows;
    for (const Case& c : cases) {
        if (c.needsRoot && !rows.AsRoot(c.name)) continue;
        for (const TLineFile::Mode mode : {TLineFile::Mode::Append, TLineFile::Mode::Create}) {
            const bool append = mode == TLineFile::Mode::Append;
            SCOPED_TRACE(std::string(c.name) + (append ? ", append" : ", overwrite"));
            std::unique_ptr<Mount> mount;
            if (store) bind(mount);
            const RunNotes notes(c.notesThere ? disk / "notes" : dir.path() / "notes");
            const fs::path file = (c.notesThere ? dir.path() : disk) / "sub" / "list.csv";
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
            if (!append) fs::create_hard_link(file, file.parent_path() / "second.csv");
            ASSERT_TRUE(KilledRun(file, mode));
            const std::string left = ReadFileBytes(file);
            c.away(mount);
            std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
            ASSERT_EQ(done.size(), 1u);
            EXPECT_EQ(done[0].outcome, c.outcome);
            EXPECT_EQ(done[0].file, file);
            if (c.notesThere) {
                EXPECT_TRUE(ReadFileBytes(file) == left) << "left as it is";
            }
            EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u) << "the note stays";
            c.back(mount);
            EXPECT_TRUE(ReadFileBytes(file) == left);
            done = RecoverRuns(notes.Folder());
            ASSERT_EQ(done.size(), 1u);
            EXPECT_EQ(done[0].outcome, append ? RecoveredRun::CutBack : RecoveredRun::Restored);
            EXPECT_EQ(ReadFileBytes(file), old);
            EXPECT_EQ(Entries(notes.Folder()), 0u);
            fs::remove_all(file.parent_path());
        }
    }
    if (rows.Any()) GTEST_SKIP() << rows.Said();
}

// The run's bytes that cannot be taken out are said to be there, after the old contents: a
// killed append to a file the user may write but not read, and a failed one to a file that can
// only be appended to. Nobody else wrote either: neither is told as changed.
TEST(LineFile, RunBytesThatCannotBeTakenOutAreToldWhereTheyBegin) {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root to run as the file's users and make it append-only";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string old = "old\r\n";
    {
        SCOPED_TRACE("a killed append to a write-only file");
        const fs::path notes = dir.path() / "notes-b";
        fs::create_directories(notes);
        ASSERT_EQ(::chown(notes.c_str(), kGroupMemberB.uid, kGroupMemberB.gid), 0);
        const RunNotes set(notes);
        const fs::path file = dir.WriteFile("shared/log.csv", old);
        ASSERT_EQ(::chown(file.c_str(), kGroupMemberA.uid, kSharedGroupId), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0620), 0);
        EXPECT_EQ(RunAsUser(kGroupMemberB, [&] { return KilledRun(file, TLineFile::Mode::Append) ? 0 : 1; }), 0);
        const std::string left = ReadFileBytes(file);
        EXPECT_GT(left.size(), old.size());
        const int outcome = RunAsUser(kGroupMemberB, [&] {
            const std::vector<RecoveredRun> done = RecoverRuns(notes);
            return done.size() == 1 && done[0].from == static_cast<off_t>(5) ? static_cast<int>(done[0].outcome) : 99;
        });
        EXPECT_EQ(outcome, static_cast<int>(RecoveredRun::NotTakenOut));
        EXPECT_TRUE(ReadFileBytes(file) == left);
        EXPECT_EQ(Entries(notes), 0u) << "nothing more to do";
    }
    {
        SCOPED_TRACE("a failed append to an append-only file");
        const RunNotes notes(dir.path() / "notes");
        const fs::path file = dir.WriteFile("log.csv", old);
        const int fd = ::open(file.c_str(), O_RDONLY);
        int flags = 0;
        const bool appendOnly = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                                (flags |= FS_APPEND_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (!appendOnly) {
            ::close(fd);
            GTEST_SKIP() << "the temporary folder's file system has no append-only files";
        }
        TLineFile f;
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Append));
        {
            FileSizeLimit full(300000);
            bool ok = true;
            for (int i = 0; i < 6000 && ok; ++i) ok = f.WriteLine(std::string(99, 'r'));
            EXPECT_FALSE(ok && f.Commit());
            f.Abandon();
        }
        flags &= ~FS_APPEND_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
        EXPECT_EQ(f.LastProblem(), TLineFile::Problem::NotTakenOut);
        EXPECT_EQ(f.RunStart(), 5);
        EXPECT_GT(fs::file_size(file), old.size()) << "the run's bytes are there, as said";
        EXPECT_EQ(Entries(notes.Folder()), 0u);
    }
}

// A run lives as long as it holds its note locked, whatever its process number: a killed run
// whose number another process has now is put back; a run of another machine that shares the
// folder (a second UTS namespace) is left alone while it writes, and can still put its file back.
TEST(LineFile, ARunIsAliveWhileItHoldsItsNote) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    const std::string old = "old\r\n";
    {
        SCOPED_TRACE("a killed run's process number taken");
        const fs::path file = dir.WriteFile("taken.csv", old);
        ASSERT_TRUE(KilledRun(file, TLineFile::Mode::Append));
        const std::vector<fs::path> found = NotesIn(notes.Folder());
        ASSERT_EQ(found.size(), 1u);
        std::optional<RunNote> note = ReadRunNote(ReadFileBytes(found[0]));
        ASSERT_TRUE(note.has_value());
        note->pid = ::getpid();
        std::ofstream(found[0], std::ios::binary | std::ios::trunc) << RunNoteText(*note);
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, RecoveredRun::CutBack);
        EXPECT_EQ(ReadFileBytes(file), old);
    }
    {
        SCOPED_TRACE("another machine's live run");
        if (!HolderOnMachine::Possible()) GTEST_SKIP() << "needs root and the run holder for a second UTS namespace";
        const fs::path file = dir.WriteFile("shared.csv", old);
        fs::create_hard_link(file, dir.path() / "second.csv");
        HolderOnMachine run("elsewhere", {file.string(), notes.Folder().string()});
        EXPECT_EQ(run.Line(), "ready elsewhere\n");
        EXPECT_NE(ReadFileBytes(file), old) << "the run writes the file";
        EXPECT_TRUE(RecoverRuns(notes.Folder()).empty()) << "left to the run";
        EXPECT_EQ(Entries(notes.Folder()), 2u) << "its note and its copy stay";
        EXPECT_EQ(run.Wait(), 0) << "the run put its file back";
        EXPECT_EQ(ReadFileBytes(file), old);
        EXPECT_EQ(Entries(notes.Folder()), 0u);
    }
}

// A new file on a disk that keeps no birth times (ext4 of 128-byte inodes), killed right after it
// was made, is the run's all the same: its note was whole before it. And a run that cannot note
// the file it made (one free page for notes) removes it again.
TEST(LineFile, ANewFileIsTheRunsOwnWithoutABirthTime) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to plug a disk image in and to mount a small disk";
    TempDir dir;
    {
        SCOPED_TRACE("a disk without birth times");
        DiskImage image(dir.path() / "disk.img", "-I 128");
        ASSERT_TRUE(image.Plug(dir.path() / "disk")) << "mkfs.ext4 and a loop device";
        const RunNotes notes(dir.path() / "disk" / "notes");
        const fs::path file = dir.path() / "disk" / "new.csv";
        EXPECT_TRUE(KilledAfter([&] {
            KillAfterMaking kill(file);
            Append(file, {"a"});
        }));
        EXPECT_TRUE(fs::exists(file));
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        EXPECT_EQ(done.size(), 1u);
        if (!done.empty()) {
            EXPECT_EQ(done[0].outcome, RecoveredRun::Removed);
        }
        EXPECT_FALSE(fs::exists(file));
    }
    {
        SCOPED_TRACE("one free page for notes");
        SmallDisk disk(dir.path() / "one-page", 4096);
        ASSERT_TRUE(disk.Mounted());
        const RunNotes notes(dir.path() / "one-page");
        const fs::path file = dir.path() / "made.csv";
        TLineFile f;
        EXPECT_FALSE(f.Open(file, TLineFile::Mode::Append));
        EXPECT_FALSE(fs::exists(file)) << "the file it made goes with it";
        EXPECT_EQ(Entries(notes.Folder()), 0u);
    }
}

}  // namespace
