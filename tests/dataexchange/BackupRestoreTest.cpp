// Backup and restore on temporary data folders: the copy routines' codes, the backup's layout and
// rows, the restore's choice of folders, and that live data come out old or new, never broken.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "dataexchange/BkupDat.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "platform/testing/DeadTemporary.h"
#include "app/shared/DestinationWork.h"
#include "app/shared/WorkArea.h"
#include "app/install/DirData.h"
#include "platform/testing/FailingFileOpen.h"
#include "platform/testing/FileBytes.h"
#include "dataexchange/FileSets.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/IniFile.h"
#include "platform/testing/LockHolderProcess.h"
#include "platform/MessageBoxService.h"
#include "dataexchange/RestDat.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// Missing parent folders are made, and an existing file is truncated and replaced. The stream is a
// temporary that closes at the end of the statement, so the bytes are in the file before the next
// step of a test reads or copies it.
void Touch(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A book table of n entries named prefix1, prefix2 ...
void MakeBookTable(const fs::path& folder, int n, const std::string& prefix = "e") {
    fs::create_directories(folder);
    table::Table::Create(folder / kAdrsTableName, AdrsTableDef(), kBuiltInTablePassword);
    table::Table t(folder / kAdrsTableName);
    t.Open(kBuiltInTablePassword);
    // All rows go in under one transaction, so the 3000-row books some tests need are committed
    // once and not row by row.
    t.StartTransaction();
    for (int i = 1; i <= n; ++i) {
        t.Append();
        t.SetString("CorpKanji", prefix + std::to_string(i));
        t.Post();
    }
    t.Commit();
}

// The count comes from a freshly opened table object, so it tells what the file holds, not what
// some other open object remembers. A test that gets the right count has also shown that the file
// opens with the built-in password.
int RowCount(const fs::path& table) {
    table::Table t(table);
    t.Open(kBuiltInTablePassword);
    return t.RecordCount();
}

// 200 bytes in the middle of a file changed, its size kept: a table still opens, and only the
// engine's check of its rows and indexes finds the damage.
void DamageMiddle(const fs::path& file) {
    std::string bytes = ReadFileBytes(file);
    // The changed range starts at half the size and is 200 bytes long, so it must end within the
    // file. With 401 bytes it covers offsets 200 to 399; a file of 400 or fewer is refused here.
    ASSERT_GT(bytes.size(), 400u);
    for (std::size_t i = 0; i < 200; ++i) bytes[bytes.size() / 2 + i] = 'Z';
    // Opening with in as well as out keeps the file from being truncated. The same number of bytes
    // is then written over it from the start, so its size stays.
    std::ofstream(file, std::ios::binary | std::ios::in) << bytes;
    table::Table t(file);
    t.Open(kBuiltInTablePassword);
    // A failed ASSERT in a helper leaves the helper but not the test that called it, so the test
    // goes on with its failure already recorded.
    ASSERT_FALSE(t.IntegrityFindings().empty()) << "the change did not damage the table";
}

// The code of the first row whose caption is caption (UTF-8); -1 without one.
int CodeOf(const TCopyRows& rows, const char* caption) {
    // The rows carry their captions in Shift_JIS, so the UTF-8 text is converted before it is
    // compared. Where two rows have the same caption, the earlier one answers.
    for (const TCopyRow& r : rows.All())
        if (r.caption == Sjis(caption)) return r.code;
    return -1;
}

// Stands in for the disk in the wizards: 1 TiB free (1 shifted left by 40) and clusters of 4096
// bytes, whatever path is asked about. A test lowers free to bring about a shortage without
// filling a real disk.
class FakeSpace : public IDiskSpace {
public:
    std::uint64_t free = 1ull << 40;
    std::uint32_t cluster = 4096;
    std::uint64_t FreeBytes(const fs::path&) override { return free; }
    std::uint32_t ClusterSize(const fs::path&) override { return cluster; }
};

// Gives a test its own data folder under a temporary one and points the process-wide globals at
// it. The globals outlive a test, so they are reset both before they are filled and in the
// destructor; without that a test would start from the paths and books of the one before.
class DataFolder : public ::testing::Test {
protected:
    DataFolder() {
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        g.gTablePassword = kBuiltInTablePassword;
        SetDataPath((tmp.path() / "data").string() + "/");
        // SetDataPath must have run by now, since these three paths come from the data path it was
        // given. The user folder is not made here; tests that need it on disk make it themselves.
        for (const std::string& f : {g.gAdrsPath, g.gOtherPath, g.gHistoryPath}) fs::create_directories(f);
        fs::create_directories(Adrs() / "..");
    }
    ~DataFolder() override { ResetGlobals(); }
    fs::path Data() const { return G().gDataPath; }
    fs::path Adrs() const { return G().gAdrsPath; }

    TempDir tmp;
};

// ----- The copy routines ---------------------------------------------------------------------------

TEST_F(DataFolder, CopyRoutineCodes) {
    const fs::path src = tmp.path() / "src";
    Touch(src / "a.gpl", "A");
    Touch(src / "b.GPL", "B");
    Touch(src / "c.txt", "C");
    // A plain file with this name makes every folder below it impossible to create, which brings
    // about kFolderFailed without touching permissions.
    Touch(tmp.path() / "file", "not a folder");
    // The second field tells a restore from a backup. It decides what an absent set means: a
    // backup counts files that do not exist as copied, while a restore answers kNothingToCopy, as
    // the first two cases show.
    const TCopyOptions backup{kBuiltInTablePassword, false};
    const TCopyOptions restore{kBuiltInTablePassword, true};
    struct Case {
        const char* what;
        std::function<int()> run;
        int code;
    };
    // The lambdas run later, in the loop below, and in this order. Each has a destination of its
    // own, from d1 to d8 or below the plain file, so nothing one case leaves can change the code
    // of another, and the checks after the loop can look into a particular folder.
    const Case cases[] = {
        {"a set whose files are all absent (backup)", [&] { return CopyFileSet(src, tmp.path() / "d1", {"x", "y"}, backup); }, kCopied},
        {"a set whose files are all absent (restore)", [&] { return CopyFileSet(src, tmp.path() / "d2", {"x"}, restore); }, kNothingToCopy},
        {"a set with one absent file", [&] { return CopyFileSet(src, tmp.path() / "d3", {"c.txt", "x"}, backup); }, kCopied},
        {"a folder that cannot be made", [&] { return CopyFileSet(src, tmp.path() / "file" / "d", {"c.txt"}, backup); }, kFolderFailed},
        {"a present file that cannot be read",
         [&] {
             // The refusal lasts as long as this object. The return expression is evaluated before
             // the object goes, so the whole copy runs with the file refused and the next case
             // opens it normally.
             FailingFileOpen refused({src / "c.txt"});
             return CopyFileSet(src, tmp.path() / "d4", {"c.txt"}, backup);
         },
         kCopyFailed},
        {"masks ignore case", [&] { return CopyMatchingFiles(src, tmp.path() / "d5", {"*.gpl"}, backup); }, kCopied},
        {"nothing matching", [&] { return CopyMatchingFiles(src, tmp.path() / "d6", {"*.gpa"}, backup); }, kNothingToCopy},
        {"one of two cannot be read",
         [&] {
             // The mask takes in a.gpl and b.GPL. The first copies and the second is refused,
             // which makes kPartlyFailed; in the next case the single match is refused, nothing is
             // copied, and the code is kCopyFailed.
             FailingFileOpen refused({src / "b.GPL"});
             return CopyMatchingFiles(src, tmp.path() / "d7", {"*.gpl"}, backup);
         },
         kPartlyFailed},
        {"the only one cannot be read",
         [&] {
             FailingFileOpen refused({src / "c.txt"});
             return CopyMatchingFiles(src, tmp.path() / "d8", {"*.txt"}, backup);
         },
         kCopyFailed},
        {"matching into a folder that cannot be made", [&] { return CopyMatchingFiles(src, tmp.path() / "file" / "m", {"*.txt"}, backup); },
         kFolderFailed},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.code) << c.what;
    // A file matched without regard to case keeps its own spelling at the destination: *.gpl
    // brings over b.GPL as b.GPL.
    EXPECT_EQ(ReadFileBytes(tmp.path() / "d5" / "b.GPL"), "B");
    EXPECT_FALSE(fs::exists(tmp.path() / "d2")) << "the restore makes no folder for nothing";
    // Copies are for their owner alone: 0700 for the folder made, 0600 for the file in it. The
    // source files were written with default permissions, so the copy routine sets these itself
    // and does not carry them over.
    EXPECT_EQ(fs::status(tmp.path() / "d3").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(tmp.path() / "d3" / "c.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The folder d4 was made before the copy failed and stays, so the iterator has something to
    // open; the distance of 0 says it holds no entry at all.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path() / "d4"), fs::directory_iterator()), 0)
        << "a failed set leaves no temporary file";
}

// The source is refused while an older copy stands at the destination. The old bytes must still be
// there afterwards, so a copy may not empty or remove its target before the new content is
// complete.
TEST_F(DataFolder, AFailedCopyKeepsTheEarlierCopy) {
    const fs::path src = tmp.path() / "src", dest = tmp.path() / "dest";
    Touch(src / "h.mtd", "new");
    Touch(dest / "h.mtd", "earlier");
    FailingFileOpen refused({src / "h.mtd"});
    EXPECT_EQ(CopyFileSet(src, dest, {"h.mtd"}, {kBuiltInTablePassword, false}), kCopyFailed);
    EXPECT_EQ(ReadFileBytes(dest / "h.mtd"), "earlier");
}

// ----- Backup --------------------------------------------------------------------------------------

TEST_F(DataFolder, TheBackupLayoutAndItsRows) {
    ProgramGlobals& g = G();
    MakeBookTable(Adrs() / "b1", 3);
    Touch(Adrs() / "b1" / "Group.dat", "groups");
    MakeBookTable(Adrs() / "old", 2);  // pending a rename to 新
    MakeBookTable(Adrs() / "gone", 1);  // pending deletion
    Touch(Adrs() / kAdrsMngFile, "order");
    Touch(fs::path(g.gLayoutPath) / "card.gpl", "L");
    Touch(Data() / "Search.ptn", "P");
    // The caption of the row for Keyword1.mtd is built from this name: 趣味 followed by ファイル gives
    // the 趣味ファイル expected below.
    g.gKeywordNames[5] = Sjis("趣味");
    Touch(fs::path(g.gHistoryPath) / "Keyword1.mtd", "K");
    // An entry holds the shown name, the folder on disk and the pending state. The backup names
    // its folders after the shown name, so the folder old is written as 新 and the rename is
    // already carried out in the backup. The entry pending deletion has no shown name, and it gets
    // neither a folder nor a row.
    g.gAdrsFolders = {{Sjis("顧客"), "b1", kAdrsNormal}, {Sjis("新"), "old", kAdrsRenamePending}, {"", "gone", kAdrsDeletePending}};

    const fs::path dest = tmp.path() / "backup";
    fs::create_directories(dest);
    const TCopyRows rows = RunBackup(dest);

    EXPECT_EQ(RowCount(dest / "Adrs" / "顧客" / kAdrsTableName), 3);
    EXPECT_EQ(RowCount(dest / "Adrs" / "新" / kAdrsTableName), 2);
    EXPECT_FALSE(fs::exists(dest / "Adrs" / "gone"));
    EXPECT_EQ(ReadFileBytes(dest / "Adrs" / "顧客" / "Group.dat"), "groups");
    EXPECT_EQ(ReadFileBytes(dest / "Adrs" / kAdrsMngFile), "order");
    EXPECT_EQ(ReadFileBytes(dest / "Layout" / "card.gpl"), "L");
    EXPECT_EQ(ReadFileBytes(dest / "Search.ptn"), "P");
    EXPECT_TRUE(fs::is_directory(dest / "History"));

    // The captions are decoded to UTF-8 so that a mismatch prints readable text. Comparing the
    // whole list checks the rows' order and number as well as their codes.
    std::vector<std::pair<std::string, int>> got;
    for (const TCopyRow& r : rows.All()) got.emplace_back(cp932::ToUtf8Lossy(r.caption), r.code);
    // Twelve rows come from far fewer files: an absent set counts as copied in a backup, so its
    // row still appears with code 0. The group row is different; 顧客 has one because Group.dat was
    // made there, and 新, which has none, gets no such row.
    const std::vector<std::pair<std::string, int>> expected = {
        {"アドレス帳： 顧客", 0}, {"アドレス帳： 新", 0}, {"差出人ファイル", 0}, {"カテゴリファイル", 0},
        {"対象ファイル", 0},     {"除外ファイル", 0},   {"対象除外用追加項目ファイル", 0},
        {"宛名ファイル", 0},
        {"グループ名： 顧客", 0}, {"アドレス帳管理ファイル", 0}, {"趣味ファイル", 0}, {"絞り込み条件パターンファイル", 0},
    };
    EXPECT_EQ(got, expected);
    EXPECT_STREQ(CopyResultMark(kCopied), "○");
    EXPECT_STREQ(CopyResultMark(kPartlyFailed), "△");
    EXPECT_STREQ(CopyResultReason(kFolderFailed), "フォルダーの作成に失敗");
}

// A backup killed half-way (here by the signal of the file-size limit, in the middle of its second
// book) leaves its mark saying so: the restore tells and does not take the folder. Finished, the
// same folder is taken; so is a folder without a mark (a backup made before the mark, a data
// folder); a mark that cannot be read vouches for nothing. The half copy the kill left in the
// chosen folder is removed by the next start.
TEST_F(DataFolder, AnInterruptedBackupIsToldIncompleteAndNotTaken) {
    fs::create_directories(G().gUserPath);
    MakeBookTable(Adrs() / "a", 2);
    MakeBookTable(Adrs() / "b", 3000);
    G().gAdrsFolders = {{"a", "a", kAdrsNormal}, {"b", "b", kAdrsNormal}};
    const auto small = fs::file_size(Adrs() / "a" / kAdrsTableName);
    // The limit set in the child is twice the small book's size. The first book must pass below it
    // and the second must exceed it, or the kill would not fall in the second copy.
    ASSERT_LT(small * 2, fs::file_size(Adrs() / "b" / kAdrsTableName));
    const fs::path dest = tmp.path() / "backup";
    fs::create_directories(dest);
    // The run to be killed needs a process of its own. The child inherits the globals, the book
    // list and the destination as they are now, and nothing it changes in memory comes back to the
    // test.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ also writes a core file, which the zero core limit
        // prevents. For the file size the soft limit alone is lowered.
        const rlimit noCore{0, 0}, full{static_cast<rlim_t>(small * 2), RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &full);  // the default action of SIGXFSZ ends the process
        // Should this return, the child leaves through _exit and so never runs the parent's
        // remaining checks or teardown. The parent then sees a normal end and fails at its check
        // for the signal.
        RunBackup(dest);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_EQ(RowCount(dest / "Adrs" / "a" / kAdrsTableName), 2) << "the run got past the first book";
    EXPECT_TRUE(BackupIncomplete(dest));
    // Collects the files whose names begin with a dot, anywhere below the backup. A half copy has
    // such a name until it is complete, so an empty list means none is left.
    const auto hidden = [&] {
        std::vector<std::string> names;
        for (const auto& f : fs::recursive_directory_iterator(dest))
            if (f.path().filename().string().front() == '.') names.push_back(f.path().string());
        return names;
    };
    ASSERT_FALSE(hidden().empty()) << "the kill left no half copy";
    // The sweep is given no folder. The run that wrote there was another process, so the note
    // naming the folder must have been kept outside that process's memory, as it has to be for the
    // next start of the program.
    EXPECT_GT(SweepNotedDestinations(), 0u);
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_EQ(SweepNotedDestinations(), 0u) << "a swept folder is forgotten";

    FakeSpace space;
    // Opens a new restore wizard on the backup and presses 次へ. With a message, exactly that one
    // box must appear and the wizard must stay on its first page; with a null message the folder
    // must be taken without any box.
    const auto next = [&](bool taken, const char* message) {
        TRestoreData wizard(space, nullptr, [] { return true; });
        wizard.edtSource->setText(QString::fromStdString(dest.string()));
        ScriptedMessageBox boxes;
        if (message) boxes.QueueAnswer(IDOK);
        EXPECT_EQ(wizard.btnNextClick(), taken);
        if (message) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_TRUE(boxes.TextIs(0, message));
            EXPECT_EQ(wizard.pages->currentIndex(), 0);
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
    };
    next(false, "復元元フォルダーのバックアップは完了していないため復元できません  ");

    // Gathers the codes of the rows about the mark itself. A mark that was written leaves the list
    // empty; one that could not be written gives a single entry with its code.
    const auto markRows = [](const TCopyRows& rows) {
        std::vector<int> codes;
        for (const TCopyRow& r : rows.All())
            if (r.caption == Sjis("バックアップ完了情報ファイル")) codes.push_back(r.code);
        return codes;
    };
    // This run happens in the test's own process, where no file-size limit was set, so it gets
    // through both books and finishes the folder the killed run left.
    EXPECT_EQ(markRows(RunBackup(dest)), std::vector<int>{}) << "a mark written has no row of its own";
    EXPECT_FALSE(BackupIncomplete(dest));
    next(true, nullptr);
    fs::remove(dest / kBackupMarkFile);
    next(true, nullptr);
    ASSERT_TRUE(WriteBackupMark(dest, true));
    {
        FailingFileOpen refused({dest / kBackupMarkFile});
        EXPECT_TRUE(BackupIncomplete(dest));
        // Shows that the answer above came from a refused open of the mark. Without it the test
        // would also pass if the mark had never been looked at.
        ASSERT_GT(refused.Refusals(), 0);
    }
    fs::remove(dest / kBackupMarkFile);
    fs::create_directory(dest / kBackupMarkFile);  // the final mark cannot be written
    EXPECT_EQ(markRows(RunBackup(dest)), std::vector<int>{kCopyFailed});
    // A folder standing where the mark belongs cannot be read as one, so the backup counts as
    // incomplete although its books were copied.
    EXPECT_TRUE(BackupIncomplete(dest));
}

// A backup that could not copy a set whole is no backup to restore from: the run says so at its
// end, and the mark stays at 0 also in a folder that holds an older complete backup (whose copies
// would otherwise come back, the older book with "○"). A damaged book is named as such.
TEST_F(DataFolder, ABackupWithASetItCouldNotCopyIsNotComplete) {
    const fs::path book = Adrs() / "b1" / kAdrsTableName;
    const fs::path history = fs::path(G().gHistoryPath) / "Post.mtd";
    // With 3000 rows the book is large enough to be damaged in its middle and still open, and to
    // be cut off by a limit at half its size.
    MakeBookTable(Adrs() / "b1", 3000);
    Touch(history, "post");
    G().gAdrsFolders = {{"b1", "b1", kAdrsNormal}};
    const std::string good = ReadFileBytes(book);
    std::string randomBytes(8192, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (char& c : randomBytes) c = static_cast<char>(random());
    // A case brings about its fault in one of three ways: fault changes a file before the run,
    // seam makes an object that refuses a file during the run, and fileLimit caps the size of
    // files written. An empty std::function tests false, which is how the loop skips the ways a
    // case does not use.
    const struct {
        const char* what;
        std::function<void()> fault;
        std::function<std::unique_ptr<FailingFileOpen>()> seam;
        rlim_t fileLimit;  // 0: none
        const char* row;
        int code;
    } cases[] = {
        {"the book holds random bytes", [&] { Touch(book, randomBytes); }, {}, 0, "アドレス帳： b1", kDamaged},
        {"the book has 200 bytes changed in its middle", [&] { DamageMiddle(book); }, {}, 0, "アドレス帳： b1", kDamaged},
        {"the disk fills during the book's copy", {}, {}, good.size() / 2, "アドレス帳： b1", kCopyFailed},
        {"a history file cannot be read", {},
         [&] { return std::make_unique<FailingFileOpen>(std::initializer_list<fs::path>{history}); }, 0, "役職ファイル",
         kCopyFailed},
    };
    FakeSpace space;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dest = tmp.path() / "backup";
        fs::remove_all(dest);
        fs::create_directories(dest);
        // Puts the intact book back, since the case before may have overwritten or damaged it.
        Touch(book, good);
        // The folder first gets a complete backup, and the run with the fault then goes over it. A
        // mark that was not taken back at the start of the second run would still say complete,
        // and the restore would offer the older copies.
        ASSERT_TRUE(AllCopied(RunBackup(dest)));
        ASSERT_FALSE(BackupIncomplete(dest));
        if (c.fault) c.fault();

        TBackupData wizard(space);
        wizard.edtDest->setText(QString::fromStdString(dest.string()));
        ASSERT_TRUE(wizard.btnNextClick());
        ScriptedMessageBox boxes;
        // The first answer starts the backup, the second closes the message about the failure. The
        // destination exists already, so there is no question about making a folder; the count of
        // 2 below depends on that.
        boxes.QueueAnswers({IDYES, IDOK});
        {
            // The refusal and the size limit cover the button press and end with this block. The
            // checks after it read and write files and must not meet the fault themselves.
            const std::unique_ptr<FailingFileOpen> refused = c.seam ? c.seam() : nullptr;
            std::optional<FileSizeLimit> full;
            if (c.fileLimit) {
                // The limit takes hold when the object is built, so the optional is filled just
                // for the cases that ask for one and is otherwise left empty.
                full.emplace(c.fileLimit);
                ASSERT_TRUE(full->Active());
            }
            wizard.btnBackupClick();
        }
        EXPECT_EQ(CodeOf(wizard.Rows(), c.row), c.code);
        EXPECT_STREQ(CopyResultMark(c.code), "×");
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_TRUE(boxes.TextIs(1, "バックアップできなかったデータがあります  \r\nこのバックアップからは復元できません  "));
        EXPECT_TRUE(BackupIncomplete(dest));

        TRestoreData restore(space, nullptr, [] { return true; });
        restore.edtSource->setText(QString::fromStdString(dest.string()));
        ScriptedMessageBox refusal;
        refusal.QueueAnswer(IDOK);
        EXPECT_FALSE(restore.btnNextClick());
        EXPECT_TRUE(refusal.TextIs(0, "復元元フォルダーのバックアップは完了していないため復元できません  "));
    }
    EXPECT_STREQ(CopyResultReason(kDamaged), "データ破損");

    SCOPED_TRACE("the first mark cannot be written: nothing is copied");
    const fs::path dest = tmp.path() / "unmarked";
    fs::create_directories(dest / kBackupMarkFile);
    // The book is intact again, which leaves the mark as the one thing that can stop this run. The
    // mark is written before the first copy, so a failure there must leave no Adrs folder.
    Touch(book, good);
    const TCopyRows rows = RunBackup(dest);
    EXPECT_EQ(CodeOf(rows, "バックアップ完了情報ファイル"), kCopyFailed);
    EXPECT_FALSE(fs::exists(dest / "Adrs"));
}

// What killed runs left in a backup's folder goes when the next backup goes there; what a run
// of this process is writing stays.
TEST_F(DataFolder, ABackupRemovesWhatAKilledRunLeftInItsFolder) {
    MakeBookTable(Adrs() / "b1", 2);
    G().gAdrsFolders = {{"b1", "b1", kAdrsNormal}};
    const fs::path dest = tmp.path() / "chosen";
    // The leftovers lie in a book's folder, at the top and in History, so the cleanup has to go
    // down into the subfolders. There is no Post.mtd to copy in this test, so that leftover must
    // go even though no new file takes its place.
    const fs::path left[] = {LeaveDeadTemporary(dest / "Adrs" / "b1" / kAdrsTableName),
                             LeaveDeadTemporary(dest / kBackupMarkFile), LeaveDeadTemporary(dest / "History" / "Post.mtd")};
    // This temporary belongs to the test's own process, which is still running, and therefore
    // counts as in use.
    const fs::path running = tempfiles::Beside(dest / "Search.ptn");
    Touch(running, "being written");
    EXPECT_TRUE(AllCopied(RunBackup(dest)));
    for (const fs::path& f : left) EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(running));
}

TEST_F(DataFolder, SizesAndTheDestinationCheck) {
    MakeBookTable(Adrs() / "b1", 1);
    G().gAdrsFolders = {{"b1", "b1", kAdrsNormal}};
    Touch(fs::path(G().gHistoryPath) / "Post.mtd", std::string(10, 'x'));
    const std::uint64_t table = fs::file_size(Adrs() / "b1" / kAdrsTableName);
    // With a cluster size of 0 the plain sizes are added up. With 4096 each file is rounded up to
    // whole clusters first, so the 10 bytes of Post.mtd count as 4096.
    EXPECT_EQ(BackupNeedSize(0), table + 10);
    EXPECT_EQ(BackupNeedSize(4096), ClusterRounded(table, 4096) + 4096);
    EXPECT_EQ(FormatKilobytes(0), "0 ");
    // Bytes are rounded up to whole kilobytes: 1025 gives 2. The next line shows the grouping,
    // 1536 x 1024 = 1,572,864. A false second argument stands for a size that is not known and
    // gives dashes whatever the number.
    EXPECT_EQ(FormatKilobytes(1025), "2 ");
    EXPECT_EQ(FormatKilobytes(1536ull * 1024 * 1024), "1,572,864 ");
    EXPECT_EQ(FormatKilobytes(5, false), "--- ");

    FakeSpace space;
    TBackupData wizard(space);
    // The same folder spelled differently must be recognised, and so must a book's folder inside
    // it. This is not a refusal of everything below the data folder: the wizard proposes a new
    // folder there itself, and other tests go on from that proposal.
    for (const std::string& dataSpelling : {Data().string(), Data().string() + "/./", (Adrs() / "b1").string()}) {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        wizard.edtDest->setText(QString::fromStdString(dataSpelling));
        EXPECT_FALSE(wizard.btnNextClick()) << dataSpelling;
        EXPECT_TRUE(boxes.TextIs(0, "現在使用しているデータ保存フォルダーを指定しています  "));
    }
    // The folder does not exist yet and is accepted all the same; it is made later, after a
    // question. The size shown uses the 4096-byte clusters of the fake disk.
    wizard.edtDest->setText(QString::fromStdString((tmp.path() / "elsewhere").string()));
    EXPECT_TRUE(wizard.btnNextClick());
    EXPECT_EQ(wizard.pnlNeedSize->text().toStdString(), FormatKilobytes(BackupNeedSize(4096)));
    // Ten bytes are less than the backup needs. Going back and forward enters the sizes page again
    // with the new figure, and the shortage must then be the first box of the run button, ahead of
    // any question.
    space.free = 10;
    wizard.btnBackClick();
    wizard.btnNextClick();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    wizard.btnBackupClick();
    EXPECT_TRUE(boxes.TextIs(0, "空き容量が足りません  "));
}

TEST_F(DataFolder, ASafetyCopyThatFailsIsReported) {
    MakeBookTable(Adrs() / "b1", 2);
    const TAdrsFolderInfo book{Sjis("顧客"), "b1", kAdrsNormal};
    EXPECT_TRUE(SafetyCopy("backup.imp", book, true));
    EXPECT_EQ(RowCount(Data() / "backup.imp" / "Adrs" / "顧客" / kAdrsTableName), 2);
    // A plain file in the place of the folder makes the safety copy fail. The caller learns this
    // from the returned false and can stop its operation with the text checked below.
    Touch(Data() / "backup.opt", "a file where the folder goes");
    EXPECT_FALSE(SafetyCopy("backup.opt", book, false));
    EXPECT_EQ(SafetyCopyFailedText("backup.imp", "取り込み"),
              Sjis("バックアップ（backup.imp）が作成できませんでした  \r\n取り込みを中止します  "));
}

// ----- The restore's choice of folders -------------------------------------------------------------

TEST(RestoreTargets, TheFolderEachBookGoesInto) {
    struct Case {
        const char* what;
        std::vector<PendingRename> renames;  // oldest first, as AdrsOp.ini keeps them
        std::vector<std::string> deletes;
        std::vector<std::string> folders;  // the destination's book folders
        const char* book;
        const char* target;
        // The whole list is compared, so a case also fails when a rename is added that is not
        // needed. Where the book goes into a folder that will end up with its name anyway, the
        // list must come out as it went in.
        std::vector<PendingRename> renamesAfter;
    };
    // Take A with the rename A to B pending. Folder A will become B, so the restored A may not go
    // there; A（1） is free, and the rename A（1） to A is added behind the first. Played oldest
    // first, A is vacated before A（1） takes its name. In the chain A to B to C the search runs
    // backwards from C through B to A, and no rename is added.
    const Case cases[] = {
        {"a new book", {}, {}, {"X"}, "A", "A", {}},
        {"a book there already is overwritten", {}, {}, {"A"}, "A", "A", {}},
        {"A is being renamed to B: A goes to a free name, renamed after", {{"A", "B"}}, {}, {"A"}, "A",
         "A（1）", {{"A", "B"}, {"A（1）", "A"}}},
        {"B is the new name of A: B goes into A", {{"A", "B"}}, {}, {"A"}, "B", "A", {{"A", "B"}}},
        {"a chain A to B to C: C goes into A", {{"A", "B"}, {"B", "C"}}, {}, {"A"}, "C", "A", {{"A", "B"}, {"B", "C"}}},
        {"A pending deletion: a free name", {}, {"A"}, {"A", "A（1）"}, "A", "A（2）", {{"A（2）", "A"}}},
        {"the new name's old folder pending deletion", {{"A", "B"}}, {"A"}, {"A", "B"}, "B", "B（1）",
         {{"A", "B"}, {"B（1）", "B"}}},
        {"letter case is ignored", {{"a", "b"}}, {}, {"a"}, "B", "a", {{"a", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRestorePlan plan;
        for (const PendingRename& r : c.renames) plan.AddRename(Sjis(r.OldName), Sjis(r.NewName));
        for (const std::string& d : c.deletes) plan.pendingDeletes.push_back(Sjis(d));
        std::vector<std::string> folders;
        for (const std::string& f : c.folders) folders.push_back(Sjis(f));
        // Compares with SameBookName, so folder names that differ just in letter case count as the
        // same. The letter case example needs this: B is the pending name of a, and the answer is
        // a.
        const auto hasFolder = [&](const std::string& name) {
            return std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return SameBookName(f, name); });
        };
        // A null book list means that the renames and deletions come from the plan alone, as for a
        // destination that is not the data folder in use.
        EXPECT_EQ(ChooseRestoreTarget(Sjis(c.book), plan, hasFolder, nullptr), Sjis(c.target));
        std::vector<PendingRename> after;
        for (const PendingRename& r : plan.RenamesOldestFirst())
            after.push_back({cp932::ToUtf8Lossy(r.OldName), cp932::ToUtf8Lossy(r.NewName)});
        // Stops the test when the lengths differ, since the loop below indexes both lists with the
        // same number.
        ASSERT_EQ(after.size(), c.renamesAfter.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].OldName, c.renamesAfter[i].OldName);
            EXPECT_EQ(after[i].NewName, c.renamesAfter[i].NewName);
        }
    }
    // The open book's own folder, in the book list's terms.
    TRestorePlan plan;
    // Here the pending states come from the list. Q goes into folderQ, the folder it lives in now.
    // The folder A waits for its deletion, so its name is taken although the predicate reports no
    // folders, and the book gets A（1）. Z is in neither list and keeps its name.
    const std::vector<TAdrsFolderInfo> books = {{"Q", "folderQ", kAdrsRenamePending}, {"", "A", kAdrsDeletePending}};
    const auto none = [](const std::string&) { return false; };
    EXPECT_EQ(ChooseRestoreTarget("Q", plan, none, &books), "folderQ");
    EXPECT_EQ(ChooseRestoreTarget("A", plan, none, &books), Sjis("A（1）"));
    EXPECT_EQ(ChooseRestoreTarget("Z", plan, none, &books), "Z");
}

// ----- Restore -------------------------------------------------------------------------------------

// 参照 opens near the destination typed, never in the hidden per-user folder that holds the data
// folder (where the proposal, a new folder, lies); else in the documents folder. The proposal
// itself stays.
TEST_F(DataFolder, BackupBrowseStartsOutsideTheHiddenFolder) {
    TempHome home;
    SetDataPath(G().gUserPath + "Data/");  // where the program keeps it
    fs::create_directories(G().gDataPath);
    const fs::path usb = tmp.path() / "usb";
    fs::create_directories(usb / "old");
    // For usb/2024/05 neither 2024 nor 05 exists, so the start is the nearest folder above that
    // does. A folder that exists is taken as it is. A path within the user folder, a relative one
    // and an empty one all give the documents folder.
    const struct {
        std::string typed;
        fs::path start;
    } cases[] = {
        {DefaultBackupFolder(), home.Documents()},
        {G().gUserPath, home.Documents()},
        {G().gDataPath + "x/y", home.Documents()},
        {(usb / "2024" / "05").string(), usb},
        {(usb / "old").string() + "/", usb / "old"},
        {"backup", home.Documents()},
        {"", home.Documents()},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupBrowseStart(c.typed), c.start) << c.typed;

    FakeSpace space;
    TBackupData wizard(space);
    const QString proposed = wizard.edtDest->text();
    // rfind with position 0 tests the beginning of the string and nothing else, so this says that
    // the proposal lies below the data folder.
    EXPECT_EQ(proposed.toStdString().rfind(G().gDataPath, 0), 0u);
    QString opened;
    // The browse button opens a modal dialog and does not return until it closes. The timer is set
    // beforehand and fires in the dialog's own event loop, where it notes the folder shown and
    // cancels. Without it the test would wait for ever.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        opened = dialog->directory().absolutePath();
        static_cast<QDialog*>(dialog)->reject();
    });
    wizard.btnBrowseClick();
    EXPECT_EQ(opened.toStdString(), home.Documents().string());
    EXPECT_EQ(wizard.edtDest->text(), proposed);
}

