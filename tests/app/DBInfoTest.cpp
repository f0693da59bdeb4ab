/*
 * Exercises the table definitions, the address record, the export item lists and the data module
 * that opens tables and history lists. The first tests work on table::Table and the record
 * directly. The fixture's tests build a TDMQuvarn215 from settings that point into a temporary
 * folder, then take its tables through create, open and close. Opens of a main table are counted,
 * and a failed open counts too, so it needs its close before the module tries the file afresh. A
 * failed open or a damaged list shows a message box, so a test that expects one sets up a
 * ScriptedMessageBox with its answers first.
 */
#include "app/books/DBInfo.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/testing/NamedPipeInPlace.h"
#include "platform/text/SjisLiteral.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/testing/TempDir.h"

namespace fs = std::filesystem;
using namespace qv;

namespace {

using text::Sjis;

// --- tables, record, items ------------------------------------------------------------------------

TEST(AdrsTablesTest, EveryTableCanBeCreatedWithItsFieldsInOrder) {
    TempDir dir;
    struct Case {
        const char* file;
        const table::TableDef& def;
        std::size_t fields;
        std::size_t indexes;
        // Only a sample of names is checked. A field inserted or dropped changes the count and
        // shifts every later position, so the next sampled name fails as well.
        std::vector<std::pair<std::size_t, const char*>> spots;  // position -> name
    } cases[] = {
        {kAdrsTableName, AdrsTableDef(), 85, 22,
         {{0, "RecNo"}, {21, "CorpKanji"}, {33, "Joint1"}, {50, "JointPrint1"}, {57, "Keyword1"}, {65, "Note"},
          {76, "ProtectNote"}, {77, "ExtLink"}, {84, "CodeGenre"}}},
        {kSenderTableName, SenderTableDef(), 42, 1, {{10, "SelectInfo"}, {21, "NamePrint"}, {41, "AdditionPrint4"}}},
        {kCategoryTableName, CategoryTableDef(), 5, 3, {{1, "AxsDateTime"}, {4, "Kanji"}}},
        {kTargetTableName, TargetTableDef(), 5, 4, {{4, "Show"}}},
        {kExceptionTableName, ExceptionTableDef(), 5, 4, {{3, "CategoryKana"}}},
        {kOriginalTableName, OriginalTableDef(), 6, 4, {{4, "Flag"}, {5, "Show"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.def.fields.size(), c.fields) << c.file;
        EXPECT_EQ(c.def.indexes.size(), c.indexes) << c.file;
        for (const auto& [pos, name] : c.spots) EXPECT_EQ(c.def.fields.at(pos).name, name) << c.file;
        // The table is written under one call and read back through a new object that is given
        // only the path and the password. The field count compared after the open therefore shows
        // that the definition was stored in the file.
        table::Table::Create(dir.path() / c.file, c.def, kBuiltInTablePassword);
        table::Table t(dir.path() / c.file);
        // An assertion, not an expectation: after a failed open the definition read below would
        // mean nothing.
        ASSERT_NO_THROW(t.Open(kBuiltInTablePassword)) << c.file;
        EXPECT_EQ(t.Definition().fields.size(), c.fields);
    }
}

TEST(AdrsTablesTest, AdrsIndexesOrderAsTheirOptionsSay) {
    TempDir dir;
    const fs::path file = dir.path() / kAdrsTableName;
    table::Table::Create(file, AdrsTableDef(), kBuiltInTablePassword);
    table::Table t(file);
    t.Open(kBuiltInTablePassword);
    // The test sets no RecNo; the table numbers the rows as they are posted: b is 1, A is 2, a is
    // 3, B is 4. Ignoring case, the order is A a b B, which gives 2, 3, 1, 4. By character code
    // the capitals come first, A B a b, which gives 2, 4, 3, 1.
    for (const char* kana : {"b", "A", "a", "B"}) {
        t.Append();
        t.SetString("CorpKana", kana);
        t.SetString("CustomCode", kana);
        t.Post();
    }
    // Works on the shared table, so the index it selects stays selected after the call. Each walk
    // therefore sets its own index and starts again from First.
    auto walk = [&](const char* index) {
        t.SetIndexName(index);
        std::vector<int> out;
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.GetInteger("RecNo"));
        return out;
    };
    EXPECT_EQ(walk("CorpKana"), (std::vector<int>{2, 3, 1, 4}));    // case-insensitive, ties by RecNo
    EXPECT_EQ(walk("CustomCode"), (std::vector<int>{2, 4, 3, 1}));  // case-sensitive: A B a b
}

TEST(AdrsRecordTest, TextsAreCutToTheirWidthAndClearingEmptiesEverything) {
    TAdrsRecord r;
    // Sixteen characters go in and the first 13 stay, so the cut may fall in the middle of a
    // number without any error.
    r.Tel = "03-1234-5678-999";
    EXPECT_EQ(r.Tel, "03-1234-5678-");
    // Each of these characters takes two bytes in Shift-JIS. A plain cut at 7 bytes would keep
    // half of the fourth one, so the cut falls back to 6 bytes, which is three whole characters.
    r.Pos = Sjis("あいうえ");  // 8 bytes into 7
    EXPECT_EQ(r.Pos.str(), Sjis("あいう"));
    r.CorpKanji = std::string(130, 'x');
    EXPECT_EQ(r.CorpKanji.size(), 120u);

    ClearAdrsRecord(r);  // no lists: only zero-filled
    EXPECT_TRUE(r.Tel.empty());
    r.RecNo = 5;
    // Elements beyond the first are set on purpose: a clear that reached only the start of an
    // array would leave them behind.
    r.JointPrints[4] = true;
    r.Keyword[7] = "k";
    r.Note = std::vector<std::string>{"a", "b"};
    r.ExtLink = std::vector<std::string>{"http://x"};
    // Taken before the clear. If the copy shared its lists with r, the clear below would empty
    // them here too, and the checks on copy.Note would fail.
    TAdrsRecord copy = r;  // a copy holds lists of its own
    ClearAdrsRecord(r);
    EXPECT_EQ(r.RecNo, 0);
    EXPECT_FALSE(r.JointPrints[4]);
    EXPECT_TRUE(r.Keyword[7].empty());
    EXPECT_FALSE(r.Note.has_value());
    EXPECT_FALSE(r.ExtLink.has_value());
    ASSERT_TRUE(copy.Note.has_value());
    EXPECT_EQ(copy.Note->size(), 2u);
    ClearAdrsRecord(r);  // clearing a clear record is safe
}

TEST(ItemTablesTest, RowsAndCaptions) {
    const auto& search = SearchExportItems();
    // The sizes are asserted because the lines below index the lists directly, up to entry 14 here
    // and up to entry 72 of 73 in the second list.
    ASSERT_EQ(search.size(), 15u);
    EXPECT_EQ(search[3].Caption, Sjis("郵便番号"));
    EXPECT_EQ(search[3].Detail, "1");
    EXPECT_EQ(search[14].No, "14");
    EXPECT_EQ(search[14].Detail, "0");

    const auto& items = AdrsExportItems();
    ASSERT_EQ(items.size(), 73u);
    struct Row {
        std::size_t no;
        const char* caption;
    } rows[] = {{0, "グループ"}, {2, "環境設定マイナンバー"}, {29, "連名１"}, {43, "連名マイナンバー５"},
                {47, "キーワード１"}, {55, "備考"}, {65, "保護メモ１０"}, {66, "保護フリーメモ"}, {72, "更新時刻"}};
    // The captions are held in Shift-JIS, so the literals are converted before they are compared.
    // No is the entry's own position written as text: entry 29 carries "29". An entry inserted in
    // the middle must renumber all that follow.
    for (const Row& r : rows) {
        EXPECT_EQ(items[r.no].Caption, Sjis(r.caption)) << r.no;
        EXPECT_EQ(items[r.no].No, std::to_string(r.no));
    }
    EXPECT_EQ(SymbolMarks()[5], Sjis("★"));
}

// --- the data module -------------------------------------------------------------------------------

class DataModuleTest : public ::testing::Test {
protected:
    // Only the two book folders and the folders above them are made. Other, History and Category
    // stay missing, so tests can see what the module makes by itself; a book folder must be there
    // beforehand, because the module does not make one.
    DataModuleTest() {
        settings_.DataPath = dir_.path() / "Data";
        settings_.AdrsPath = settings_.DataPath / "Adrs";
        settings_.OtherPath = settings_.DataPath / "Other";
        settings_.HistoryPath = settings_.DataPath / "History";
        settings_.CategoryPath = dir_.path() / "Category";
        fs::create_directories(settings_.AdrsPath / "book1");
        fs::create_directories(settings_.AdrsPath / "book2");
    }

    // Belongs to the fixture and so outlives the modules, which are locals of the test bodies.
    TempDir dir_;
    TDataModuleSettings settings_;
};

// The count runs 0, 1, 2, 1, 0. The table becomes active with the first open and stays so until
// the close that brings the count back to 0. The close before any open must leave the count at 0,
// not take it below.
TEST_F(DataModuleTest, TwoWindowsShareOneOpenOfTheSenderTable) {
    TDMQuvarn215 dm(settings_);
    dm.CreateSenderTable();
    dm.CloseSender();  // without an open: nothing
    EXPECT_EQ(dm.OpenCount(TDMQuvarn215::Sender), 0);

    ASSERT_TRUE(dm.OpenSender());  // a new data folder: Other/ and an empty Sender.DB are made
    EXPECT_TRUE(fs::exists(settings_.OtherPath / "Sender.DB"));
    EXPECT_TRUE(dm.SenderTable->Active());
    EXPECT_EQ(dm.SenderTable->RecordCount(), 0);
    ASSERT_TRUE(dm.OpenSender());
    EXPECT_EQ(dm.OpenCount(TDMQuvarn215::Sender), 2);
    dm.CloseSender();
    EXPECT_TRUE(dm.SenderTable->Active());
    dm.CloseSender();
    EXPECT_FALSE(dm.SenderTable->Active());
    EXPECT_EQ(dm.OpenCount(TDMQuvarn215::Sender), 0);

    // The new table carries the table password.
    table::Table other(settings_.OtherPath / "Sender.DB");
    // The module has closed the file by now, so the refusal is due to the password and not to the
    // file being in use.
    EXPECT_THROW(other.Open("not-the-password"), table::TableError);
}

TEST_F(DataModuleTest, AFailedOpenReportsItAndLaterOpensAnswerFalseUntilTheCountIsBack) {
    TDMQuvarn215 dm(settings_);
    dm.CreateSenderTable();
    fs::create_directories(settings_.OtherPath);
    // Made here by hand, because another table object has to hold the file before the module's
    // first open.
    table::Table::Create(settings_.OtherPath / "Sender.DB", SenderTableDef(), settings_.TablePassword);
    // Keeps the file in use from outside the module, so that the module's opens fail until this
    // table is closed.
    table::Table elsewhere(settings_.OtherPath / "Sender.DB", true);
    elsewhere.Open(settings_.TablePassword);

    ScriptedMessageBox boxes;
    // One answer for each of the two failed opens: the second reports the failure again instead of
    // failing silently.
    boxes.QueueAnswers({IDOK, IDOK});
    EXPECT_FALSE(dm.OpenSender());
    EXPECT_EQ(dm.OpenCount(TDMQuvarn215::Sender), 1);
    EXPECT_FALSE(dm.OpenSender());  // the table is still closed: not "already open"
    EXPECT_EQ(dm.OpenCount(TDMQuvarn215::Sender), 2);
    ASSERT_EQ(boxes.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(boxes.TextIs(i, "差出人ファイルがオープンできませんでした  "));
        EXPECT_TRUE(boxes.CaptionIs(i, "Tovana2017 Ver.21.5 Omnar"));
        EXPECT_TRUE(boxes.FlagsAre(i, MB_OK | MB_ICONERROR));
    }
    // Both failed opens were counted, so both need a close. Only with the count back at 0 does the
    // next open go to the file again.
    dm.CloseSender();
    dm.CloseSender();
    EXPECT_EQ(dm.OpenCount(TDMQuvarn215::Sender), 0);

    elsewhere.Close();
    EXPECT_TRUE(dm.OpenSender());  // the next open tries again
    dm.CloseSender();
}

TEST_F(DataModuleTest, BooksOpenInTheirFolderAndAreNeverMadeOutsideIt) {
    TDMQuvarn215 dm(settings_);
    dm.CreateAdrsTable("book1");
    ASSERT_TRUE(dm.OpenAdrs());
    EXPECT_TRUE(fs::exists(settings_.AdrsPath / "book1" / "Adrs.DB"));
    dm.CloseAdrs();
    dm.FreeAdrsTable();

    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDOK, IDOK});
    // An open makes a missing table but not a missing book folder, so a book removed meanwhile
    // does not come back as an empty one.
    fs::remove_all(settings_.AdrsPath / "book2");  // removed after the scan
    dm.CreateAdrsTable("book2");
    EXPECT_FALSE(dm.OpenAdrs());
    EXPECT_FALSE(fs::exists(settings_.AdrsPath / "book2"));
    dm.CloseAdrs();
    // From Data/Adrs this name leads to Data/Other. No sender table is opened in this test, so
    // that folder does not exist yet, and the check below would notice if the open had made it.
    dm.CreateAdrsTable("../Other");  // a folder name that leaves the books' folder
    EXPECT_FALSE(dm.OpenAdrs());
    dm.CloseAdrs();
    EXPECT_FALSE(fs::exists(settings_.OtherPath));
    // Box 1 is the second one, raised by the name that leads outside; box 0 came from the removed
    // folder.
    EXPECT_TRUE(boxes.TextIs(1, "アドレス帳ファイルがオープンできませんでした  "));
}

