// The channel between programs of one user: where its socket lies, the lines it carries, who may
// talk on it, the peer of a connection as the listener watches it, and the socket's mode.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/UserChannel.h"
#include "platform/process/ProcessFacts.h"
#include "platform/testing/OtherUser.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/testing/SocketConnection.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Lines within the limit, gathered from pieces; a line past it, or one that is not UTF-8, closes
// the buffer for good.
TEST(UserChannel, LinesAndTheirLimit) {
    channel::LineBuffer ok;
    std::vector<std::string> lines;
    EXPECT_TRUE(ok.Feed("SEL", lines));
    EXPECT_TRUE(ok.Feed("ECT\nPATH " + std::string(4091, 'a') + "\n", lines));
    EXPECT_EQ(lines.size(), 2u);
    for (const std::string& bad : {"PATH " + std::string(4092, 'a') + "\n", std::string(5000, 'a'), std::string("PATH \xFF\n")}) {
        channel::LineBuffer buffer;
        std::vector<std::string> got;
        EXPECT_FALSE(buffer.Feed(bad, got)) << bad.size();
        EXPECT_FALSE(buffer.Feed("SELECT\n", got)) << "stays closed";
    }
}

// The socket's place is private to the user and its path short enough for a socket: the runtime
// folder when it is the user's own (his, private, not a link), else the data folder, else a folder
// of the user's own under /tmp, whatever the length of the home folder's path (a Japanese user
// name takes three bytes a letter). A runtime folder that others may enter or write would let them
// put their socket in the place of his, or read what goes there.
TEST(UserChannel, TheSocketLivesInAPrivatePlace) {
    TempDir dir;
    const fs::path longData = dir.path() / "ホーム" / "山田太郎さんの長いフォルダー名" / ".local/share/Kessa/Quvarn215";
    const fs::path shortData = dir.path() / "d";
    // A data folder where others could swap it is no private place.
    const fs::path sharedData = dir.path() / "s" / "d";
    fs::create_directory(sharedData.parent_path());
    fs::permissions(sharedData.parent_path(), fs::perms::all, fs::perm_options::replace);
    const auto runtimeFolder = [&](const std::string& name, fs::perms perms) {
        const fs::path folder = dir.path() / name;
        fs::create_directory(folder);
        fs::permissions(folder, perms, fs::perm_options::replace);
        return folder;
    };
    const fs::path privateRuntime = runtimeFolder("run", fs::perms::owner_all);
    const fs::path openRuntime = runtimeFolder("open", fs::perms::all);
    const fs::path readableRuntime = runtimeFolder("readable", fs::perms::owner_all | fs::perms::group_read |
                                                                   fs::perms::group_exec | fs::perms::others_read |
                                                                   fs::perms::others_exec);
    const fs::path longRuntime = runtimeFolder(std::string(100, 'r'), fs::perms::owner_all);
    fs::create_directory_symlink(privateRuntime, dir.path() / "linked");
    const struct {
        const char* what;
        fs::path runtime;  // empty: not set
        fs::path data;
        fs::path folder;   // empty: the private folder under /tmp
        // Under /tmp: the folder whose name no one knows before it is made, noted in the data
        // folder (a data folder of the user's own is there to note it in); else the one the uid names.
        bool noted = false;
    } cases[] = {
        {"the runtime folder", privateRuntime, shortData, privateRuntime},
        {"a runtime folder open to all: the data folder", openRuntime, shortData, shortData},
        {"a runtime folder others may enter: the data folder", readableRuntime, shortData, shortData},
        {"a link for the runtime folder: the data folder", dir.path() / "linked", shortData, shortData},
        {"a relative runtime folder: the data folder", "relative", shortData, shortData},
        {"no runtime folder: the data folder", {}, shortData, shortData},
        {"a long data folder", {}, longData, {}, true},
        {"a data folder in a folder all may write", {}, sharedData, {}, false},
        {"a long runtime folder and a long data folder", longRuntime, longData, {}, true},
    };
    std::set<fs::path> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnvGuard env;
        env.Set("XDG_RUNTIME_DIR", c.runtime.empty() ? nullptr : c.runtime.c_str());
        env.Set("QUVARN_APPDATA", c.data.c_str());
        for (const char* name : {"Feldrin.sock", "Quvarn215Manual.sock"}) {
            const fs::path socket = channel::UserSocketPath(name);
            EXPECT_EQ(socket.filename(), name);
            EXPECT_LE(socket.string().size(), channel::kMaxSocketPathBytes);
            if (!c.folder.empty()) {
                EXPECT_EQ(socket.parent_path(), c.folder);
                continue;
            }
            // Made for this user only, and refused when it is anything else.
            struct stat st{};
            ASSERT_EQ(::lstat(socket.parent_path().c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_uid, ::geteuid());
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(socket.parent_path(), channel::PrivateTempFolder());
            // Where it can be, not the one named by the uid, which another user can take first.
            EXPECT_EQ(socket.parent_path().filename() != "Quvarn215-" + std::to_string(::geteuid()), c.noted);
            made.insert(socket.parent_path());
        }
    }
    // The folders under /tmp made for this test's data folders, which no later run finds again.
    for (const fs::path& folder : made)
        if (folder.filename() != "Quvarn215-" + std::to_string(::geteuid())) fs::remove_all(folder);
}