// The restore proposes the backup the wizard wrote last, in a later run too; without one (or once
// it is gone), the data folder.
TEST_F(DataFolder, TheRestoreProposesTheLastBackupWritten) {
    fs::create_directories(G().gUserPath);
    MakeBookTable(Adrs() / "b1", 2);
    G().gAdrsFolders = {{"b1", "b1", kAdrsNormal}};
    FakeSpace space;
    // Builds a new restore wizard at each call and reads what its constructor put into the source
    // field, so every call sees the state as it is then.
    const auto proposal = [&] { return TRestoreData(space, nullptr, [] { return true; }).edtSource->text().toStdString(); };
    EXPECT_EQ(proposal(), G().gDataPath);

    const fs::path dest = tmp.path() / "バックアップ" / "一回目";
    {
        TBackupData wizard(space);
        wizard.edtDest->setText(QString::fromStdString(dest.string()));
        ASSERT_TRUE(wizard.btnNextClick());
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDYES);  // back up
        boxes.QueueAnswer(IDYES);  // make the folder
        wizard.btnBackupClick();
        ASSERT_EQ(wizard.pages->currentIndex(), 2);
    }
    // Another run: what the settings file keeps.
    const std::string user = G().gUserPath, data = G().gDataPath;
    // The two paths were copied out first because the reset clears them. They are all that is put
    // back, so a proposal of the last backup can come from nothing else in the globals.
    ResetGlobals();
    G().gUserPath = user;
    SetDataPath(data);
    // The folder was typed without a slash at its end and comes back with one.
    EXPECT_EQ(proposal(), dest.string() + "/");
    {
        TRestoreData wizard(space, nullptr, [] { return true; });
        EXPECT_TRUE(wizard.btnNextClick()) << "the proposal is a source 次へ takes";
    }
    fs::remove_all(dest);
    EXPECT_EQ(proposal(), G().gDataPath);
}