// The book list holds folder names in CP932; on disk they are UTF-8 and, for books brought
// from a case-insensitive file system, may be spelled in another letter case.
TEST_F(DataModuleTest, BookFoldersAreFoundByTheirListedName) {
    const fs::path japanese = settings_.AdrsPath / fs::path(u8"営業部");
    fs::create_directories(japanese);
    fs::create_directories(settings_.AdrsPath / "Book3");
    // Folder and file are both spelled differently from what the module asks for: "book3" for the
    // folder and "Adrs.DB" for the table.
    table::Table::Create(settings_.AdrsPath / "Book3" / "ADRS.DB", AdrsTableDef(), settings_.TablePassword);

    TDMQuvarn215 dm(settings_);
    dm.CreateAdrsTable(Sjis("営業部"));
    ASSERT_TRUE(dm.OpenAdrs());
    EXPECT_TRUE(fs::exists(japanese / "Adrs.DB"));
    dm.CloseAdrs();

    dm.CreateAdrsTable("book3");
    ASSERT_TRUE(dm.OpenAdrs());
    // The open has to take the existing file. As an open makes a missing table, a lookup that
    // missed this spelling could leave an empty book beside the real one.
    EXPECT_EQ(dm.AdrsTable->FileName(), settings_.AdrsPath / "Book3" / "ADRS.DB");
    dm.CloseAdrs();
    // The second table takes the book's name itself, with no create call before it, and has to
    // find the folder by the same conversion.
    ASSERT_TRUE(dm.OpenSubAdrs(Sjis("営業部")));
    dm.CloseSubAdrs();
}

