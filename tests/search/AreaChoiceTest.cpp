// The area choice with a fake kana-address dictionary: click sequences and the codes they hold,
// reselection of a saved choice, kana headings and the searched-area prefix.
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "search/AreaChoice.h"
#include "search/AreaChoiceView.h"
#include "platform/text/SjisLiteral.h"

namespace {

using namespace qv;
using text::Sjis;

// Fills a fixed record field as a C string: the zeros come first and at most N - 1 bytes are
// copied, so a terminator always remains. In a field of 6 bytes "13101" takes five and the sixth
// stays zero.
template <std::size_t N>
void Put(char (&field)[N], const std::string& s) {
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

// 47 prefectures (number = code; index 12 is 東京都); prefecture 13 has three cities (and room for
// five), city 13101 three districts. Other prefectures have one city.
class FakeDictionary : public IKanaAreaDictionary {
public:
    // Lets a test tell a refilled city list from one that was left alone.
    int citySearches = 0;
    bool failCities = false;

    // Answers 0 only for part 99 and 8 for any other, and a refused search still empties the
    // earlier result.
    int SearchPrefectures(unsigned part) override {
        prefs_.clear();
        if (part != 99) return 8;
        for (int i = 1; i <= 47; ++i) {
            TKanaPrefectureItem p{};
            p.Code = i;
            // The two spaces after the other names are deliberate input: the expected prefix "P8"
            // has none, so the model has to trim the name.
            Put(p.Name, i == 13 ? Sjis("東京都") : "P" + std::to_string(i) + "  ");
            // Five is more than the three cities SearchCities fills, so a list sized by this count
            // ends in two blank records.
            p.CityCount = i == 13 ? 5 : 1;
            prefs_.push_back(p);
        }
        return 0;
    }
    int GetPrefectureCount() const override { return static_cast<int>(prefs_.size()); }
    // at() turns an index outside the list into an exception. The pointer leads into the vector
    // and holds only until the next prefecture search.
    const TKanaPrefectureItem* GetPrefecture(int i) const override { return &prefs_.at(static_cast<std::size_t>(i)); }
    // The call is counted before the failure is thrown, and a failing call leaves the earlier
    // cities in place.
    int SearchCities(int prefecture, int capacity) override {
        ++citySearches;
        if (failCities) throw EKanaAdrsSearchError("broken");
        cities_.assign(static_cast<std::size_t>(capacity), TKanaCityItem{});  // the wrapper keeps its capacity
        // Writes by index without a check, so capacity must be at least 3 for prefecture 13 and 1
        // for the others.
        auto put = [&](std::size_t i, const std::string& code, const char* row, const std::string& name) {
            Put(cities_[i].Code, code);
            Put(cities_[i].KanaRow, Sjis(row));
            Put(cities_[i].Name, name);
            // One more than the three districts SearchOhazas names, which again leaves a blank
            // record when used as the capacity.
            cities_[i].OhazaCount = 4;
        };
        if (prefecture == 13) {
            put(0, "13101", "ｶ", Sjis("千代田区"));
            put(1, "13102", "ｶ", Sjis("中央区"));
            put(2, "13103", "ｻ", Sjis("港区"));
        } else {
            // City codes need a prefecture part of two digits: 8 gives "08201", 14 gives "14201".
            put(0, (prefecture < 10 ? "0" : "") + std::to_string(prefecture) + "201", "ｱ", "C");
        }
        return 0;
    }
    int GetCityCount() const override { return static_cast<int>(cities_.size()); }
    const TKanaCityItem* GetCity(int i) const override { return &cities_.at(static_cast<std::size_t>(i)); }
    // Only city 13101 has districts. Any other city gets 8, with the list already resized to blank
    // records, so a caller must heed the result and not the count alone.
    int SearchOhazas(const std::string& city, int capacity, bool chome) override {
        EXPECT_TRUE(chome);
        ohazas_.assign(static_cast<std::size_t>(capacity), TKanaOhazaItem{});
        if (city != "13101") return 8;
        const char* names[] = {"丸の内", "大手町", "有楽町"};
        for (std::size_t i = 0; i < 3; ++i) {
            // For i = 1 this makes "13101200000". The tests expect "13101200", the first eight
            // characters, as the code of a district.
            Put(ohazas_[i].Code, "13101" + std::to_string(i + 1) + "00000");
            Put(ohazas_[i].KanaRow, Sjis(i < 2 ? "ﾏ" : "ﾕ"));
            Put(ohazas_[i].Name, Sjis(names[i]));
        }
        return 0;
    }
    int GetOhazaCount() const override { return static_cast<int>(ohazas_.size()); }
    const TKanaOhazaItem* GetOhaza(int i) const override { return &ohazas_.at(static_cast<std::size_t>(i)); }

private:
    std::vector<TKanaPrefectureItem> prefs_;
    std::vector<TKanaCityItem> cities_;
    std::vector<TKanaOhazaItem> ohazas_;
};

// One user action: the region drop-down (list -1) or a list's new selection, its first entry current.
struct Click {
    int list;  // -1 region, 0 prefectures, 1 cities, 2 districts
    std::vector<int> selected;
};

// Plays one click in the order the model needs: the list's selection is changed first, then the
// matching Click method is told and reads it.
void Apply(AreaChoiceModel& m, const Click& c) {
    if (c.list < 0) {
        m.ClickRegion(c.selected.at(0));
        return;
    }
    AreaList& l = c.list == 0 ? m.Prefectures() : c.list == 1 ? m.Cities() : m.Districts();
    // A Click names the whole new selection, so what was selected before has to go first.
    for (auto& item : l.items) item.selected = false;
    for (int i : c.selected) l.Select(i, true);
    // The last index given becomes the current one, so {1, 2, 3} makes 3 current; an empty
    // selection leaves it where it was.
    l.current = c.selected.empty() ? l.current : c.selected.back();
    if (c.list == 0)
        m.ClickPrefecture();
    else if (c.list == 1)
        m.ClickCity();
    else
        m.ClickDistrict();
}

// The state expected after the last click of a sequence. In these cases kind equals the length of
// the codes held: 0 for "", 2 for "08", 5 for "13102" and 8 for "13101100".
struct ClickCase {
    const char* what;
    std::vector<Click> clicks;
    std::vector<std::string> codes;
    int kind;
    const char* prefix;  // UTF-8
};

TEST(AreaChoice, ClickSequencesHoldCodesKindAndPrefix) {
    // Entry 0 of the city and district lists is 指定しない, so real entries start at 1: cities {1, 3}
    // are 13101 and 13103. The prefix goes down only as far as a single entry is chosen, hence 東京都
    // for those two but 東京都中央区 for city 2 alone.
    const std::vector<ClickCase> cases = {
        {"whole country", {{-1, {0}}}, {""}, 0, ""},
        {"関東 holds its first prefecture", {{-1, {2}}}, {"08"}, 2, "P8"},
        {"two prefectures", {{-1, {2}}, {0, {0, 1}}}, {"08", "09"}, 2, ""},
        {"city clicks under two prefectures change nothing", {{-1, {2}}, {0, {0, 1}}, {1, {0}}}, {"08", "09"}, 2, ""},
        {"one city", {{-1, {3}}, {1, {2}}}, {"13102"}, 5, "東京都中央区"},
        {"two cities", {{-1, {3}}, {1, {1, 3}}}, {"13101", "13103"}, 5, "東京都"},
        {"指定しない of the cities holds the prefecture", {{-1, {3}}, {1, {2}}, {1, {0, 2}}}, {"13"}, 2, "東京都"},
        {"three districts", {{-1, {3}}, {1, {1}}, {2, {1, 2, 3}}}, {"13101100", "13101200", "13101300"}, 8, "東京都千代田区"},
        {"one district", {{-1, {3}}, {1, {1}}, {2, {3}}}, {"13101300"}, 8, "東京都千代田区有楽町"},
        {"指定しない over three districts holds the city",
         {{-1, {3}}, {1, {1}}, {2, {1, 2, 3}}, {2, {0, 1, 2, 3}}},
         {"13101"},
         5,
         "東京都千代田区"},
        {"back to the whole country", {{-1, {3}}, {1, {1}}, {-1, {0}}}, {""}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDictionary dic;
        // No case here may report a dictionary error, so the callback fails the test when it is
        // called.
        AreaChoiceModel m(dic, [](const std::string&) { FAIL(); });
        for (const auto& click : c.clicks) Apply(m, click);
        EXPECT_EQ(m.Codes(), c.codes);
        EXPECT_EQ(m.CodeKind(), c.kind);
        EXPECT_EQ(m.SearchedAreaPrefix(), Sjis(c.prefix));
    }
}

TEST(AreaChoice, ListsOfTheRegions) {
    FakeDictionary dic;
    AreaChoiceModel m(dic);
    m.ClickRegion(2);
    std::vector<std::string> codes;
    for (const auto& item : m.Prefectures().items) codes.push_back(item.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"08", "09", "10", "11", "12", "14"}));  // without 東京都
    EXPECT_TRUE(m.Prefectures().items[0].selected);
    EXPECT_TRUE(m.Cities().enabled);

    // Two prefectures: the city list keeps "指定しない" alone, selected.
    Apply(m, {0, {0, 1}});
    ASSERT_EQ(m.Cities().items.size(), 1u);
    // Text() puts a tab between kana heading and name, so an entry without a heading begins with
    // the tab.
    EXPECT_EQ(m.Cities().items[0].Text(), "\t" + Sjis("指定しない"));
    EXPECT_TRUE(m.Cities().items[0].selected);

    m.ClickRegion(0);
    EXPECT_FALSE(m.Cities().enabled);
    EXPECT_TRUE(m.Prefectures().items.empty());
}

TEST(AreaChoice, DistrictNotSpecifiedDeselectsTheOthers) {
    FakeDictionary dic;
    AreaChoiceModel m(dic);
    // The last click adds entry 0 to a selection of 1 to 3. Apply leaves entry 3 current, so the
    // checks below show that the model itself drops the others and moves current to 0.
    for (const Click& c : std::vector<Click>{{-1, {3}}, {1, {1}}, {2, {1, 2, 3}}, {2, {0, 1, 2, 3}}}) Apply(m, c);
    EXPECT_EQ(m.Districts().SelectedCount(), 1);
    EXPECT_TRUE(m.Districts().items[0].selected);
    EXPECT_EQ(m.Districts().current, 0);
}

TEST(AreaChoice, SecondClickOnTheSelectedPrefectureRefillsNothing) {
    FakeDictionary dic;
    AreaChoiceModel m(dic);
    m.ClickRegion(3);
    // Taken after the region click, which has already searched the cities of 東京都.
    const int searches = dic.citySearches;
    Apply(m, {0, {0}});
    EXPECT_EQ(dic.citySearches, searches);
    // False means that the selection is the one already handled.
    EXPECT_FALSE(m.ClickPrefecture());
}

TEST(AreaChoice, SavedTwoCityChoiceIsRestoredSelected) {
    FakeDictionary dic;
    AreaChoiceModel m(dic);
    m.Restore(3, {"13101", "13103"}, kAreaCity);
    EXPECT_EQ(m.RegionIndex(), 3);
    const AreaList& cities = m.Cities();
    // 指定しない and the three cities.
    ASSERT_EQ(cities.items.size(), 4u);
    EXPECT_TRUE(cities.items[1].selected);
    EXPECT_FALSE(cities.items[2].selected);
    EXPECT_TRUE(cities.items[3].selected);
    // The first selected entry is the one to scroll to.
    EXPECT_EQ(cities.scrollTo, 1);
    EXPECT_EQ(m.Codes(), (std::vector<std::string>{"13101", "13103"}));
    // Nothing changed: a click on the same selection keeps the codes.
    EXPECT_FALSE(m.ClickCity());

    // A district choice reselects down to the districts; a region outside 1-7 falls back to 全国.
    m.Restore(3, {"13101200"}, kAreaDistrict);
    EXPECT_TRUE(m.Districts().items[2].selected);
    EXPECT_EQ(m.SearchedAreaPrefix(), Sjis("東京都千代田区大手町"));
    m.Restore(9, {""}, kAreaWholeCountry);
    EXPECT_EQ(m.RegionIndex(), 0);
    EXPECT_EQ(m.AreaChoice(), 0);
}

TEST(AreaChoice, DefaultsApplyTheWholeCountry) {
    FakeDictionary dic;
    AreaChoiceModel m(dic);
    m.Restore(0, {}, 0);
    m.ApplyDefaultIfEmpty();
    // The whole country is a list with one empty code, not an empty list; Restore was given no
    // codes at all.
    EXPECT_EQ(m.Codes(), std::vector<std::string>{""});
    EXPECT_EQ(m.CodeKind(), 0);
}

TEST(AreaChoice, KanaHeadingsOnTheFirstItemOfEachRunAndNoBlankItems) {
    FakeDictionary dic;
    AreaChoiceModel m(dic);
    m.ClickRegion(3);
    const auto& items = m.Cities().items;
    // The dictionary filled three of five: no blank item.
    ASSERT_EQ(items.size(), 4u);
    // The half-width ｶ of the record becomes the hiragana heading か. 中央区 has the same row, so its
    // heading stays empty, and ｻ starts a new run.
    EXPECT_EQ(items[1].Text(), Sjis("か\t千代田区"));
    EXPECT_EQ(items[2].Text(), Sjis("\t中央区"));
    EXPECT_EQ(items[3].Text(), Sjis("さ\t港区"));
    EXPECT_EQ(KanaHeading(Sjis("ﾝ")), Sjis("ん"));
    // Text that is not half-width kana comes back unchanged.
    EXPECT_EQ(KanaHeading("A"), "A");
    // A prefecture has neither heading nor tab.
    EXPECT_EQ(m.Prefectures().items[0].Text(), Sjis("東京都"));
}

TEST(AreaChoice, DictionaryErrorLeavesNotSpecifiedAlone) {
    FakeDictionary dic;
    std::vector<std::string> reported;
    AreaChoiceModel m(dic, [&](const std::string& t) { reported.push_back(t); });
    // Must be set before the region click, since choosing region 3 already searches the cities.
    dic.failCities = true;
    m.ClickRegion(3);
    EXPECT_EQ(reported, std::vector<std::string>{"broken"});
    EXPECT_EQ(m.Cities().items.size(), 1u);
}

}  // namespace

