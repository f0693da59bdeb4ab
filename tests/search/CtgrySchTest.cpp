// The business-category search: the category file, the requests of a job, the result texts, and
// the window's category lists and telephone kinds.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/search/NoAreas.h"
#include "search/CtgrySch.h"
#include "search/CtgrySchModel.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "platform/IniFile.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using text::Sjis;

// A line counts with exactly three commas, a main code from 1 to 18 and a sub code up to 999; the
// cases sit on both sides of these limits.
TEST(CategoryFile, LinesCountOnlyAsTheFormatSays) {
    // "ソ" and "表" end in 0x5C; the names around them must not disturb the comma count.
    struct Case {
        const char* what;
        std::string line;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"plain", Sjis("1,1,農業,米作"), true},
        {"fourth comma in the sub name", Sjis("1,2,農業,米,麦"), false},
        {"two commas only", Sjis("1,3,農業"), false},
        {"double-byte names with 5C trail bytes", Sjis("1,4,表ソ,ソ表"), true},
        {"main 19", Sjis("19,1,其他,其他"), false},
        {"main 0", Sjis("0,1,其他,其他"), false},
        {"sub 1000", Sjis("1,1000,農業,米作"), false},
        {"sub 999", Sjis("1,999,農業,米作"), true},
        {"code not a number", Sjis("1a,5,農業,米作"), false},
    };
    for (const Case& c : cases) {
        const CategoryTable t = ParseCategoryLines(c.line + "\r\n");
        // Both mains are counted, so a "19,1" line that was wrongly kept under its own code would
        // show.
        EXPECT_EQ(t.Subs(1).size() + t.Subs(19).size(), c.accepted ? 1u : 0u) << c.what;
    }
    // A comma that is the second byte of a double-byte character is no separator: this line has
    // two real commas and is skipped.
    EXPECT_TRUE(ParseCategoryLines(std::string("1,5,\x82,x")).Empty());
}

// A main is listed again whenever the code differs from the line before, so 1, 1, 2, 1 gives 1, 2,
// 1. Subs(1) still gathers the lines of both runs, three in all.
TEST(CategoryFile, MainListedOncePerRun) {
    const CategoryTable t =
        ParseCategoryLines(Sjis("1,1,農業,米作\n1,2,農業,畑作\n2,1,漁業,沿岸\n1,3,農業,果樹\n"));
    ASSERT_EQ(t.Mains().size(), 3u);
    EXPECT_EQ(t.Mains()[0].code, 1);
    EXPECT_EQ(t.Mains()[1].code, 2);
    EXPECT_EQ(t.Mains()[2].code, 1);
    ASSERT_EQ(t.Subs(1).size(), 3u);
    // A sub's code is main times 1000 plus its own number: 1 * 1000 + 3 = 1003.
    EXPECT_EQ(t.Subs(1)[2].code, 1003);
    EXPECT_EQ(t.Subs(1)[2].name, Sjis("果樹"));
}