TEST_F(DataModuleTest, SecondTablesAreExclusive) {
    TDMQuvarn215 dm(settings_);
    dm.CreateAdrsTable("book1");
    ASSERT_TRUE(dm.OpenAdrs());
    {
        // Each expected failure has a box script in its own scope, so index 0 is the box of that
        // step.
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        EXPECT_FALSE(dm.OpenSubAdrs("book1"));  // open here already
        EXPECT_TRUE(boxes.TextIs(0, "アドレス帳ファイルがオープンできませんでした（サブ）  "));
        EXPECT_TRUE(dm.SubAdrsTable != nullptr);  // stays until CloseSubAdrs
        dm.CloseSubAdrs();
        EXPECT_TRUE(dm.SubAdrsTable == nullptr);
    }
    dm.CloseAdrs();
    ASSERT_TRUE(dm.OpenSubAdrs("book1"));
    EXPECT_TRUE(dm.SubAdrsTable->Exclusive());
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        // The table object from CreateAdrsTable is still in place after its close, so it can be
        // opened again without a new create. This attempt fails but is counted, hence the close
        // that follows.
        EXPECT_FALSE(dm.OpenAdrs());  // the exclusive second table holds the book
        dm.CloseAdrs();
    }
    dm.CloseSubAdrs();

    // The same rule for the sender file: the second table is refused while the main one is open,
    // and opens once that is closed.
    dm.CreateSenderTable();
    ASSERT_TRUE(dm.OpenSender());
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        EXPECT_FALSE(dm.OpenSubSender());
        EXPECT_TRUE(boxes.TextIs(0, "差出人ファイルがオープンできませんでした（サブ）  "));
        dm.CloseSubSender();
    }
    dm.CloseSender();
    EXPECT_TRUE(dm.OpenSubSender());
    dm.CloseSubSender();
}

