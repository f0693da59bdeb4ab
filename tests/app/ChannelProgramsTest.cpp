// The listening side of the image tool Feldrin and of the manual's viewer Quvarn215Manual, the built
// programs themselves, reached as any program of the user may reach them: one instance however they
// are started, a file to show that is not a regular file or that is large, a burst of connections,
// answers never read, and a viewer whose programs have ended, were killed or never came.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/testing/SocketConnection.h"
#include "platform/testing/TempDir.h"
#include "tests/app/LargeManual.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

fs::path BinDir() { return test_folders::Program(); }

// The first line of the answer to line on a new connection; empty when there is none in time.
std::string AskOnce(const fs::path& path, const std::string& line, std::chrono::milliseconds wait = 3000ms) {
    const int fd = ConnectTo(path);
    if (fd < 0) return {};
    std::string got;
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size())) {
        const auto until = Clock::now() + wait;
        char buffer[256];
        while (got.find('\n') == std::string::npos && Clock::now() < until) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) got.append(buffer, std::size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
        }
    }
    ::close(fd);
    return got.substr(0, got.find('\n'));
}

// Whether a socket bound at path listens, as the system's table of Unix sockets says, without
// connecting (a connection would be a program of the listener's). Its file alone does not say so:
// bind makes the file before listen, and a program held still between the two refuses everyone.
bool ListensAt(const fs::path& path) {
    constexpr unsigned long kAcceptsConnections = 0x10000;  // __SO_ACCEPTCON
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string number, references, protocol, flags, type, state, inode, name;
        if (!(fields >> number >> references >> protocol >> flags >> type >> state >> inode)) continue;
        std::getline(fields >> std::ws, name);
        if (name == path.string() && (std::stoul(flags, nullptr, 16) & kAcceptsConnections)) return true;
    }
    return false;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return done();
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A small manual of three pages with a line of text on each, as the manual of the program folder
// folder.
fs::path WriteManual(const fs::path& folder) {
    const fs::path file = folder / "Quvarn215.pdf";
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setResolution(72);
    QPainter p(&writer);
    for (int page = 0; page < 3; ++page) {
        if (page > 0) writer.newPage();
        p.drawText(QPointF(80, 120), QStringLiteral("page %1").arg(page + 1));
    }
    p.end();
    return file;
}


// One of the two programs: how it is asked something it answers at once.
struct Program {
    const char* name;
    const char* socket;
    std::string question;
    const char* answerStart;
};