// Starts from one live book b1 with the rows live1 to live5 and a backup of exactly that state.
// The tests then damage, lock or change one side and restore. The base class has set the paths and
// made the folders before this constructor runs.
class Restore : public DataFolder {
protected:
    Restore() {
        MakeBookTable(Adrs() / "b1", 5, "live");
        G().gAdrsFolders = {{"b1", "b1", kAdrsNormal}};
        G().gAdrsName = "b1";
        backup = tmp.path() / "backup";
        fs::create_directories(backup);
        RunBackup(backup);
    }
    fs::path backup;
};

TEST_F(Restore, DeletedEntriesComeBackAndTheOpenBookIsReopened) {
    TDMQuvarn215 dm(DataModuleSettingsFromGlobals());
    dm.CreateAdrsTable("b1");
    ASSERT_TRUE(dm.OpenAdrs());
    // After a deletion the cursor stands on a remaining row, so the second Delete needs no move.
    // The table now has 3 of its 5 rows while the backup still has 5.
    dm.AdrsTable->First();
    dm.AdrsTable->Delete();
    dm.AdrsTable->Delete();
    ASSERT_EQ(dm.AdrsTable->RecordCount(), 3);

    FakeSpace space;
    // The wizard gets the data module because the book it is about to replace is open there. Tests
    // without an open book pass null.
    TRestoreData wizard(space, &dm, [] { return true; });
    wizard.edtSource->setText(QString::fromStdString(backup.string()));
    ASSERT_TRUE(wizard.btnNextClick());
    EXPECT_EQ(wizard.SourceBooks(), std::vector<std::string>{"b1"});
    ScriptedMessageBox boxes;
    // One answer is enough: the destination is the data folder in use, so no folder has to be
    // made. For the same reason the box for moving the data folder is disabled.
    boxes.QueueAnswer(IDYES);
    wizard.btnRestoreClick();
    ASSERT_TRUE(dm.AdrsTable && dm.AdrsTable->Active()) << "the open book is open again";
    EXPECT_EQ(dm.AdrsTable->RecordCount(), 5);
    EXPECT_FALSE(wizard.chkChangeDataPath->isEnabled());
    dm.CloseAdrs();
}