TEST_F(DataModuleTest, SearchNameTablesAreMadeInTheirFolders) {
    TDMQuvarn215 dm(settings_);
    // One call creates the four table objects, but each is opened and closed on its own. Three
    // files go to the Category folder, which the open has to make; Original.DB goes to Other.
    dm.CreateCategoryTables();
    ASSERT_TRUE(dm.OpenCategory());
    ASSERT_TRUE(dm.OpenTarget());
    ASSERT_TRUE(dm.OpenException());
    ASSERT_TRUE(dm.OpenOriginal());
    for (const char* name : {"Category.DB", "Target.DB", "Exception.DB"})
        EXPECT_TRUE(fs::exists(settings_.CategoryPath / name)) << name;
    EXPECT_TRUE(fs::exists(settings_.OtherPath / "Original.DB"));
    dm.CloseCategory();
    dm.CloseTarget();
    dm.CloseException();
    dm.CloseOriginal();
    dm.FreeCategoryTables();
    EXPECT_TRUE(dm.CategoryTable == nullptr);
}

TEST_F(DataModuleTest, TheTablePasswordIsTheSetting) {
    // Changed before the module is built, so the module sees the new value from the start.
    settings_.TablePassword = "changed-in-settings";
    TDMQuvarn215 dm(settings_);
    dm.CreateAdrsTable("book1");
    ASSERT_TRUE(dm.OpenAdrs());
    dm.CloseAdrs();
    table::Table t(settings_.AdrsPath / "book1" / "Adrs.DB");
    // The same object is used for both attempts: a refused password must leave it able to open
    // with the right one.
    EXPECT_THROW(t.Open(kBuiltInTablePassword), table::TableError);
    EXPECT_NO_THROW(t.Open("changed-in-settings"));
}

