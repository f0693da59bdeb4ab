/*
 * Checks the fixed tables of list columns and sort kinds, and how the list settings travel between
 * ini text and TAdrsListSettings. Text built in memory goes through ReadItemNames or
 * ReadListSettings, and ShownIds turns the resulting slots into column Ids for comparison. The
 * last test goes through a real file in a temporary folder instead. Tests that change the names in
 * G() reset the globals before and after, since those outlive a single test.
 */
#include "app/books/AdrsListDefs.h"

#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using text::Sjis;

// The content is passed as text with an empty path; converting it to Shift-JIS lets values read
// from it be compared with Sjis literals.
IniFile Ini(std::string_view utf8) { return IniFile(std::filesystem::path(), Sjis(utf8)); }

// Both ends are included: Seq(0, 3) gives "0,1,2,3", while Seq(0, 3, "50") uses the range only as
// a count and gives "50,50,50,50".
std::string Seq(int from, int to, const std::string& each = "") {
    std::string s;
    for (int i = from; i <= to; ++i) s += (i > from ? "," : "") + (each.empty() ? std::to_string(i) : each);
    return s;
}

// ShownColumns yields slots, not Ids; after a reorder the two differ, so each slot is looked up in
// Columns.
std::vector<int> ShownIds(const TAdrsListSettings& s) {
    std::vector<int> ids;
    for (int slot : ShownColumns(s)) ids.push_back(s.Columns[static_cast<std::size_t>(slot)].Id);
    return ids;
}

const std::vector<int> kDefaultShown = {0, 1, 3, 4, 10, 13, 14, 19};

TEST(AdrsListColumns, Table) {
    // A row's Id equals its position, so an Id can serve directly as the table index.
    for (int row = 0; row < kAdrsListColumnCount; ++row) EXPECT_EQ(AdrsListColumn(row)->Id, row);
    EXPECT_EQ(AdrsListColumn(50), nullptr);
    EXPECT_EQ(AdrsListColumn(0)->Alignment, kAlignRight);
    EXPECT_EQ(AdrsListColumn(43)->Alignment, kAlignCenter);
    EXPECT_EQ(AdrsListColumn(43)->PrintItem, 56);
    EXPECT_EQ(AdrsListColumn(12)->PrintItem, 14);
    EXPECT_EQ(AdrsListColumn(9)->Caption, Sjis("〒"));
    EXPECT_EQ(AdrsListColumn(49)->DefaultWidth, 72);
}

TEST(AdrsListColumns, KeywordCaptionsFollowTheNames) {
    ResetGlobals();
    // The names count from zero: entry 2 supplies both column 36 and sort kind 10, while column 42
    // keeps its fixed caption.
    G().gKeywordNames[2] = Sjis("趣味");
    EXPECT_EQ(ColumnCaption(36), Sjis("趣味"));
    EXPECT_EQ(ColumnCaption(42), Sjis("備考"));
    EXPECT_EQ(SortItemCaption(10), Sjis("趣味順"));
    EXPECT_EQ(SortItemCaption(4), Sjis("住所順"));
    EXPECT_EQ(AdrsListSortItem(4)->IndexName, "Adrs");
    EXPECT_EQ(AdrsListSortItem(0)->IndexName, "");
    EXPECT_EQ(AdrsListSortItem(15)->Caption, Sjis("キーワード８順"));
    EXPECT_EQ(AdrsListSortItem(16), nullptr);
    ResetGlobals();
}

TEST(AdrsListIni, ItemNamesAndModes) {
    // Keys count from 1 and arrays from 0, so Mode10 lands in ProtectMemoModes[9]. An empty or
    // absent name falls back to its numbered default, and an absent or unusable mode to 6.
    const TItemNames n = ReadItemNames(Ini("[KEYWORD]\r\nName1=趣味\r\nName2=\r\nMode1=3\r\nMode2=8\r\nMode3=x\r\n"
                                           "[PROTECT MEMO]\r\nMode10=1\r\n"));
    EXPECT_EQ(n.KeywordNames[0], Sjis("趣味"));
    EXPECT_EQ(n.KeywordNames[1], Sjis("キーワード２"));
    EXPECT_EQ(n.KeywordNames[7], Sjis("キーワード８"));
    EXPECT_EQ(n.KeywordModes[0], 6);  // 3 is no input mode
    EXPECT_EQ(n.KeywordModes[1], 8);
    EXPECT_EQ(n.KeywordModes[2], 6);
    EXPECT_EQ(n.ProtectMemoNames[9], Sjis("保護メモ１０"));
    EXPECT_EQ(n.ProtectMemoModes[9], 1);
    EXPECT_EQ(n.ProtectMemoModes[0], 6);
}

TEST(AdrsListIni, DefaultsWhenTheFileHasNone) {
    const TAdrsListSettings s = DefaultListSettings(96);
    EXPECT_EQ(ShownIds(s), kDefaultShown);
    EXPECT_EQ(s.Columns[10].Width, 232);
    EXPECT_EQ(s.ViewGroup, 0);
    EXPECT_EQ(s.SortType, 0);
    EXPECT_TRUE(s.SortDir);
    // 56 pixels at 96 dpi become 56 * 144 / 96 = 84.
    EXPECT_EQ(DefaultListSettings(144).Columns[0].Width, 84);
}

struct HeaderCase {
    const char* name;
    std::string index, width, view;
    std::vector<int> shown;
    int width0;  // width of slot 0
};

