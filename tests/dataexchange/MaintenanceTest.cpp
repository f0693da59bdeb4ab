// The table upkeep dialogs over books of the data module, offscreen: the safety copies, the pack and
// index rebuild, their refusals and failures, and the repair dialog's book list and boxes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <memory>

#include "app/books/AdrsFolders.h"
#include "platform/table/Collation.h"
#include "app/books/DBInfo.h"
#include "platform/MessageBoxService.h"
#include "dataexchange/OptDat.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// Each test works on real table files under a temporary folder, with the global data module opened
// on them as the list window would have it. Dialogs get that module and a callback standing for
// the list window's closing. Message boxes are answered from a queue, so answers have to be queued
// before the click that needs them.
class Upkeep : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        fs::create_directories(g.gUserPath);
        SetDataPath((tmp.path() / "data").string());
        // The first book is pending deletion, so positions here and in the repair dialog's list
        // differ: 顧客 is 1 here but row 0 there, and 友人 is 2 here but row 1 there.
        g.gAdrsFolders = {{Sjis("旧帳"), Sjis("旧帳"), kAdrsDeletePending},
                          {Sjis("顧客"), Sjis("顧客"), kAdrsNormal},
                          {Sjis("友人"), Sjis("友人"), kAdrsNormal}};
        for (const auto& book : g.gAdrsFolders) {
            fs::create_directories(BookFolderPath(g.gAdrsPath, book.Folder));
            table::Table::Create(BookFile(book.Folder), AdrsTableDef(), kBuiltInTablePassword);
        }
        // Counts the pending book too, so 1 means 顧客, the book opened below.
        g.gAdrsIndex = 1;
        fs::create_directories(g.gOtherPath);
        table::Table::Create(SenderFile(), SenderTableDef(), kBuiltInTablePassword);
        // The settings are taken from the globals at this point, so the paths, the book list and
        // the index must already be set.
        DMQuvarn215 = new TDMQuvarn215(DataModuleSettingsFromGlobals());
        DMQuvarn215->CreateAdrsTable(Sjis("顧客"));
        DMQuvarn215->CreateSenderTable();
        ASSERT_TRUE(DMQuvarn215->OpenAdrs());  // as the list window holds it
    }
    // The module goes first, while the globals it was set up from still stand. The pointer is
    // cleared so that no later test meets a deleted module.
    void TearDown() override {
        delete DMQuvarn215;
        DMQuvarn215 = nullptr;
        ResetGlobals();
    }
    static fs::path BookFile(const std::string& folder) {
        return BookFolderPath(G().gAdrsPath, folder) / kAdrsTableName;
    }
    static fs::path SenderFile() { return fs::path(G().gOtherPath) / kSenderTableName; }
    // Book rows are posted with no field set. Sender rows need a RecNo, which carries on from the
    // row count: with 2 rows in the file the next get 3, 4 and so on. That stays free of
    // duplicates as long as rows are only added.
    static void AddRows(const fs::path& file, int count) {
        table::Table t(file);
        t.Open(kBuiltInTablePassword);
        const bool numbered = file.filename() == kSenderTableName;  // the sender table's key is given
        const int first = t.RecordCount() + 1;
        for (int i = 0; i < count; ++i) {
            t.Append();
            if (numbered) t.SetInteger("RecNo", first + i);
            t.Post();
        }
    }
    // Counts through a table opened for this call alone, so it also shows that the file can be
    // opened beside the module's own table.
    static int Rows(const fs::path& file) {
        table::Table t(file);
        t.Open(kBuiltInTablePassword);
        return t.RecordCount();
    }
    // Only puts the path together; whether the folder exists is what the tests ask.
    fs::path Backup(const char* folder) const { return fs::path(G().gDataPath) / folder; }

    TempDir tmp;
    ScriptedMessageBox boxes;
};

