/*
 * Checks how the columns of a printed list are described, stored and edited, from the table of
 * print items through template files to the column editor. Most template tests write a small file
 * into a temporary folder, read or load it, and compare the names and columns that come out; the
 * saving tests then read the file back to see what reached the disk. A column is an item number, a
 * width and an alignment, kept in a file as three comma lists of equal length. Message boxes are
 * scripted, so an answer is queued before the call that asks for it, and boxes are numbered from 0
 * across the whole test.
 */
#include "printdialogs/core/ListPrt.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "tests/support/ReproFiles.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace qv;
using text::Sjis;
namespace fs = std::filesystem;

// Builds one template section with CRLF line ends. The three lists run in parallel: the n-th entry
// of each belongs to the n-th column. Nothing is checked here, so the tests can also build
// sections the reader must refuse.
std::string Section(const std::string& name, const std::string& no, const std::string& size, const std::string& align) {
    return "[" + name + "]\r\nItemNo=" + no + "\r\nItemSize=" + size + "\r\nItemAlign=" + align + "\r\n";
}

// A section that reading accepts: two commas in each list, giving the columns {1, 4, 0}, {16, 50,
// 0} and {4, 13, 2}.
std::string Valid(const std::string& name) { return Section(name, "1,16,4", "4,50,13", "0,0,2"); }

// Opened in binary mode so that CRLF pairs and stray bytes come back unchanged. A file that can't
// be opened also gives an empty string, so a caller that expects an empty file must check
// separately that it exists.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps the order of the list, so comparing the result checks positions as well as names.
std::vector<std::string> Names(const TListTemplateList& list) {
    std::vector<std::string> names;
    for (const auto& t : list) names.push_back(t.Name);
    return names;
}

// The user's names fill two runs of the table: keyword n becomes item 35 + n (36 to 43) and memo n
// becomes item 44 + n (45 to 54). Item 44 lies between the runs and takes neither.
TEST(ListPrtItems, TableAndUserNames) {
    std::array<std::string, 8> keywords;
    std::array<std::string, 10> memos;
    for (int i = 0; i < 8; ++i) keywords[std::size_t(i)] = "kw" + std::to_string(i + 1);
    for (int i = 0; i < 10; ++i) memos[std::size_t(i)] = "memo" + std::to_string(i + 1);
    const TItemFormats f = BuildItemFormats(keywords, memos);
    EXPECT_EQ(f[0].Caption, Sjis("＜空白＞"));
    EXPECT_EQ(f[5].Caption, Sjis("代表電話"));
    EXPECT_EQ(f[5].Align, 1);
    EXPECT_EQ(f[11].Width, 50);
    EXPECT_EQ(f[35].Caption, Sjis("連名マイナンバー５"));
    EXPECT_EQ(f[36].Caption, "kw1");
    EXPECT_EQ(f[43].Caption, "kw8");
    EXPECT_EQ(f[45].Caption, "memo1");
    EXPECT_EQ(f[54].Caption, "memo10");
    EXPECT_EQ(f[55].Caption, Sjis("保護フリーメモ"));
    EXPECT_EQ(f[56].Align, 1);
    EXPECT_EQ(f[62].Caption, Sjis("更新時刻"));
    for (const TItemFormat& item : f) EXPECT_EQ(item.MaxWidth, 999);
    EXPECT_EQ(GetItemFormat(f, 62).Caption, f[62].Caption);
    // Valid items are 0 to 62. A number on either side of that range gets an empty format instead
    // of reading outside the table.
    EXPECT_EQ(GetItemFormat(f, 63).Caption, "");
    EXPECT_EQ(GetItemFormat(f, -1).Width, 0);
    EXPECT_TRUE(IsProtectedItem(15));
    EXPECT_TRUE(IsProtectedItem(33));
    EXPECT_TRUE(IsProtectedItem(55));
    EXPECT_FALSE(IsProtectedItem(44));
    EXPECT_FALSE(IsProtectedItem(56));
}