TEST_F(DataModuleTest, ConnectLoadsTheSixListsAndADamagedOneStartsEmpty) {
    TDMQuvarn215 dm(settings_);
    dm.CreateDatabase();
    ASSERT_TRUE(dm.Connect());  // no files yet: six empty lists
    EXPECT_TRUE(dm.Database->Connected);
    EXPECT_TRUE(dm.KeywordHistory[2]->Loaded());
    dm.PostHistory->Add(Sjis("部長"), 1);
    // Saved before Disconnect, which unloads the lists; the entry is expected back from the file
    // after the second Connect.
    ASSERT_TRUE(dm.PostHistory->SaveToFile());
    dm.Disconnect();
    EXPECT_FALSE(dm.PostHistory->Loaded());

    // The length is passed because the data holds zero bytes, and a string built from the bare
    // literal would end at the first of them.
    dir_.WriteFile("Data/History/Dptmnt.mtd", std::string("\x05\x00\x00\x00\x0b", 5));  // cut short
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    // A damaged list costs only itself: Connect still succeeds, that list counts as loaded with no
    // entries, and the other lists keep what their files hold.
    ASSERT_TRUE(dm.Connect());
    ASSERT_EQ(boxes.Count(), 1u);
    const std::string file = (settings_.HistoryPath / "Dptmnt.mtd").string();
    EXPECT_TRUE(boxes.TextIs(0, "履歴ファイルが壊れているため読み込めませんでした  \r\n" + file + "  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(dm.DptmntHistory->Loaded());
    EXPECT_EQ(dm.DptmntHistory->Count(), 0);
    EXPECT_EQ(dm.PostHistory->Count(), 1);
    dm.Disconnect();
    dm.FreeDatabase();
    EXPECT_FALSE(dm.Connect());  // no database
}

// A named pipe in place of a file would keep the open waiting for a writer for ever, and the
// program with it: it is refused as a damaged file, and the start goes on.
TEST_F(DataModuleTest, ANamedPipeInPlaceOfAHistoryListOrABookTableIsRefusedWithoutWaiting) {
    fs::create_directories(settings_.HistoryPath);
    struct Case {
        fs::path file;
        std::string message;  // UTF-8
        unsigned flags;
    } cases[] = {
        {settings_.HistoryPath / "Keyword1.mtd",
         "履歴ファイルが壊れているため読み込めませんでした  \r\n" + (settings_.HistoryPath / "Keyword1.mtd").string() + "  ",
         MB_OK | MB_ICONWARNING},
        {settings_.AdrsPath / "book1" / kAdrsTableName, "アドレス帳ファイルがオープンできませんでした  ",
         MB_OK | MB_ICONERROR},
    };
    for (const Case& c : cases) {
        const qv::NamedPipeInPlace pipe(c.file);
        TDMQuvarn215 dm(settings_);
        dm.CreateDatabase();
        dm.CreateAdrsTable("book1");
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        // Tells the cases apart. The history list is read by Connect itself, while the book table
        // is reached only by OpenAdrs, so the lambda opens the book only in the second case.
        const bool table = c.file.filename() == kAdrsTableName;
        bool connected = false, opened = false;
        ASSERT_TRUE(pipe.ReturnsWithin(
            [&] {
                connected = dm.Connect();
                if (connected && table) opened = dm.OpenAdrs();
            },
            std::chrono::seconds(10)))
            << c.file << ": the open waited for a writer";
        // Connect succeeds in both cases, since a refused history list starts empty and the book
        // table is not opened by Connect.
        EXPECT_TRUE(connected) << c.file;
        EXPECT_FALSE(opened) << c.file;
        ASSERT_EQ(boxes.Count(), 1u) << c.file;
        EXPECT_TRUE(boxes.TextIs(0, c.message));
        EXPECT_TRUE(boxes.FlagsAre(0, c.flags));
        if (opened) dm.CloseAdrs();
        dm.Disconnect();
        // The refusal must leave the pipe where it is, not put a new file in its place.
        EXPECT_TRUE(fs::is_fifo(c.file));
        // Removed so that the second case's Connect does not meet the first case's pipe and raise
        // a second box.
        fs::remove(c.file);
    }
}

TEST_F(DataModuleTest, ConnectFailsWithoutTheDataFolder) {
    fs::remove_all(settings_.DataPath);
    TDMQuvarn215 dm(settings_);
    dm.CreateDatabase();
    // A missing history file or History folder is accepted as empty lists, but a missing data
    // folder makes Connect fail. The list objects exist all the same, only not loaded.
    EXPECT_FALSE(dm.Connect());
    EXPECT_FALSE(dm.DptmntHistory->Loaded());
}

}  // namespace