TEST_F(Upkeep, OptimisationKeepsTheStateBeforeEachRun) {
    DMQuvarn215->AdrsTable->Close();  // rows go in through a table of the test's own
    AddRows(BookFile(Sjis("顧客")), 3);
    AddRows(SenderFile(), 2);
    DMQuvarn215->AdrsTable->Open(kBuiltInTablePassword);
    const fs::path bookCopy = Backup("backup.opt") / "Adrs" / "顧客" / kAdrsTableName;
    const fs::path senderCopy = Backup("backup.opt") / "Other" / kSenderTableName;
    for (int run = 1; run <= 2; ++run) {
        int closeCalls = 0;
        // The comma expression counts the call and then returns true, so the window agrees to
        // close and the test can see it was asked once per run.
        TOptimizeData w(DMQuvarn215, [&] { return ++closeCalls, true; });
        boxes.QueueAnswers({IDYES, IDOK});
        w.btnOptimizeClick();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(closeCalls, 1);
        // The record of boxes grows over both runs: run 1 has boxes 0 and 1, run 2 has boxes 2 and
        // 3.
        ASSERT_EQ(boxes.Count(), std::size_t(2 * run));
        EXPECT_TRUE(boxes.TextIs(2 * run - 2, "データの最適化を行います  \r\nよろしいですか？  "));
        EXPECT_TRUE(boxes.FlagsAre(2 * run - 2, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
        EXPECT_TRUE(boxes.TextIs(2 * run - 1, "最適化が完了しました  "));
        // Three rows are added at the end of each pass, so run 1 must copy 3 rows and run 2 must
        // copy 6. A copy left over from the first run would still show 3.
        EXPECT_EQ(Rows(bookCopy), 3 * run);
        EXPECT_EQ(Rows(senderCopy), 2);
        EXPECT_TRUE(DMQuvarn215->AdrsTable->Active());
        // Closed again so that the new rows can go in before the next run; the dialog has just
        // reopened it.
        DMQuvarn215->AdrsTable->Close();
        AddRows(BookFile(Sjis("顧客")), 3);
        DMQuvarn215->AdrsTable->Open(kBuiltInTablePassword);
    }
}

// The two cases stop at different points: one at the question, the other after a Yes when the
// callback returns false.
TEST_F(Upkeep, OptimisationStopsOnNoOrAWindowThatStaysOpen) {
    struct Case {
        int answer;
        bool closes;
    } cases[] = {{IDNO, true}, {IDYES, false}};
    for (const Case& c : cases) {
        TOptimizeData w(DMQuvarn215, [&] { return c.closes; });
        boxes.QueueAnswer(c.answer);
        w.btnOptimizeClick();
        EXPECT_NE(w.result(), QDialog::Accepted);
        // With no backup folder there, the stop came before the safety copy, hence before any
        // table was touched.
        EXPECT_FALSE(fs::exists(Backup("backup.opt")));
    }
    EXPECT_EQ(boxes.Count(), 2u);
}

TEST_F(Upkeep, AFailedPackIsReportedAndTheBookIsOpenAgain) {
    // Stays in scope to the end of the test, so the table is still held when the pack runs.
    table::Table holder(SenderFile());  // another program holds the sender table
    holder.Open(kBuiltInTablePassword);
    TOptimizeData w(DMQuvarn215, [] { return true; });
    boxes.QueueAnswers({IDYES, IDOK});
    w.btnOptimizeClick();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(1, "最適化できませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(1, MB_OK | MB_ICONERROR));
    EXPECT_NE(w.result(), QDialog::Accepted);
    // The dialog has to give the list window its book back even when the pack fails.
    EXPECT_TRUE(DMQuvarn215->AdrsTable->Active());
}

TEST_F(Upkeep, RepairListsBooksNotPendingDeletionWithTheOpenOneSelected) {
    TRepairIndex w(DMQuvarn215, [] { return true; });
    ASSERT_EQ(w.lstBooks->count(), 2);
    EXPECT_EQ(w.lstBooks->item(0)->text(), QString::fromUtf8("顧客"));
    EXPECT_EQ(w.lstBooks->item(1)->text(), QString::fromUtf8("友人"));
    // The open book has index 1 among all books, but the pending one before it is left out of the
    // list, so its row is 0.
    EXPECT_EQ(w.lstBooks->currentRow(), 0);
    EXPECT_TRUE(w.chkAdrs->isChecked());
    EXPECT_TRUE(w.chkSender->isChecked());
    EXPECT_FALSE(w.Repaired());

    // Repair is possible while at least one box is ticked; the book list follows the address book
    // box alone. With only the sender box ticked, the button is on and the list is off.
    struct Case {
        bool adrs, sender, repairEnabled;
    } cases[] = {{true, true, true}, {false, true, true}, {true, false, true}, {false, false, false}};
    for (const Case& c : cases) {
        w.chkAdrs->setChecked(c.adrs);
        w.chkSender->setChecked(c.sender);
        // Called by hand because setChecked emits toggled but not clicked.
        w.UpdateChecks();
        EXPECT_EQ(w.btnRepair->isEnabled(), c.repairEnabled) << c.adrs << c.sender;
        EXPECT_EQ(w.lstBooks->isEnabled(), c.adrs);
    }
}

TEST_F(Upkeep, RepairNeedsAChosenBook) {
    TRepairIndex w(DMQuvarn215, [] { return true; });
    w.lstBooks->clearSelection();
    // Qt keeps the current row apart from the selection, so clearing the selection alone would
    // leave row 0 current.
    w.lstBooks->setCurrentRow(-1);
    boxes.QueueAnswer(IDOK);
    w.btnRepairClick();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "修復するアドレス帳を選択してください  "));
    // The refusal comes before the question and before any copy is made.
    EXPECT_FALSE(fs::exists(Backup("backup.rep")));
}

// Repaired() is about the open book only. Row 0 is that book and gives true; row 1 is another
// book, so it is copied but gives false; with the book box off only the sender table is handled.
TEST_F(Upkeep, RepairTellsWhetherTheOpenBookWasRepaired) {
    struct Case {
        bool adrs;
        int row;
        bool repaired;
        bool bookCopied;
    } cases[] = {{true, 0, true, true}, {true, 1, false, true}, {false, 0, false, false}};
    for (const Case& c : cases) {
        // Copies from the case before would otherwise make the last case, which expects no book
        // copy, fail.
        fs::remove_all(Backup("backup.rep"));
        TRepairIndex w(DMQuvarn215, [] { return true; });
        w.chkAdrs->setChecked(c.adrs);
        w.UpdateChecks();
        w.lstBooks->setCurrentRow(c.row);
        // A new script in each case starts its count at 0, so the finishing message is box 1 every
        // time.
        ScriptedMessageBox run;
        run.QueueAnswers({IDYES, IDOK});
        w.btnRepairClick();
        ASSERT_EQ(run.Count(), 2u);
        EXPECT_TRUE(run.TextIs(1, "修復が完了しました  "));
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.Repaired(), c.repaired);
        EXPECT_EQ(fs::exists(Backup("backup.rep") / "Adrs"), c.bookCopied);
        EXPECT_TRUE(fs::exists(Backup("backup.rep") / "Other" / kSenderTableName));
        // The list window's table is in shared use again: another reader gets in.
        EXPECT_TRUE(DMQuvarn215->AdrsTable->Active());
        EXPECT_FALSE(DMQuvarn215->AdrsTable->Exclusive());
        EXPECT_EQ(Rows(BookFile(Sjis("顧客"))), 0);
    }
}