TEST(ListPrtCommaLists, CountSplitJoin) {
    EXPECT_EQ(CountCommas(""), 0);
    EXPECT_EQ(CountCommas("1,2,3"), 2);
    EXPECT_EQ(CountCommas(Sjis("表,ソ,")), 2);  // trail bytes 0x5C/0x5C do not disturb the walk
    EXPECT_EQ(JoinCommaList({1, 16, 0}), "1,16,0");
    EXPECT_EQ(SplitCommaList("1,16,0"), (std::vector<int>{1, 16, 0}));
    // Splitting is strict: an empty part, a space or a letter makes the whole list fail, not just
    // the part concerned.
    EXPECT_FALSE(SplitCommaList("1,,2"));
    EXPECT_FALSE(SplitCommaList("1, 2"));
    EXPECT_FALSE(SplitCommaList("1,x"));
    const TListPrintColumns cols = {{1, 4, 0}, {0, 2, 0}, {16, 50, 2}};
    const TColumnLists lists = FormatColumnLists(cols);
    EXPECT_EQ(lists.ItemNo, "1,0,16");
    EXPECT_EQ(lists.ItemSize, "4,2,50");
    EXPECT_EQ(lists.ItemAlign, "0,0,2");
    // Formatting and parsing must be exact inverses, or a template would change each time it was
    // saved and read.
    EXPECT_EQ(ParseColumnLists(lists.ItemNo, lists.ItemSize, lists.ItemAlign), cols);
}

TEST(ListPrtTemplates, ReadingRules) {
    // The oversized lists start with one entry and gain 100 more, making 101 entries and 100
    // commas. Sizes and alignments grow in step, so differing counts can't be the reason the
    // section is skipped.
    std::string twelve, bigFirst, hundredCommas = "0", sizes = "2", aligns = "0";
    for (int i = 1; i <= 12; ++i) twelve += Valid("t" + std::to_string(i));
    for (int i = 0; i < 100; ++i) {
        hundredCommas += ",0";
        sizes += ",2";
        aligns += ",0";
    }
    bigFirst = Section("big", hundredCommas, sizes, aligns);
    // Eleven valid sections follow the oversized one. Had it taken one of the ten places, t10
    // would be missing from the result; t11 is past the limit either way.
    for (int i = 1; i <= 11; ++i) bigFirst += Valid("t" + std::to_string(i));
    std::vector<std::string> firstTen;
    for (int i = 1; i <= 10; ++i) firstTen.push_back("t" + std::to_string(i));

    const struct {
        const char* what;
        std::string file;
        std::vector<std::string> names;
    } cases[] = {
        {"12 valid sections: the first 10", twelve, firstTen},
        {"100 commas: skipped and not counted", bigFirst, firstTen},
        {"counts differ", Section("a", "1,2", "4,12", "0") + Valid("b"), {"b"}},
        {"a part that is no number", Section("a", "1,2", "4,x", "0,0") + Valid("b"), {"b"}},
        {"a missing key", "[a]\r\nItemNo=1\r\nItemSize=4\r\n" + Valid("b"), {"b"}},
        {"an empty value", Section("a", "1", "", "0") + Valid("b"), {"b"}},
        {"no file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::path file = dir.path() / "LstPrint.tpl";
        // An empty text means that no file is written, so the reader is given a path that does not
        // exist and must leave the list empty.
        if (!c.file.empty()) dir.WriteFile("LstPrint.tpl", c.file);
        TListTemplateList list;
        ReadTemplateFile(file, list);
        EXPECT_EQ(Names(list), c.names);
    }
}

TEST(ListPrtTemplates, ColumnsAsRead) {
    TempDir dir;
    dir.WriteFile("a.tpl", Section("blanks", "0,1,0,0", "2,4,3,2", "0,2,0,0") +
                               Section("odd", "16,16,99,4", "0,5000,7,13", "9,1,0,2"));
    TListTemplateList list;
    ReadTemplateFile(dir.path() / "a.tpl", list);
    ASSERT_EQ(list.size(), 2u);
    // The blank item any number of times.
    EXPECT_EQ(list[0].Columns, (TListPrintColumns{{0, 2, 0}, {1, 4, 2}, {0, 3, 0}, {0, 2, 0}}));
    // Hand-edited entries the window could not show: a second use and an unknown item are
    // dropped, widths and alignments brought into range.
    EXPECT_EQ(list[1].Columns, (TListPrintColumns{{16, 1, 0}, {4, 13, 2}}));
}

TEST(ListPrtTemplates, TheShippedFileReadsWhole) {
    const fs::path file = test_folders::Program() / "Common" / "LstPrint.tpl";
    ASSERT_TRUE(fs::exists(file));
    TListTemplateList list;
    ReadTemplateFile(file, list);
    // At least three, so that templates can be added to the shipped file after these. It is an
    // assertion because the next lines index the list.
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0].Name, Sjis("住所録"));
    EXPECT_EQ(list[1].Name, Sjis("電話帳"));
    EXPECT_EQ(list[2].Name, Sjis("宛名一覧"));
    // The same file is read again as plain ini text, which gives the raw lists to compare with the
    // parsed columns.
    const IniFile ini(file);
    for (const TListTemplate& t : list) {
        SCOPED_TRACE(t.Name);
        // Nothing was dropped or brought into range on reading.
        EXPECT_EQ(FormatColumnLists(t.Columns).ItemNo, ini.ReadString(t.Name, "ItemNo", ""));
        EXPECT_EQ(FormatColumnLists(t.Columns).ItemSize, ini.ReadString(t.Name, "ItemSize", ""));
    }
}