// The programs as the tests start them: in a runtime folder of the test's own, on the offscreen
// platform, with the usual soft limit of 1024 descriptors, their program folder one of the test's
// (program, where a test puts the manual the viewer shows); the image tool answers every SELECT
// at once with a picture of the test's.
class Channel : public ::testing::Test {
protected:
    Channel() {
        runtime = tmp.path() / "run";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        program = tmp.path() / "program";
        fs::create_directory(program);
        picture = tmp.WriteFile("chosen.bmp", "BM\x36");
    }
    ~Channel() override {
        for (const pid_t pid : started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::vector<Program> Programs() const {
        return {{"Quvarn215Manual", "Quvarn215Manual.sock", "PAGE\n", "AT "},
                {"Feldrin", "Feldrin.sock", "SELECT\n", "PATH "}};
    }
    fs::path SocketOf(const Program& p) const { return runtime / p.socket; }

    pid_t Start(const Program& p, const std::vector<std::string>& args = {}) {
        const std::string exe = (BinDir() / p.name).string();
        // Under the sanitizers, what they find while the program runs and ends counts; Qt's widgets
        // keep a few objects of theirs to the end (the gesture a scrolled view grabs, a page
        // renderer's thread), which a leak check at the exit would count too.
        const std::string env[] = {"XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=offscreen",
                                   "FELDRIN_TEST_ANSWER=" + picture.string(), "HOME=" + tmp.path().string(),
                                   "QUVARN_EXEDIR=" + program.string(), "ASAN_OPTIONS=detect_leaks=0"};
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit files{1024, 1024};
            ::setrlimit(RLIMIT_NOFILE, &files);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execve(exe.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        started.push_back(pid);
        return pid;
    }

    // True once the program listens at its socket, without a connection of this test's (the
    // viewer watches every process that connects to it).
    bool Listens(const Program& p, std::chrono::milliseconds limit = 10000ms) {
        return WaitUntil([&] { return ListensAt(SocketOf(p)); }, limit);
    }

    // True once the program answers at its socket.
    bool Answers(const Program& p, std::chrono::milliseconds limit = 10000ms) {
        return WaitUntil([&] { return AskOnce(SocketOf(p), p.question, 1000ms).rfind(p.answerStart, 0) == 0; }, limit);
    }

    // Says CLOSE to the program listening for p; true once pid has ended.
    bool Close(const Program& p, pid_t pid) {
        const int fd = ConnectTo(SocketOf(p));
        if (fd < 0) return false;
        ::send(fd, "CLOSE\n", 6, MSG_NOSIGNAL);
        ::close(fd);
        return Ended(pid, 10000ms);
    }

    // Whether pid ends within limit with exit status 0 (a sanitizer's report makes it 1).
    ::testing::AssertionResult EndsWell(pid_t pid, std::chrono::milliseconds limit) {
        int status = -1;
        if (!Ended(pid, limit, &status)) return ::testing::AssertionFailure() << "still running";
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << "ended with " << status;
        return ::testing::AssertionSuccess();
    }

    // Says SHOW of file on a connection of its own, and another program asks the viewer for its
    // page at once, while the file is looked at: that one is answered within 5 s. The SHOW's
    // answer within answerWait seconds (empty: none).
    std::string ShowWhileAnotherAsks(const Program& viewer, const fs::path& file, int answerWait) {
        const int asking = ConnectTo(SocketOf(viewer));
        EXPECT_GE(asking, 0);
        if (asking < 0) return {};
        const std::string show = "SHOW 0 0 0 0 0 " + file.string() + "\n";
        EXPECT_EQ(::send(asking, show.data(), show.size(), MSG_NOSIGNAL), ssize_t(show.size()));
        const auto asked = Clock::now();
        const std::string other = AskOnce(SocketOf(viewer), "PAGE\n", 5000ms);
        const auto answeredIn = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
        EXPECT_EQ(other.rfind("AT ", 0), 0u) << "no answer within " << answeredIn.count() << " ms";
        const timeval wait{answerWait, 0};
        ::setsockopt(asking, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char answer[64] = {};
        EXPECT_GT(::recv(asking, answer, sizeof answer - 1, 0), 0);
        ::close(asking);
        return answer;
    }

    // True once pid has ended; its exit status in *status.
    bool Ended(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr) {
        int s = 0;
        const bool ended = WaitUntil([&] { return ::waitpid(pid, &s, WNOHANG) == pid; }, limit);
        if (ended) std::erase(started, pid);
        if (ended && status) *status = s;
        return ended;
    }

    TempDir tmp;
    fs::path runtime;
    fs::path program;
    fs::path picture;
    std::vector<pid_t> started;
};

// Two started together, again and again: exactly one listens and answers, the other ends at once
// (the program then speaks to the first), and the one left ends when told.
TEST_F(Channel, OfTwoStartedTogetherOneListensAndTheOtherEnds) {
    for (const Program& p : Programs()) {
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(std::string(p.name) + " round " + std::to_string(round));
            const pid_t first = Start(p), second = Start(p);
            int status = -1;
            pid_t ended = 0;
            ASSERT_TRUE(WaitUntil(
                [&] {
                    if (Ended(first, 0ms, &status)) ended = first;
                    else if (Ended(second, 0ms, &status)) ended = second;
                    return ended != 0;
                },
                10000ms))
                << "both still run";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            const pid_t left = ended == first ? second : first;
            ASSERT_TRUE(Answers(p)) << "the one left does not answer";
            EXPECT_FALSE(Ended(left, 0ms));
            ASSERT_TRUE(Close(p, left)) << "CLOSE not heard";
        }
    }
}

// A file to show that is not a regular file is refused at once, without the viewer waiting in its
// open for good; the viewer answers on.
TEST_F(Channel, TheViewerShowsOnlyARegularFile) {
    const Program viewer = Programs()[0];
    const fs::path fifo = tmp.path() / "pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(tmp.path() / "folder.pdf");
    Start(viewer);
    ASSERT_TRUE(Answers(viewer));
    for (const fs::path& file : {fifo, tmp.path() / "folder.pdf", fs::path("/dev/zero")}) {
        SCOPED_TRACE(file.string());
        const std::string answer = AskOnce(SocketOf(viewer), "SHOW 0 0 0 0 0 " + file.string() + "\n", 5000ms);
        EXPECT_EQ(answer.rfind("FAILED ", 0), 0u) << answer;
        EXPECT_EQ(AskOnce(SocketOf(viewer), "PAGE\n"), "AT 0 0");
    }
    // A viewer held in the pipe's open is set free, so that this test ends.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
}

// About 1,100 connections held at once, past the viewer's and the tool's 1,024 descriptors: each
// keeps listening at its socket and answers the next one who asks, during the burst and after it.
TEST_F(Channel, ABurstOfConnectionsLeavesTheListenerListening) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlimit saved = files;
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 1200) GTEST_SKIP() << "too few descriptors for the burst";
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        const pid_t pid = Start(p);
        ASSERT_TRUE(Answers(p));
        std::vector<int> held;
        for (int i = 0; i < 1100; ++i)
            if (const int fd = ConnectTo(SocketOf(p)); fd >= 0) held.push_back(fd);
        EXPECT_GT(held.size(), 1024u);
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(Answers(p, 3000ms)) << "during the burst";
        for (const int fd : held) ::close(fd);
        EXPECT_TRUE(Answers(p, 3000ms)) << "after the burst";
        EXPECT_TRUE(fs::exists(SocketOf(p)));
        EXPECT_FALSE(Ended(pid, 0ms));
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

// A connection that asks without end and never reads its answers is dropped, before what is kept
// for it grows without bound; the program answers others on.
TEST_F(Channel, AnswersNeverReadDropTheirConnection) {
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        Start(p);
        ASSERT_TRUE(Answers(p));
        const int fd = ConnectTo(SocketOf(p));
        ASSERT_GE(fd, 0);
        std::string questions;
        for (int i = 0; i < 20000; ++i) questions += p.question;
        bool dropped = false;
        const auto until = Clock::now() + 15s;
        while (!dropped && Clock::now() < until) {
            const ssize_t n = ::send(fd, questions.data(), questions.size(), MSG_NOSIGNAL);
            dropped = n < 0 && (errno == EPIPE || errno == ECONNRESET);
        }
        ::close(fd);
        EXPECT_TRUE(dropped);
        EXPECT_TRUE(Answers(p, 3000ms));
    }
}

// The socket file removed behind the program's back (a cleaner of old files): it listens there anew,
// since it holds the lock that keeps any later instance from listening. A file in its place it
// cannot take: it ends, rather than run on where no one can reach it.
TEST_F(Channel, ASocketFileTakenAwayIsMadeAnewOrTheProgramEnds) {
    for (const Program& p : Programs()) {
        for (const bool fileInItsPlace : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (fileInItsPlace ? ", a file in its place" : ", removed"));
            const pid_t pid = Start(p);
            ASSERT_TRUE(Answers(p));
            ASSERT_TRUE(fs::remove(SocketOf(p)));
            if (fileInItsPlace) std::ofstream(SocketOf(p)) << "x";
            if (fileInItsPlace) {
                EXPECT_TRUE(Ended(pid, 10000ms));
                fs::remove(SocketOf(p));
            } else {
                EXPECT_TRUE(Answers(p, 10000ms));
                EXPECT_FALSE(Ended(pid, 0ms));
                ASSERT_TRUE(Close(p, pid));
            }
        }
    }
}

