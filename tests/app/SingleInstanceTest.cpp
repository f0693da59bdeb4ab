// One copy per user: the lock decides, the socket carries the request to come forward, and an
// unusable lock file does not keep the program from starting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/SingleInstance.h"
#include "platform/testing/TempDir.h"
#include "tests/app/WaitFor.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing_support::WaitFor;


std::string UniqueName(const char* what) {
    return std::string("Quvarn215-test-") + what + "-" + std::to_string(::getpid());
}

// Every test keeps its lock files in a data folder of its own.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { env.Set("QUVARN_APPDATA", (dir.path() / "data").c_str()); }

    TempDir dir;
    EnvGuard env;
};

// The lock in the shared temporary folder could be held by another user and keep the program
// from starting: it lives in the user's private data folder, with XDG_RUNTIME_DIR or without. The
// socket lives in the runtime folder only when that is the user's own private folder: in one that
// others may write, another user could answer in the program's place.
TEST_F(SingleInstanceTest, LockLivesInThePrivateDataFolderNeverTheTemporaryFolder) {
    const fs::path shared = dir.path() / "tmp";
    const fs::path runtime = dir.path() / "run";
    const fs::path open = dir.path() / "open";
    fs::create_directories(shared);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    env.Set("TMPDIR", shared.c_str());
    const struct {
        const char* what;
        fs::path runtime;  // empty: unset
        fs::path socketFolder;
    } cases[] = {
        {"XDG_RUNTIME_DIR unset", {}, dir.path() / "data"},
        {"XDG_RUNTIME_DIR the user's own", runtime, runtime},
        {"XDG_RUNTIME_DIR open to all", open, dir.path() / "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.Set("XDG_RUNTIME_DIR", c.runtime.empty() ? nullptr : c.runtime.c_str());
        SingleInstance instance(UniqueName("place"));
        EXPECT_EQ(fs::path(instance.LockPath()).parent_path(), dir.path() / "data");
        EXPECT_EQ(ModeOf(dir.path() / "data"), 0700u);
        EXPECT_EQ(fs::path(instance.SocketPath()).parent_path(), c.socketFolder);
        ASSERT_EQ(instance.Acquire(), SingleInstance::LockResult::Acquired);
        EXPECT_TRUE(instance.SetWindowMarker());
        EXPECT_TRUE(fs::is_empty(shared)) << "nothing in the shared temporary folder";
    }
}

// The lock that decides the one running copy is made in the data folder the start checked: its
// name swapped again and again with a link to another folder (as one who may write in the folder
// above could) never puts the lock there.
TEST_F(SingleInstanceTest, TheLockIsMadeInTheDataFolderChecked) {
    const fs::path data = dir.path() / "data", elsewhere = dir.path() / "elsewhere", swap = dir.path() / "swap";
    ASSERT_TRUE(folders::MakeAppDataFolder().Usable());
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, swap);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, data.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
    });
    int acquired = 0;
    for (int i = 0; i < 400 && fs::is_empty(elsewhere); ++i) {
        SingleInstance instance(UniqueName("swapped"));
        acquired += instance.Acquire() == SingleInstance::LockResult::Acquired;
    }
    stop = true;
    swapper.join();
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "a lock made through the link";
    EXPECT_GT(acquired, 0);
}

TEST_F(SingleInstanceTest, LockDecidesWhichCopyRuns) {
    SingleInstance first(UniqueName("lock"));
    SingleInstance second(UniqueName("lock"));
    EXPECT_EQ(first.Acquire(), SingleInstance::LockResult::Acquired);
    EXPECT_EQ(second.Acquire(), SingleInstance::LockResult::HeldElsewhere);
    EXPECT_TRUE(CheckSingleInstance(second, false));
    first.Release();
    EXPECT_EQ(second.Acquire(), SingleInstance::LockResult::Acquired);
    EXPECT_FALSE(first.SetWindowMarker()) << "only the lock holder listens";
    EXPECT_TRUE(second.SetWindowMarker());
}