TEST(CategoryJob, RequestsCarryTheConditions) {
    CategoryConditions c;
    c.name = Sjis("山田");
    c.categoryObject = 13001;
    c.telKindMask = 5;
    c.corpForm = 2;
    c.fromYear = 2016;
    c.fromMonth = 3;
    // The period is given backwards, from 2016-03 to 2010-01. The request must carry it in order,
    // so PubFrom is "201001" and PubTo "201603".
    c.toYear = 2010;
    c.toMonth = 1;
    c.pageSize = 50;
    // Each area code gets a request of its own, in this order, so requests[1] is the one for "14".
    c.areaCodes = {"13", "14"};
    const CategoryJob job = BuildCategoryJob(c, "/data/Dt00/", "/prog/Dic/");
    ASSERT_EQ(job.requests.size(), 2u);
    const TAreaSearchRequest& r = job.requests[1];
    EXPECT_STREQ(r.AreaCode, "14");
    EXPECT_STREQ(r.PubFrom, "201001");
    EXPECT_STREQ(r.PubTo, "201603");
    // The category is a folder of five digits under the data path; 1001 further down becomes
    // "01001".
    EXPECT_STREQ(r.DataPath, "/data/Dt00/13001/");
    EXPECT_STREQ(r.DicPath, "/prog/Dic/");
    EXPECT_EQ(r.Marker, 1);
    EXPECT_EQ(r.TelKindMask, 5);
    EXPECT_EQ(r.CorpForm, 2);
    EXPECT_EQ(r.MatchKind, 1);
    EXPECT_EQ(r.AddAffix, 1);
    EXPECT_EQ(r.MaxCount, 50);
    // The name is followed by a comma and a zero byte. The length 2 is needed because a string
    // built from the bare literal would stop at the zero.
    EXPECT_EQ(job.include, Sjis("山田") + std::string(",\0", 2));
    // With nothing to exclude the list is still one zero byte, not an empty string.
    EXPECT_EQ(job.exclude, std::string(1, '\0'));
    // Takes the category folder off again.
    EXPECT_EQ(ParentDataFolder(r.DataPath), "/data/Dt00/");

    // A from-year of 0 leaves PubFrom empty, although the to-year is still set.
    c.fromYear = 0;
    c.name.clear();
    c.categoryObject = 1001;
    c.areaCodes.clear();
    const CategoryJob whole = BuildCategoryJob(c, "/d/", "/p/");
    // No area codes still make one request, with an empty AreaCode for the whole country.
    ASSERT_EQ(whole.requests.size(), 1u);
    EXPECT_STREQ(whole.requests[0].AreaCode, "");
    EXPECT_STREQ(whole.requests[0].PubFrom, "");
    EXPECT_STREQ(whole.requests[0].DataPath, "/d/01001/");
    EXPECT_EQ(whole.include, std::string(1, '\0'));

    c.categoryObject = 0;  // no sub-category: nothing to search
    EXPECT_TRUE(BuildCategoryJob(c, "/d/", "/p/").requests.empty());
}

// The limit is 50 bytes, or 49 where byte 50 would be the first half of a double-byte character.
// With 48 letters "山" takes bytes 49 and 50 and stays whole.
TEST(CategoryJob, NameCutAt50Or49Bytes) {
    const std::string a49(49, 'a');
    EXPECT_EQ(CutCategoryName(a49 + Sjis("山")), a49);           // byte 50 would split "山"
    EXPECT_EQ(CutCategoryName(a49 + "b" + Sjis("山")), a49 + "b");
    EXPECT_EQ(CutCategoryName(std::string(48, 'a') + Sjis("山")), std::string(48, 'a') + Sjis("山"));
}

TEST(CategoryResults, TextsOfTheList) {
    // The arguments are row index, page size and page: (3 - 1) * 50 + 0 + 1 = 101.
    EXPECT_EQ(ResultRowNumber(0, 50, 3), 101);
    EXPECT_EQ(ResultRowNumber(19, 20, 1), 20);
    EXPECT_EQ(TelKindColumnText(0), "");
    EXPECT_EQ(TelKindColumnText(1), "Fax");
    EXPECT_EQ(TelKindColumnText(2), "F兼");
    EXPECT_EQ(TelKindColumnText(3), "代表");
    EXPECT_EQ(PubDateColumnText("201603"), "2016年03月");
    // The panel takes a bit mask, unlike the column above, which takes one kind from 0 to 3. 15
    // sets all four bits; 9 is 8 + 1 and shows only the first and last.
    EXPECT_EQ(TelKindPanelText(15), "通Ｆ兼代");
    EXPECT_EQ(TelKindPanelText(9), "通代");
    EXPECT_EQ(ShortenAddress(Sjis("東京都千代田区丸の内１"), Sjis("東京都千代田区")), Sjis("丸の内１"));
    // The bracketed ending is not part of the address, yet the text before it is still taken off,
    // leaving "１".
    EXPECT_EQ(ShortenAddress(Sjis("東京都千代田区丸の内１"), Sjis("東京都千代田区丸の内（丁目）")), Sjis("１"));
    // An address that does not begin with the area stays as it is.
    EXPECT_EQ(ShortenAddress(Sjis("大阪府大阪市"), Sjis("東京都")), Sjis("大阪府大阪市"));
}

using qv::testing_support::NoAreas;

// The one answer queued in SetUp serves one window; a test that opens more has to queue an answer
// for each further one.
class CategoryWindow : public ::testing::Test {
protected:
    // The test program's folder has no category file: the window says so when it opens.
    void SetUp() override { box.QueueAnswer(1); }
    ScriptedMessageBox box;
};

