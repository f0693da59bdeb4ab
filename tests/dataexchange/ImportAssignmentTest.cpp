// The text import's rules without a screen: reading the first line, the assignment commands with
// the buttons they leave, and the assignment by column names.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/Cp932.h"
#include "dataexchange/textmodel/ImportAssignment.h"
#include "dataexchange/textmodel/ImportSource.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// The literals here are UTF-8, while the column names are compared as Shift-JIS bytes.
std::vector<std::string> SjisList(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) out.push_back(Sjis(s));
    return out;
}

// ---- the first line ----

TEST(ImportFirstLine, SplitsAtCommasOutsideQuotesKeepingEverything) {
    // Quotes and blanks stay part of the names. A quote that is not closed runs to the end of the
    // line, so "a,b,c with only its opening quote is a single column.
    const struct {
        const char* line;
        std::vector<const char*> names;
    } cases[] = {
        {R"(a,"b,c",d)", {"a", R"("b,c")", "d"}},
        {"電話番号", {"電話番号"}},
        {" 名前 ,,　,\"\"", {" 名前 ", "", "　", "\"\""}},
        // 0x5C as a trail byte (表) is not an escape, 0x2C never occurs as one
        {"表,ソ,能", {"表", "ソ", "能"}},
        {"\"a,b,c", {"\"a,b,c"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> want;
        for (const char* n : c.names) want.push_back(Sjis(n));
        // There is one more column than there are separators. a,"b,c",d holds three commas, but
        // the one inside the quotes does not count, which leaves two separators and three names.
        EXPECT_EQ(CountSeparators(Sjis(c.line)) + 1, static_cast<int>(want.size())) << c.line;
        EXPECT_EQ(SplitColumnNames(Sjis(c.line)), want) << c.line;
    }
}

TEST(ImportFirstLine, BlankAndQuotePairNamesAreUnnamedColumns) {
    // A name is unnamed when it is blank, full-width blanks included, or a pair of quotes with
    // only blanks inside; four quotes in a row are a name. The cell then shows 項目 and the column
    // counted from 1, so column 0 is 項目1. A real name is shown without its outer blanks.
    const struct {
        const char* name;
        int column;
        bool unnamed;
        const char* cell;
    } cases[] = {
        {"", 0, true, "項目1"},
        {"  ", 1, true, "項目2"},
        {"　 　", 2, true, "項目3"},
        {"\"\"", 3, true, "項目4"},
        {" \" \" ", 4, true, "項目5"},
        {"\"\"\"\"", 5, false, "\"\"\"\""},
        {" 電話 ", 6, false, "電話"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUnnamedColumn(Sjis(c.name)), c.unnamed) << c.name;
        EXPECT_EQ(ColumnCellText(Sjis(c.name), c.column), Sjis(c.cell)) << c.name;
    }
}

class ImportSourceFile : public ::testing::Test {
protected:
    TempDir tmp;
    // Built from tmp, which therefore has to be declared first. The path ends in a slash.
    std::string dataPath = (tmp.path() / "data").string() + "/";
};

TEST_F(ImportSourceFile, ReadsOnlyTheFirstLine) {
    const fs::path file = tmp.WriteFile("in.csv", Sjis("顧客コード,\"名前\",住所\r\n1,2,3\r\n"));
    const ImportSourceRead r = ReadImportSource(file, dataPath);
    ASSERT_EQ(r.status, ImportSourceRead::Ok);
    EXPECT_EQ(r.names, SjisList({"顧客コード", "\"名前\"", "住所"}));

    // A file of one line without its end, and one that starts with an empty line.
    EXPECT_EQ(ReadImportSource(tmp.WriteFile("b.csv", "x,y"), dataPath).names, SjisList({"x", "y"}));
    // An empty first line still counts as a line with one blank column, so the read is Ok. Only a
    // file without any bytes is reported as empty.
    const ImportSourceRead blank = ReadImportSource(tmp.WriteFile("c.csv", "\r\nx,y\r\n"), dataPath);
    EXPECT_EQ(blank.status, ImportSourceRead::Ok);
    EXPECT_EQ(blank.names, SjisList({""}));
}

TEST(ImportSourceText, Utf8IsToldFromShiftJis) {
    // A byte-order mark settles the matter alone. Without one, the text must hold something beyond
    // ASCII and be well-formed UTF-8 throughout; when the bytes could be read either way, UTF-8
    // wins. The last case breaks off a three-byte character after two bytes, so it does not count.
    const struct {
        const char* what;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"a byte-order mark before ASCII", "\xEF\xBB\xBF" "code,name\r\n", true},
        {"Japanese in UTF-8 that also reads as Shift-JIS", "山田,佐藤", true},  // this file's own bytes
        {"Japanese in UTF-8", "東京都千代田区丸の内一丁目,ｱｲｳ", true},
        {"Japanese in Shift-JIS", Sjis("東京都千代田区丸の内一丁目,山田,ｱｲｳ,縺"), false},
        {"ASCII alone", "code,name\r\n1,a\r\n", false},
        {"nothing", "", false},
        {"a broken UTF-8 sequence", "\xE5\xB1,x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LooksLikeUtf8(c.bytes), c.utf8) << c.what;
}

TEST_F(ImportSourceFile, RefusesTheErrorFileEmptyAndMissingFiles) {
    // The error file is refused by its place and its name, whatever the case of the letters, and
    // also when reached through a link. The same name in another folder is an ordinary input file.
    const fs::path inData = tmp.WriteFile("data/inerror.TXT", "a,b\r\n");
    const fs::path elsewhere = tmp.WriteFile("other/InError.txt", "a,b\r\n");
    const fs::path empty = tmp.WriteFile("empty.csv", "");
    // The folder has to be there before the link can be made in it.
    fs::create_directories(tmp.path() / "link");
    fs::create_symlink(inData, tmp.path() / "link" / "alias.csv");

    const struct {
        fs::path file;
        ImportSourceRead::Status status;
    } cases[] = {
        {inData, ImportSourceRead::ErrorFile},
        {fs::path(dataPath) / "INERROR.txt", ImportSourceRead::ErrorFile},
        {tmp.path() / "link" / "alias.csv", ImportSourceRead::ErrorFile},
        {elsewhere, ImportSourceRead::Ok},
        {empty, ImportSourceRead::Empty},
        {tmp.path() / "none.csv", ImportSourceRead::Missing},
        {tmp.path(), ImportSourceRead::Unreadable},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadImportSource(c.file, dataPath).status, c.status) << c.file;

    EXPECT_EQ(ImportMsgErrorFile(),
              Sjis("指定したテキストファイルは  \r\nエラー時に出力するファイルと同じため  \r\n入力ファイルとして指定できません  "));
    EXPECT_EQ(ImportMsgEmptyFile(), Sjis("指定したテキストファイルには内容がありませんでした  "));
}

// ---- the commands ----

class Assignment : public ::testing::Test {
protected:
    void SetUp() override {
        // The item names come from the globals, so these start from a known state. The third
        // column has a blank name on purpose, to give the tests an unnamed column.
        ResetGlobals();
        a.LoadColumns(SjisList({"tel", "名前", "", "住所"}));
    }
    std::vector<ImportPartKind> Kinds(int item) const {
        std::vector<ImportPartKind> out;
        for (const ImportPart& p : a.Parts(item)) out.push_back(p.kind);
        return out;
    }
    ImportAssignment a;
};

// Matching needs the update mode and a file to match by; the legal form and its kind are the add
// mode's alone.
TEST(ImportOptions, OpenOnlyInTheModeAndStateTheyServe) {
    // The three expected flags are matching, the legal form and its kind. The first needs both
    // update and loaded, the second needs add mode, and the third also needs setCorp. Update mode
    // without a file thus opens none of them, even with setCorp on.
    const struct {
        bool update, loaded, setCorp;
        ImportOptionsOpen want;
    } cases[] = {
        {true, true, false, {true, false, false}},
        {true, true, true, {true, false, false}},
        {true, false, true, {false, false, false}},
        {false, true, false, {false, true, false}},
        {false, false, true, {false, true, true}},
        {false, true, true, {false, true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenImportOptions(c.update, c.loaded, c.setCorp), c.want) << c.update << c.loaded << c.setCorp;
}

TEST_F(Assignment, AFreshFileLeavesOnlySetAndFixedValueOpen) {
    // Names just the buttons that are open, and the comparison covers the whole struct, so any
    // other button found open fails the test.
    ImportButtons want;
    want.setVisible = true;
    want.setEnabled = true;
    want.addEnabled = true;
    want.constEnabled = true;
    want.allSetEnabled = true;
    EXPECT_EQ(a.Buttons(), want);
    EXPECT_EQ(a.CurrentItem(), 1);
    EXPECT_FALSE(a.AnyAssigned());
}

TEST_F(Assignment, SetThenAddFillsPartsInOrderUpToNine) {
    a.SelectItem(3);
    // The first part of an item is a Set and the later ones are Adds. The buttons change over once
    // the item holds a part.
    a.SetOrAdd(0);
    EXPECT_FALSE(a.Buttons().setVisible);
    EXPECT_TRUE(a.Buttons().addVisible);
    EXPECT_TRUE(a.Buttons().deleteEnabled && a.Buttons().rowClearEnabled && a.Buttons().allClearEnabled);
    EXPECT_TRUE(a.Buttons().upEnabled && a.Buttons().downEnabled);
    EXPECT_EQ(a.Part(3, 1), (ImportPart{ImportPartKind::Column, 0, "tel"}));

    a.SetOrAdd(2);  // the blank name
    EXPECT_EQ(a.Part(3, 2), (ImportPart{ImportPartKind::UnnamedColumn, 2, Sjis("項目3")}));
    // Two parts are in place and six more make eight, so Add is still open for the ninth.
    for (int i = 0; i < 6; ++i) a.SetOrAdd(1);
    EXPECT_TRUE(a.Buttons().addEnabled);
    EXPECT_TRUE(a.AddFixed(Sjis(" 様 ")));  // the ninth part
    // A fixed value belongs to no column, hence the -1, and it is stored without its outer blanks.
    EXPECT_EQ(a.Part(3, 9), (ImportPart{ImportPartKind::Fixed, -1, Sjis("様")}));
    EXPECT_FALSE(a.Buttons().addEnabled);
    EXPECT_FALSE(a.Buttons().constEnabled);
    // Nothing more goes in, whichever way.
    EXPECT_FALSE(a.AddFixed("x"));
    // Add is called although its button is closed: the limit of nine must hold in the command
    // itself.
    a.Add(3);
    EXPECT_EQ(a.UsedParts(3), 9);

    // Delete takes the last part of the current item, so one place is free again and both ways of
    // adding reopen.
    a.Delete();  // the ninth goes
    EXPECT_TRUE(a.Buttons().addEnabled);
    EXPECT_TRUE(a.Buttons().constEnabled);
    EXPECT_EQ(a.UsedParts(3), 8);
    for (int i = 0; i < 8; ++i) a.Delete();
    EXPECT_FALSE(a.Assigned(3));
    EXPECT_TRUE(a.Buttons().setVisible);
    EXPECT_FALSE(a.Buttons().deleteEnabled || a.Buttons().rowClearEnabled || a.Buttons().allClearEnabled);
    EXPECT_FALSE(a.Buttons().upEnabled || a.Buttons().downEnabled);
    a.Delete();  // nothing left: nothing happens
    EXPECT_EQ(a.UsedParts(3), 0);
    // The four columns are 0 to 3, so these are the numbers just outside on either side.
    for (int column : {-1, 4}) a.SetOrAdd(column);  // no such column
    EXPECT_FALSE(a.Assigned(3));
}

TEST_F(Assignment, AFixedValueOfBlanksChangesNothing) {
    // Taken beforehand to show that a refused value leaves the buttons alone as well.
    const ImportButtons before = a.Buttons();
    EXPECT_FALSE(a.AddFixed("   "));
    EXPECT_FALSE(a.AddFixed(""));
    EXPECT_FALSE(a.Assigned(1));
    EXPECT_EQ(a.Buttons(), before);
    // A first part that is a fixed value turns the buttons as Set does.
    EXPECT_TRUE(a.AddFixed("A"));
    EXPECT_TRUE(a.Buttons().addVisible);
    EXPECT_TRUE(a.Buttons().deleteEnabled);
    EXPECT_FALSE(a.Buttons().upEnabled);  // item 1
    EXPECT_TRUE(a.Buttons().downEnabled);
}

TEST(ImportItems, FixedValueLimitsAndNames) {
    ResetGlobals();
    // The user's own names replace the default ones. Keyword index 2 is item 57, so the keywords
    // count from item 55; protected memo index 9 is item 73, so those count from 64.
    G().gKeywordNames[2] = Sjis("趣味");
    G().gProtectMemoNames[9] = Sjis("秘密");
    const struct {
        int item;
        int limit;
        const char* name;
    } cases[] = {{3, 13, "電話番号"}, {24, 30, "名前"}, {63, 0, "備考"}, {57, 100, "趣味"}, {73, 60, "秘密"}, {79, 8, "登録時刻"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ImportConstMaxLength(c.item), c.limit) << c.item;
        EXPECT_EQ(ImportItemName(c.item), Sjis(c.name)) << c.item;
    }
}

TEST_F(Assignment, UpAndDownExchangeAllNinePartsWithTheNeighbour) {
    a.SelectItem(5);
    a.Set(0);
    a.Add(1);
    a.SelectItem(6);
    a.Set(3);
    // Copies taken before the move. Item 5 has two parts and item 6 one, so an exchange that left
    // a part behind would show.
    const ImportParts five = a.Parts(5), six = a.Parts(6);
    a.Up();
    // The selection goes along with the moved parts, which is why Down straight afterwards undoes
    // the move.
    EXPECT_EQ(a.CurrentItem(), 5);
    EXPECT_EQ(a.Parts(5), six);
    EXPECT_EQ(a.Parts(6), five);
    a.Down();
    EXPECT_EQ(a.CurrentItem(), 6);
    EXPECT_EQ(a.Parts(5), five);
    EXPECT_EQ(a.Parts(6), six);

    // Item 1 has no neighbour above and item 79 none below. An item without parts cannot be moved
    // at all, even from the middle of the list.
    const struct {
        int item;
        bool assign;
        bool up, down;
    } cases[] = {{1, true, false, true}, {79, true, true, false}, {40, false, false, false}, {40, true, true, true}};
    for (const auto& c : cases) {
        a.AllClear();
        a.SelectItem(c.item);
        if (c.assign) a.Set(0);
        EXPECT_EQ(a.Buttons().upEnabled, c.up) << c.item;
        EXPECT_EQ(a.Buttons().downEnabled, c.down) << c.item;
        const ImportParts before = a.Parts(c.item);
        // A closed command is called all the same and must change neither the selection nor the
        // parts.
        if (!c.up) a.Up();
        if (!c.down) a.Down();
        EXPECT_EQ(a.CurrentItem(), c.item) << c.item;
        EXPECT_EQ(a.Parts(c.item), before) << c.item;
    }
}

TEST_F(Assignment, RowClearAndAllClear) {
    a.SelectItem(2);
    a.Set(0);
    a.SelectItem(9);
    a.Set(1);
    // Clears the current item, 9, and nothing else. Item 2 keeps its part, so clearing all stays
    // open although the current row is empty.
    a.RowClear();
    EXPECT_FALSE(a.Assigned(9));
    EXPECT_TRUE(a.Buttons().allClearEnabled);  // item 2 still is
    EXPECT_TRUE(a.Buttons().setVisible);
    // Also takes the selection back to item 1, not just the parts away.
    a.AllClear();
    EXPECT_FALSE(a.AnyAssigned());
    EXPECT_EQ(a.CurrentItem(), 1);
    EXPECT_FALSE(a.Buttons().allClearEnabled);
}

TEST_F(Assignment, SelectingAFullItemClosesAddAndFixedValue) {
    a.SelectItem(4);
    a.Set(0);
    // One part from Set and eight from Add make the full nine.
    for (int i = 0; i < 8; ++i) a.Add(0);
    // The buttons follow the item selected: going to an empty item opens them, and coming back to
    // the full one closes Add and the fixed value again.
    a.SelectItem(5);
    EXPECT_TRUE(a.Buttons().setVisible);
    EXPECT_TRUE(a.Buttons().constEnabled);
    a.SelectItem(4);
    EXPECT_TRUE(a.Buttons().addVisible);
    EXPECT_FALSE(a.Buttons().addEnabled);
    EXPECT_FALSE(a.Buttons().constEnabled);
}

// ---- automatic assignment ----

struct AutoCase {
    std::vector<const char*> columns;
    // item, the columns of its parts
    std::vector<std::pair<int, std::vector<int>>> parts;
};

TEST(AutoAssignment, MatchesColumnNamesAsTheTableSays) {
    ResetGlobals();
    // Letter case, full-width letters, outer blanks and surrounding quotes make no difference to a
    // match. 都道府県 and 住所 both go into item 10 in column order, whereas of 連名 and 連名１ only the
    // column that comes first is taken for item 31, whichever it is. Blank columns match nothing.
    const AutoCase cases[] = {
        {{"tel"}, {{3, {0}}}},
        {{"TEL"}, {{3, {0}}}},
        {{"ＴＥＬ"}, {{3, {0}}}},
        {{" 電話番号1 "}, {{3, {0}}}},
        {{"都道府県", "住所", "住所２"}, {{10, {0, 1}}, {11, {2}}}},
        {{"\"電話\""}, {{3, {0}}}},
        {{"\"氏名\"", "\"郵便番号\"", " \"TEL\" ", "\"\""}, {{3, {2}}, {9, {1}}, {24, {0}}}},
        {{"連名", "連名１"}, {{31, {0}}}},
        {{"連名１", "連名"}, {{31, {0}}}},
        {{"e-mail1", "メール"}, {{29, {0}}}},
        {{"緯度(msec)", "フリガナ（会社）"}, {{15, {0}}, {20, {1}}}},
        {{"", "名前"}, {{24, {1}}}},
    };
    for (const AutoCase& c : cases) {
        ImportAssignment a;
        std::vector<std::string> cols;
        for (const char* s : c.columns) cols.push_back(Sjis(s));
        a.LoadColumns(cols);
        a.AutoSetAll();
        std::vector<std::pair<int, std::vector<int>>> got;
        // Collects each item that got a part, so an assignment the case does not list fails it
        // just as a lacking one does.
        for (int item = 1; item <= kImportItemCount; ++item) {
            std::vector<int> columns;
            for (const ImportPart& p : a.Parts(item))
                if (!p.Empty()) columns.push_back(p.column);
            if (!columns.empty()) got.emplace_back(item, columns);
        }
        EXPECT_EQ(got, c.parts) << cp932::ToUtf8Lossy(cols.front());
    }
}

TEST(AutoAssignment, TheCellShowsTheListsNameAndKeywordNamesCount) {
    ResetGlobals();
    // Gives a keyword the same name as item 21, so the one column 部署 must be assigned to both item
    // 21 and item 56.
    G().gKeywordNames[1] = Sjis("部署");
    ImportAssignment a;
    a.LoadColumns(SjisList({"tel", " 部署", "キーワード１"}));
    a.AutoSetAll();
    // The file has the name in small letters, but the cell takes the spelling of the match list. A
    // Set by hand keeps the file's own spelling instead.
    EXPECT_EQ(a.Part(3, 1).text, "TEL");
    EXPECT_EQ(a.Part(21, 1), (ImportPart{ImportPartKind::Column, 1, Sjis("部署")}));
    EXPECT_EQ(a.Part(56, 1), (ImportPart{ImportPartKind::Column, 1, Sjis("部署")}));
    EXPECT_EQ(a.Part(55, 1).column, 2);
    // The buttons follow item 1, which nothing took.
    EXPECT_TRUE(a.Buttons().setVisible);
    EXPECT_TRUE(a.Buttons().allClearEnabled);
    EXPECT_FALSE(a.Buttons().upEnabled);
}

TEST(AutoAssignment, ReplacesWhatWasThereAndSkipsBlankUserNames) {
    ResetGlobals();
    G().gProtectMemoNames[0] = "";
    ImportAssignment a;
    a.LoadColumns(SjisList({"", "名前"}));
    // Assigned by hand beforehand, to show that the automatic assignment starts from nothing and
    // does not keep it.
    a.SelectItem(50);
    a.Set(1);
    a.AutoSetAll();
    EXPECT_FALSE(a.Assigned(50));
    EXPECT_FALSE(a.Assigned(64));  // a blank column is no protected memo left unnamed
    EXPECT_EQ(a.Part(24, 1).column, 1);
    EXPECT_EQ(a.CurrentItem(), 1);
}

}  // namespace
}  // namespace qv