// ----- The controls mirror the model -------------------------------------------------------------

namespace {

using namespace qv;

TEST(AreaChoiceView, ControlsFollowTheModelAndPassClicksOn) {
    FakeDictionary dic;
    AreaChoiceModel m(dic);
    QWidget form;
    auto* cbxArea = new QComboBox(&form);
    auto* lbxTdfkn = new QListWidget(&form);
    auto* lbxCity = new QListWidget(&form);
    auto* lbxOhaza = new QListWidget(&form);
    // Declared after the model and the form, so the view is destroyed before the objects it works
    // on.
    AreaChoiceView view(m, cbxArea, lbxTdfkn, lbxCity, lbxOhaza);
    ASSERT_EQ(cbxArea->count(), 8);
    EXPECT_EQ(cbxArea->itemText(2), QString::fromUtf8("関東"));

    // Emitted by hand because a combo box sends activated only for a user's choice, not when its
    // index is set in code.
    cbxArea->activated(3);
    EXPECT_EQ(lbxTdfkn->count(), 1);
    EXPECT_TRUE(lbxCity->isEnabled());
    ASSERT_EQ(lbxCity->count(), 4);
    EXPECT_EQ(lbxCity->item(1)->text(), QString::fromUtf8("か\t千代田区"));

    lbxCity->setCurrentRow(3, QItemSelectionModel::ClearAndSelect);
    // Lets events posted by the selection change run before the model is checked.
    QApplication::processEvents();
    EXPECT_EQ(m.Codes(), std::vector<std::string>{"13103"});
    // The dictionary has no districts for 13103 and answers 8, which leaves 指定しない alone.
    EXPECT_EQ(lbxOhaza->count(), 1);

    cbxArea->activated(0);
    // The whole country disables the city list as well as emptying it.
    EXPECT_FALSE(lbxCity->isEnabled());
    EXPECT_EQ(lbxCity->count(), 0);
}

}  // namespace
