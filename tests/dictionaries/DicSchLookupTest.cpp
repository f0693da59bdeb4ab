// The dictionary search's look-ups without its dialog: the pages' dictionaries, the town list's
// rows and the labels.
#include <gtest/gtest.h>

#include "tests/dictionaries/DicFixture.h"
#include "dictionaries/DicSchLookup.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

using testing::Dictionaries;
using text::Sjis;

// Filter 0 keeps row 5, which has a name but no reading, and gives it an empty label; row 4, with
// neither, is dropped. With a kana filter set, row 5 goes too, since there is no initial to test.
TEST(DicSchLookupTest, TownRowsPassTheFilterAndRepeatNoLabel) {
    // ｱ, ｲ (both あ行), ｶ (か行), a row without reading or name, a name without reading.
    const std::vector<TDicTownRow> rows = {
        {"1000001", Sjis("ｱｻﾞﾌﾞ"), Sjis("麻布"), ""}, {"1000002", Sjis("ｲｲｸﾞﾗ"), Sjis("飯倉"), ""},
        {"1000003", Sjis("ｱｶｻｶ"), Sjis("赤坂"), ""},  {"1000004", Sjis("ｶﾐﾔ"), Sjis("神谷"), Sjis("神谷事業所")},
        {"1000005", "", "", ""},                       {"1000006", "", Sjis("名のみ"), ""},
    };
    // rows holds indexes into the input above, so the test also shows that TListedTown::Row refers
    // to the unfiltered list. In the first case あ appears twice because い stands between: a label
    // is compared with the row directly above, not with all earlier ones.
    struct Case {
        int filter;
        std::vector<int> rows;
        std::vector<std::string> labels;
    } cases[] = {
        {0, {0, 1, 2, 3, 5}, {Sjis("あ"), Sjis("い"), Sjis("あ"), Sjis("か"), ""}},
        {1, {0, 1, 2}, {Sjis("あ"), Sjis("い"), Sjis("あ")}},
        {2, {3}, {Sjis("か")}},
        {3, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        std::vector<std::string> labels;
        for (const TListedTown& t : ListedTowns(rows, c.filter)) {
            got.push_back(t.Row);
            labels.push_back(t.Label);
        }
        EXPECT_EQ(got, c.rows) << c.filter;
        EXPECT_EQ(labels, c.labels) << c.filter;
    }
    const std::vector<TListedTown> all = ListedTowns(rows, 0);
    EXPECT_EQ(all[0].Postal, "100-0001");
    EXPECT_EQ(all[3].Office, Sjis("神谷事業所"));

    // A label the row above had is left out: the list shows a row's initial once.
    const std::vector<TDicTownRow> same = {{"", Sjis("ｱ"), "a", ""}, {"", Sjis("ｱｲ"), "b", ""}, {"", Sjis("ｲ"), "c", ""}};
    // ｱ and ｱｲ share the initial ｱ, so the second row's label is empty; ｲ starts a new one.
    std::vector<std::string> labels;
    for (const TListedTown& t : ListedTowns(same, 0)) labels.push_back(t.Label);
    EXPECT_EQ(labels, (std::vector<std::string>{Sjis("あ"), "", Sjis("い")}));
}

// A null text marks results for which no failure text exists: 0, which is success, and 9, which
// isn't a dictionary's failure code here. Codes 4 and 8 stand for wrong input and for nothing
// found.
TEST(DicSchLookupTest, LabelsOfEachPage) {
    struct Case {
        int page, result;
        const char* text;
    } cases[] = {
        {kDicPageTel, 4, "入力した局番に誤りがあります。"},
        {kDicPageTel, 8, "該当する局番は見つかりませんでした。"},
        {kDicPagePos, 4, "入力した郵便番号に誤りがあります。"},
        {kDicPagePos, 8, "該当する住所は見つかりませんでした。"},
        {kDicPageAdrs, 4, "入力した住所に誤りがあります。"},
        {kDicPageAdrs, 8, "該当する住所は見つかりませんでした。"},
        {kDicPagePos, 0, nullptr},
        {kDicPageAdrs, 9, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = SearchFailureText(c.page, c.result);
        if (!c.text) EXPECT_EQ(got, nullptr) << c.page << " " << c.result;
        else EXPECT_STREQ(got, c.text) << c.page << " " << c.result;
    }
    // The two flags change the telephone page's prompt. The first puts a sentence in front of it,
    // and the second turns that sentence from "not found" into "cannot be shown". The postal page
    // keeps its plain prompt even with both set.
    EXPECT_EQ(TownListPrompt(kDicPageTel, false, false), "局番検索結果から住所を選択してください。");
    EXPECT_EQ(TownListPrompt(kDicPageTel, true, false), "該当するデータは見つかりませんでした。局番検索結果から住所を選択してください。");
    EXPECT_EQ(TownListPrompt(kDicPageTel, true, true), "該当するデータは表示できません。局番検索結果から住所を選択してください。");
    EXPECT_EQ(TownListPrompt(kDicPagePos, true, true), "郵便番号検索結果から住所を選択してください。");
    EXPECT_EQ(TownListPrompt(kDicPageAdrs, false, false), "住所検索結果から住所を選択してください。");
}

// The order of calls matters: Search fills a page's cities, Towns picks one of them by index, and
// Address takes a row of the town list last asked for on that page.
TEST(DicSchLookupTest, EachPageFromSearchToAddress) {
    TDicPageLookup lookup(Dictionaries().bin, Dictionaries().dic);
    EXPECT_TRUE(lookup.Cities(kDicPagePos).empty()) << "no dictionary before the page's first search";
    std::string formatted;
    ASSERT_EQ(lookup.Search(kDicPagePos, "1000001", formatted), 0);
    EXPECT_EQ(formatted, "100-0001");
    EXPECT_EQ(lookup.Cities(kDicPagePos), std::vector<std::string>{Sjis("東京都千代田区")});
    const std::vector<TDicTownRow> towns = lookup.Towns(kDicPagePos, 0, false);
    ASSERT_FALSE(towns.empty());
    EXPECT_EQ(towns[0].Name, Sjis("千代田"));
    const TDicSchResult r = lookup.Address(kDicPagePos, 0);
    EXPECT_EQ(r.Tdfkn + r.Adrs1 + r.Adrs2, Sjis("東京都千代田区千代田"));
    EXPECT_EQ(r.JisCode, "13101");
    // This failed search leaves the page's earlier result in place; the check of the postal page's
    // cities further down still finds 千代田区.
    EXPECT_EQ(lookup.Search(kDicPagePos, "9999999", formatted), 8);

    ASSERT_EQ(lookup.Search(kDicPageAdrs, Sjis("府中市"), formatted), 0);
    EXPECT_TRUE(formatted.empty()) << "the address page writes no number back";
    EXPECT_EQ(lookup.Cities(kDicPageAdrs), (std::vector<std::string>{Sjis("東京都府中市"), Sjis("広島県府中市")}));
    // Index 1 is the 府中市 of 広島県. Address below gets row 0 and returns 出口町, so it works on the city
    // chosen here and not on the first one.
    ASSERT_EQ(lookup.Towns(kDicPageAdrs, 1, false).size(), 1u);
    EXPECT_EQ(lookup.Address(kDicPageAdrs, 0).Adrs2, Sjis("出口町"));
    EXPECT_EQ(lookup.Cities(kDicPagePos), std::vector<std::string>{Sjis("東京都千代田区")}) << "each page keeps its own search";

    const std::string number = Dictionaries().NumberOf("13104");
    ASSERT_EQ(lookup.Search(kDicPageTel, number, formatted), 0);
    EXPECT_NE(formatted.find('-'), std::string::npos) << formatted;
    // The number belongs to 新宿区, but the page lists the cities that share its area code 03: 千代田区
    // and 新宿区. The 府中市 of 東京都 has 042 and stays out.
    EXPECT_EQ(lookup.Cities(kDicPageTel).size(), 2u);
}

}  // namespace
}  // namespace qv