// Gives each test its own program folder with one shipped template, and an empty data folder for
// the user's templates. The globals are reset before the formats are built so that names set by an
// earlier test can't carry over.
class ListPrtTemplatesFile : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        formats = BuildItemFormats();
        dir.WriteFile("exe/Common/LstPrint.tpl", Valid(Sjis("住所録")));
        fs::create_directories(data());
    }
    fs::path exe() const { return dir.path() / "exe"; }
    fs::path data() const { return dir.path() / "data"; }
    fs::path custom() const { return data() / "LPCustom.tpl"; }

    TempDir dir;
    ScriptedMessageBox boxes;
    TItemFormats formats;
};

// The reserved entries shift the user's own: "mine" is at index 2 when there is a last layout and
// at index 1 when there is none. OwnCount leaves the reserved entries out.
TEST_F(ListPrtTemplatesFile, LoadPutsTheReservedEntriesFirst) {
    dir.WriteFile("data/LPCustom.tpl", Valid("mine"));
    TListTemplates t;
    t.Load(exe(), data(), {1, 16, 4}, {{4, 13, 0}}, formats);
    EXPECT_EQ(Names(t.Shipped), std::vector<std::string>{Sjis("住所録")});
    EXPECT_EQ(Names(t.Custom), (std::vector<std::string>{LastLayoutName(), ListLayoutName(), "mine"}));
    EXPECT_TRUE(t.HasLastLayout);
    // The list layout is given as item numbers only; widths and alignments come from the formats,
    // so item 16 gets 50 and item 4 gets 13.
    EXPECT_EQ(t.Custom[1].Columns, (TListPrintColumns{{1, 4, 0}, {16, 50, 0}, {4, 13, 0}}));
    EXPECT_EQ(t.OwnCount(), 1);

    TListTemplates noLast;
    noLast.Load(exe(), data(), {1}, {}, formats);
    EXPECT_FALSE(noLast.HasLastLayout);
    EXPECT_EQ(Names(noLast.Custom), (std::vector<std::string>{ListLayoutName(), "mine"}));
    // The result is the index of the updated entry, 0 here because no last layout stands before
    // it.
    EXPECT_EQ(noLast.UpdateListLayout({5}, formats), 0);
    EXPECT_EQ(noLast.Custom[0].Columns, (TListPrintColumns{{5, 4, 1}}));
}