// Every row of a table file as its bytes: storage class and value, in RowID order, read without
// any index.
std::string RowBytes(const fs::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM \"Adrs\" NOT INDEXED ORDER BY rowid", -1, &s, nullptr), SQLITE_OK);
    std::string out;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const int type = sqlite3_column_type(s, c);
            // The type digit keeps equal-looking values of different classes apart: the integer 42
            // gives "142" and the text "42" gives "342". A NULL gives only its digit.
            out += static_cast<char>('0' + type);
            if (type == SQLITE_FLOAT) {
                // The raw bytes of the double are compared, because a conversion to text could
                // round away a difference.
                const double d = sqlite3_column_double(s, c);
                out.append(reinterpret_cast<const char*>(&d), sizeof d);
            } else if (type != SQLITE_NULL) {
                // The blob is fetched before its length, since fetching may convert the value and
                // sqlite3_column_bytes then gives the size of the converted form. Integers arrive
                // here as their decimal text.
                const void* p = sqlite3_column_blob(s, c);
                out.append(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
            }
            out += '\x1f';
        }
        out += '\n';
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// The engine's own check of the file, indexes against rows included.
std::string Integrity(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Checking an index means comparing its keys, and SQLite does not keep custom collations in
    // the file, so each connection has to register them.
    table::RegisterCollations(db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    // A sound file gives the single row "ok"; otherwise the problem texts are simply joined.
    std::string out;
    while (sqlite3_step(s) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// Flips the header bytes of the root pages of `count` of the book's indexes.
void DamageIndexRoots(const fs::path& file, int count) {
    // SQLite is only asked where the pages lie. The connection is closed before the bytes are
    // changed through a plain file stream.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr);
    sqlite3_step(s);
    const long long pageSize = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    std::vector<long long> roots;
    // Indexes that SQLite makes by itself have no SQL text and are left out. The order by name
    // makes the choice of damaged indexes the same on every run.
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY name", -1, &s,
                       nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) roots.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    // Every fifth index is hit, so a count of 3 uses entries 0, 5 and 10; this bound keeps them
    // inside the list.
    ASSERT_GE(static_cast<int>(roots.size()), count * 5);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    for (int i = 0; i < count; ++i) {
        // Pages are numbered from 1: root page 7 with 4096-byte pages starts at byte 24576.
        const long long at = (roots[static_cast<std::size_t>(i * 5)] - 1) * pageSize;
        char header[8];
        f.seekg(at);
        f.read(header, sizeof header);
        // The first byte of a b-tree page is its type, so inverting it leaves a value that is no
        // page type: 0x0A becomes 0xF5.
        for (char& c : header) c = static_cast<char>(~c);
        // Returns to the page start, and a file stream needs a seek between reading and writing
        // anyway.
        f.seekp(at);
        f.write(header, sizeof header);
    }
}

// Bytes flipped in index root pages, every row still readable: the repair builds the indexes from
// the rows, and every row keeps its bytes.
TEST_F(Upkeep, RepairRebuildsDamagedIndexesFromTheRowsKeepingEveryRow) {
    const fs::path book = BookFile(Sjis("友人"));
    // Takes away the empty book from SetUp so that the sample book can be written in its place.
    fs::remove(book);
    samplebook::SampleBookOptions options;
    options.count = 3000;
    samplebook::WriteSampleBook(book.parent_path(), options);
    const std::string rows = RowBytes(book);
    DamageIndexRoots(book, 3);
    // Without proof that the damage took hold, the checks after the repair would show nothing.
    ASSERT_NE(Integrity(book), "ok");
    EXPECT_EQ(RowBytes(book), rows) << "the rows can still be read";

    TRepairIndex w(DMQuvarn215, [] { return true; });
    w.chkSender->setChecked(false);
    w.UpdateChecks();
    // Row 1 is 友人, a book the data module does not have open.
    w.lstBooks->setCurrentRow(1);
    boxes.QueueAnswers({IDYES, IDOK});
    w.btnRepairClick();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(1, "修復が完了しました  "));
    EXPECT_EQ(Integrity(book), "ok");
    EXPECT_EQ(RowBytes(book), rows);
    table::Table t(book);
    t.Open(kBuiltInTablePassword);
    for (const table::IndexDef& index : AdrsTableDef().indexes) {
        t.SetIndexName(index.name);
        int walked = 0;
        // The limit ends the walk at 3001 if an index leads round in a circle, so a bad index
        // fails the count instead of hanging the test.
        for (t.First(); !t.Eof() && walked <= 3000; t.Next()) ++walked;
        EXPECT_EQ(walked, 3000) << index.name;
    }
}

TEST_F(Upkeep, ABookAnotherProgramHoldsIsSkippedWithTheDataModulesMessage) {
    table::Table holder(BookFile(Sjis("友人")));
    holder.Open(kBuiltInTablePassword);
    TRepairIndex w(DMQuvarn215, [] { return true; });
    w.chkSender->setChecked(false);
    w.UpdateChecks();
    w.lstBooks->setCurrentRow(1);
    // Three boxes are expected: the question, the data module's message about the held book, and
    // the finishing message, which comes even though the book was skipped.
    boxes.QueueAnswers({IDYES, IDOK, IDOK});
    w.btnRepairClick();
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_TRUE(boxes.TextIs(1, "アドレス帳ファイルがオープンできませんでした（サブ）  "));
    EXPECT_TRUE(boxes.TextIs(2, "修復が完了しました  "));
    EXPECT_FALSE(w.Repaired());
    // The module's second table may be missing or closed, but must not be left open after the
    // failed try.
    EXPECT_TRUE(!DMQuvarn215->SubAdrsTable || !DMQuvarn215->SubAdrsTable->Active());
}

}  // namespace
}  // namespace qv