// In a folder all users share, the user's own folder is used only when it is a real folder of his
// that no one else may enter, in a sticky folder that is root's or his: someone who got there
// first, or who may rename what is there, must not see or place the socket.
TEST(UserChannel, OnlyAPrivateFolderInASharedOneIsUsed) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    const fs::path own = dir.path() / ("Quvarn215-" + std::to_string(::geteuid()));
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
    const auto giveAway = [](const fs::path& folder) {
        ASSERT_EQ(::chown(folder.c_str(), kOtherUserId, kOtherGroupId), 0);
    };
    const struct {
        const char* what;
        std::function<void()> prepare;
        bool used;
        bool asRoot = false;  // gives a folder to another user
    } cases[] = {
        {"missing: made", [] {}, true},
        {"there and private", [&] { fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace); }, true},
        {"open to others", [&] { fs::permissions(own, fs::perms::all, fs::perm_options::replace); }, false},
        {"open to the group", [&] { fs::permissions(own, fs::perms::owner_all | fs::perms::group_all, fs::perm_options::replace); }, false},
        {"a link to a private folder", [&] { fs::remove_all(own); fs::create_directory_symlink(elsewhere, own); }, false},
        {"a file", [&] { fs::remove_all(own); std::ofstream(own) << "x"; }, false},
        {"another user's", [&] { fs::remove_all(own); fs::create_directory(own); giveAway(own); }, false, true},
        {"in a shared folder that is not sticky",
         [&] { fs::permissions(dir.path(), fs::perms::all, fs::perm_options::replace); }, false},
        {"in a sticky folder of another user's", [&] { giveAway(dir.path()); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && !CanRunAsOtherUser()) continue;  // needs root, who gives folders away
        if (fs::is_directory(fs::symlink_status(own))) {
            ASSERT_EQ(::chown(own.c_str(), ::geteuid(), ::getegid()), 0);
            fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
        }
        ASSERT_EQ(::chown(dir.path().c_str(), ::geteuid(), ::getegid()), 0);
        fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
        c.prepare();
        const fs::path got = channel::PrivateFolderIn(dir.path());
        if (!c.used) {
            EXPECT_TRUE(got.empty()) << got;
            continue;
        }
        EXPECT_EQ(got, own);
        EXPECT_EQ(ModeOf(got.string()), 0700u);
    }
}

