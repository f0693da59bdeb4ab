// The telephone area-code conversion: the number rules, a table's rows and time stamps, and the
// run over the data module's book and sender table with its message.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/books/AdrsFolders.h"
#include "dataexchange/CnvKykbn.h"
#include "app/books/DBInfo.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "tests/dataexchange/UpkeepTestSupport.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;
using testing::Bytes;
using testing::InstallWriteFailure;

// Checks the area-code conversion at three levels: single strings with a given date, one table
// through ConvertKykbnTable, and the whole run through the TConvertKykbn window. The table and
// window tests share a fixture that builds an empty book and an empty sender table under a
// temporary folder, and the tests put rows in before the module opens them. Failure is produced by
// making a chosen write on an open handle fail, after which the tests look for the values from
// before the run.
const TDateTime kAfter = EncodeDateTime(2024, 5, 1);
// The two dates lie on either side of the change from 0720 to 0728. The other rules are tried with
// kAfter alone.
const TDateTime kBefore = EncodeDateTime(1999, 12, 31);

// Without hyphens the digit count decides: 061234567 has nine digits and gains a 6 after 06, while
// the ten digits of 0612345678 and the eleven of 06123456789 stay. The ten-digit mobile forms gain
// a digit and a new prefix, so 0101234567 becomes 09011234567. With hyphens 06 and 010 are left
// alone, yet 0720-1-2345 still follows the date. Blanks around a number are dropped when it is
// converted, and 0720 with nothing after it is kept.
TEST(KykbnNumber, RulesAsTable) {
    struct Case {
        const char* stored;
        TDateTime today;
        const char* expected;
    } cases[] = {
        {"0101234567", kAfter, "09011234567"},
        {"0801234567", kAfter, "09081234567"},
        {"0601234567", kAfter, "07061234567"},
        {"0501234567", kAfter, "07051234567"},
        {"061234567", kAfter, "0661234567"},
        {"0612345678", kAfter, "0612345678"},
        {"0720123456", kAfter, "0728123456"},
        {"0720123456", kBefore, "0720123456"},
        {"0720-1-2345", kAfter, "0728-1-2345"},
        {"0720-1-2345", kBefore, "0720-1-2345"},
        {"06-123-4567", kAfter, "06-123-4567"},
        {"010-123-4567", kAfter, "010-123-4567"},
        {"090-1234-5678", kAfter, "090-1234-5678"},
        {"03-1234-5678", kAfter, "03-1234-5678"},
        {"0120-123-456", kAfter, "0120-123-456"},
        {"1234567", kAfter, "1234567"},
        {"", kAfter, ""},
        {"  061234567 ", kAfter, "0661234567"},
        {"0720", kAfter, "0720"},
        {"06123456789", kAfter, "06123456789"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertKykbnNumber(c.stored, c.today), c.expected) << c.stored;
}

// The global DMQuvarn215 stays null unless a test calls OpenModule, so the table tests can work on
// the files directly.
class KykbnRun : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        fs::create_directories(g.gUserPath);
        // BookFile and SenderFile build their paths from gAdrsPath and gOtherPath, which no line
        // here sets directly, so they are used only after this call.
        SetDataPath((tmp.path() / "data").string());
        g.gAdrsFolders = {{Sjis("顧客"), Sjis("顧客"), kAdrsNormal}};
        g.gAdrsIndex = 0;
        fs::create_directories(BookFolderPath(g.gAdrsPath, Sjis("顧客")));
        table::Table::Create(BookFile(), AdrsTableDef(), kBuiltInTablePassword);
        fs::create_directories(g.gOtherPath);
        table::Table::Create(SenderFile(), SenderTableDef(), kBuiltInTablePassword);
    }
    void TearDown() override {
        // Deleting null does nothing, which covers the tests without a module. The pointer is
        // cleared because it outlives the fixture, and the next TearDown would otherwise delete it
        // again.
        delete DMQuvarn215;
        DMQuvarn215 = nullptr;
        ResetGlobals();
    }
    // Rows are added before this is called. The ASSERT at its end leaves this helper alone, so a
    // failed open is recorded but the calling test still goes on.
    void OpenModule() {
        DMQuvarn215 = new TDMQuvarn215(DataModuleSettingsFromGlobals());
        DMQuvarn215->CreateAdrsTable(Sjis("顧客"));
        DMQuvarn215->CreateSenderTable();
        ASSERT_TRUE(DMQuvarn215->OpenAdrs());
    }
    static fs::path BookFile() { return BookFolderPath(G().gAdrsPath, Sjis("顧客")) / kAdrsTableName; }
    static fs::path SenderFile() { return fs::path(G().gOtherPath) / kSenderTableName; }
    // One row per entry: field → value.
    static void AddRows(const fs::path& file, const std::vector<std::vector<std::pair<const char*, const char*>>>& rows,
                        bool stamp) {
        table::Table t(file);
        t.Open(kBuiltInTablePassword);
        const bool numbered = file.filename() == kSenderTableName;  // the sender table's key is given
        // The count starts again at 1 for each call, so a second call on the same sender table
        // would repeat keys.
        int recNo = 0;
        for (const auto& row : rows) {
            t.Append();
            if (numbered) t.SetInteger("RecNo", ++recNo);
            for (const auto& [field, value] : row) t.SetString(field, value);
            // An old stamp that differs from the run's date lets a test tell a rewritten row from
            // one left alone.
            if (stamp) t.SetDateTime("UpdDateTime", kBefore);
            t.Post();
        }
    }

    TempDir tmp;
};