TEST_F(SingleInstanceTest, UnusableLockFileStartsNormally) {
    SingleInstance instance(UniqueName("broken"));
    fs::create_directories(instance.LockPath());  // a folder where the lock file should be
    EXPECT_EQ(instance.Acquire(), SingleInstance::LockResult::Error);
    EXPECT_FALSE(CheckSingleInstance(instance, true));
    fs::remove(instance.LockPath());
}

TEST_F(SingleInstanceTest, RequestBringsTheMinimisedWindowBack) {
    SingleInstance running(UniqueName("front"));
    ASSERT_EQ(running.Acquire(), SingleInstance::LockResult::Acquired);
    ASSERT_TRUE(running.SetWindowMarker());
    QObject::connect(&running, &SingleInstance::activateRequested, &BringApplicationToFront);
    QWidget window;
    window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return window.isMinimized(); }));

    SingleInstance later(UniqueName("front"));
    EXPECT_TRUE(CheckSingleInstance(later, true));
    EXPECT_TRUE(WaitFor([&] { return !window.isMinimized(); }));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedCopyIsReplaced) {
    const std::string name = UniqueName("stale");
    {
        SingleInstance crashed(name);
        ASSERT_EQ(crashed.Acquire(), SingleInstance::LockResult::Acquired);
    }
    std::FILE* stale = std::fopen(SingleInstance(name).SocketPath().c_str(), "w");
    ASSERT_NE(stale, nullptr);
    std::fclose(stale);
    SingleInstance next(name);
    ASSERT_EQ(next.Acquire(), SingleInstance::LockResult::Acquired);
    EXPECT_TRUE(next.SetWindowMarker());
}

// Two copies of the program started at the same moment: one keeps its window, the other ends at
// once without a message.
TEST_F(SingleInstanceTest, TwoProgramsStartedTogetherLeaveOneWindow) {
    const QString program = QString::fromStdString((test_folders::Program() / "Quvarn215").string());
    fs::create_directories(dir.path() / "directory");
    dir.WriteFile("user/Quvarn215.ini", "[OPERATION]\r\nViewSplash=0\r\n[HIDDEN PARAMETER]\r\nPath=" +
                                            (dir.path() / "directory").string() + "\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUVARN_APPDATA", QString::fromStdString((dir.path() / "user").string()));
    env.insert("QUVARN_REGISTRY", QString::fromStdString((dir.path() / "registry.ini").string()));

    for (int round = 0; round < 3; ++round) {
        QProcess a, b;
        for (QProcess* p : {&a, &b}) {
            p->setProcessEnvironment(env);
            p->setProgram(program);
        }
        a.start();
        b.start();
        ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
        QProcess* ended = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            if (a.waitForFinished(50)) ended = &a;
            else if (b.waitForFinished(50)) ended = &b;
        }
        ASSERT_NE(ended, nullptr) << "round " << round << ": neither copy ended";
        EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ended->exitCode(), 0);
        QProcess& survivor = ended == &a ? b : a;
        // A third copy ends at once only while the survivor holds the instance and answers it, so
        // waiting for that third copy shows the survivor kept running without a fixed pause.
        QProcess third;
        third.setProcessEnvironment(env);
        third.setProgram(program);
        third.start();
        ASSERT_TRUE(third.waitForStarted());
        EXPECT_TRUE(third.waitForFinished(15000)) << "round " << round << ": a third copy did not end";
        EXPECT_EQ(third.exitCode(), 0);
        EXPECT_EQ(survivor.state(), QProcess::Running) << "round " << round << ": the first copy keeps running";
        if (third.state() != QProcess::NotRunning) {
            third.kill();
            third.waitForFinished(5000);
        }
        survivor.terminate();
        if (!survivor.waitForFinished(5000)) {
            survivor.kill();
            survivor.waitForFinished(5000);
        }
    }
}

}  // namespace
}  // namespace qv