// The socket's last place under a shared folder: what another user (or anyone) puts at a name he
// can tell in advance, the one the uid makes, is not in the way; the folder's own name is one no
// one knows before it is made, kept in the data folder and found again there, and made anew when
// the one kept is gone, is another thing, or is open to others, or when the note names anything
// but such a folder.
TEST(UserChannel, TheLastPlaceIsOneNoOtherUserCanTake) {
    TempDir dir;
    const fs::path shared = dir.path() / "tmp";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    const fs::path data = dir.path() / "data";
    EnvGuard env;
    env.Set("QUVARN_APPDATA", data.c_str());
    const fs::path uidNamed = shared / ("Quvarn215-" + std::to_string(::geteuid()));
    const fs::path note = data / "ChannelFolder";
    const auto giveAway = [](const fs::path& thing) { ASSERT_EQ(::lchown(thing.c_str(), kOtherUserId, kOtherGroupId), 0); };
    fs::path first;
    const struct {
        const char* what;
        std::function<void()> prepare;
        bool madeAnew;
        bool asRoot = false;  // gives what it puts there to another user
    } cases[] = {
        {"nothing there yet: made", [&] { ASSERT_EQ(::mkfifo(uidNamed.c_str(), 0600), 0); }, true},
        {"found again", [] {}, false},
        {"another user's pipe, folder and link at the names he can tell",
         [&] {
             giveAway(uidNamed);
             const fs::path folder = shared / ("Quvarn215-" + std::to_string(::geteuid()) + "-folder");
             fs::create_directory(folder);
             giveAway(folder);
             fs::create_directory_symlink(dir.path(), shared / "Quvarn215-link");
             giveAway(shared / "Quvarn215-link");
         },
         false, true},
        {"the one noted removed", [&] { fs::remove_all(first); }, true},
        {"a pipe in place of the one noted", [&] { fs::remove_all(first); ASSERT_EQ(::mkfifo(first.c_str(), 0600), 0); }, true},
        {"the one noted opened to others", [&] { fs::permissions(first, fs::perms::all, fs::perm_options::replace); }, true},
        {"the note names a folder elsewhere", [&] { std::ofstream(note, std::ios::trunc) << "../data\n"; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && !CanRunAsOtherUser()) continue;  // needs root, who gives things away
        c.prepare();
        const fs::path got = channel::NotedFolderIn(shared);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.parent_path(), shared);
        EXPECT_NE(got, uidNamed);
        struct stat st{};
        ASSERT_EQ(::lstat(got.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        if (!first.empty()) {
            EXPECT_EQ(got != first, c.madeAnew);
        }
        EXPECT_EQ(channel::NotedFolderIn(shared), got) << "not found again";
        first = got;
    }
    env.Set("QUVARN_APPDATA", (dir.path() / "s" / "d").c_str());
    fs::create_directory(dir.path() / "s");
    fs::permissions(dir.path() / "s", fs::perms::all, fs::perm_options::replace);
    EXPECT_TRUE(channel::NotedFolderIn(shared).empty()) << "without a data folder of the user's own";
}

// A peer of another uid is told apart from one of our own.
TEST(UserChannel, APeerOfAnotherUserIsRefused) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(channel::PeerIsOwnUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(channel::PeerIsOwnUser(-1));
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root";

    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all, fs::perm_options::replace);
    const std::string path = (dir.path() / "s.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(path.c_str(), 0777);
    ASSERT_EQ(::listen(server, 1), 0);
    const int rc = RunAsOtherUser([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : 1;
    });
    ASSERT_EQ(rc, 0);
    const int peer = ::accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_FALSE(channel::PeerIsOwnUser(peer));
    ::close(peer);
    ::close(server);
}

// A listening socket of the test's, and a process of the test's connected to it that runs until
// it is told to end; the connection as the listening side accepts it.
class PeerProcess {
public:
    explicit PeerProcess(const fs::path& folder) {
        const fs::path path = folder / "peer.sock";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::unlink(path.c_str());
        EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
        int go[2];
        EXPECT_EQ(::pipe2(go, O_CLOEXEC), 0);
        pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            const int fd = ConnectTo(path);
            char c;
            (void)!::read(go[0], &c, 1);  // until told, or the test's end
            ::_exit(fd >= 0 ? 0 : 1);
        }
        ::close(go[0]);
        go_ = go[1];
        connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        EXPECT_GE(connection, 0);
    }
    ~PeerProcess() {
        End();
        Collect();
        ::close(connection);
        ::close(listener_);
    }
    // Tells it to end and waits until it has, leaving it for its parent (the test) to collect.
    void End() {
        if (go_ < 0) return;
        ::close(go_);
        go_ = -1;
        siginfo_t info{};
        ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    }
    void Collect() {
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    pid_t pid = -1;
    int connection = -1;

private:
    int listener_ = -1;
    int go_ = -1;
};

// The peer of a connection, taken as it is accepted, in each way a system allows: a process that
// runs is not ended until it ends (whether or not its parent has collected it); one that has ended
// by then is ended from the start.
TEST(PeerWatch, APeerRunsUntilItEnds) {
    using channel::PeerWatch;
    TempDir tmp;
    for (const PeerWatch::Way way : {PeerWatch::Way::Any, PeerWatch::Way::WithoutPeerDescriptor, PeerWatch::Way::ByNumberOnly}) {
        for (const bool endedFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(int(way)) + (endedFirst ? ", ended before it was taken" : ", taken while it runs"));
            PeerProcess peer(tmp.path());
            const pid_t pid = peer.pid;
            if (endedFirst) {
                peer.End();
                peer.Collect();
            }
            const PeerWatch watch = PeerWatch::Of(peer.connection, way);
            if (endedFirst) {
                EXPECT_TRUE(watch.Ended());
            } else {
                EXPECT_EQ(watch.Pid(), pid);
                EXPECT_FALSE(watch.Ended());
                peer.End();
                EXPECT_TRUE(watch.Ended()) << "ended, not yet collected by its parent";
                peer.Collect();
                EXPECT_TRUE(watch.Ended());
            }
        }
    }
}

// Sets filter on the calling thread, and only it (and the threads it starts); false where the
// system lets no filter be set.
bool FilterThisThread(std::vector<sock_filter> filter) {
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

sock_filter Refused(int error) {
    return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (std::uint32_t(error) & SECCOMP_RET_DATA));
}

// Makes the system refuse the calling thread, and only it, the peer's own descriptor of a
// connection (SO_PEERPIDFD) with error, as a kernel that has none to hand out would.
bool RefusePeerDescriptor(int error) {
    constexpr int kPeerDescriptor = 77;  // SO_PEERPIDFD, in the generic numbering of socket options
    return FilterThisThread({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getsockopt, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SOL_SOCKET, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPeerDescriptor, 0, 1),
        Refused(error),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

// Makes the system refuse the calling thread every change of a file's mode by its name.
bool RefuseModesByName() {
    std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const long call : {
#ifdef __NR_chmod
             long(__NR_chmod),
#endif
#ifdef __NR_fchmodat2
             long(__NR_fchmodat2),
#endif
             long(__NR_fchmodat)}) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, 1));
        filter.push_back(Refused(EPERM));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return FilterThisThread(std::move(filter));
}