TEST(AdrsListIni, HeaderLists) {
    const std::string ids = "49," + Seq(0, 48);  // column 49 first
    // width0 tells the outcomes apart: 56 is column 0's default, so the whole order was rejected;
    // 72 is column 49's default, so the order held but the widths did not; 50 is the width given.
    // In "all given" only the value 1 shows a column, neither 0 nor 2.
    const std::vector<HeaderCase> cases = {
        {"49 Ids: defaults", Seq(0, 48), Seq(0, 49, "50"), Seq(0, 49, "1"), kDefaultShown, 56},
        {"all given", ids, Seq(0, 49, "50"), "1,0," + Seq(2, 49, "2"), {49}, 50},
        {"an Id that is not a number", "x," + Seq(1, 49), Seq(0, 49, "50"), Seq(0, 49, "1"), kDefaultShown, 56},
        {"widths of the wrong length: default widths and visibility", ids, Seq(0, 48, "50"), Seq(0, 49, "1"),
         {0, 1, 3, 4, 10, 13, 14, 19}, 72},
        {"a width that is not a number", ids, "5a," + Seq(1, 49, "50"), Seq(0, 49, "1"), {0, 1, 3, 4, 10, 13, 14, 19},
         72},
        {"visibility of the wrong length", ids, Seq(0, 49, "50"), "1", {0, 1, 3, 4, 10, 13, 14, 19}, 50},
    };
    for (const auto& c : cases) {
        TAdrsListSettings s;
        ReadListSettings(Ini("[HEADER]\r\nHeaderIndex=" + c.index + "\r\nHeaderWidth=" + c.width +
                             "\r\nHeaderView=" + c.view + "\r\n"),
                         s, 96);
        auto shown = ShownIds(s);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(s.Columns[0].Width, c.width0) << c.name;
    }
}

TEST(AdrsListIni, UnknownIdKeepsTheSlotsItem) {
    TAdrsListSettings s;
    s.Columns[1].Item = 7;
    ReadListSettings(Ini("[HEADER]\r\nHeaderIndex=0,77," + Seq(2, 49) + "\r\n"), s, 96);
    EXPECT_EQ(s.Columns[1].Id, 77);
    EXPECT_EQ(s.Columns[1].Item, 7);
    EXPECT_EQ(s.Columns[2].Item, 2);
}

TEST(AdrsListIni, GroupAndSortRanges) {
    struct Case {
        const char* text;
        int viewGroup, sortType;
        bool sortDir;
    };
    // 11 and 15 are the last accepted values; 12, 16 and negatives fall back to 0, and a missing
    // or unreadable direction to ascending.
    const std::vector<Case> cases = {
        {"[GROUP]\r\nViewGroup=11\r\n[SORT]\r\nSortType=15\r\nSortDir=0\r\n", 11, 15, false},
        {"[GROUP]\r\nViewGroup=12\r\n[SORT]\r\nSortType=16\r\n", 0, 0, true},
        {"[GROUP]\r\nViewGroup=-1\r\n[SORT]\r\nSortType=-3\r\nSortDir=x\r\n", 0, 0, true},
    };
    for (const auto& c : cases) {
        TAdrsListSettings s;
        ReadListSettings(Ini(c.text), s, 96);
        EXPECT_EQ(s.ViewGroup, c.viewGroup) << c.text;
        EXPECT_EQ(s.SortType, c.sortType) << c.text;
        EXPECT_EQ(s.SortDir, c.sortDir) << c.text;
    }
}

TEST(AdrsListIni, SaveAndLoadKeepTheOtherSections) {
    ResetGlobals();
    TempDir tmp;
    const auto file = tmp.WriteFile(kAdrsListIniFile, Sjis("[KEYWORD]\r\nName1=趣味\r\n"));
    TAdrsListSettings s = DefaultListSettings(96);
    // Slot 0 now holds column 5 and slot 5 holds column 0, which is then hidden, so HeaderView
    // starts 0,1,0,1,1,0.
    std::swap(s.Columns[0], s.Columns[5]);
    s.Columns[5].Visible = false;
    s.Columns[3].Width = 300;
    s.ViewGroup = 4;
    s.SortType = 9;
    s.SortDir = false;

    IniFile ini(file);
    WriteListSettings(ini, s, 96);
    EXPECT_EQ(ini.ReadString("HEADER", "HeaderIndex", ""), "5,1,2,3,4,0," + Seq(6, 49));
    EXPECT_EQ(ini.ReadString("HEADER", "HeaderView", "").substr(0, 12), "0,1,0,1,1,0,");
    EXPECT_TRUE(ini.UpdateFile());

    TAdrsListSettings back;
    ReadListSettings(IniFile(file), back, 96);
    EXPECT_EQ(back.Columns, s.Columns);
    EXPECT_EQ(back.ViewGroup, 4);
    EXPECT_EQ(back.SortType, 9);
    EXPECT_FALSE(back.SortDir);

    // Widths are kept in 96-dpi pixels.
    IniFile scaled(file);
    // The 300 of slot 3, taken as 192-dpi pixels, is stored as 300 * 96 / 192 = 150.
    WriteListSettings(scaled, s, 192);
    EXPECT_EQ(scaled.ReadString("HEADER", "HeaderWidth", "").substr(0, 12), "58,60,56,150");

    // The keyword name survived the writing of the list settings; LoadListSettings also puts the
    // names into the globals.
    LoadListSettings(file, back);
    EXPECT_EQ(G().gKeywordNames[0], Sjis("趣味"));
    EXPECT_EQ(G().gProtectMemoNames[0], Sjis("保護メモ１"));
    ResetGlobals();
}

}  // namespace
