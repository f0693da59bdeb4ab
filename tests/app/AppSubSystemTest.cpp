/*
 * Exercises the system helpers: listing drives, making, deleting and choosing folders, starting
 * programs, opening documents, naming editions and cutting times. Tests that touch the disk work
 * inside their own TempDir, and environment variables redirect the data and program folders until
 * the same test unsets them. A launch is checked in two ways: ScriptFixture runs a real script and
 * reads back what it wrote, while FakeProcessLauncher records requests and returns queued results.
 * The fake takes over as soon as it is constructed, so a test that needs both must run the script
 * first.
 */
#include "app/shared/AppSubSystem.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

TEST(ScanDrives, SelectsByTypeInPathOrder) {
    // The list is out of order and holds /media/cdrom0 twice, so the expected lists are met only
    // by a result that is sorted and free of duplicates.
    const std::vector<MountInfo> mounts = {
        {"/mnt/net", "nfs4"},       {"/", "ext4"},          {"/media/cdrom1", "udf"},
        {"/proc", "proc"},          {"/media/cdrom0", "iso9660"}, {"/run", "tmpfs"},
        {"/home/u/remote", "fuse.sshfs"}, {"/media/cdrom0", "iso9660"},
    };
    // Flags add up: CD-ROM with network gives both kinds in one list ordered by path, not grouped
    // by type. Flags of 0 select nothing.
    const struct {
        std::uint8_t flags;
        std::vector<std::string> drives;
    } cases[] = {
        {kDriveCdRom, {"/media/cdrom0", "/media/cdrom1"}},
        {kDriveCdRom | kDriveNetwork, {"/home/u/remote", "/media/cdrom0", "/media/cdrom1", "/mnt/net"}},
        {kDriveFixed, {"/"}},
        {0, {}},
    };
    // The cast makes a failure print the flags as a number; a std::uint8_t would be streamed as a
    // character.
    for (const auto& c : cases) EXPECT_EQ(ScanDrives(c.flags, mounts), c.drives) << int(c.flags);
}

TEST(Folders, AppDataFolderEndsWithDelimiterAndPrivateFolders) {
    TempDir tmp;
    const fs::path appData = tmp.path() / "data";
    // The path is taken from the variable as it stands, with a slash appended; the test does not
    // create the folder itself.
    setenv("QUVARN_APPDATA", appData.c_str(), 1);
    EXPECT_EQ(GetCommonAppDataFolder(), appData.string() + "/");
    unsetenv("QUVARN_APPDATA");

    // Neither a nor b exists yet, so the parent has to be created along with the folder.
    const fs::path folder = tmp.path() / "a" / "b";
    EXPECT_TRUE(CreateFolderForEveryone(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    // Exactly 0700 is expected: despite the function's name, group and others get no access.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(CreateFolderForEveryone(folder));  // exists already
    const fs::path file = tmp.WriteFile("file", "x");
    // A regular file cannot have a folder below it, and the failure comes back as false.
    EXPECT_FALSE(CreateFolderForEveryone(file / "c"));
}

// root/f1, root/sub/f2, root/sub/empty/, root/sub/deeper/empty/, root/link -> outside/
struct TreeFixture {
    // Must stay the first member: members are initialized in declaration order, and root and
    // outside are built from its path.
    TempDir tmp;
    fs::path root = tmp.path() / "root";
    fs::path outside = tmp.path() / "outside";
    TreeFixture() {
        tmp.WriteFile("root/f1", "1");
        tmp.WriteFile("root/sub/f2", "2");
        fs::create_directories(root / "sub" / "empty");
        fs::create_directories(root / "sub" / "deeper" / "empty");
        tmp.WriteFile("outside/keep", "k");
        // The link leads out of the tree, so outside/keep survives only if deletion treats the
        // link as an entry and does not descend through it.
        fs::create_directory_symlink(outside, root / "link");
    }
};

TEST(DeleteFolderTree, KeepFilesRemovesOnlyEmptyFolders) {
    TreeFixture t;
    EXPECT_TRUE(DeleteFolderTree(t.root, true));
    EXPECT_TRUE(fs::exists(t.root / "f1"));
    EXPECT_TRUE(fs::exists(t.root / "sub" / "f2"));
    EXPECT_TRUE(fs::is_symlink(t.root / "link"));
    EXPECT_FALSE(fs::exists(t.root / "sub" / "empty"));
    // deeper held nothing but an empty folder, so it becomes empty itself and goes too; this needs
    // children to be handled before their parent.
    EXPECT_FALSE(fs::exists(t.root / "sub" / "deeper"));
    EXPECT_TRUE(fs::exists(t.outside / "keep"));
}

TEST(DeleteFolderTree, RemovesEverythingButNeverFollowsLinks) {
    TreeFixture t;
    // Without write permission on sub an ordinary user cannot remove its entries, so the deletion
    // has to regain that permission first.
    fs::permissions(t.root / "sub", fs::perms::owner_read | fs::perms::owner_exec);  // read-only folder
    EXPECT_TRUE(DeleteFolderTree(t.root, false));
    EXPECT_FALSE(fs::exists(t.root));
    EXPECT_TRUE(fs::exists(t.outside / "keep"));
    // A folder that is already missing counts as deleted.
    EXPECT_TRUE(DeleteFolderTree(t.tmp.path() / "missing", false));
}

TEST(SelectFolder, StartsAtPathOrProgramFolder) {
    TempDir tmp;
    setenv("QUVARN_EXEDIR", tmp.path().c_str(), 1);
    const fs::path existing = tmp.path();
    const fs::path missing = tmp.path() / "missing";
    // An existing path is used as it is. For a missing or empty one the flag decides: true falls
    // back to the program folder, false gives an empty path for a missing one.
    EXPECT_EQ(SelectFolderStart(existing, false), existing);
    EXPECT_EQ(SelectFolderStart(missing, true), tmp.path());
    EXPECT_EQ(SelectFolderStart(missing, false), fs::path());
    EXPECT_EQ(SelectFolderStart({}, true), tmp.path());
    unsetenv("QUVARN_EXEDIR");
}

// Answers the folder dialog that is about to open: accept chooses its current folder.
void AnswerDialog(bool accept, bool* nameBoxVisible = nullptr) {
    // SelectFolder blocks in the dialog's own event loop, and the zero timer fires there, so
    // AnswerDialog must be called before it. The lambda copies its captures because this function
    // has returned by then; the bool behind nameBoxVisible must still be alive.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (nameBoxVisible) {
            // The edit is looked up by the object name it has in Qt's own file dialog; a missing
            // edit counts as not visible.
            auto* edit = dialog->findChild<QWidget*>("fileNameEdit");
            *nameBoxVisible = edit && edit->isVisible();
        }
        // QFileDialog declares accept as protected, while in QDialog it is public, so the call
        // goes through the base pointer.
        QDialog* box = dialog;
        accept ? box->accept() : box->reject();
    });
}