TEST_F(CategoryWindow, ListsAndTelephoneKinds) {
    TCategorySearch w(nullptr, std::make_unique<NoAreas>());
    // Without its file the window opens with nothing to search and a message naming the file.
    ASSERT_EQ(box.Count(), 1u);
    EXPECT_NE(box.TextUtf8(0).find("dbctgry.dat"), std::string::npos);
    EXPECT_EQ(w.lbxMain->count(), 0);
    EXPECT_FALSE(w.bbtnSearch->isEnabled());

    w.SetCategoryTable(ParseCategoryLines(Sjis("1,1,農業,米作\n1,2,農業,畑作\n2,7,漁業,沿岸\n")));
    EXPECT_EQ(w.lbxMain->count(), 2);
    // Setting the table also chooses its first main, whose two subs fill this list.
    EXPECT_EQ(w.lbxSub->count(), 2);
    // Choosing the second main refills the subs and takes the first of them, which gives 2 * 1000
    // + 7 = 2007.
    w.lbxMain->setCurrentRow(1);
    ASSERT_EQ(w.lbxSub->count(), 1);
    EXPECT_EQ(w.Conditions().categoryObject, 2007);
    EXPECT_TRUE(w.bbtnSearch->isEnabled());

    // The only checked kind stays checked.
    EXPECT_EQ(w.Conditions().telKindMask, 1);
    // At least one kind has to stay checked, so this click has no lasting effect.
    w.chkNormal->click();
    EXPECT_TRUE(w.chkNormal->isChecked());
    EXPECT_EQ(w.Conditions().telKindMask, 1);
    // With Fax checked first, Normal is no longer the only kind and can be switched off. Fax is
    // bit 2, so the mask goes from 1 to 2.
    w.chkFax->click();
    w.chkNormal->click();
    EXPECT_FALSE(w.chkNormal->isChecked());
    EXPECT_EQ(w.Conditions().telKindMask, 2);

    // An empty category table leaves nothing to search.
    w.SetCategoryTable({});
    EXPECT_EQ(w.lbxMain->count(), 0);
    EXPECT_FALSE(w.bbtnSearch->isEnabled());
    EXPECT_FALSE(w.bbtnCount->isEnabled());
}

TEST_F(CategoryWindow, BlockedButtonsComeBackAsTheyWere) {
    TCategorySearch w(nullptr, std::make_unique<NoAreas>());
    w.SetCategoryTable(ParseCategoryLines(Sjis("1,1,農業,米作\n")));
    // One paging button off and one on, so that bringing back the earlier states differs from
    // simply enabling everything.
    w.bbtnPrior->setEnabled(false);
    w.bbtnNext->setEnabled(true);
    // False has to remember the state of each button before blocking it; the later call with true
    // puts those states back.
    w.EnableSearchButtons(false);
    for (QPushButton* b : {w.bbtnCount, w.bbtnFileExport, w.bbtnSearch, w.bbtnPrior, w.bbtnNext})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    w.EnableSearchButtons(true);
    EXPECT_TRUE(w.bbtnCount->isEnabled());
    EXPECT_TRUE(w.bbtnSearch->isEnabled());
    EXPECT_FALSE(w.bbtnPrior->isEnabled());
    EXPECT_TRUE(w.bbtnNext->isEnabled());
}

TEST_F(CategoryWindow, SavedConditionsChooseTheirCategoryAgain) {
    TempDir tmp;
    TSearchConditionEntry e;
    e.Name = "Cafe";
    e.MainCode = 2;
    e.SubCode = 7;
    e.TelKindMask = 4;
    e.SetArea(0, {""}, 0);
    // Written before the window is made, because the window gets this file in its constructor.
    SearchConditionHistory(tmp.path() / "Ctgry.shc", ShcLayout::Category).AddCurrent(e, 10);

    TCategorySearch w(nullptr, std::make_unique<NoAreas>(), tmp.path() / "Ctgry.shc");
    // The saved category can be chosen only once a table is there. Sub 7 is the second entry of
    // main 2, so a window that merely took the first would give 2003.
    w.SetCategoryTable(ParseCategoryLines(Sjis("1,1,農業,米作\n2,3,漁業,遠洋\n2,7,漁業,沿岸\n")));
    EXPECT_EQ(w.Conditions().categoryObject, 2007);
    EXPECT_EQ(w.Conditions().telKindMask, 4);
    EXPECT_EQ(w.nmedtName->text().toStdString(), "Cafe");
    const TSearchConditionEntry now = w.CurrentEntry();
    EXPECT_EQ(now.MainCode, 2);
    EXPECT_EQ(now.SubCode, 7);
    EXPECT_TRUE(SameConditions(e, now, ShcLayout::Category));
    // Row 0 is sub 3, and that difference alone must make the conditions unequal.
    w.lbxSub->setCurrentRow(0);
    EXPECT_FALSE(SameConditions(e, w.CurrentEntry(), ShcLayout::Category));
}

