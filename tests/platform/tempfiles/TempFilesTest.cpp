// The temporaries' names, their removal after a killed process (a fake dead process and a live
// one, and a real process that has ended), and the file put in place whole.
#include "platform/tempfiles/TempFiles.h"
#include "platform/process/ProcessFacts.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/FileSizeLimit.h"

namespace fs = std::filesystem;
using namespace qv::tempfiles;

namespace {

class Folder {
public:
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "qvtemp-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name a process of this number on host would give a temporary of base.
std::string NameOf(const std::string& base, pid_t pid, const std::string& host = qv::process::HostTag(),
                   std::uint64_t space = 0) {
    return "." + base + ".qvtmp-" + host + "-" + std::to_string(pid) + (space ? "." + std::to_string(space) : "") +
           "-0123abcd";
}

// Every path below folder, relative, folders with a trailing '/'.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        out.insert(fs::relative(it->path(), folder).string() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
    return out;
}

constexpr pid_t kDead = 4000001;  // above any pid_max: never a running process
constexpr pid_t kLive = 4000002;
bool FakeRuns(const Owner& owner) { return owner.pid == kLive; }

TEST(TempFiles, NamesTellTheirOwnerAndNothingElseDoes) {
    const fs::path target = "/data/Adrs/顧客/Adrs.DB";
    const fs::path temp = Beside(target);
    EXPECT_EQ(temp.parent_path(), target.parent_path());
    EXPECT_EQ(temp.filename().string().rfind(".Adrs.DB.qvtmp-", 0), 0u) << temp;
    EXPECT_NE(Beside(target), temp);
    for (const std::string& name : {temp.filename().string(), temp.filename().string() + "-journal",
                                   Beside(temp).filename().string(), In("/run/user/1", "Encrypt").filename().string()}) {
        const auto owner = OwnerOf(name);
        ASSERT_TRUE(owner) << name;
        EXPECT_EQ(owner->pid, ::getpid()) << name;
        EXPECT_EQ(owner->host, qv::process::HostTag()) << name;
        EXPECT_EQ(owner->space, qv::process::OwnPidSpace()) << name;
    }
    // The namespace its number counts in, and a name of the builds before, which told none.
    const struct {
        const char* name;
        pid_t pid;
        std::uint64_t space;
    } told[] = {{".x.qvtmp-h-12.4026531836-0123abcd", 12, 4026531836u}, {".x.qvtmp-h-12-0123abcd", 12, 0}};
    for (const auto& t : told) {
        const auto owner = OwnerOf(t.name);
        ASSERT_TRUE(owner) << t.name;
        EXPECT_EQ(owner->pid, t.pid) << t.name;
        EXPECT_EQ(owner->space, t.space) << t.name;
    }
    for (const char* name : {"Adrs.DB", ".Adrs.DB", ".Adrs.DB.123.part", "..Adrs.DB.1.part.2.tmp", ".Layout01.gpl.Ab3dEf",
                             "Adrs.DB.qvtmp-h-12-0123abcd", ".x.qvtmp-h-12-0123abcz", ".x.qvtmp-h-12-0123abc",
                             ".x.qvtmp-h-0-0123abcd", ".x.qvtmp-h-1a-0123abcd", ".x.qvtmp-h-12-0123abcd-wal",
                             ".qvtmp-h-12-0123abcd", ".x.qvtmp-h-12", ".x.qvtmp-h-12.-0123abcd",
                             ".x.qvtmp-h-12.0-0123abcd", ".x.qvtmp-h-12.4x-0123abcd", ".x.qvtmp-h-12,4-0123abcd"})
        EXPECT_FALSE(OwnerOf(name)) << name;
}

TEST(TempFiles, TheStartRemovesWhatADeadProcessLeftAndKeepsTheRest) {
    Folder dir;
    const fs::path root = dir.path();
    const std::vector<std::string> kept = {
        "Adrs/顧客/Adrs.DB",
        "Adrs/顧客/Adrs.DB-journal",                            // the engine's own: a book's unfinished write
        "Adrs/顧客/" + NameOf("Adrs.DB", kLive),                 // a running copy's
        "Adrs/顧客/" + NameOf("Adrs.DB", kDead, "otherhost"),    // another machine's
        "Adrs/顧客/.Adrs.DB.12345.part",                         // not of this scheme
        "a/b/c/d/" + NameOf("deep", kDead),                      // below the depth asked for
    };
    const std::vector<std::string> removed = {
        NameOf("Quvarn215.ini", kDead),
        "Adrs/顧客/" + NameOf("Adrs.DB", kDead),
        "Adrs/顧客/" + NameOf("Adrs.DB", kDead) + "-journal",
        "Adrs/顧客/." + NameOf("Adrs.DB", kDead) + ".qvtmp-" + qv::process::HostTag() + "-" + std::to_string(kDead) + "-89abcdef",
        "Layout/" + NameOf("Layout01.gpl", kDead),
    };
    for (const auto& f : kept) Write(root / f, "kept");
    for (const auto& f : removed) Write(root / f, "stale");
    // A dead process's working folder goes with what it holds; a live one's stays whole.
    Write(root / NameOf("Encrypt", kDead) / "out.txt", "clear text");
    Write(root / NameOf("Encrypt", kLive) / "out.txt", "clear text");
    // A link named as a dead process's temporary goes; what it points to stays.
    Write(root / "elsewhere" / "keep.txt", "kept");
    fs::create_directory_symlink(root / "elsewhere", root / NameOf("Barcode", kDead));

    EXPECT_EQ(RemoveStale(root, 3, FakeRuns), removed.size() + 2);

    std::set<std::string> expected;
    for (const auto& f : kept)
        for (fs::path p = f; !p.empty(); p = p.parent_path())
            expected.insert(p.string() + (p == fs::path(f) ? "" : "/"));
    expected.insert(NameOf("Encrypt", kLive) + "/");
    expected.insert(NameOf("Encrypt", kLive) + "/out.txt");
    expected.insert("Layout/");
    expected.insert("elsewhere/");
    expected.insert("elsewhere/keep.txt");
    EXPECT_EQ(Listing(root), expected);
}

// A name in a folder every user writes to may be anybody's: another user's file, a folder or a link
// named as a dead process's temporary of this machine is passed over before its process is asked
// for, and stays, even where the sweep could remove it (root's).
TEST(TempFiles, AnotherUsersNameIsPassedOverBeforeItsProcessIsAskedFor) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    Folder dir;
    const std::vector<fs::path> names = {dir.path() / NameOf("Quvarn215.ini", 4242), dir.path() / NameOf("Encrypt", 4243),
                                         dir.path() / NameOf("Barcode", 4244)};
    Write(names[0], "another user's");
    Write(names[1] / "out.txt", "another user's");
    fs::create_directory_symlink(dir.path(), names[2]);
    for (const fs::path& name : names) ASSERT_EQ(::lchown(name.c_str(), 65534, 65534), 0);
    int asked = 0;
    EXPECT_EQ(RemoveStale(dir.path(), 0, [&](const Owner&) { return ++asked, false; }), 0u);
    EXPECT_EQ(asked, 0);
    for (const fs::path& name : names) EXPECT_TRUE(fs::exists(fs::symlink_status(name))) << name;
}