// Both wizards are sized once, for their widest page: from the folder page to the sizes and on to
// the result, 次へ and the run button stay where they were, whether the folder is the one proposed
// or one typed longer still (either shown shortened in the middle where longer than the panel,
// whole in its tool tip).
TEST_F(Restore, TheWizardsKeepTheirSizeFromPageToPage) {
    const fs::path longFolder = tmp.path() / ("取引先の控え_" + std::string(90, 'x')) / "2024年12月";
    fs::create_directories(longFolder);
    ASSERT_TRUE(AllCopied(RunBackup(longFolder)));
    // A data folder of a long name: the backup proposes a folder in it.
    const fs::path data = tmp.path() / ("データ保存フォルダー_" + std::string(40, 'd'));
    // The long name is a link to the real data folder, so the same books are reached through a
    // longer path and nothing has to be copied.
    fs::create_directory_symlink(Data(), data);
    SetDataPath(data.string() + "/");
    FakeSpace space;
    // A panel that shows a folder lies whole within its wizard.
    const auto inside = [](const QLabel& panel) {
        // Both sides are measured in the wizard's own coordinates. QRect's right is the last
        // column inside the rectangle, hence the strict comparison with the width.
        const QWidget& wizard = *panel.window();
        return QRect(panel.mapTo(&wizard, QPoint(0, 0)), panel.size()).right() < wizard.width();
    };
    // A folder longer than its panel shows its start and its end round "…", and all it shows fits.
    const auto showsShortened = [](const QLabel& panel, const QString& folder) {
        // A text shown whole contains no … and splits into one part, so it fails here; a shortened
        // one gives the start and the end. The width is measured in the panel's own font against
        // the room inside its frame.
        const QStringList parts = panel.text().split(QChar(0x2026));
        return parts.size() == 2 && folder.startsWith(parts[0]) && folder.endsWith(parts[1]) && !parts[0].isEmpty() &&
               panel.fontMetrics().horizontalAdvance(panel.text()) <= panel.contentsRect().width();
    };
    const auto settled = [] {
        // Handling one event can post another, as a layout does when it resizes its children, so
        // the queue is worked through several times before a size is read.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    const auto sizeOf = [](const QWidget& w) { return std::to_string(w.width()) + " x " + std::to_string(w.height()); };
    for (const bool typedLong : {false, true}) {
        SCOPED_TRACE(typedLong ? "a long folder typed" : "the folder proposed");
        {
            TBackupData wizard(space);
            wizard.show();
            settled();
            // The size is taken before the long folder is typed, so growth caused by the typing
            // itself would show as well.
            const std::string first = sizeOf(wizard);
            if (typedLong) wizard.edtDest->setText(QString::fromStdString((longFolder / "backup").string()));
            // The panel and its tool tip show the folder with a slash at its end, so the expected
            // text is given one too.
            const QString dest = QString::fromStdString(WithTrailingSlash(wizard.edtDest->text().toStdString()));
            ASSERT_TRUE(wizard.btnNextClick());
            settled();
            EXPECT_EQ(sizeOf(wizard), first) << "the sizes page";
            EXPECT_EQ(wizard.pnlDest->toolTip(), dest);
            EXPECT_TRUE(showsShortened(*wizard.pnlDest, dest)) << wizard.pnlDest->text().toStdString();
            EXPECT_TRUE(inside(*wizard.pnlDest));
            ScriptedMessageBox boxes;
            boxes.QueueAnswers({IDYES, IDYES});  // back up, make the folder
            wizard.btnBackupClick();
            ASSERT_EQ(wizard.pages->currentIndex(), 2);
            settled();
            EXPECT_EQ(sizeOf(wizard), first) << "the result page";
        }
        {
            TRestoreData wizard(space, nullptr, [] { return true; });
            wizard.edtSource->setText(QString::fromStdString((typedLong ? longFolder : backup).string()));
            wizard.rbFolder->setChecked(true);
            wizard.edtDest->setText(QString::fromStdString((tmp.path() / (typedLong ? "restored" : "r")).string()));
            wizard.show();
            settled();
            const std::string first = sizeOf(wizard);
            ASSERT_TRUE(wizard.btnNextClick());
            settled();
            EXPECT_EQ(sizeOf(wizard), first) << "the sizes page";
            EXPECT_TRUE(inside(*wizard.pnlSource));
            EXPECT_TRUE(inside(*wizard.pnlDest));
            ScriptedMessageBox boxes;
            boxes.QueueAnswers({IDYES, IDYES});  // restore, make the folder
            wizard.btnRestoreClick();
            ASSERT_EQ(wizard.pages->currentIndex(), 2);
            settled();
            EXPECT_EQ(sizeOf(wizard), first) << "the result page";
        }
    }
}

// The wizards' size comes from their rows, never from a folder's path: with a data folder of 96
// characters (which the backup proposes to write into, and the restore to restore into) and a
// backup as long to restore from, each page of either wizard is as large as with a short data folder, and the
// wizard with its frame fits the work area of a 1024 x 600 screen (of 1366 x 768 at 16 points).
TEST_F(Restore, TheWizardsSizeIsTheSameWhateverTheFoldersPath) {
    // The application's font is shared by every test in the process. It is kept here and put back
    // at the end.
    const QFont wasFont = QApplication::font();
    FakeSpace space;
    const auto settled = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    // A backup in a folder of a long name, which the restore is to take.
    const fs::path longBackup = tmp.path() / std::string(90, 'b');
    fs::create_directories(longBackup);
    ASSERT_TRUE(AllCopied(RunBackup(longBackup)));
    // Each page's size, page after page, for the data folder data.
    const auto pageSizes = [&](const fs::path& data, bool restore) {
        // Must come before the wizard is built, since its constructor takes the proposed folder
        // from the data path.
        SetDataPath(data.string() + "/");
        std::vector<std::pair<int, int>> sizes;
        std::unique_ptr<QDialog> wizard;
        if (restore) {
            // The pointer of the concrete type is for reaching the wizard's own fields; the
            // unique_ptr owns the dialog and deletes it on return.
            auto* r = new TRestoreData(space, nullptr, [] { return true; });
            wizard.reset(r);
            r->edtSource->setText(QString::fromStdString(longBackup.string()));
            r->show();
            settled();
            sizes.emplace_back(r->width(), r->height());
            // EXPECT is used because this lambda returns a value, and ASSERT would need a function
            // returning void. Two pages are measured, the folders and the sizes; nothing is backed
            // up or restored.
            EXPECT_TRUE(r->btnNextClick());
        } else {
            auto* b = new TBackupData(space);
            wizard.reset(b);
            b->show();
            settled();
            sizes.emplace_back(b->width(), b->height());
            EXPECT_TRUE(b->btnNextClick());
        }
        settled();
        sizes.emplace_back(wizard->width(), wizard->height());
        return sizes;
    };
    const fs::path shortData = tmp.path() / "d";
    // The length of the temporary folder with its slash. It must not exceed 86: with 20, for
    // example, 96 - 20 - 10 leaves 66 letters d, while a larger base would make the unsigned
    // subtraction wrap.
    const std::size_t base = (tmp.path() / "").string().size();
    // Ten characters, and as many d as make the whole 96.
    const fs::path longData = tmp.path() / ("データ保存フォルダー" + std::string(96 - base - 10, 'd'));
    // QString counts characters, where std::string would count three bytes for each of the ten
    // Japanese ones.
    ASSERT_EQ(QString::fromStdString(longData.string()).size(), 96);
    // Both names lead to the same data, so the two measurements differ in nothing but the path.
    for (const fs::path& d : {shortData, longData}) fs::create_directory_symlink(Data(), d);
    const struct {
        int points;  // 0: the default font
        QSize screen;
    } cases[] = {{0, {1024, 600}}, {16, {1366, 768}}};
    for (const auto& c : cases) {
        // Starts again from the original font, so the 16 points of one case cannot carry over into
        // another.
        QFont font = wasFont;
        if (c.points) font.setPointSize(c.points);
        QApplication::setFont(font);
        for (const bool restore : {false, true}) {
            SCOPED_TRACE(std::string(restore ? "復元" : "バックアップ") + " at " + std::to_string(c.points) + " points");
            const auto shortSizes = pageSizes(shortData, restore);
            const auto longSizes = pageSizes(longData, restore);
            EXPECT_EQ(longSizes, shortSizes) << "(width, height) of each page";
            for (const auto& [width, height] : longSizes) EXPECT_LE(width + kWindowFrameAllowance.width(), c.screen.width());
        }
    }
    QApplication::setFont(wasFont);
}

TEST_F(Restore, IntoAnotherFolderTheDataFolderCanMove) {
    FakeSpace space;
    TRestoreData wizard(space, nullptr, [] { return true; });
    wizard.edtSource->setText(QString::fromStdString(backup.string()));
    wizard.rbFolder->setChecked(true);
    const fs::path other = tmp.path() / "other";
    wizard.edtDest->setText(QString::fromStdString(other.string()));
    ASSERT_TRUE(wizard.btnNextClick());
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDYES, IDYES});  // restore, make the folder
    wizard.btnRestoreClick();
    EXPECT_EQ(RowCount(other / "Adrs" / "b1" / kAdrsTableName), 5);
    // The restore went into a folder other than the data folder in use, so moving there is on
    // offer and chosen. After the close button the data path is the restored folder, and the book
    // path below it has followed.
    EXPECT_TRUE(wizard.GetChangeDataPath());
    fs::create_directories(G().gUserPath);
    wizard.btnCloseClick();
    EXPECT_EQ(G().gDataPath, other.string() + "/");
    EXPECT_EQ(G().gAdrsPath, other.string() + "/Adrs/");
}