// The socket file gets its mode as it is bound, never by its name afterwards: a name swapped for a
// link between the bind and a mode given by name would pass the mode on to the file the link
// names (one of the user's own, or a device). With every change of a mode by name refused, the
// listener listens all the same, its socket 0600 whatever the umask.
TEST(UserChannel, TheSocketGetsItsModeWithoutItsName) {
    TempDir tmp;
    const fs::path path = tmp.path() / "c.sock";
    for (const mode_t umask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(umask);
        const UmaskGuard mask(umask);
        bool refused = false;
        auto start = channel::LineConnections::Start::Failed;
        mode_t mode = 0;
        const std::unique_ptr<QThread> listener(QThread::create([&] {
            refused = RefuseModesByName();
            if (!refused) return;
            channel::LineConnections connections([](QLocalSocket*, const std::string&) { return true; });
            start = connections.Listen(path);
            mode = ModeOf(path.string());
        }));
        listener->start();
        listener->wait();
        if (!refused) GTEST_SKIP() << "no system call filter here";
        EXPECT_EQ(start, channel::LineConnections::Start::Listening);
        EXPECT_EQ(mode, 0600u);
    }
}

// Only a peer the system says has gone is ended from the start: one whose descriptor the system
// cannot hand out for now (its descriptors or its memory run short, as in a burst of connections)
// is watched the other way, by its number and start time, as long as it runs.
TEST(PeerWatch, APeerIsEndedOnlyWhenTheSystemSaysItHasGone) {
    using channel::PeerWatch;
    TempDir tmp;
    const struct {
        int error;
        bool ended;
    } cases[] = {{EMFILE, false}, {ENFILE, false}, {ENOMEM, false}, {ESRCH, true}, {EINVAL, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        PeerProcess peer(tmp.path());
        bool refused = false;
        PeerWatch watch;
        std::thread([&] {
            refused = RefusePeerDescriptor(c.error);
            if (refused) watch = PeerWatch::Of(peer.connection);
        }).join();
        if (!refused) GTEST_SKIP() << "no system call filter here";
        EXPECT_EQ(watch.Ended(), c.ended);
        if (c.ended) continue;
        EXPECT_EQ(watch.Pid(), peer.pid);
        peer.End();
        EXPECT_TRUE(watch.Ended());
    }
}

// A listener that stops answering is ended by the number its lock's note gives, and only where that
// number names it: in the process namespace it counts in. A sandboxed copy of the program sharing
// the user's folders notes a number of its own namespace, which here is another process's.
TEST(UserChannel, AListenerIsEndedOnlyWhereItsNumberNamesIt) {
    TempDir tmp;
    const fs::path socket = tmp.path() / "viewer.sock";
    const std::uint64_t own = process::OwnPidSpace();
    if (own == 0) GTEST_SKIP() << "the system does not tell process namespaces";
    enum class Note { OwnSpace, OtherSpace, Untold };
    const struct {
        const char* what;
        Note note;
        bool found;  // ListenerAt names it
        bool ended;  // EndListener ends it
    } cases[] = {
        {"a number of this namespace", Note::OwnSpace, true, true},
        {"a number of a namespace this process cannot look into", Note::OtherSpace, true, false},
        {"a note that does not say its namespace", Note::Untold, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = ::fork();
        if (child == 0) {
            ::pause();
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        const auto start = process::StartTime(child);
        ASSERT_TRUE(start.has_value());
        std::string note = std::to_string(child) + ' ' + std::to_string(*start);
        if (c.note == Note::OwnSpace) note += ' ' + std::to_string(own);
        if (c.note == Note::OtherSpace) note += ' ' + std::to_string(own + 1);
        std::ofstream(socket.string() + ".lock", std::ios::trunc) << note << '\n';
        const auto found = channel::ListenerAt(socket);
        EXPECT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(channel::EndListener(socket, *found, std::chrono::seconds(5)), c.ended);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, WNOHANG), c.ended ? child : 0) << "the child was signalled wrongly";
        if (!c.ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    }
}

// A process of the test's that runs until the test ends it, as a listener that no longer answers
// does; collected at the end in any case.
struct Sleeper {
    Sleeper() {
        pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
        start = process::StartTime(pid).value_or(0);
    }
    ~Sleeper() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Ended and collected: its number may go to another process from now on.
    void End() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -pid;
    }
    // Whether it was ended (collected here when it was).
    bool Ended() {
        if (pid <= 0) return true;
        if (::waitpid(pid, nullptr, WNOHANG) != pid) return false;
        pid = -pid;
        return true;
    }

    pid_t pid = -1;
    std::uint64_t start = 0;
};

// A socket bound at path, as a listener leaves it.
int BoundSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    return fd;
}