TEST_F(ListPrtTemplatesFile, ADamagedTemplateIsRefusedOnReadingWithAMessage) {
    // The reproducer's first section is named "'y" + a kanji + a lead byte followed by a control
    // byte; its second has no lists. Before, the name was read cut and lost at the next save.
    const std::string damaged = ReadAll(qv::ReproFile("listtpl-LPCustom-invalid-name.tpl"));
    // Without this check, a reproducer that could not be read would pass as an empty text and the
    // cases would test nothing.
    ASSERT_FALSE(damaged.empty());
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> own;
    } const cases[] = {
        {"the reproducer", damaged, {}},
        {"among sound ones", Valid("a") + damaged + "\r\n" + Valid("b"), {"a", "b"}},
        {"a bracket no save could write", Valid("a") + Section("x]y", "1", "4", "0"), {"a"}},
        {"a section without a name", Valid("a") + Section("", "1", "4", "0"), {"a"}},
        // Read with no column at all, the template was saved with empty lists, which no reading
        // takes: it was lost at the next save.
        {"no column the window could show", Valid("a") + Section("c", "-3,999", "4,4", "0,0"), {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.WriteFile("data/LPCustom.tpl", c.file);
        const std::size_t before = boxes.Count();
        boxes.QueueAnswer(IDOK);
        TListTemplates t;
        t.Load(exe(), data(), {1}, {}, formats);
        // No last layout was passed, so the list layout comes first and the sound templates follow
        // in file order.
        EXPECT_EQ(Names(t.Custom), [&] {
            std::vector<std::string> names{ListLayoutName()};
            names.insert(names.end(), c.own.begin(), c.own.end());
            return names;
        }());
        // One message for each load, however many sections were refused: the reproducer alone has
        // two.
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_TRUE(boxes.TextIs(before, "テンプレートファイルが壊れているため一部のテンプレートを読み込めませんでした  \r\n" +
                                             custom().string() + "  "));
        EXPECT_TRUE(boxes.FlagsAre(before, MB_OK | MB_ICONWARNING));
        // Reading changed nothing on disk.
        EXPECT_EQ(ReadAll(custom()), c.file);
    }
    // A sound file says nothing.
    dir.WriteFile("data/LPCustom.tpl", Valid("a"));
    const std::size_t before = boxes.Count();
    TListTemplates t;
    t.Load(exe(), data(), {1}, {}, formats);
    EXPECT_EQ(boxes.Count(), before);
}

TEST_F(ListPrtTemplatesFile, SavingOverTheSelectedNameAndRefusingAnothers) {
    dir.WriteFile("data/LPCustom.tpl", Valid("Alpha") + Valid("beta"));
    TListTemplates t;
    t.Load(exe(), data(), {1}, {}, formats);  // ListLayout, Alpha (1), beta (2)
    const TListPrintColumns cols = {{21, 14, 0}, {0, 2, 0}};

    // The name is trimmed before it is compared. It may match an existing one only at the index
    // passed as selected, here 1, and the result is the index written to.
    EXPECT_EQ(t.SaveTemplate("  Alpha ", 1, cols, data()), 1);  // the selected one: overwritten
    EXPECT_EQ(t.Custom[1].Columns, cols);
    EXPECT_EQ(boxes.Count(), 0u);

    const struct {
        const char* what;
        std::string name;
        const char* message;
    } refusals[] = {
        {"another's name, other case", "ALPHA", "同じ名称のカスタムテンプレートが保存されています  \r\n別の名称で保存してください  "},
        {"no name", "   ", "保存するにはテンプレート名をつけてください  "},
        {"reserved", ListLayoutName(), "その名称はアプリケーションで使われています  \r\n別の名称で保存してください  "},
        {"a bracket", "a]b", "テンプレート名に使用できない文字が含まれています  "},
        {"a line break", "a\nb", "テンプレート名に使用できない文字が含まれています  "},
        {"not CP932", "a\x81", "テンプレート名に使用できない文字が含まれています  "},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        const std::size_t before = boxes.Count();
        boxes.QueueAnswer(IDOK);
        // Index 2 is "beta", so "ALPHA" clashes with entry 1, which is not the selected one. The
        // comparison ignores case.
        EXPECT_FALSE(t.SaveTemplate(r.name, 2, {{3, 20, 0}}, data()));
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_TRUE(boxes.TextIs(before, r.message));
        EXPECT_TRUE(boxes.FlagsAre(before, MB_OK | MB_ICONINFORMATION));
    }
    EXPECT_EQ(Names(t.Custom), (std::vector<std::string>{ListLayoutName(), "Alpha", "beta"}));

    // A new name is appended even though index 0, the list layout, is selected. The reserved entry
    // stays as it was.
    EXPECT_EQ(t.SaveTemplate("gamma", 0, {{3, 20, 0}}, data()), 3);  // new: appended
    TListTemplateList reread;
    ReadTemplateFile(custom(), reread);
    // The list layout is absent from the file: only the user's own templates are written.
    EXPECT_EQ(Names(reread), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(reread[0].Columns, cols);
}

TEST_F(ListPrtTemplatesFile, TenOwnTemplatesAreTheLimit) {
    std::string ten;
    for (int i = 1; i <= 10; ++i) ten += Valid("t" + std::to_string(i));
    dir.WriteFile("data/LPCustom.tpl", ten);
    TListTemplates t;
    // A last layout is passed too, so the list holds twelve entries. The limit of ten counts only
    // the user's own.
    t.Load(exe(), data(), {1}, {{1, 4, 0}}, formats);
    EXPECT_EQ(t.OwnCount(), 10);
    EXPECT_FALSE(t.CanSaveMore());
    EXPECT_FALSE(t.SaveTemplate("t11", 0, {{1, 4, 0}}, data()));
    EXPECT_EQ(t.OwnCount(), 10);
}

TEST_F(ListPrtTemplatesFile, DeletingEveryOwnTemplateLeavesAnEmptyFile) {
    dir.WriteFile("data/LPCustom.tpl", Valid("a") + Valid("b"));
    TListTemplates t;
    t.Load(exe(), data(), {1}, {{1, 4, 0}}, formats);

    boxes.QueueAnswers({IDOK, IDOK});
    EXPECT_FALSE(t.DeleteTemplate(LastLayoutName(), data()));
    EXPECT_TRUE(boxes.TextIs(0, "その名称はアプリケーションで使われているため  \r\n削除できません  "));
    EXPECT_FALSE(t.DeleteTemplate("zzz", data()));
    EXPECT_TRUE(boxes.TextIs(1, "指定したテンプレート名が見つかりません  "));

    boxes.QueueAnswer(IDNO);
    // Answering no must leave both the list and its count alone, so "a" is still there to be
    // deleted below.
    EXPECT_FALSE(t.DeleteTemplate("a", data()));
    EXPECT_TRUE(boxes.TextIs(2, "「a」  \r\n\r\nこのテンプレートを削除してもよろしいですか？  "));
    EXPECT_TRUE(boxes.FlagsAre(2, MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(t.OwnCount(), 2);

    boxes.QueueAnswers({IDYES, IDYES});
    EXPECT_TRUE(t.DeleteTemplate("a", data()));
    TListTemplateList left;
    ReadTemplateFile(custom(), left);
    EXPECT_EQ(Names(left), std::vector<std::string>{"b"});
    EXPECT_TRUE(t.DeleteTemplate(" b ", data()));
    EXPECT_EQ(Names(t.Custom), (std::vector<std::string>{LastLayoutName(), ListLayoutName()}));
    // Checked first because ReadAll gives an empty string for a missing file as well. The file
    // must remain, emptied, once the last own template is gone.
    ASSERT_TRUE(fs::exists(custom()));
    EXPECT_EQ(ReadAll(custom()), "");
}

TEST_F(ListPrtTemplatesFile, AFileThatCannotBeWrittenKeepsTheListAsItWas) {
    dir.WriteFile("data/LPCustom.tpl", Valid("a"));
    TListTemplates t;
    t.Load(exe(), data(), {1}, {}, formats);
    fs::remove_all(data());  // the folder is gone: nothing can be written
    boxes.QueueAnswer(IDOK);
    EXPECT_FALSE(t.SaveTemplate("new", 0, {{1, 4, 0}}, data()));
    // The list in memory must match the disk, so a template that could not be written must not
    // appear in it.
    EXPECT_EQ(Names(t.Custom), (std::vector<std::string>{ListLayoutName(), "a"}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.TextUtf8(0).find("保存できませんでした"), std::string::npos);
}

TEST(ListPrtColumns, EditingRules) {
    ScriptedMessageBox boxes;
    const TItemFormats f = BuildItemFormats();
    TColumnEditor ed;
    EXPECT_TRUE(ed.Add(16, 0, f));
    EXPECT_TRUE(ed.Add(4, 99, f));  // the end row: appended
    EXPECT_TRUE(ed.Add(0, 1, f));
    EXPECT_TRUE(ed.Add(0, 0, f));
    EXPECT_FALSE(ed.Add(16, 0, f));  // in use already
    // Steps to this order: 16; then 16, 4; then 16, 0, 4; then 0, 16, 0, 4. Widths and alignments
    // come from the formats.
    EXPECT_EQ(ed.Columns, (TListPrintColumns{{0, 2, 0}, {16, 50, 0}, {0, 2, 0}, {4, 13, 0}}));
    const std::vector<int> free = ed.FreeItems();
    EXPECT_EQ(free.size(), 61u);  // 63 less items 4 and 16; the blank stays
    EXPECT_EQ(free.front(), 0);

    EXPECT_FALSE(ed.CanMoveUp(0));
    // Item 4 changes places with the blank above it, giving 0, 16, 4, 0. Index 4 equals the number
    // of columns and stands for the end row, which can't be moved or given a width.
    EXPECT_TRUE(ed.MoveUp(3));
    EXPECT_FALSE(ed.MoveDown(3));  // the last column
    EXPECT_FALSE(ed.MoveDown(4));  // the end row
    EXPECT_EQ(ed.Columns[2].Item, 4);

    EXPECT_TRUE(ed.SetWidth(0, 999));
    EXPECT_FALSE(ed.SetWidth(0, 1000));
    EXPECT_FALSE(ed.SetWidth(0, 0));
    EXPECT_FALSE(ed.SetWidth(4, 5));  // the end row
    EXPECT_TRUE(ed.SetAlign(1, 2));
    EXPECT_FALSE(ed.SetAlign(1, 3));
    EXPECT_EQ(ed.Columns[0].Width, 999);
    EXPECT_EQ(ed.Columns[1].Align, 2);

    // The 0 is the number of the item removed, not a failure. That leaves 0, 16, 4, so the next
    // call finds 16 at index 1.
    EXPECT_EQ(ed.Remove(99), 0);  // the end row: the last column (a blank)
    EXPECT_EQ(ed.Remove(1), 16);
    EXPECT_EQ(ed.Count(), 2);
    ed.Clear();
    EXPECT_FALSE(ed.Remove(0));

    // Blanks are used because no other item may appear twice, and the table has only 63 items, too
    // few to reach 100.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(ed.Add(0, i, f));
    boxes.QueueAnswer(IDOK);
    EXPECT_FALSE(ed.Add(0, 0, f));
    EXPECT_EQ(ed.Count(), 100);
    // A single box in the whole test: the refusals further up, such as an item in use or a width
    // of 1000, are silent, and only the column limit brings a message.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "設定できる項目数は100項目です  \r\nこれ以上追加できません  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
}

}  // namespace