TEST_F(Restore, LiveDataAreNeverBroken) {
    const std::string before = ReadFileBytes(Adrs() / "b1" / kAdrsTableName);
    {
        SCOPED_TRACE("the book's copy in the backup is damaged");
        // Nothing in this file is a table, unlike the next block, where the copy still opens and
        // just the check of its content finds the damage. Both must give kDamaged and leave the
        // live book byte for byte as it was.
        Touch(backup / "Adrs" / "b1" / kAdrsTableName, std::string(4096, 'Z'));
        TRestorePlan plan;
        const TRestoreResult r = RunRestore(backup, Data(), {"b1"}, plan, nullptr);
        // The row is read by index below, so an empty list has to stop the test first.
        ASSERT_FALSE(r.rows.tables.empty());
        EXPECT_EQ(r.rows.tables[0].code, kDamaged);
        EXPECT_EQ(ReadFileBytes(Adrs() / "b1" / kAdrsTableName), before);
    }
    {
        SCOPED_TRACE("the book's copy in the backup has 200 bytes changed in its middle");
        // The block before left its garbage under this name; it is removed so that a new table can
        // be created there.
        fs::remove(backup / "Adrs" / "b1" / kAdrsTableName);
        MakeBookTable(backup / "Adrs" / "b1", 3000, "old");
        DamageMiddle(backup / "Adrs" / "b1" / kAdrsTableName);
        TRestorePlan plan;
        const TRestoreResult r = RunRestore(backup, Data(), {"b1"}, plan, nullptr);
        EXPECT_EQ(CodeOf(r.rows, "アドレス帳： b1"), kDamaged);
        EXPECT_EQ(ReadFileBytes(Adrs() / "b1" / kAdrsTableName), before);
    }
    // The backup is made again from the live data, which the blocks above have shown to be
    // unchanged. Its copy is good, so the failure in the next block can come from the lock alone.
    fs::remove_all(backup);
    fs::create_directories(backup);
    RunBackup(backup);
    {
        SCOPED_TRACE("another copy of the program holds the book");
        LockHolderProcess other(Adrs() / "b1" / kAdrsTableName);
        // The restore must not start before the other process really has the book, or it would
        // simply succeed.
        ASSERT_TRUE(other.Holding());
        TRestorePlan plan;
        const TRestoreResult r = RunRestore(backup, Data(), {"b1"}, plan, nullptr);
        EXPECT_EQ(r.rows.tables[0].code, kCopyFailed);
        EXPECT_EQ(ReadFileBytes(Adrs() / "b1" / kAdrsTableName), before);
    }
}