// The viewer of a program killed (no CLOSE said) ends with it, whole (its own exit status), and
// takes its socket along; a viewer killed itself leaves nothing that keeps the next one from
// listening.
TEST_F(Channel, TheViewerEndsWithTheProgramThatAskedIt) {
    const Program viewer = Programs()[0];
    const std::string show = "SHOW 2 0 0 0 0 " + WriteManual(program).string() + "\n";
    const pid_t pid = Start(viewer);
    ASSERT_TRUE(Listens(viewer));
    const fs::path socket = SocketOf(viewer);  // made before the fork: the child only calls the system
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        // The program: asks for a page, waits for the answer (the manual takes a while to open on a
        // loaded machine), says what it got, and lives on until it is killed.
        const int fd = ConnectTo(socket);
        const timeval wait{20, 0};
        char answer[64] = {'-'};
        if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (fd < 0 || ::send(fd, show.data(), show.size(), MSG_NOSIGNAL) <= 0 || ::recv(fd, answer, sizeof answer, 0) <= 0)
            answer[0] = '-';
        (void)!::write(ready[1], answer, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    const bool asked = ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    ASSERT_TRUE(asked);
    EXPECT_EQ(got, 'A') << "the page was shown";
    EXPECT_TRUE(EndsWell(pid, 10000ms)) << "the viewer outlives its program";
    EXPECT_FALSE(fs::exists(SocketOf(viewer)));

    const pid_t next = Start(viewer);
    ASSERT_TRUE(Answers(viewer));
    ::kill(next, SIGKILL);
    ASSERT_TRUE(Ended(next, 5000ms));
    Start(viewer);
    EXPECT_TRUE(Answers(viewer)) << "after a viewer that was killed";
}

// A viewer with no program to watch ends by itself: one that no program ever connects to (its
// program ended while it started), and one whose program asks for a page and ends before the
// viewer hears it (not watching the process that has its number by then, nor keeping its window).
TEST_F(Channel, TheViewerEndsWithNoProgramToWatch) {
    const Program viewer = Programs()[0];
    const std::string show = "SHOW 1 0 0 0 0 " + WriteManual(program).string() + "\n";
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "its program went before it was heard" : "no program comes");
        const pid_t pid = Start(viewer);
        ASSERT_TRUE(Listens(viewer));
        if (asked) {
            const fs::path socket = SocketOf(viewer);
            // Held still, the viewer takes the connection only after its program has ended.
            ASSERT_EQ(::kill(pid, SIGSTOP), 0);
            const pid_t program = ::fork();
            if (program == 0) {
                const int fd = ConnectTo(socket);
                if (fd >= 0) (void)!::send(fd, show.data(), show.size(), MSG_NOSIGNAL);
                ::_exit(fd >= 0 ? 0 : 1);
            }
            int said = -1;
            ::waitpid(program, &said, 0);
            ::kill(pid, SIGCONT);
            ASSERT_TRUE(WIFEXITED(said) && WEXITSTATUS(said) == 0) << "the program could not ask";
        }
        EXPECT_TRUE(EndsWell(pid, 30000ms)) << "the viewer waits for no one for good";
    }
}