// The height of the condition half comes back as it was kept, whatever the window's height: a window
// opened and closed again must not lose some of it each time.
TEST_F(CategoryWindow, ConditionHalfKeepsItsHeight) {
    // Makes the two settings methods of the base form callable from the test.
    struct Exposed : TCategorySearch {
        using TCategorySearch::TCategorySearch;
        using TDirectorySearchForm::ApplyWindowSettings;
        using TDirectorySearchForm::CurrentWindowSettings;
    };
    struct Case {
        int width, height, topHeight;
    };
    const Case cases[] = {{960, 727, 357}, {960, 727, 300}, {1200, 900, 420}, {960, 600, 330}};
    for (const Case& c : cases) {
        if (&c != cases) box.QueueAnswer(1);  // the fixture queued the first window's answer
        Exposed w(nullptr, std::make_unique<NoAreas>());
        SearchWindowSettings s;
        s.width = c.width;
        s.height = c.height;
        s.topHeight = c.topHeight;
        w.ApplyWindowSettings(s);
        w.show();
        // The layout has to settle after show() before heights are read back.
        QCoreApplication::processEvents();
        const SearchWindowSettings kept = w.CurrentWindowSettings();
        EXPECT_EQ(kept.topHeight, c.topHeight) << c.height << " " << c.topHeight;
        // The result columns keep their own widths too: the last one is not stretched over the rest
        // of the list (kept stretched, it would open wider than the list the next time).
        EXPECT_EQ(kept.headerWidths, s.headerWidths) << c.width;
    }
}

TEST(CategorySettings, WindowKeysReadWithTheirDefaults) {
    SearchWindowSettings defaults;
    defaults.height = 720;
    defaults.topHeight = 369;
    struct Case {
        const char* text;
        int height, topHeight, header3;
        bool placed, omission;
    };
    // A missing key gives the default, and so does a width of 0: HeaderWidth3=0 still reads as 48.
    const Case cases[] = {
        {"", 720, 369, 48, false, true},
        {"[S]\r\nHeight=800\r\nTopHeight=300\r\nHeaderWidth3=0\r\nOmissionAdrs=0\r\n", 800, 300, 48, false, false},
        {"[S]\r\nLeft=10\r\nTop=20\r\nHeaderWidth3=77\r\n", 720, 369, 77, true, true},
        {"[S]\r\nLeft=10\r\n", 720, 369, 48, false, true},  // a position needs both keys
    };
    for (const Case& c : cases) {
        const SearchWindowSettings s = ReadSearchWindowSettings(IniFile("x.ini", c.text), "S", defaults);
        EXPECT_EQ(s.height, c.height) << c.text;
        EXPECT_EQ(s.topHeight, c.topHeight) << c.text;
        // The keys count columns from 1 and the array from 0, so HeaderWidth3 is element 2.
        EXPECT_EQ(s.headerWidths[2], c.header3) << c.text;
        EXPECT_EQ(s.left.has_value(), c.placed) << c.text;
        EXPECT_EQ(s.omissionAdrs, c.omission) << c.text;
    }
    SearchWindowSettings w = defaults;
    w.left = 5;
    w.top = 6;
    w.headerWidths[5] = 99;
    IniFile out("x.ini", "");
    WriteSearchWindowSettings(out, "S", w);
    // Read with fresh defaults, so the check does not lean on the 720 set above but on the keys
    // just written.
    const SearchWindowSettings back = ReadSearchWindowSettings(out, "S", SearchWindowSettings{});
    EXPECT_EQ(back.height, 720);
    EXPECT_EQ(back.left, 5);
    EXPECT_EQ(back.headerWidths[5], 99);
}

}  // namespace