// A live book that no longer opens is what a restore is for: it is replaced, unless another
// program holds it.
TEST_F(Restore, ABookThatNoLongerOpensIsReplacedByTheBackupsCopy) {
    const fs::path book = Adrs() / "b1" / kAdrsTableName;
    const std::string good = ReadFileBytes(book);
    std::string damagedHeader = good;
    // The first 16 bytes are overwritten and all rows behind them are left as they were.
    std::fill_n(damagedHeader.begin(), 16, 'x');
    std::string randomBytes(8192, '\0');
    std::mt19937 random(3);
    for (char& c : randomBytes) c = static_cast<char>(random());
    const struct {
        const char* what;
        std::string bytes;
        bool journal;
    } cases[] = {
        {"empty", "", false},
        {"random bytes", randomBytes, false},
        {"a damaged header", damagedHeader, false},
        {"a damaged header with the journal of an unfinished write", damagedHeader, true},
    };
    // The journal of a book lies beside it, under the book's full name with this ending.
    const fs::path journal = book.string() + "-journal";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before ended with a restored, working book, so it is broken anew each time.
        Touch(book, c.bytes);
        if (c.journal) Touch(journal, std::string(4096, 'J'));
        TRestorePlan plan;
        const TRestoreResult r = RunRestore(backup, Data(), {"b1"}, plan, nullptr);
        ASSERT_FALSE(r.rows.tables.empty());
        EXPECT_EQ(r.rows.tables[0].code, kCopied);
        EXPECT_EQ(RowCount(book), 5);
        // A journal describes the bytes of the book that was replaced. Left beside the new copy it
        // would be taken for that copy's own, so it has to go together with the old book.
        EXPECT_FALSE(fs::exists(journal));
    }
    {
        SCOPED_TRACE("another program holds the broken book");
        // The bytes are written before the other process takes the file, so what it holds is the
        // broken book. With the lock in place even a broken book stays exactly as it is.
        Touch(book, damagedHeader);
        LockHolderProcess other(book);
        ASSERT_TRUE(other.Holding());
        TRestorePlan plan;
        const TRestoreResult r = RunRestore(backup, Data(), {"b1"}, plan, nullptr);
        EXPECT_EQ(r.rows.tables[0].code, kCopyFailed);
        EXPECT_EQ(ReadFileBytes(book), damagedHeader);
    }
}

