/*
 * Runs real shell scripts through ProcessLauncher::Current() and checks their results and the
 * files they leave behind. Opening with the desktop is caught by a URL handler inside the process,
 * and the file manager is a double on a private D-Bus daemon, so neither needs a desktop session.
 * The last test puts a fake in the launcher's place and checks that the real one returns. The
 * current folder, PATH, URL handlers and bus connection names belong to the whole process, so a
 * test that changes them puts them back before it ends. The Q_OBJECT classes stand in this source,
 * which is why it includes its own moc output at the end.
 */
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/FileManager.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FileBytes.h"
#include "platform/ProcessLauncher.h"
#include "platform/testing/TempDir.h"

// Stands in for the desktop: QDesktopServices hands it the URLs of the schemes it took over.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // Qt finds this slot by the name given to setUrlHandler as a string, so renaming it breaks the
    // test at run time, not at compile time.
    void open(const QUrl& url) { urls.push_back(url); }
};

// Stands in for the desktop's file manager on a bus: records each call as "Method uri".
class FileManagerDouble : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList calls;
public slots:
    // All three methods are exported, so that a call to the wrong one shows up by name in the
    // record instead of only as a missing call.
    void ShowFolders(const QStringList& uris, const QString&) { Record("ShowFolders", uris); }
    void ShowItems(const QStringList& uris, const QString&) { Record("ShowItems", uris); }
    void ShowItemProperties(const QStringList& uris, const QString&) { Record("ShowItemProperties", uris); }

private:
    // Makes one entry for each URI: a call with two URIs gives two entries, a call with an empty
    // list gives none.
    void Record(const char* method, const QStringList& uris) {
        for (const QString& uri : uris) calls << QString::fromLatin1(method) + ' ' + uri;
    }
};