// The viewer shows the manual of its program folder and no other file: a copy of it, another PDF
// (one whose page tree would hold the PDF library for minutes among them) and a file larger than
// the viewer reads are each refused at once as not the manual, before anything of them is read,
// while another program is answered; the viewer's memory does not grow, and the manual stays
// shown. The manual by another name of its own (a link) is the manual.
TEST_F(Channel, OnlyTheProgramFoldersManualIsShown) {
    const Program viewer = Programs()[0];
    const fs::path manual = WriteManual(program);
    const fs::path copy = tmp.path() / "copy.pdf";
    fs::copy_file(manual, copy);
    const fs::path link = tmp.path() / "link.pdf";
    fs::create_symlink(manual, link);
    fs::create_directory(tmp.path() / "large");
    const struct {
        const char* what;
        fs::path file;
        const char* answer;
    } cases[] = {
        {"the manual", manual, "AT 0 3\n"},
        {"a copy of the manual", copy, "FAILED 104\n"},
        {"20,000 levels", WritePdf(tmp.path() / "deep.pdf", DeepPageTree(20000)), "FAILED 104\n"},
        {"100,000 pages", WritePdf(tmp.path() / "flat.pdf", FlatPageTree(100000)), "FAILED 104\n"},
        {"a gigabyte", WriteLargeManual(tmp.path() / "large", std::int64_t(1) << 30), "FAILED 104\n"},
        {"a link to the manual", link, "AT 0 3\n"},
    };
    const pid_t pid = Start(viewer);
    ASSERT_TRUE(Answers(viewer));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Once the manual is shown and its links read, what the viewer holds stays.
        std::this_thread::sleep_for(c.file == manual ? 0ms : 500ms);
        const long before = ProcessMemory(pid, "VmHWM");
        ASSERT_GT(before, 0);
        const auto asked = Clock::now();
        EXPECT_EQ(ShowWhileAnotherAsks(viewer, c.file, 10), c.answer);
        if (c.file == manual) continue;
        EXPECT_LT(Clock::now() - asked, 1000ms);
        const long grown = ProcessMemory(pid, "VmHWM") - before;
        EXPECT_LT(grown, 4 * 1024) << "the viewer grew by " << grown / 1024 << " MiB";
        EXPECT_EQ(AskOnce(SocketOf(viewer), "PAGE\n"), "AT 0 3") << "the manual is no longer shown";
    }
}