// A restore killed at any moment leaves the book old or new, never half of each.
TEST_F(Restore, KilledAtAnyMomentTheBookIsOldOrNew) {
    // The row counts tell the versions apart: 3000 is the backup's book, 20 the live one. This
    // copy is made straight in the backup folder, because the fixture's backup ran before b2
    // existed.
    MakeBookTable(backup / "Adrs" / "b2", 3000, "new");
    MakeBookTable(Adrs() / "b2", 20, "old");
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        // A failed fork gives -1, and kill with -1 would send the signal to every process this
        // user may signal, so the test has to stop here.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child restores again and again and never leaves this loop, so the kill finds it
            // at work however late it comes, and it cannot return into the test's own code.
            for (;;) {
                TRestorePlan plan;
                RunRestore(backup, Data(), {"b2"}, plan, nullptr);
            }
        }
        // Waits between 0 and 120000 microseconds, up to 0.12 seconds, so the kills fall at
        // different points of the copying. The fixed seed repeats the same delays, though not the
        // exact point each one hits.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 120000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child has been waited for, so nothing is writing any more. The count also needs the
        // table to open, which a book made of two halves might not do. The live book is not put
        // back between rounds: once a restore has gone through, later rounds start from 3000 rows.
        const int rows = RowCount(Adrs() / "b2" / kAdrsTableName);
        EXPECT_TRUE(rows == 20 || rows == 3000) << "round " << round << ": " << rows;
    }
}

}  // namespace
}  // namespace qv