namespace qv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// --- splitting -----------------------------------------------------------------------------------

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    // Raw strings keep the backslashes countable as the splitter sees them. An unclosed quote runs
    // to the end of the line and still gives its argument.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  and   trail  ", {"lead", "and", "trail"}},
        {R"("C:\Program Files\Ostrak.exe" -auto)", {R"(C:\Program Files\Ostrak.exe)", "-auto"}},
        {R"(a"b c"d e)", {"ab cd", "e"}},                     // quotes group inside a word
        {R"("" x "")", {"", "x", ""}},                         // an empty quoted argument counts
        {R"("say ""hi"" now")", {R"(say "hi" now)"}},          // "" inside quotes: one quote
        {R"(a\\b c\d)", {R"(a\\b)", R"(c\d)"}},                // backslashes not before a quote
        {R"(a\"b)", {R"(a"b)"}},                               // 1 backslash + quote: literal quote
        {R"(a\\"b c")", {R"(a\b c)"}},                         // 2: one backslash, quote groups
        {R"(a\\\"b)", {R"(a\"b)"}},                            // 3: one backslash and a quote
        {R"("dir\\" next)", {R"(dir\)", "next"}},              // a quoted folder ending in a backslash
        {R"("unclosed quote)", {"unclosed quote"}},
        {"日本語 \"ファイル 名\"", {"日本語", "ファイル 名"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

// --- running programs ------------------------------------------------------------------------------

fs::path Script(const TempDir& dir, const std::string& name, const std::string& body) {
    auto path = dir.WriteFile(name, "#!/bin/sh\n" + body + "\n");
    // Replaces the mode with owner read, write and execute. Without the execute bit the start
    // fails with "Permission denied", as the test of failing starts shows.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Children of this process that have ended but were never waited for.
int ZombieChildren() {
    // Reads the state and the parent of each process from /proc, because waiting for the children
    // here would collect them and hide what is being looked for.
    int count = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries of /proc that are no process have no such file, and a process can end between
        // the listing and the opening; both are passed over.
        if (!std::getline(stat, line)) continue;
        // The name in parentheses may itself hold blanks and parentheses, so fields are counted
        // from the last one: "42 (a) b) Z 7" leaves " Z 7", state Z and parent 7.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (state == "Z" && parent == self) ++count;
    }
    return count;
}

// Polls every 10 ms and returns true as soon as the condition holds, or false once the limit has
// passed. The limit is looked at only between two tries, so a condition that blocks is not cut
// short.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition comes before the clock, so one that became true during the last sleep still
    // counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(ProcessLauncher, RunsWithArgumentsAsGivenAndReportsTheExitCode) {
    TempDir dir;
    // printf repeats its format for each argument, so an empty one leaves an empty line. The exit
    // code 3 can't be mistaken for the 0 of a plain success.
    const auto script = Script(dir, "args.sh", "printf '%s\\n' \"$@\" > \"$0.out\"\nexit 3");
    const std::vector<std::string> args = {"two words", "$HOME", "a;b", "\"quoted\"", "", "日本語"};
    const auto result = ProcessLauncher::Current().Run(script, args, {}, 10s);
    EXPECT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 3);
    // No shell came between: every argument arrived as one, untouched.
    EXPECT_EQ(ReadFileBytes(script.string() + ".out"), "two words\n$HOME\na;b\n\"quoted\"\n\n日本語\n");
}

TEST(ProcessLauncher, HonoursTheWorkingFolder) {
    TempDir dir;
    fs::create_directory(dir.path() / "work here");
    // The relative file name tests the folder a second time: where.txt lands in the right place
    // only if the script really started there.
    const auto script = Script(dir, "where.sh", "pwd -P > where.txt");
    const auto result = ProcessLauncher::Current().Run(script, {}, dir.path() / "work here", 10s);
    ASSERT_TRUE(result.finished) << result.error;
    EXPECT_EQ(result.exitCode, 0);
    // pwd -P prints the path with links resolved, so the expected path has to be canonical too, in
    // case the temporary folder lies behind a link.
    EXPECT_EQ(ReadFileBytes(dir.path() / "work here" / "where.txt"), fs::canonical(dir.path() / "work here").string() + "\n");
}

// The folder the program was started from is anybody's: a program is found by its absolute path
// or in the fixed folders, never there, whatever PATH says.
TEST(ResolveProgram, AbsolutePathsAsTheyAreBareNamesInTheFixedFoldersOnly) {
    TempDir dir;
    fs::create_directories(dir.path() / "bin");
    fs::create_directories(dir.path() / "first");
    fs::create_directories(dir.path() / "bin" / "folder");
    const std::string bin = (dir.path() / "bin").string(), first = (dir.path() / "first").string();
    Script(dir, "bin/tool", "exit 0");
    Script(dir, "first/tool", "exit 0");
    Script(dir, "tool", "exit 0");
    dir.WriteFile("bin/plain", "#!/bin/sh\n");
    struct Case {
        const char* program;
        std::string searchPath;
        std::string resolved;  // empty: refused
    };
    // The current folder is the temporary one while these rows run, so ".", the empty entry and
    // "bin" would each find a tool. Getting the absolute bin + "/tool" shows that all three were
    // passed over.
    const Case cases[] = {
        {"/opt/x/run", bin, "/opt/x/run"},
        {"tool", bin, bin + "/tool"},
        {"tool", first + ":" + bin, first + "/tool"},  // the first folder that holds it
        {"tool", ".::bin:" + bin, bin + "/tool"},      // empty and relative entries are skipped
        {"tool", ".", ""},
        {"tool", "", ""},
        {"plain", bin, ""},   // not executable
        {"folder", bin, ""},  // not a file
        {"missing", bin, ""},
        {"./tool", bin, ""},  // a folder part names the current folder
        {"bin/tool", bin, ""},
        {"", bin, ""},
    };
    const auto before = fs::current_path();
    fs::current_path(dir.path());
    for (const Case& c : cases)
        EXPECT_EQ(ResolveProgram(c.program, c.searchPath), fs::path(c.resolved)) << c.program << " in " << c.searchPath;
    // Put back for the tests that follow, which would otherwise start in this test's folder.
    fs::current_path(before);
}

TEST(ProcessLauncher, NothingRunsFromTheCurrentFolder) {
    TempDir dir;
    // Each script leaves a file beside itself when it runs, so a wrong start is seen even if the
    // launcher reports something else. The first name may also exist in the fixed folders, the
    // second should not.
    for (const char* name : {"xdg-open", "qv-no-such-tool"}) Script(dir, name, "echo ran > \"$0.ran\"");
    fs::create_directories(dir.path() / "sub");
    Script(dir, "sub/qv-no-such-tool", "echo ran > \"$0.ran\"");
    const auto before = fs::current_path();
    // Copied into a string at once, since the pointer from getenv need not stay valid after
    // setenv.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (".::" + path).c_str(), 1);
    fs::current_path(dir.path());
    struct Case {
        const char* program;
        const char* reason;  // null: whatever the fixed folders hold may run, never the folder's own
    };
    const Case cases[] = {
        {"xdg-open", nullptr},
        {"qv-no-such-tool", "not found in /usr/local/bin:/usr/bin:/bin"},
        {"./qv-no-such-tool", "absolute path"},
        {"sub/qv-no-such-tool", "absolute path"},
    };
    // Results are gathered first and judged after the folder and PATH are back, so no check can
    // end the test with either still changed.
    std::vector<ProcessResult> results;
    for (const Case& c : cases) results.push_back(ProcessLauncher::Current().Run(c.program, {"--version"}, {}, 10s));
    const auto sh = ProcessLauncher::Current().Run("sh", {"-c", "exit 4"}, {}, 10s);
    fs::current_path(before);
    ::setenv("PATH", path.c_str(), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Whether xdg-open is installed differs between machines, so its result is left open and
        // only its missing .ran file is checked.
        if (!cases[i].reason) continue;
        EXPECT_FALSE(results[i].started) << cases[i].program;
        EXPECT_NE(results[i].error.find(cases[i].reason), std::string::npos) << results[i].error;
    }
    for (const char* ran : {"xdg-open.ran", "qv-no-such-tool.ran", "sub/qv-no-such-tool.ran"})
        EXPECT_FALSE(fs::exists(dir.path() / ran)) << ran;
    // A bare name of the fixed folders runs.
    EXPECT_TRUE(sh.finished) << sh.error;
    EXPECT_EQ(sh.exitCode, 4);
}

TEST(ProcessLauncher, EndBySignalIs128PlusTheSignal) {
    TempDir dir;
    // The shell kills itself with SIGKILL, which can't be caught, so there is no exit code of its
    // own: the expected value is 128 + 9 = 137.
    const auto result = ProcessLauncher::Current().Run(Script(dir, "kill.sh", "kill -9 $$"), {}, {}, 10s);
    ASSERT_TRUE(result.finished) << result.error;
    EXPECT_EQ(result.exitCode, 128 + 9);
}

TEST(ProcessLauncher, ProgramsThatCannotStartSayWhy) {
    TempDir dir;
    const auto notExecutable = dir.WriteFile("plain.sh", "#!/bin/sh\nexit 0\n");
    const auto script = Script(dir, "ok.sh", "exit 0");
    struct Case {
        fs::path program;
        fs::path workingDir;
        const char* reason;
    };
    // Each row breaks one thing only. The third has a program that would run, so its failure can
    // come only from the working folder.
    const Case cases[] = {
        {dir.path() / "missing", {}, "No such file"},
        {notExecutable, {}, "Permission denied"},
        {script, dir.path() / "no such folder", "working folder"},
        {{}, {}, "no program"},
    };
    for (const auto& c : cases) {
        const auto result = ProcessLauncher::Current().Run(c.program, {}, c.workingDir, 10s);
        EXPECT_FALSE(result.started) << c.program;
        EXPECT_FALSE(result.finished);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
    // A start that fails must not leave an uncollected child either. The count is polled because
    // collecting may come a little after Run returns.
    EXPECT_TRUE(WaitFor([] { return ZombieChildren() == 0; }));
}

TEST(ProcessLauncher, WaitIsBoundedAndTheProgramRunsOnWithoutBecomingAZombie) {
    TempDir dir;
    const auto marker = dir.path() / "done";
    // The half second is ten times the 50 ms wait below, so that Run gives up while the script is
    // still asleep.
    const auto script = Script(dir, "slow.sh", "sleep 0.5\necho done > \"$1\"");

    const auto waited = ProcessLauncher::Current().Run(script, {marker.string()}, {}, 50ms);
    EXPECT_TRUE(waited.started) << waited.error;
    EXPECT_FALSE(waited.finished);

    // Without a wait, started can be true while finished stays false, because nobody stayed to see
    // the end.
    const auto notWaited = ProcessLauncher::Current().Run(script, {(dir.path() / "done2").string()});
    EXPECT_TRUE(notWaited.started) << notWaited.error;
    EXPECT_FALSE(notWaited.finished);

    // Both files appear only if the scripts lived on after Run returned. They are awaited before
    // the zombies are counted, since a script still asleep is no zombie and a count of 0 would
    // then prove nothing.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(marker) && fs::exists(dir.path() / "done2"); }));
    EXPECT_TRUE(WaitFor([] { return ZombieChildren() == 0; }));
}

// --- desktop -------------------------------------------------------------------------------------

TEST(ProcessLauncher, OpensPathsAndUrlsWithTheDesktop) {
    UrlCatcher catcher;
    // From here on Qt passes these schemes to the catcher instead of a real program. The handlers
    // hold for the whole process and are taken off again before the catcher goes out of scope.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    auto& launcher = ProcessLauncher::Current();
    EXPECT_TRUE(launcher.OpenWithDesktop("/tmp/マニュアル 1.pdf"));
    EXPECT_TRUE(launcher.OpenWithDesktop("https://example.com/map?q=a b"));
    EXPECT_FALSE(launcher.OpenWithDesktop(""));
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    // Two URLs from three calls: the empty target was refused without reaching the desktop. The
    // indexing below relies on this count.
    ASSERT_EQ(catcher.urls.size(), 2u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QStringLiteral("/tmp/マニュアル 1.pdf")));
    EXPECT_EQ(catcher.urls[1].host(), QStringLiteral("example.com"));
    // Compared fully decoded, so it doesn't matter whether the URL holds the blank as it is or as
    // %20.
    EXPECT_EQ(catcher.urls[1].query(QUrl::FullyDecoded), QStringLiteral("q=a b"));
}

// A session bus of the test's own, which starts no services.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Leaves installed false, which the test takes as a reason to skip; a daemon that is there
        // but gives no address is a failure instead.
        if (daemon.isEmpty()) return;
        installed = true;
        // The socket lies in the test's own folder, and no service folder is named, so the bus
        // can't start a real file manager when one is asked for.
        config_.WriteFile("bus.conf",
                          "<busconfig><type>session</type><listen>unix:tmpdir=" + config_.path().string() +
                              "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                              "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
        // With --nofork the daemon stays the direct child of process_, so the kill in the
        // destructor reaches it. It prints its address on standard output, where the constructor
        // reads it.
        process_.start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                QString::fromStdString("--config-file=" + (config_.path() / "bus.conf").string())});
        const QDeadlineTimer deadline(10s);
        // Ends at the first whole line, after ten seconds, or as soon as the daemon has exited, so
        // a daemon that fails at once doesn't cost the full time.
        while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(100);
        address = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool installed = false;
    QString address;  // empty when it did not start