TEST(TempFiles, AProcessThatHasEndedIsDeadAndARunningOneIsNot) {
    Folder dir;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string host = qv::process::HostTag();
    const std::uint64_t own = qv::process::OwnPidSpace();
    EXPECT_FALSE(OwnerRuns({host, child}));
    EXPECT_FALSE(OwnerRuns({host, child, own}));
    EXPECT_TRUE(OwnerRuns({host, ::getpid()}));
    EXPECT_TRUE(OwnerRuns({host, 1}));  // another user's process runs all the same
    // A sandboxed copy's number, of a namespace this process cannot look into: its end cannot be
    // proven here, where the number names another process or none.
    if (own != 0) {
        EXPECT_TRUE(OwnerRuns({host, child, own + 1}));
    }

    Write(dir.path() / NameOf("Sender.DB", child), "stale");
    if (own != 0) Write(dir.path() / NameOf("Sender.DB", child, host, own + 1), "a sandboxed copy's");
    fs::path mine;
    const int fd = CreateBeside(dir.path() / "Sender.DB", mine);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(RemoveStale(dir.path(), 0), 1u);
    EXPECT_FALSE(fs::exists(dir.path() / NameOf("Sender.DB", child)));
    EXPECT_TRUE(fs::exists(mine));
    if (own != 0) {
        EXPECT_TRUE(fs::exists(dir.path() / NameOf("Sender.DB", child, host, own + 1)));
    }
}