TEST(SelectFolder, ChosenFolderOrUnchangedPath) {
    TempDir tmp;
    fs::path path = tmp.path();
    // Starts as true so that the false expected below can come only from the dialog's answer.
    bool nameBox = true;
    AnswerDialog(true, &nameBox);
    EXPECT_TRUE(SelectFolder(path, nullptr, "Folder", false, false));
    EXPECT_EQ(fs::canonical(path), fs::canonical(tmp.path()));
    EXPECT_FALSE(nameBox);

    AnswerDialog(true, &nameBox);
    EXPECT_TRUE(SelectFolder(path, nullptr, "Folder", false, true));
    EXPECT_TRUE(nameBox);

    // With a path that does not exist, a cancelled dialog must leave the argument alone and not
    // replace it with the folder it started in.
    path = "/nonexistent/x";
    AnswerDialog(false);
    EXPECT_FALSE(SelectFolder(path, nullptr, "Folder", false, true));
    EXPECT_EQ(path, fs::path("/nonexistent/x"));
}

// A program in a folder whose name has a blank: it writes its working folder and arguments to
// out.txt beside it and exits with 3.
struct ScriptFixture {
    TempDir tmp;
    fs::path dir = tmp.path() / "my programs";
    fs::path script;
    ScriptFixture() {
        // The script finds out.txt through its own path, so the output lands beside it whatever
        // the working folder is. The first write truncates the file and the arguments are
        // appended, so each run starts afresh.
        script = tmp.WriteFile("my programs/tool.sh", "#!/bin/sh\npwd > \"$(dirname \"$0\")/out.txt\"\n"
                                                      "for a in \"$@\"; do echo \"$a\" >> \"$(dirname \"$0\")/out.txt\"; done\n"
                                                      "exit 3\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    // The quotes keep the blank in "my programs" from ending the program name.
    std::string Quoted() const { return "\"" + script.string() + "\""; }
    std::vector<std::string> Output() const {
        std::ifstream in(dir / "out.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST(RunProgram, RunsTheQuotedProgramAndAnswersItsExitCode) {
    ScriptFixture s;
    // The call has to wait for the script to end, both to answer 3 and to let Output read a
    // complete file.
    EXPECT_EQ(RunProgram(s.Quoted() + " one \"two words\"", "@", false), 3u);
    const auto out = s.Output();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(fs::canonical(out[0]), fs::canonical(s.dir));  // "@": the program's folder
    EXPECT_EQ(out[1], "one");
    EXPECT_EQ(out[2], "two words");
}

TEST(RunProgram, WorkingFolderAndErrors) {
    FakeProcessLauncher launcher;
    TempDir tmp;
    RunProgram("\"/opt/my tool/run\" a", tmp.path().string(), true);
    // A working folder that does not exist does not stop the start; the program is launched with
    // an empty one instead.
    RunProgram("/opt/tool/run", "/no/such/folder", true);
    RunProgram("/opt/tool/run", "@", true);  // the program's folder does not exist either
    ASSERT_EQ(launcher.Runs().size(), 3u);
    EXPECT_EQ(launcher.Runs()[0].program, fs::path("/opt/my tool/run"));
    EXPECT_EQ(launcher.Runs()[0].args, std::vector<std::string>{"a"});
    EXPECT_EQ(launcher.Runs()[0].workingDir, tmp.path());
    EXPECT_EQ(launcher.Runs()[1].workingDir, fs::path());
    EXPECT_EQ(launcher.Runs()[2].workingDir, fs::path());

    // The two queued results tell the errors apart: not started gives the file error, started but
    // not finished gives the timeout.
    launcher.QueueResult({.started = false, .finished = false, .exitCode = -1, .error = "no such file"});
    EXPECT_EQ(RunProgram("/no/such/program", "", false), kErrorFileNotFound);
    launcher.QueueResult({.started = true, .finished = false, .exitCode = -1, .error = ""});
    EXPECT_EQ(RunProgram("/bin/sleep 1", "", false), kErrorWaitTimeout);
    EXPECT_EQ(RunProgram("   ", "", false), kErrorInvalidParameter);
    // Three runs above and two with queued results make five: the blank command line is refused
    // before it reaches the launcher.
    EXPECT_EQ(launcher.Runs().size(), 5u);
}

TEST(ShellExecuteOpen, ProgramsRunDocumentsOpenOnTheDesktop) {
    ScriptFixture s;
    // The program is passed without quotes although its path has a blank, since arguments come
    // separately. The blanks around "@" are ignored.
    EXPECT_EQ(ShellExecuteOpen(s.script.string(), "x \"y z\"", " @ ", false), 3u);
    const auto out = s.Output();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(fs::canonical(out[0]), fs::canonical(s.dir));
    EXPECT_EQ(out[2], "y z");

    FakeProcessLauncher launcher;
    const fs::path doc = s.tmp.WriteFile("manual.pdf", "%PDF");
    EXPECT_EQ(ShellExecuteOpen(doc.string(), "", "", false), 0u);
    EXPECT_EQ(ShellExecuteOpen("mailto:a@example.com", "", "", false), 0u);
    EXPECT_EQ(launcher.Opened(), (std::vector<std::string>{doc.string(), "mailto:a@example.com"}));
    EXPECT_TRUE(launcher.Runs().empty());

    // When the desktop refuses, a missing file and an address are told apart by their error codes.
    launcher.openResult = false;
    EXPECT_EQ(ShellExecuteOpen((s.tmp.path() / "missing.pdf").string(), "", "", false), kErrorFileNotFound);
    EXPECT_EQ(ShellExecuteOpen("https://example.com/", "", "", false), kErrorNoAssociation);

    // Nothing is taken from the current folder, a program or a document.
    launcher.openResult = true;
    const std::size_t opened = launcher.Opened().size();
    const auto before = fs::current_path();
    // From here all three names would resolve to existing files, so a lookup relative to the
    // current folder would show up as a launch or an opened document.
    fs::current_path(s.dir);
    for (const char* name : {"tool.sh", "./tool.sh", "../manual.pdf"})
        EXPECT_EQ(ShellExecuteOpen(name, "", "", false), kErrorFileNotFound) << name;
    // The current folder belongs to the whole process, so it is put back before the fixture's
    // folder goes away.
    fs::current_path(before);
    EXPECT_TRUE(launcher.Runs().empty());
    EXPECT_EQ(launcher.Opened().size(), opened);
}

TEST(GetOsEditionName, NamesEditionsByVersionAndProductType) {
    // The same type can change its name with the version: 48 is "Professional" in 6.1 and "Pro" in
    // 6.2. An unknown combination gives an empty name.
    const struct {
        std::uint32_t major, minor, platform, type;
        const char* name;
    } cases[] = {
        {6, 1, kPlatformNt, 6, ""},  // Business is a 6.0 edition only
        {6, 0, kPlatformNt, 6, "Business"},
        {6, 1, kPlatformNt, 48, "Professional"},
        {6, 2, kPlatformNt, 48, "Pro"},
        {6, 3, kPlatformNt, 27, "Enterprise N"},
        {6, 3, kPlatformNt, 1, ""},
        {10, 0, kPlatformNt, 3, "Home"},
        {10, 0, kPlatformNt, 122, "Education N"},
        {6, 4, kPlatformNt, 48, ""},
        {5, 1, kPlatformNt, 1, ""},
        {6, 1, 1, 1, ""},  // not the NT platform
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetOsEditionName({c.major, c.minor, c.platform, 0, 0}, c.type), c.name)
            << c.major << "." << c.minor << " type " << c.type;
}

TEST(DropMilliseconds, KeepsTheSecond) {
    // 30.999 seconds must become 30, not 31: the fraction is cut off, not rounded.
    const QDateTime in(QDate(2017, 9, 30), QTime(10, 20, 30, 999));
    EXPECT_EQ(DropMilliseconds(in), QDateTime(QDate(2017, 9, 30), QTime(10, 20, 30, 0)));
    // Rounding up here would carry through to the next year.
    EXPECT_EQ(DropMilliseconds(QDateTime(QDate(2017, 12, 31), QTime(23, 59, 59, 999))),
              QDateTime(QDate(2017, 12, 31), QTime(23, 59, 59)));
}

}  // namespace