private:
    // Declared before process_ and so destroyed after it: the folder with the configuration and
    // the socket outlasts the daemon.
    TempDir config_;
    QProcess process_;
};

// A folder goes to the file manager as an item of the folder that holds it (ShowItems), which no
// file manager opens, never as a folder to open (ShowFolders, which some open with the desktop's
// opener when it names a file). Without a file manager on the bus, or without a bus, nothing is
// sent and the caller hears so.
TEST(ShowInFileManager, AsksTheFileManagerToShowTheItem) {
    PrivateBus bus;
    if (!bus.installed) GTEST_SKIP() << "dbus-daemon is not installed (package dbus)";
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection caller = QDBusConnection::connectToBus(bus.address, QStringLiteral("qv-caller"));
    ASSERT_TRUE(caller.isConnected());
    // Has to come before the double registers its service, while nobody on the bus owns the name.
    // The next line uses a connection name that was never connected.
    EXPECT_FALSE(ShowInFileManager(caller, QStringLiteral("/tmp/資料 1")));
    EXPECT_FALSE(ShowInFileManager(QDBusConnection(QStringLiteral("qv-no-bus")), QStringLiteral("/tmp")));

    // A second connection, so that the request travels over the bus as it would between two
    // programs.
    QDBusConnection fileManager = QDBusConnection::connectToBus(bus.address, QStringLiteral("qv-file-manager"));
    FileManagerDouble shown;
    // The object comes before the service name, so whoever sees the name on the bus also finds the
    // object behind it.
    ASSERT_TRUE(fileManager.registerObject(QString::fromLatin1(kFileManagerPath), &shown, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fileManager.registerService(QString::fromLatin1(kFileManagerService)));
    EXPECT_TRUE(ShowInFileManager(caller, QStringLiteral("/tmp/資料 1")));
    EXPECT_FALSE(ShowInFileManager(caller, QStringLiteral("tmp")));
    // The double lives on this thread, so its slot runs only while events are processed here; the
    // deadline keeps a lost call from hanging the test.
    const QDeadlineTimer deadline(10s);
    while (shown.calls.isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The URI is the path in UTF-8 with percent escapes: three bytes for each of the two
    // characters, %20 for the blank, and the digit as it is.
    EXPECT_EQ(shown.calls, QStringList{QStringLiteral("ShowItems file:///tmp/%E8%B3%87%E6%96%99%201")});
    fileManager.unregisterService(QString::fromLatin1(kFileManagerService));
    QDBusConnection::disconnectFromBus(QStringLiteral("qv-file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("qv-caller"));
}

TEST(FakeProcessLauncher, RecordsCallsAndAnswersFromTheQueue) {
    // Only the address is kept, to tell at the end whether the same launcher is back.
    ProcessLauncher* real = &ProcessLauncher::Current();
    {
        FakeProcessLauncher fake;
        // A result left at its defaults counts as not started, so only the error text is filled
        // in.
        ProcessResult failed;
        failed.error = "no";
        fake.QueueResult(failed);
        EXPECT_FALSE(ProcessLauncher::Current().Run("/opt/a", {"x"}, "/w", 1s).started);
        // The queue held one result and the first call used it up, so this one gets the fake's own
        // answer: started, not finished.
        const auto defaulted = ProcessLauncher::Current().Run("/opt/b", {});
        EXPECT_TRUE(defaulted.started);
        EXPECT_FALSE(defaulted.finished);
        fake.openResult = false;
        EXPECT_FALSE(ProcessLauncher::Current().OpenWithDesktop("https://x"));
        ASSERT_EQ(fake.Runs().size(), 2u);
        EXPECT_EQ(fake.Runs()[0].args, std::vector<std::string>{"x"});
        EXPECT_EQ(fake.Runs()[0].workingDir, "/w");
        EXPECT_EQ(fake.Runs()[0].wait, 1s);
        // A call without a wait is recorded as having none, which is not the same as a wait of
        // zero.
        EXPECT_EQ(fake.Runs()[1].wait, std::nullopt);
        // The request is recorded even though the fake was told to answer false.
        EXPECT_EQ(fake.Opened(), std::vector<std::string>{"https://x"});
    }
    // The fake held the place only for its own lifetime; the end of the block above gave it back.
    EXPECT_EQ(&ProcessLauncher::Current(), real);
}

}  // namespace
}  // namespace qv

#include "ProcessLauncherTest.moc"