// A process namespace below this one, as a sandboxed copy of the program has, whose first process
// starts a process in it on each request. Its processes end with it. Needs root.
class SandboxBeside {
public:
    SandboxBeside() {
        if (::pipe(ask_) != 0 || ::pipe(tell_) != 0) return;
        outer_ = ::fork();
        if (outer_ == 0) {
            ::close(ask_[1]);
            ::close(tell_[0]);
            if (::unshare(CLONE_NEWPID) != 0) ::_exit(1);
            const pid_t first = ::fork();
            if (first == 0) {
                char c;
                while (::read(ask_[0], &c, 1) == 1) {
                    const pid_t started = ::fork();
                    if (started == 0) {
                        const pid_t number = ::getpid();  // its number in the namespace
                        (void)!::write(tell_[1], &number, sizeof number);
                        for (;;) ::pause();
                    }
                }
                ::_exit(0);  // the namespace's processes end with its first
            }
            (void)!::write(tell_[1], &first, sizeof first);
            ::waitpid(first, nullptr, 0);
            ::_exit(0);
        }
        ::close(ask_[0]);
        ::close(tell_[1]);
        pid_t first = 0;
        struct stat st {};
        if (outer_ > 0 && ::read(tell_[0], &first, sizeof first) == sizeof first &&
            ::stat(("/proc/" + std::to_string(first) + "/ns/pid").c_str(), &st) == 0)
            space_ = st.st_ino;
    }
    ~SandboxBeside() {
        ::close(ask_[1]);
        ::close(tell_[0]);
        if (outer_ > 0) ::waitpid(outer_, nullptr, 0);
    }
    SandboxBeside(const SandboxBeside&) = delete;
    SandboxBeside& operator=(const SandboxBeside&) = delete;
    // The namespace; 0 where it could not be made.
    std::uint64_t Space() const { return space_; }
    // A process started in it now: its number there.
    pid_t Start() {
        pid_t number = 0;
        return ::write(ask_[1], "s", 1) == 1 && ::read(tell_[0], &number, sizeof number) == sizeof number ? number : 0;
    }

private:
    int ask_[2] = {-1, -1}, tell_[2] = {-1, -1};
    pid_t outer_ = -1;
    std::uint64_t space_ = 0;
};

// One sweep over several folders looks at the processes of another namespace once: a sandboxed
// copy's temporary of a number no process there has goes, and one of a process that started there
// after that look is not taken for a dead one's, and stays; a sweep after it finds it running.
TEST(TempFiles, ASweepTakesNoProcessThatStartedAfterItLookedForADeadOne) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a process namespace";
    SandboxBeside sandbox;
    ASSERT_NE(sandbox.Space(), 0u);
    const std::string host = qv::process::HostTag();
    Folder before, after;
    const fs::path dead = before.path() / NameOf("Adrs.DB", 4000, host, sandbox.Space());
    Write(dead, "a killed copy's");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // older than the file system's clock tells apart
    StaleSweep sweep;
    EXPECT_EQ(sweep.Remove(before.path(), 0), 1u);
    EXPECT_FALSE(fs::exists(dead));

    const pid_t started = sandbox.Start();
    ASSERT_GT(started, 0);
    const fs::path live = after.path() / NameOf("Adrs.DB", started, host, sandbox.Space());
    Write(live, "a running copy's");
    EXPECT_EQ(sweep.Remove(after.path(), 0), 0u);
    EXPECT_TRUE(fs::exists(live));
    EXPECT_EQ(RemoveStale(after.path(), 0), 0u);
    EXPECT_TRUE(fs::exists(live));
}

TEST(TempFiles, AFileIsPutInPlaceWholeOrNotAtAll) {
    Folder dir;
    const fs::path target = dir.path() / "Search.ptn";
    Write(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        PendingFile file(target);
        ASSERT_TRUE(file.Opened());
        EXPECT_TRUE(OwnerOf(file.TempPath().filename().string()));
        ASSERT_TRUE(file.Write("new"));
        EXPECT_EQ(Read(target), "old");
        // Gone without its commit: the old file stays and no temporary is left.
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"Search.ptn"});

    ASSERT_TRUE(ReplaceFile(target, "new"));
    EXPECT_EQ(Read(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // the mode of the file it replaced

    ASSERT_TRUE(ReplaceFile(dir.path() / "Private.ini", "x", 0600));
    ASSERT_EQ(::stat((dir.path() / "Private.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    {
        qv::FileSizeLimit full(4);
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(ReplaceFile(target, "longer than four bytes"));
    }
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"Private.ini", "Search.ptn"}));
}

TEST(TempFiles, AWorkFolderIsPrivateAndGoesWithItsObject) {
    Folder dir;
    fs::path made;
    {
        auto work = WorkFolder::Make(dir.path(), "Encrypt");
        ASSERT_TRUE(work);
        made = work->Path();
        Write(made / "out.txt", "entries in the clear");
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(OwnerOf(made.filename().string())->pid, ::getpid());
        WorkFolder moved = std::move(*work);
        EXPECT_TRUE(fs::exists(made));
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_FALSE(WorkFolder::Make(dir.path() / "missing", "Encrypt"));
}

}  // namespace
