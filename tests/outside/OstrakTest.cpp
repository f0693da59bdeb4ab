// The updater Ostrak, run as the program runs it, on a temporary program folder: it replaces files
// only with downloads that pass their size and checksum, all or none, refuses lists and program
// folders that would make it write elsewhere or stop halfway, and for a restart it waits until the
// program has ended. Stopped at any of its steps, it leaves every file old or new and the program
// there, and the program's start or its next run finishes the update or puts the old files back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/Settings.h"
#include "app/update/UpdDlg.h"
#include "platform/IniFile.h"
#include "platform/testing/FileBytes.h"
#include "platform/SingleInstance.h"
#include "platform/testing/TempDir.h"
#include "outside/updater/UpdFiles.h"
#include "tests/support/ReproFiles.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string Sha(const std::string& bytes) { return Sha256Hex(QByteArray::fromStdString(bytes)).toStdString(); }

struct Listed {
    std::string name;
    std::string path;
    std::string download;  // the download's bytes, stored as "dl" and the file's number
    std::string listedBytes;  // what updateinfo.dat's size and checksum describe
};

class Ostrak : public ::testing::Test {
protected:
    Ostrak() {
        fs::create_directories(prog);
        fs::create_directories(update);
        fs::create_directories(data);
    }

    void WriteInfo(const std::vector<Listed>& files, bool run, const std::string& exe = "restart.sh",
                   const fs::path& folder = fs::path("user") / "update") {
        std::string ini = "[APP]\r\nName=Tovana2017 Ver.21.5 Omnar\r\nExe=" + exe + "\r\nIdent=quvarn215\r\nRun=" +
                          (run ? "1" : "0") + "\r\n\r\n";
        int n = 0;
        for (const Listed& f : files) {
            const std::string download = "dl" + std::to_string(++n);
            dir.WriteFile(folder / download, f.download);
            ini += "[FILE" + std::to_string(n) + "]\r\nName=" + f.name + "\r\nSize=" + std::to_string(f.listedBytes.size()) +
                   "\r\nDateTime=2026/12/01 9:05:00\r\nDLFile=" + download + "\r\nPath=" + f.path + "\r\nSHA256=" +
                   Sha(f.listedBytes) + "\r\n\r\n";
        }
        dir.WriteFile(folder / "updateinfo.dat", ini);
    }

    // Starts the updater on the update folder (by default the user's), or with steps the updater
    // with its steps shown (OstrakSteps.cpp) and these arguments before its own.
    void Start(QProcess& process, const fs::path& updateFolder = {}, const QStringList& steps = {}) const {
        const fs::path bin = test_folders::Program();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUVARN_EXEDIR", QString::fromStdString(prog.string()));
        env.insert("QUVARN_APPDATA", QString::fromStdString(data.string()));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString folder = QString::fromStdString((updateFolder.empty() ? update : updateFolder).string() + "/");
        if (steps.isEmpty()) process.start(QString::fromStdString((bin / "Ostrak").string()), {"-auto", folder});
        else process.start(QString::fromUtf8(std::getenv("QV_OSTRAK_STEPS")), steps + QStringList{"-auto", folder});
        ASSERT_TRUE(process.waitForStarted());
    }

    int Run() const {
        QProcess process;
        Start(process);
        EXPECT_TRUE(process.waitForFinished(20000));
        return process.exitCode();
    }

