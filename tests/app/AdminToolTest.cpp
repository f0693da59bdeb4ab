// The administrator tool as an administrator meets it: the registry it leaves readable by every
// user and writable by root only, whatever the umask; the passwords it refuses because the
// program's dialogs could not take them; and its lock, which no user can fake.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AdminToolLock.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/OtherUser.h"
#include "platform/PasswordCheck.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/RegistryStore.h"
#include "platform/testing/TempDir.h"
#include "tests/app/WaitFor.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing_support::WaitFor;

struct ToolRun {
    int code = -1;  // -1: it did not start or end normally
    std::string out, err;
};

QString ToolPath() {
    return QString::fromStdString((test_folders::Program() / "Quvarn215Admin").string());
}

void StartTool(QProcess& tool, const fs::path& registry, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUVARN_REGISTRY", QString::fromStdString(registry.string()));
    tool.setProcessEnvironment(env);
    tool.start(ToolPath(), args);
}

// Runs the tool to its end with input on its standard input (not a terminal: one line is read).
ToolRun RunTool(const fs::path& registry, const QStringList& args, const std::string& input) {
    QProcess tool;
    StartTool(tool, registry, args);
    ToolRun run;
    if (!tool.waitForStarted()) return run;
    tool.write(input.data(), static_cast<qint64>(input.size()));
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return run;
    }
    run.out = tool.readAllStandardOutput().toStdString();
    run.err = tool.readAllStandardError().toStdString();
    if (tool.exitStatus() == QProcess::NormalExit) run.code = tool.exitCode();
    return run;
}

// An open(2) that must fail with EACCES, as the other user: true when it did.
bool Refused(const fs::path& path, int flags) {
    errno = 0;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES;
}

// Written under any umask, by a fresh run or over what an older tool left under that umask, the
// registry ends 0644 in 0755 folders: every user reads the passwords' hashes, none can change the
// file, put one of his own in its place or take the tool's lock.
TEST(AdminTool, RegistryIsReadableByEveryUserAndWritableByRootOnlyWhateverTheUmask) {
    for (const mode_t mask : {022, 027, 077, 000}) {
        for (const bool leftByOlderTool : {false, true}) {
            SCOPED_TRACE("umask 0" + std::to_string((mask >> 6) & 7) + std::to_string((mask >> 3) & 7) +
                         std::to_string(mask & 7) + (leftByOlderTool ? ", over an older tool's files" : ", fresh"));
            TempDir dir;
            ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // so that the other user can reach in
            const fs::path kessa = dir.path() / "etc" / "Kessa";
            const fs::path folder = kessa / "Quvarn215";
            const fs::path registry = folder / "registry.ini";
            const fs::path lock = folder / "AdminTool.lock";
            if (leftByOlderTool) {
                fs::create_directories(folder);
                for (const fs::path& f : {kessa, folder}) ASSERT_EQ(::chmod(f.c_str(), 0777 & ~mask), 0);
                dir.WriteFile(registry.lexically_relative(dir.path()), "[" + std::string(kProgramKey) + "]\r\nPoint=old\r\n");
                dir.WriteFile(lock.lexically_relative(dir.path()), "");
                for (const fs::path& f : {registry, lock}) ASSERT_EQ(::chmod(f.c_str(), 0666 & ~mask), 0);
            }

            ToolRun run;
            {
                UmaskGuard umask(mask);
                run = RunTool(registry, {"start-password"}, "secret\n");
            }
            ASSERT_EQ(run.code, 0) << run.err;

            for (const fs::path& f : {dir.path() / "etc", kessa, folder}) EXPECT_EQ(ModeOf(f), 0755u) << f;
            EXPECT_EQ(ModeOf(registry), 0644u);
            EXPECT_EQ(ModeOf(lock), 0644u);
            const RegistryStore store(registry);
            EXPECT_TRUE(password::Verify("secret", store.ReadString(kProgramKey, "Type").value_or("")));
            if (leftByOlderTool) { EXPECT_EQ(store.ReadString(kProgramKey, "Point"), "old") << "the other value is kept"; }

            if (!CanRunAsOtherUser()) continue;
            const int rc = RunAsOtherUser([&] {
                const RegistryStore seen(registry);
                if (seen.State() != RegistryState::Read) return 1;
                if (!password::IsWellFormed(seen.ReadString(kProgramKey, "Type").value_or(""))) return 2;
                if (!Refused(registry, O_WRONLY)) return 3;
                if (!Refused(folder / "planted.ini", O_WRONLY | O_CREAT)) return 4;
                if (!Refused(lock, O_RDWR)) return 5;
                return 0;
            });
            EXPECT_EQ(rc, 0) << "1: cannot read, 2: no password, 3: file writable, 4: folder writable, 5: lock writable";
        }
    }
}