// A lock's note names the listener only while it is the note of a process that runs and holds
// the lock: what else lies there (another user's file, a link to a note elsewhere, a note cut
// short or without a start time, this process's own, one of a process that has ended or whose
// number another process has taken since) names none, and no one is ended for it.
TEST(UserChannel, OnlyANoteOfARunningListenerNamesIt) {
    TempDir tmp;
    const fs::path socket = tmp.path() / "viewer.sock";
    const fs::path lock = socket.string() + ".lock";
    const std::uint64_t own = process::OwnPidSpace();
    if (own == 0 || process::OwnStartTime() == 0) GTEST_SKIP() << "the system does not tell namespaces or start times";
    const auto noteOf = [own](pid_t pid, std::uint64_t start) {
        return std::to_string(pid) + ' ' + std::to_string(start) + ' ' + std::to_string(own) + '\n';
    };
    const auto write = [](const fs::path& file, const std::string& text) {
        fs::remove(file);
        std::ofstream(file) << text;
    };
    const struct {
        const char* what;
        std::function<void(Sleeper&)> prepare;
        bool found;
        bool asRoot = false;  // gives the lock file to another user
    } cases[] = {
        {"the note of a listener that runs", [&](Sleeper& s) { write(lock, noteOf(s.pid, s.start)); }, true},
        {"a link to such a note",
         [&](Sleeper& s) {
             write(tmp.path() / "elsewhere", noteOf(s.pid, s.start));
             fs::remove(lock);
             fs::create_symlink(tmp.path() / "elsewhere", lock);
         },
         false},
        {"another user's file with such a note",
         [&](Sleeper& s) {
             write(lock, noteOf(s.pid, s.start));
             ASSERT_EQ(::chown(lock.c_str(), kOtherUserId, kOtherGroupId), 0);
         },
         false, true},
        {"a note cut short in its last number",
         [&](Sleeper& s) {
             const std::string note = noteOf(s.pid, s.start);
             write(lock, note.substr(0, note.size() - 2));
         },
         false},
        {"a note whose number and start time are parted otherwise",
         [&](Sleeper& s) { write(lock, std::to_string(s.pid) + ':' + std::to_string(s.start) + ' ' + std::to_string(own) + '\n'); },
         false},
        {"a note whose start time and namespace are parted otherwise",
         [&](Sleeper& s) { write(lock, std::to_string(s.pid) + ' ' + std::to_string(s.start) + ':' + std::to_string(own) + '\n'); },
         false},
        {"a note without a start time", [&](Sleeper& s) { write(lock, noteOf(s.pid, 0)); }, false},
        {"this process's own note", [&](Sleeper&) { write(lock, noteOf(::getpid(), process::OwnStartTime())); }, false},
        {"the note of a listener that has ended",
         [&](Sleeper& s) {
             write(lock, noteOf(s.pid, s.start));
             s.End();
         },
         false},
        {"a number another process has since", [&](Sleeper& s) { write(lock, noteOf(s.pid, s.start + 1)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && !CanRunAsOtherUser()) continue;  // needs root, who gives files away
        Sleeper listener;
        ASSERT_GT(listener.pid, 0);
        ASSERT_NE(listener.start, 0u);
        c.prepare(listener);
        const auto found = channel::ListenerAt(socket);
        EXPECT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(found->pid, listener.pid);
            EXPECT_EQ(found->start, listener.start);
        }
    }
}

// A listener is ended only while the one noted is the process that has the number, and only its
// own socket is removed: a listener noted without a number or a start time is no one; a number
// another process has taken since is not signalled; what lies at the socket's place that is not
// a socket, or is another user's, stays.
TEST(UserChannel, OnlyTheListenerNotedIsEndedAndOnlyItsSocketRemoved) {
    TempDir tmp;
    const fs::path socket = tmp.path() / "viewer.sock";
    const std::uint64_t own = process::OwnPidSpace();
    if (own == 0 || process::OwnStartTime() == 0) GTEST_SKIP() << "the system does not tell namespaces or start times";
    enum class Place { Socket, File, OthersSocket };
    enum class Noted { AsItIs, NoNumber, NoStart, AnotherStart };
    const struct {
        const char* what;
        Place place;
        Noted noted;
        bool ended;          // EndListener says it is gone
        bool killed;         // the process was signalled
        bool placeRemoved;   // the socket's place was emptied
        bool asRoot = false; // gives the socket to another user
    } cases[] = {
        {"a listener and its socket", Place::Socket, Noted::AsItIs, true, true, true},
        {"a file of the user's at the socket's place", Place::File, Noted::AsItIs, true, true, false},
        {"another user's socket at its place", Place::OthersSocket, Noted::AsItIs, true, true, false, true},
        {"noted without a number", Place::Socket, Noted::NoNumber, false, false, false},
        {"noted without a start time", Place::Socket, Noted::NoStart, false, false, false},
        {"its number another process's since", Place::Socket, Noted::AnotherStart, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && !CanRunAsOtherUser()) continue;  // needs root, who gives sockets away
        fs::remove(socket);
        int bound = -1;
        if (c.place == Place::File) std::ofstream(socket) << "x";
        else bound = BoundSocket(socket);
        if (c.place == Place::OthersSocket) {
            ASSERT_EQ(::lchown(socket.c_str(), kOtherUserId, kOtherGroupId), 0);
        }
        Sleeper process;
        ASSERT_GT(process.pid, 0);
        channel::Listener noted{process.pid, process.start, own};
        if (c.noted == Noted::NoNumber) noted.pid = 0;
        if (c.noted == Noted::NoStart) noted.start = 0;
        if (c.noted == Noted::AnotherStart) noted.start = process.start + 1;
        EXPECT_EQ(channel::EndListener(socket, noted, std::chrono::seconds(5)), c.ended);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.killed ? 0 : 50));
        EXPECT_EQ(process.Ended(), c.killed);
        EXPECT_EQ(!fs::exists(fs::symlink_status(socket)), c.placeRemoved);
        if (bound >= 0) ::close(bound);
    }
}