    // What a folder holds, below it: each file's bytes, each link's target, each folder; links are
    // not followed into.
    static std::map<std::string, std::string> Contents(const fs::path& folder) {
        std::map<std::string, std::string> contents;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string at = e.path().lexically_relative(folder).string();
            if (e.is_symlink()) contents[at] = "link to " + fs::read_symlink(e.path()).string();
            else if (e.is_directory()) contents[at] = "folder";
            else contents[at] = ReadFileBytes(e.path());
        }
        return contents;
    }

    // Runs the updater with its steps shown (OstrakSteps.cpp); its standard output.
    std::string Steps(const QStringList& args) const {
        const char* steps = std::getenv("QV_OSTRAK_STEPS");
        EXPECT_NE(steps, nullptr);
        if (!steps) return {};
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUVARN_EXEDIR", QString::fromStdString(prog.string()));
        env.insert("QUVARN_APPDATA", QString::fromStdString(data.string()));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QString::fromUtf8(steps), args);
        EXPECT_TRUE(process.waitForFinished(20000));
        return process.readAllStandardOutput().toStdString();
    }

    // The program's start, on this program folder (or another installation's, sharing the update
    // folder): the updater it runs is the built one.
    bool StartsRecovery() const { return StartsRecoveryOf(prog); }
    bool StartsRecoveryOf(const fs::path& program) const {
        const QByteArray oldExeDir = qgetenv("QUVARN_EXEDIR");
        qputenv("QUVARN_EXEDIR", QByteArray::fromStdString(program.string()));
        G().gExePath = test_folders::Program().string() + "/";
        G().gUserPath = data.string() + "/";
        const bool settled = FinishStoppedUpdate();
        if (oldExeDir.isNull()) qunsetenv("QUVARN_EXEDIR");
        else qputenv("QUVARN_EXEDIR", oldExeDir);
        return settled;
    }

    // The updater's journal of a stopped update, whatever the program folder it names.
    static bool IsJournal(const fs::path& file) {
        const std::string name = file.filename().string();
        return name.starts_with("journal") && name.ends_with(".ostrak") && name != "journal.new.ostrak";
    }
    // The journals in the update folder.
    std::set<std::string> Journals() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(update))
            if (IsJournal(e.path())) names.insert(e.path().filename().string());
        return names;
    }

    TempDir dir;
    fs::path prog = dir.path() / "prog";
    fs::path update = dir.path() / "user" / "update";
    fs::path data = dir.path() / "user";
};