// A password the program's dialogs cannot take (over 16 characters, or outside printable ASCII,
// as with the input method off) would lock every user out: refused, nothing stored.
TEST(AdminTool, RefusesPasswordsTheDialogsCannotTakeAndSaysWhichItSet) {
    TempDir dir;
    const fs::path registry = dir.path() / "etc" / "registry.ini";
    ASSERT_EQ(RunTool(registry, {"start-password"}, "before\n").code, 0);

    struct Case {
        const char* what;
        const char* command;
        std::string typed;
        const char* said;  // what an accepted run says; nullptr: refused
        const char* value;
        std::string stored;  // the password that must verify afterwards
    };
    const Case cases[] = {
        {"17 characters", "start-password", "abcdefghijklmnopq", nullptr, "Type", "before"},
        {"hiragana", "start-password", "ぱすわーど", nullptr, "Type", "before"},
        {"full-width letters", "start-password", "ＰＡＳＳ", nullptr, "Type", "before"},
        {"a blank inside", "start-password", "pass word", nullptr, "Type", "before"},
        {"a control character inside", "start-password", "pass\x7fword", nullptr, "Type", "before"},
        {"16 characters", "start-password", "abcdefghijklmnop", "起動時パスワード（16文字）を設定しました\n", "Type",
         "abcdefghijklmnop"},
        {"every symbol: 32 characters", "admin-password", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", nullptr, "Point",
         ""},
        {"symbols, blanks at both ends dropped", "admin-password", "  !\"#$%&'()*~{|}`  ",
         "管理者パスワード（15文字）を設定しました\n", "Point", "!\"#$%&'()*~{|}`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = ReadFileBytes(registry);
        const ToolRun run = RunTool(registry, {c.command}, c.typed + "\n");
        if (c.said) {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_EQ(run.out, c.said);
        } else {
            EXPECT_EQ(run.code, 1);
            EXPECT_NE(run.err.find("16文字以内"), std::string::npos) << run.err;
            EXPECT_EQ(ReadFileBytes(registry), before) << "nothing is stored";
        }
        const std::optional<std::string> stored = RegistryStore(registry).ReadString(kProgramKey, c.value);
        if (c.stored.empty()) EXPECT_EQ(stored, std::nullopt);
        else EXPECT_TRUE(password::Verify(c.stored, stored.value_or("")));
    }
}

// A usage error is found before the tool takes its lock: the machine's settings folder is not
// made, nor the lock file, nor the registry.
TEST(AdminTool, UsageErrorsWriteNothing) {
    TempDir dir;
    const fs::path etc = dir.path() / "etc";
    const fs::path registry = etc / "Kessa" / "Quvarn215" / "registry.ini";
    const QStringList cases[] = {{"--help"}, {"-h"}, {"set-password"}, {}, {"status", "extra"}};
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun run = RunTool(registry, args, "");
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("使い方: Quvarn215Admin"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(etc)) << "the settings folder was made";
    }
}

// The program asks with F_GETLK whether a write lock is held. A user can open the tool's file for
// reading only, and the locks he can take that way (an flock of either kind, an fcntl read lock)
// do not count; nor does any lock on a file that others may write.
TEST(AdminTool, OnlyTheToolsWriteLockKeepsTheProgramAway) {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root to run as another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EnvGuard env;
    const fs::path registry = dir.path() / "registry.ini";
    env.Set("QUVARN_REGISTRY", registry.c_str());
    const fs::path lock = AdminToolLockFile();
    ASSERT_EQ(lock, dir.path() / "AdminTool.lock");

    struct Case {
        const char* what;
        mode_t mode;
        int held;  // what the user's setup reports: 0 locks through a read-only descriptor, 1 a write lock
    };
    const Case cases[] = {
        {"the tool's file: a user reads it only", 0644, 0},
        {"a file an older tool left writable by all", 0666, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.WriteFile("AdminTool.lock", "");
        ASSERT_EQ(::chmod(lock.c_str(), c.mode), 0);
        HeldAsOtherUser user([&] {
            int fd = ::open(lock.c_str(), O_RDWR);
            const bool writable = fd >= 0;
            if (!writable) {
                if (errno != EACCES) return 20;
                fd = ::open(lock.c_str(), O_RDONLY);
                if (fd < 0) return 21;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return 22;
            struct flock whole {};
            whole.l_type = writable ? F_WRLCK : F_RDLCK;
            whole.l_whence = SEEK_SET;
            if (::fcntl(fd, F_SETLK, &whole) != 0) return 23;
            return writable ? 1 : 0;  // the descriptor stays open, and the locks held, until released
        });
        ASSERT_EQ(user.SetupResult(), c.held) << "the user really holds his locks";
        EXPECT_FALSE(AdminToolLockHeld());
        user.Release();
    }

    // The tool itself: its lock counts while it runs, and the file it leaves is root's 0644.
    QProcess tool;
    StartTool(tool, registry, {"start-password"});
    ASSERT_TRUE(tool.waitForStarted());
    EXPECT_TRUE(WaitFor([] { return AdminToolLockHeld(); }));
    tool.write("secret\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_FALSE(AdminToolLockHeld());
    EXPECT_EQ(ModeOf(lock), 0644u);
}

}  // namespace
}  // namespace qv