// Of the four rows the second and third change. The third has two numbers to convert but counts
// once, so the result is 2, while the step callback runs for all 4 rows.
TEST_F(KykbnRun, OnlyChangedRowsGetATimeStamp) {
    AddRows(BookFile(),
            {{{"Tel", "03-123-4567"}},
             {{"Portable2", "0101234567"}},
             {{"Tel", "061234567"}, {"Fax", "0720-1-2345"}},
             {{"Portable1", "090-123-456"}}},
            true);
    table::Table t(BookFile(), true);
    t.Open(kBuiltInTablePassword);
    int steps = 0;
    EXPECT_EQ(ConvertKykbnTable(t, {"Tel", "Fax", "Portable1", "Portable2"}, true, kAfter, [&] { ++steps; }), 2);
    EXPECT_EQ(steps, 4);
    struct Row {
        const char* field;
        const char* value;
        bool stamped;
    } expected[] = {{"Tel", "03-123-4567", false},
                    {"Portable2", "09011234567", true},
                    {"Fax", "0728-1-2345", true},
                    {"Portable1", "090-123-456", false}};
    // The expected rows stand in the order they were added, so the named index is cleared before
    // reading from the first record.
    t.SetIndexName("");
    t.First();
    for (const Row& r : expected) {
        ASSERT_FALSE(t.Eof());
        EXPECT_EQ(t.GetString(r.field), r.value);
        EXPECT_EQ(t.GetDateTime("UpdDateTime") == kAfter, r.stamped) << r.value;
        t.Next();
    }
}

// Three book rows and two sender rows give 5 processed. 061234567, 0801234567 and 0601234567
// change, giving 3 converted. No value begins with 0720, so the counts don't hang on the date.
TEST_F(KykbnRun, TheMessageCountsBothTables) {
    AddRows(BookFile(), {{{"Tel", "061234567"}}, {{"Tel", "03-1234-5678"}}, {{"Fax", "0801234567"}}}, false);
    AddRows(SenderFile(), {{{"Tel", "0601234567"}}, {{"Fax", "0120-123-456"}}}, false);
    OpenModule();
    TConvertKykbn w(DMQuvarn215, [] { return true; });
    ScriptedMessageBox boxes;
    // The first answer accepts the question and the second closes the completion message, which is
    // why the text is checked at index 1.
    boxes.QueueAnswers({IDYES, IDOK});
    w.btnConvertClick();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(1, "局番変換が完了しました  \r\n\r\n  処理件数 = 5 件  \r\n  変換件数 = 3 件  "));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::exists(fs::path(G().gDataPath) / "backup.kyk" / "Other" / kSenderTableName));
    table::Table s(SenderFile());
    s.Open(kBuiltInTablePassword);
    s.First();
    EXPECT_EQ(s.GetString("Tel"), "07061234567");
}

// A write failure of the engine (not a field check) at the 500th row: the whole table goes back.
TEST_F(KykbnRun, AFailureMidTableLeavesTheBookByteForByte) {
    {
        table::Table t(BookFile());
        t.Open(kBuiltInTablePassword);
        // One transaction around the 600 rows spares a separate commit for each.
        t.StartTransaction();
        for (int i = 0; i < 600; ++i) {
            t.Append();
            t.SetString("Tel", "061234567");
            t.Post();
        }
        t.Commit();
    }
    table::Table t(BookFile(), true);
    t.Open(kBuiltInTablePassword);
    // The failure is tied to this handle, so it goes in after the rows are filled through another
    // one and strikes during the conversion.
    InstallWriteFailure(t.Handle(), 500);
    const std::string before = Bytes(BookFile());
    int steps = 0;
    EXPECT_ANY_THROW(ConvertKykbnTable(t, {"Tel"}, true, kAfter, [&] { ++steps; }));
    // The step follows a row's successful write: 499 rows report, and the 500th throws before its
    // own step.
    EXPECT_EQ(steps, 499);
    EXPECT_FALSE(t.InTransaction());
    t.Close();
    EXPECT_TRUE(Bytes(BookFile()) == before);
    // SQLite keeps its rollback journal beside the database under this suffix. One left behind
    // would mean the transaction was not wound up.
    EXPECT_FALSE(fs::exists(BookFile().string() + "-journal"));
}

TEST_F(KykbnRun, AFailedRunSaysTheBookIsUnchanged) {
    AddRows(BookFile(), {{{"Tel", "061234567"}}, {{"Tel", "0801234567"}}}, false);
    OpenModule();
    // The handle must be the module's own, since the window converts through that table. Failing
    // at the second write means the first row has already been converted when the error comes.
    InstallWriteFailure(DMQuvarn215->AdrsTable->Handle(), 2);
    TConvertKykbn w(DMQuvarn215, [] { return true; });
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDYES, IDOK});
    w.btnConvertClick();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(1, "変換できませんでした  \r\nアドレス帳は変換前のままです  "));
    EXPECT_TRUE(boxes.FlagsAre(1, MB_OK | MB_ICONERROR));
    EXPECT_NE(w.result(), QDialog::Accepted);
    DMQuvarn215->AdrsTable->SetIndexName("");
    DMQuvarn215->AdrsTable->First();
    // This row was converted before the failure, so finding 061234567 and not 0661234567 shows
    // that it was rolled back.
    EXPECT_EQ(DMQuvarn215->AdrsTable->GetString("Tel"), "061234567");
}

}  // namespace
}  // namespace qv