TEST_F(Ostrak, ReplacesFilesOnlyWhenEveryDownloadPassesItsChecks) {
    struct Case {
        const char* what;
        std::vector<Listed> files;
        int exitCode;
        bool replaced;
    };
    const Case cases[] = {
        {"good download", {{"data.bin", "lib\\", "new contents", "new contents"}}, 0, true},
        {"two good downloads", {{"data.bin", "lib\\", "new contents", "new contents"}, {"other.bin", "", "b", "b"}}, 0, true},
        {"wrong checksum", {{"data.bin", "lib\\", "new contentz", "new contents"}}, 4, false},
        {"wrong size", {{"data.bin", "lib\\", "new contents!", "new contents"}}, 4, false},
        {"second one bad", {{"data.bin", "lib\\", "new contents", "new contents"}, {"other.bin", "", "b", "c"}}, 4, false},
        {"name climbs out", {{"../data.bin", "lib\\", "new contents", "new contents"}}, 2, false},
        {"absolute folder", {{"data.bin", "/tmp/", "new contents", "new contents"}}, 2, false},
        // One file listed twice is refused before anything is written, however its names are spelled.
        {"listed twice", {{"data.bin", "lib\\", "new contents", "new contents"}, {"data.bin", "lib\\", "new contents", "new contents"}}, 2, false},
        {"listed twice, other delimiter and case",
         {{"data.bin", "lib\\", "new contents", "new contents"}, {"DATA.bin", "Lib/", "new contents", "new contents"}}, 2, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(prog);
        dir.WriteFile("prog/lib/data.bin", "old");
        ::chmod((prog / "lib" / "data.bin").c_str(), 0640);
        WriteInfo(c.files, false);
        EXPECT_EQ(Run(), c.exitCode) << c.what;
        EXPECT_EQ(ReadFileBytes(prog / "lib" / "data.bin"), c.replaced ? "new contents" : "old") << c.what;
        EXPECT_FALSE(fs::exists(dir.path() / "data.bin")) << c.what;
        // No copy is left behind, whatever happened.
        for (const auto& f : fs::recursive_directory_iterator(prog))
            EXPECT_EQ(f.path().filename().string().find(".ostrak"), std::string::npos) << c.what << " " << f.path();
        if (!c.replaced) continue;
        struct stat st {};
        ASSERT_EQ(::stat((prog / "lib" / "data.bin").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << c.what;  // the old file's mode
        EXPECT_EQ(QFileInfo(QString::fromStdString((prog / "lib" / "data.bin").string())).lastModified(),
                  QDateTime(QDate(2026, 12, 1), QTime(9, 5)))
            << c.what;
    }
    // A file the program did not have yet comes in its folder, readable by everyone.
    WriteInfo({{"new.bin", "Dic/more\\", "n", "n"}}, false);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadFileBytes(prog / "Dic" / "more" / "new.bin"), "n");
    struct stat st {};
    ASSERT_EQ(::stat((prog / "Dic" / "more" / "new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Update folders that once made the updater write wrong bytes or stop halfway
// (tests/data/repro/updater-*): refused before anything is written.
TEST_F(Ostrak, ListsWhoseFilesClashAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* folder;
        const char* what;
    };
    const Case cases[] = {
        {"updater-temp-name-collision", "one listed name is the other's copy's name: its copy went over the other's"},
        {"updater-file-and-folder", "a file and a folder of one name: the first was replaced, the second not"},
    };
    for (const Case& c : cases) {
        fs::remove_all(prog);
        fs::remove_all(update);
        fs::create_directories(update);
        dir.WriteFile("prog/x", "old x");
        fs::copy(ReproFile(c.folder), update);
        const auto before = Contents(prog);
        EXPECT_EQ(Run(), 2) << c.what;
        EXPECT_EQ(Contents(prog), before) << c.what;
    }
}

// What the program folder holds on the way to the files is checked before anything is written: a
// link is not followed (out of the folder, or to a file under a second name), and a folder where a
// file goes or a file where a folder goes would stop the update halfway.
TEST_F(Ostrak, ThePlacesOfTheFilesAreCheckedBeforeAnythingIsWritten) {
    const fs::path outside = dir.path() / "outside";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<Listed> files;  // after a good one in lib/
    };
    const Case cases[] = {
        {"a link to a folder outside", [&] { fs::create_directory_symlink(outside, prog / "ext"); },
         {{"f", "ext/", "out", "out"}}},
        {"a second name for a folder", [&] { fs::create_directory_symlink("lib", prog / "lib2"); },
         {{"data.bin", "lib2/", "other", "other"}}},
        {"a link where a file goes", [&] { fs::create_symlink(outside / "f", prog / "link.bin"); },
         {{"link.bin", "", "out", "out"}}},
        {"a folder where a file goes", [&] { dir.WriteFile("prog/sub/x", "x"); }, {{"sub", "", "s", "s"}}},
        {"a file where a folder goes", [&] { dir.WriteFile("prog/plain", "p"); }, {{"b", "plain/", "b", "b"}}},
    };
    for (const Case& c : cases) {
        fs::remove_all(prog);
        fs::remove_all(outside);
        dir.WriteFile("prog/lib/data.bin", "old");
        dir.WriteFile("outside/f", "outside");
        c.prepare();
        std::vector<Listed> files = {{"data.bin", "lib\\", "new contents", "new contents"}};
        files.insert(files.end(), c.files.begin(), c.files.end());
        WriteInfo(files, false);
        const auto before = Contents(prog);
        EXPECT_EQ(Run(), 5) << c.what;
        EXPECT_EQ(Contents(prog), before) << c.what;
        EXPECT_EQ(Contents(outside), (std::map<std::string, std::string>{{"f", "outside"}})) << c.what;
    }
}

// A file that cannot be put in place, after others were, brings those back: here the second file's
// old copy cannot be kept, as a folder of that name is in the way.
TEST_F(Ostrak, AFileThatCannotBePutInPlaceBringsTheOnesBeforeItBack) {
    dir.WriteFile("prog/a", "old a");
    dir.WriteFile("prog/b", "old b");
    dir.WriteFile("prog/" + UpdaterKeptName("b").toStdString() + "/x", "in the way");
    WriteInfo({{"a", "", "new a", "new a"}, {"b", "", "new b", "new b"}, {"c", "", "new c", "new c"}}, false);
    const auto before = Contents(prog);
    EXPECT_EQ(Run(), 5);
    EXPECT_EQ(Contents(prog), before);
}

TEST_F(Ostrak, ARestartWaitsForTheProgramToEndAndStartsItAgain) {
    dir.WriteFile("prog/data.bin", "old");
    dir.WriteFile("prog/restart.sh", "#!/bin/sh\necho again > \"$QUVARN_APPDATA/restarted\"\n");
    ::chmod((prog / "restart.sh").c_str(), 0755);
    WriteInfo({{"data.bin", "", "new", "new"}}, true);

    // The running program's lock, as the program holds it.
    const QByteArray oldAppData = qgetenv("QUVARN_APPDATA");
    qputenv("QUVARN_APPDATA", QByteArray::fromStdString(data.string()));
    auto program = std::make_unique<SingleInstance>();
    ASSERT_EQ(program->Acquire(), SingleInstance::LockResult::Acquired);

    QProcess ostrak;
    Start(ostrak);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(ostrak.state(), QProcess::Running);
    EXPECT_EQ(ReadFileBytes(prog / "data.bin"), "old");  // not while the program runs

    program.reset();  // the program ends
    EXPECT_TRUE(ostrak.waitForFinished(20000));
    EXPECT_EQ(ostrak.exitCode(), 0);
    EXPECT_EQ(ReadFileBytes(prog / "data.bin"), "new");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The shell makes the file before it writes the line: wait for the line, not the file.
    while (ReadFileBytes(data / "restarted") != "again\n" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadFileBytes(data / "restarted"), "again\n");
    if (oldAppData.isNull()) qunsetenv("QUVARN_APPDATA");
    else qputenv("QUVARN_APPDATA", oldAppData);
}

// ---- an update stopped halfway ----

struct Version {
    std::string bytes;
    unsigned mode;
};
struct Replaced {
    std::string file;  // below the program folder
    Version old, now;
};

// The reproducer's update (tests/data/repro/updater-kill-exec-bit): the program and a data file.
const std::vector<Replaced> kReproUpdate = {
    {"Prog", {"#!/bin/sh\necho old program\n", 0755}, {"#!/bin/sh\necho new program\n", 0755}},
    {"data.txt", {"old data\n", 0644}, {"new data\n", 0644}},
};
const std::vector<Replaced> kBlockedUpdate = {
    {"a", {"old a", 0755}, {"new a", 0755}},
    {"bin/b", {"old b", 0640}, {"new b", 0640}},
    {"c", {"old c", 0644}, {"new c", 0644}},
};

class OstrakStopped : public Ostrak {
protected:
    // The reproducer's update, or with blocked a second one whose last file cannot be put in place
    // (a folder is in the way of its kept name), so that the old files go back.
    void Prepare(bool blocked = false) {
        fs::remove_all(prog);
        fs::remove_all(update);
        fs::create_directories(update);
        for (const Replaced& f : blocked ? kBlockedUpdate : kReproUpdate) {
            dir.WriteFile(fs::path("prog") / f.file, f.old.bytes);
            ::chmod((prog / f.file).c_str(), f.old.mode);
        }
        if (blocked) {
            fs::create_directories(prog / UpdaterKeptName("c").toStdString());
            WriteInfo({{"a", "", "new a", "new a"}, {"b", "bin/", "new b", "new b"}, {"c", "", "new c", "new c"}}, false);
        } else {
            for (const auto& e : fs::directory_iterator(ReproFile("updater-kill-exec-bit"))) fs::copy(e.path(), update);
        }
    }

    // "old" or "new" when every file is its old or its new version, each with its mode, "mixed" when
    // some are old and some new; else what is wrong. With settled, no name of the updater's is left.
    std::string StateOf(bool settled, const std::vector<Replaced>& files = kReproUpdate) const {
        std::set<std::string> states;
        for (const Replaced& f : files) {
            struct stat st {};
            if (::stat((prog / f.file).c_str(), &st) != 0) return f.file + " is missing";
            const std::string bytes = ReadFileBytes(prog / f.file);
            const unsigned mode = st.st_mode & 07777;
            if (bytes == f.old.bytes && mode == f.old.mode) states.insert("old");
            else if (bytes == f.now.bytes && mode == f.now.mode) states.insert("new");
            else return f.file + " has mode " + std::to_string(mode) + " and bytes " + bytes;
        }
        if (settled) {
            for (const auto& e : fs::recursive_directory_iterator(prog))
                if (!e.is_directory() && e.path().filename().string().find(".ostrak") != std::string::npos)
                    return "left " + e.path().string();
            if (!Journals().empty()) return "the journal is left";
        }
        return states.size() == 1 ? *states.begin() : "mixed";
    }
};

// The reproducer stopped the updater between its two renames: the program was gone, and the next
// run installed it without its execute bits. Now, stopped after any of its steps, it leaves each
// file old or new with its mode; the program's start then settles the update (all old or all new),
// and so does the next run of the same update (all new). An update whose last file cannot be put in
// place, stopped anywhere, settles all old.
TEST_F(OstrakStopped, AStopAtAnyStepLeavesTheProgramAndTheNextRunFinishesTheUpdate) {
    for (const bool blocked : {false, true}) {
        const std::vector<Replaced>& files = blocked ? kBlockedUpdate : kReproUpdate;
        int points = 0;
        for (const char* kind : {"rename", "link", "unlink", "sync"}) {
            for (int n = 1;; ++n) {
                const std::string at = std::string(blocked ? "blocked, " : "") + kind + " " + std::to_string(n);
                Prepare(blocked);
                if (Steps({kind, QString::number(n), "-auto", QString::fromStdString(update.string())})
                        .find("not reached") != std::string::npos)
                    break;
                ++points;
                const std::string stopped = StateOf(false, files);
                EXPECT_TRUE(stopped == "old" || stopped == "new" || stopped == "mixed") << at << ": " << stopped;
                EXPECT_TRUE(StartsRecovery()) << at;
                const std::string recovered = StateOf(true, files);
                EXPECT_TRUE(recovered == "old" || (recovered == "new" && !blocked)) << at << ": " << recovered;

                Prepare(blocked);
                Steps({kind, QString::number(n), "-auto", QString::fromStdString(update.string())});
                EXPECT_EQ(Run(), blocked ? 5 : 0) << at;
                EXPECT_EQ(StateOf(true, files), blocked ? "old" : "new") << at;
            }
        }
        // Each file kept by a link and put in place by a rename, at the least.
        EXPECT_GE(points, 10) << blocked;
    }
}

// What an updater that knew no journal left when it was stopped between its two renames (the
// reproducer's folder after the kill): the old program under its kept name, the checked copies.
// The next run puts the program back first and gives the new one its mode.
TEST_F(OstrakStopped, ARerunAfterAnOlderUpdaterWasStoppedKeepsTheProgramsMode) {
    Prepare();
    fs::rename(prog / "Prog", prog / UpdaterKeptName("Prog").toStdString());
    dir.WriteFile("prog/" + UpdaterCopyName("Prog").toStdString(), kReproUpdate[0].now.bytes);
    dir.WriteFile("prog/" + UpdaterCopyName("data.txt").toStdString(), kReproUpdate[1].now.bytes);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(StateOf(true), "new");
}

// Each folder whose names changed is synced after its last rename, before the journal goes: after
// the update, and after the old files went back when a file could not be put in place.
TEST_F(OstrakStopped, TheFoldersAreSyncedAfterTheRenamesAndAfterTheOldFilesWentBack) {
    struct Case {
        const char* what;
        bool blocked;
        int exitCode;
    };
    for (const Case& c : {Case{"update", false, 0}, Case{"rollback", true, 5}}) {
        Prepare(true);
        if (!c.blocked) fs::remove(prog / UpdaterKeptName("c").toStdString());
        std::istringstream log(Steps({"-auto", QString::fromStdString(update.string())}));
        // The last rename into each folder, and whether a sync of it came after.
        std::map<fs::path, bool> synced;
        std::string kind, name;
        int n = 0;
        bool journalGone = false;
        while (log >> kind >> n && std::getline(log >> std::ws, name)) {
            const fs::path at = name;
            if (kind == "rename" && at.parent_path() != update) synced[at.parent_path()] = false;
            if (kind == "sync" && synced.count(at)) synced[at] = true;
            if (kind == "unlink" && at.parent_path() == update && IsJournal(at)) {
                journalGone = true;
                for (const auto& [folder, done] : synced) EXPECT_TRUE(done) << c.what << ": " << folder;
            }
        }
        EXPECT_TRUE(journalGone) << c.what;
        EXPECT_EQ(synced.size(), 2u) << c.what;
        EXPECT_EQ(StateOf(true, kBlockedUpdate), c.blocked ? "old" : "new") << c.what;
    }
}

// Names that are the updater's own once a file system drops their trailing dots and blanks (or
// ignores case) are refused before anything is written, for a file and for a folder.
TEST_F(Ostrak, NamesThatAreTheUpdatersOwnWithoutTrailingDotsAndBlanksAreRefused) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"x.ostrak.", ""}, {".a.old.ostrak ", ""}, {"X.OSTRAK. .", ""}, {"y", "lib.ostrak ./"},
    };
    for (const Case& c : cases) {
        fs::remove_all(prog);
        dir.WriteFile("prog/a", "old a");
        WriteInfo({{"ok.bin", "", "ok", "ok"}, {c.name, c.path, "n", "n"}}, false);
        const auto before = Contents(prog);
        EXPECT_EQ(Run(), 2) << c.name;
        EXPECT_EQ(Contents(prog), before) << c.name;
    }
}

// ---- installations and updaters that share a folder ----

// An update that replaces a, adds n and replaces c; blocked, c cannot be put in place (a folder is
// in the way of its kept name), so that a and n go back.
const std::vector<Replaced> kAddingUpdate = {
    {"a", {"old a", 0644}, {"new a", 0644}},
    {"n", {"", 0}, {"new n", 0644}},
    {"c", {"old c", 0755}, {"new c", 0755}},
};

class OstrakTwoInstallations : public Ostrak {
protected:
    // Installation A (prog) gets the update; installation B (other) holds files of the same names,
    // its own, and shares the user's update folder.
    void Prepare(bool blocked) {
        fs::remove_all(prog);
        fs::remove_all(other);
        fs::remove_all(update);
        fs::create_directories(update);
        for (const Replaced& f : kAddingUpdate) {
            dir.WriteFile(fs::path("other") / f.file, "the other installation's " + f.file);
            if (f.old.mode == 0) continue;
            dir.WriteFile(fs::path("prog") / f.file, f.old.bytes);
            ::chmod((prog / f.file).c_str(), f.old.mode);
        }
        if (blocked) fs::create_directories(prog / UpdaterKeptName("c").toStdString());
        WriteInfo({{"a", "", "new a", "new a"}, {"n", "", "new n", "new n"}, {"c", "", "new c", "new c"}}, false);
    }

    // "old", "new", "mixed" or what is wrong with A; with settled, no name of the updater's is left.
    std::string StateOfA(bool settled) const {
        std::set<std::string> states;
        for (const Replaced& f : kAddingUpdate) {
            struct stat st {};
            if (::stat((prog / f.file).c_str(), &st) != 0) {
                if (f.old.mode != 0) return f.file + " is missing";
                states.insert("old");
                continue;
            }
            const std::string bytes = ReadFileBytes(prog / f.file);
            const unsigned mode = st.st_mode & 07777;
            if (f.old.mode != 0 && bytes == f.old.bytes && mode == f.old.mode) states.insert("old");
            else if (bytes == f.now.bytes && mode == f.now.mode) states.insert("new");
            else return f.file + " has mode " + std::to_string(mode) + " and bytes " + bytes;
        }
        if (settled) {
            for (const auto& e : fs::recursive_directory_iterator(prog))
                if (!e.is_directory() && e.path().filename().string().find(".ostrak") != std::string::npos)
                    return "left " + e.path().string();
            if (!Journals().empty()) return "the journal is left";
        }
        return states.size() == 1 ? *states.begin() : "mixed";
    }

    // The journal as an older updater wrote it: named so, without its program folder and without
    // the files the update made.
    void MakeOlder() const {
        for (const std::string& name : Journals()) {
            IniFile journal(update / name, IniFile::ReadReport::ByCaller);
            journal.EraseSection("PROGRAM");
            for (int n = 1; journal.SectionExists("FILE" + std::to_string(n)); ++n) {
                journal.DeleteKey("FILE" + std::to_string(n), "Device");
                journal.DeleteKey("FILE" + std::to_string(n), "Inode");
            }
            const std::string text = journal.ToText();
            fs::remove(update / name);
            dir.WriteFile("user/update/journal.ostrak", text);
        }
    }

    // The journals' names and bytes.
    std::map<std::string, std::string> JournalBytes() const {
        std::map<std::string, std::string> bytes;
        for (const std::string& name : Journals()) bytes[name] = ReadFileBytes(update / name);
        return bytes;
    }

    fs::path other = dir.path() / "other";
};

// A's update stopped at each step with its journal written: the start of B changes nothing, in A,
// in B or in the journal, and tells nothing, as the update is not B's; A's start then settles it
// (all old or all new). The journal of an older updater names no program folder: B leaves it too,
// and A settles it when its folder bears the marks of the update (a copy or a kept file), else
// leaves it as well, with nothing half done.
TEST_F(OstrakTwoInstallations, AStoppedUpdateIsSettledOnlyByTheStartOfItsOwnInstallation) {
    struct Case {
        const char* what;
        bool blocked, older;
    };
    const Case cases[] = {{"update", false, false}, {"blocked update", true, false}, {"older updater", false, true}};
    for (const Case& c : cases) {
        int points = 0;
        for (const char* kind : {"rename", "link", "unlink", "sync"}) {
            for (int n = 1;; ++n) {
                const std::string at = std::string(c.what) + ", " + kind + " " + std::to_string(n);
                Prepare(c.blocked);
                if (Steps({kind, QString::number(n), "-auto", QString::fromStdString(update.string())})
                        .find("not reached") != std::string::npos)
                    break;
                if (Journals().empty()) continue;
                ++points;
                if (c.older) MakeOlder();
                const auto a = Contents(prog), b = Contents(other), journals = JournalBytes();
                EXPECT_TRUE(StartsRecoveryOf(other)) << at;
                EXPECT_EQ(Contents(prog), a) << at;
                EXPECT_EQ(Contents(other), b) << at;
                EXPECT_EQ(JournalBytes(), journals) << at;

                EXPECT_TRUE(StartsRecovery()) << at;
                const std::string settled = StateOfA(true);
                if (c.older && settled == "the journal is left") {
                    EXPECT_EQ(Contents(prog), a) << at;
                    const std::string left = StateOfA(false);
                    EXPECT_TRUE(left == "old" || left == "new") << at << ": " << left;
                } else {
                    EXPECT_TRUE(settled == "old" || (settled == "new" && !c.blocked)) << at << ": " << settled;
                }
                EXPECT_EQ(Contents(other), b) << at;
            }
        }
        EXPECT_GE(points, 8) << c.what;
    }
}

// Two updaters, of two users' update folders, on one program folder: the second waits until the
// first has ended, so that the files are all of one update, the first's then the second's. The
// first is held after it copied its first file and before it copied the second.
TEST_F(Ostrak, TwoUpdatersOfOneProgramFolderTakeTurns) {
    dir.WriteFile("prog/a", "old a");
    dir.WriteFile("prog/b", "old b");
    const fs::path second = dir.path() / "user2" / "update";
    WriteInfo({{"a", "", "a of the first", "a of the first"}, {"b", "", "b of the first", "b of the first"}}, false);
    WriteInfo({{"a", "", "a of the second", "a of the second"}, {"b", "", "b of the second", "b of the second"}}, false,
              "restart.sh", fs::path("user2") / "update");

    QProcess first;
    first.setProcessChannelMode(QProcess::SeparateChannels);
    // Stops itself after the sync of the first file's copy.
    Start(first, update, {"pause", "sync", "3"});
    std::string shown;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown.find("sync 3 ") == std::string::npos && std::chrono::steady_clock::now() < until) {
        first.waitForReadyRead(100);
        shown += first.readAllStandardOutput().toStdString();
    }
    ASSERT_NE(shown.find("sync 3 " + (prog / UpdaterCopyName("a").toStdString()).string()), std::string::npos) << shown;

    QProcess other;
    Start(other, second);
    EXPECT_FALSE(other.waitForFinished(1000));
    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    EXPECT_TRUE(first.waitForFinished(20000));
    EXPECT_TRUE(other.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_EQ(Contents(prog), (std::map<std::string, std::string>{{"a", "a of the second"}, {"b", "b of the second"}}));
}

// A journal whose files go back removes a file listed as new only when it is the very file that
// update made, noted in the journal: a journal that lists the program or the updater as new,
// without that note or with another file's, leaves it (and is settled). One that names another
// program folder, or whose folder or note is damaged, changes nothing either (and is left).
TEST_F(Ostrak, AJournalGoingBackRemovesOnlyTheFilesItsUpdateMade) {
    enum Folder { Own, Another, Damaged };
    enum Note { None, OfAnotherFile, HalfOfOne };
    struct Case {
        const char* what;
        const char* file;
        Folder folder;
        Note note;
        bool settled;
    };
    const Case cases[] = {
        {"the program", "Prog", Own, None, true},
        {"the updater", "Ostrak", Own, None, true},
        {"the program, noted as another file", "Prog", Own, OfAnotherFile, true},
        {"the program, of another program folder", "Prog", Another, None, false},
        {"the program, the folder's id damaged", "Prog", Damaged, None, false},
        {"the program, half a note", "Prog", Own, HalfOfOne, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(prog);
        fs::remove_all(update);
        dir.WriteFile("prog/Prog", "#!/bin/sh\necho program\n");
        dir.WriteFile("prog/Ostrak", "the updater");
        dir.WriteFile("prog/data.txt", "data");
        ::chmod((prog / "Prog").c_str(), 0755);
        struct stat folder {}, data {};
        ASSERT_EQ(::stat(c.folder == Another ? dir.path().c_str() : prog.c_str(), &folder), 0);
        ASSERT_EQ(::stat((prog / "data.txt").c_str(), &data), 0);
        const std::string path = c.folder == Another ? dir.path().string() : prog.string();
        std::string journal = "[JOURNAL]\r\nState=back\r\n\r\n[PROGRAM]\r\nPath=" + path + "\r\nDevice=" +
                              (c.folder == Damaged ? "x" : std::to_string(folder.st_dev)) +
                              "\r\nInode=" + std::to_string(folder.st_ino) + "\r\n\r\n[FILE1]\r\nName=" + c.file +
                              "\r\nPath=\r\nOld=0\r\n";
        if (c.note != None) journal += "Device=" + std::to_string(data.st_dev) + "\r\n";
        if (c.note == OfAnotherFile) journal += "Inode=" + std::to_string(data.st_ino) + "\r\n";
        dir.WriteFile("user/update/journal.ostrak", journal);
        const auto before = Contents(prog);
        EXPECT_TRUE(StartsRecovery()) << c.what;
        EXPECT_EQ(Contents(prog), before) << c.what;
        EXPECT_EQ(Journals().empty(), c.settled) << c.what;
    }
}

}  // namespace
}  // namespace qv