// Manuals far larger than the real one, nearly all of them a stream no page uses, as the program
// folder's manual: one within the viewer's bound is shown without being read whole (its memory
// grows by little), one of a gigabyte is refused at once; another program is answered meanwhile.
TEST_F(Channel, ALargeFileCostsTheViewerLittle) {
    const Program viewer = Programs()[0];
    const struct {
        std::int64_t streamBytes;
        const char* answer;
    } cases[] = {{std::int64_t(48) << 20, "AT 0 1\n"}, {std::int64_t(1) << 30, "FAILED 100\n"}};
    const pid_t pid = Start(viewer);
    ASSERT_TRUE(Answers(viewer));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.streamBytes);
        const fs::path folder = tmp.path() / std::to_string(c.streamBytes);
        fs::create_directory(folder);
        const fs::path large = program / "Quvarn215.pdf";
        fs::rename(WriteLargeManual(folder, c.streamBytes), large);
        const long before = ProcessMemory(pid, "VmHWM");
        ASSERT_GT(before, 0);
        EXPECT_EQ(ShowWhileAnotherAsks(viewer, large, 20), c.answer);
        // The links read after the page (nothing to read there but their table).
        std::this_thread::sleep_for(1000ms);
        const long grown = ProcessMemory(pid, "VmHWM") - before;
        EXPECT_LT(grown, 32 * 1024) << "the viewer grew by " << grown / 1024 << " MiB";
    }
}

// Manuals within the viewer's bound on bytes whose page tree no manual has, each of which would
// hold the PDF library (and so the viewer) for minutes or for good: 20,000 levels deep, and 100,000
// pages under one node, their objects placed by a table or in object streams. Named as any file,
// each is refused as not the manual; named as the program folder's manual (its file replaced), each
// is refused with its own word before the library reads it. Another program is answered meanwhile.
TEST_F(Channel, APageTreeNoManualHasIsRefusedAndTheViewerAnswersOn) {
    if (BinDir().empty()) GTEST_SKIP() << "QV_BIN_DIR is not set";
    const Program viewer = Programs()[0];
    const struct {
        const char* what;
        std::vector<std::string> objects;
        bool inStreams;
        const char* answer;
    } cases[] = {
        {"20,000 levels", DeepPageTree(20000), false, "FAILED 103\n"},
        {"100,000 pages", FlatPageTree(100000), false, "FAILED 102\n"},
        {"100,000 pages in object streams", FlatPageTree(100000), true, "FAILED 101\n"},
    };
    Start(viewer);
    ASSERT_TRUE(Answers(viewer));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShowWhileAnotherAsks(viewer, WritePdf(tmp.path() / "tree.pdf", c.objects, c.inStreams), 10), "FAILED 104\n");
        EXPECT_EQ(ShowWhileAnotherAsks(viewer, WritePdf(program / "Quvarn215.pdf", c.objects, c.inStreams), 10), c.answer);
    }
}

}  // namespace
}  // namespace qv