// Makes the system refuse the calling thread every SIGKILL, as it refuses one to a process the
// caller may not end.
bool RefuseKills() {
    return FilterThisThread({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_kill, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SIGKILL, 0, 1),
        Refused(EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

// A listener that does not end when it is told (here the system refuses the signal, as it does
// for a process the caller may not end) is waited for no longer than the wait and given up: the
// caller goes on, and the socket stays. One that ends late, once a new listener has bound a socket
// of its own at the same place, leaves that socket where it is: it is the new listener's.
TEST(UserChannel, AListenerThatEndsLateOrNeverIsWaitedForNoLongerThanTheWait) {
    const std::uint64_t own = process::OwnPidSpace();
    if (own == 0 || process::OwnStartTime() == 0) GTEST_SKIP() << "the system does not tell namespaces or start times";
    TempDir tmp;
    const fs::path socket = tmp.path() / "viewer.sock";
    for (const bool endsLate : {false, true}) {
        SCOPED_TRACE(endsLate ? "ends late, a new listener bound meanwhile" : "never ends");
        fs::remove(socket);
        int old = BoundSocket(socket);
        Sleeper listener;
        ASSERT_GT(listener.pid, 0);
        const channel::Listener noted{listener.pid, listener.start, own};
        bool refused = false;
        bool ended = false;
        std::atomic<bool> done{false};
        std::thread ender([&] {
            refused = RefuseKills();
            if (refused) {
                const auto wait = endsLate ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(300);
                ended = channel::EndListener(socket, noted, wait);
            }
            done = true;
        });
        int fresh = -1;
        if (endsLate) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::close(std::exchange(old, -1));
            fs::remove(socket);
            fresh = BoundSocket(socket);
            listener.End();
        }
        // A caller that waited without end is let go, and the row fails.
        for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool endedByTheTest = !done;
        if (endedByTheTest) listener.End();
        ender.join();
        if (!refused) GTEST_SKIP() << "no system call filter here";
        EXPECT_FALSE(endedByTheTest) << "waited past the wait";
        EXPECT_EQ(ended, endsLate);
        EXPECT_TRUE(fs::exists(fs::symlink_status(socket))) << "the socket was removed";
        if (!endsLate) {
            EXPECT_FALSE(listener.Ended());
        }
        for (const int fd : {old, fresh})
            if (fd >= 0) ::close(fd);
    }
}

}  // namespace
}  // namespace qv
