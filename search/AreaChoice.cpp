/*
 * Turns clicks on a region and three dependent lists into a set of area codes of one kind: whole
 * country, prefecture, city or district. A change in one list refills the lists below it, so fills
 * run in the order prefectures, cities, districts, and the later ones read the selection left
 * above them. Callers write selection and current item into a list, call its handler, then read
 * the lists back, since a handler may alter them. The remembered rows are the base for telling a
 * repeated click from a new one.
 */
#include "search/AreaChoice.h"

#include <algorithm>
#include <exception>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

// The prefectures of each region, as ranges of the dictionary's list of all 47. 東京都 is a region
// of its own, so 関東 skips it.
struct RegionRange {
    // Both ends are included and count from 0; they are positions in allPrefectures_, not
    // prefecture codes.
    int first, last;
};
// Indexed by region, in the order of kAreaRegionTexts. Region 0, the whole country, has no ranges
// because its lists stay empty. 関東 is 7 to 11 plus 13, which leaves position 12 to 東京都.
const std::vector<RegionRange> kRegionPrefectures[kAreaRegionCount] = {
    {},
    {{0, 6}},
    {{7, 11}, {13, 13}},
    {{12, 12}},
    {{14, 22}},
    {{23, 29}},
    {{30, 38}},
    {{39, 46}},
};

// Cuts bytes up to 0x20 from both ends. The cast matters: CP932 bytes from 0x80 up would be
// negative as signed char and would be cut as if they were blanks.
std::string Trimmed(std::string_view t) {
    std::size_t b = 0, e = t.size();
    while (b < e && static_cast<unsigned char>(t[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(t[e - 1]) <= 0x20) --e;
    return std::string(t.substr(b, e - b));
}

std::string NotSpecified() {
    static const std::string text = text::Sjis("指定しない");
    return text;
}

// hasRecord stays false and the code empty; the click handlers take such an item as a choice of
// the whole area one level up.
AreaItem NotSpecifiedItem() {
    AreaItem item;
    item.name = NotSpecified();
    return item;
}

// Headings shown on the first item of each run of equal reading rows.
class HeadingRun {
public:
    // Rows ｱ, ｱ, ｲ give あ, an empty string, い. One object serves one fill, so each list starts
    // with a heading of its own.
    std::string Next(const std::string& row) {
        const bool first = !started_ || row != last_;
        started_ = true;
        last_ = row;
        return first ? KanaHeading(row) : std::string();
    }

private:
    bool started_ = false;
    std::string last_;
};

}  // namespace

const char* const kAreaRegionTexts[kAreaRegionCount] = {"全国", "北海道・東北", "関東", "東京都",
                                                        "中部", "近畿", "中国・四国", "九州・沖縄"};

std::string AreaItem::Text() const { return prefecture ? name : heading + '\t' + name; }

int AreaList::SelectedCount() const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const AreaItem& i) { return i.selected; }));
}

int AreaList::FirstSelected() const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].selected) return static_cast<int>(i);
    return -1;
}

void AreaList::Select(int index, bool on) {
    if (index >= 0 && static_cast<std::size_t>(index) < items.size()) items[static_cast<std::size_t>(index)].selected = on;
}

void AreaList::Clear() {
    items.clear();
    current = -1;
    scrollTo = -1;
}

std::string KanaHeading(const std::string& kanaRow) {
    static const std::string halfWidth = text::Sjis("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ");
    static const std::string hiragana = text::Sjis("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん");
    if (kanaRow.size() != 1) return kanaRow;
    const std::size_t pos = halfWidth.find(kanaRow[0]);
    if (pos == std::string::npos) return kanaRow;
    // Both strings hold the same kana in the same order, one byte per character in the first and
    // two in the second. For ｶ, pos is 5, and bytes 10 and 11 are か.
    return hiragana.substr(pos * 2, 2);
}

// The order of allPrefectures_ must be the dictionary's, because kRegionPrefectures refers to
// positions in it. A kNoDictionary error just sets the flag; other errors caught here are
// reported, and construction still completes.
AreaChoiceModel::AreaChoiceModel(IKanaAreaDictionary& dic, ErrorReport report) : dic_(dic), report_(std::move(report)) {
    try {
        if (dic_.SearchPrefectures(TKanaAdrsSearch::kAllRegions) == 0)
            for (int i = 0; i < dic_.GetPrefectureCount(); ++i) allPrefectures_.push_back(*dic_.GetPrefecture(i));
    } catch (const EPAMUROError& e) {
        if (e.Code() == dicapi::kNoDictionary)
            noDictionary_ = true;
        else
            Report(e.what());
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

void AreaChoiceModel::Report(const std::string& text) {
    if (report_)
        report_(text);
    else
        ShowMsgBoxPos(nullptr, text, kProductTitle, MB_OK | MB_ICONERROR);
}

// A region number outside 0 to 7 becomes 0; a saved 9 would otherwise index past the end of
// kRegionPrefectures.
void AreaChoiceModel::FillRegion() {
    regionIndex_ = (areaChoice_ >= 1 && areaChoice_ < kAreaRegionCount) ? areaChoice_ : 0;
    areaChoice_ = regionIndex_;
}

void AreaChoiceModel::EnableLists() {
    const bool on = areaChoice_ != 0;
    for (AreaList& list : lists_) {
        list.enabled = on;
        if (!on) list.Clear();
    }
}

// Afterwards a non-empty list has at least one selected item and a current one, which the next
// fill and the click handlers build on. An empty list keeps -1.
void AreaChoiceModel::EndFill(AreaList& list) {
    const int first = list.FirstSelected();
    if (first >= 0) {
        // The first selected item stands for the list, as the prefix and the codes of "指定しない" need.
        list.current = first;
        list.scrollTo = first;
    } else if (!list.items.empty()) {
        list.items[0].selected = true;
        list.current = 0;
        list.scrollTo = 0;
    }
}

void AreaChoiceModel::FillPrefectures(bool reselect) {
    AreaList& list = Prefectures();
    list.Clear();
    for (const RegionRange& r : kRegionPrefectures[areaChoice_]) {
        for (int i = r.first; i <= r.last; ++i) {
            if (static_cast<std::size_t>(i) >= allPrefectures_.size()) break;
            const TKanaPrefectureItem& p = allPrefectures_[static_cast<std::size_t>(i)];
            AreaItem item;
            item.hasRecord = true;
            item.prefecture = true;
            item.dicIndex = i;
            // Padded to two characters, so 1 becomes "01"; the comparison with held codes below
            // needs the leading zero.
            item.code = (p.Code < 10 ? "0" : "") + std::to_string(p.Code);
            item.capacity = p.CityCount;
            item.name = FieldString(p.Name);
            list.items.push_back(std::move(item));
        }
    }
    // Comparing the first two characters lets held city and district codes mark their prefecture
    // too: "13101" selects "13".
    if (reselect && codeKind_ >= kAreaPrefecture)
        for (const std::string& code : codes_)
            for (AreaItem& item : list.items)
                if (code.compare(0, 2, item.code) == 0) item.selected = true;
    EndFill(list);
}

// "指定しない" is the first row in any case. Cities follow only when exactly one prefecture is
// selected, so the prefecture list must be settled before this runs.
void AreaChoiceModel::FillCities(bool reselect) {
    AreaList& list = Cities();
    list.Clear();
    list.items.push_back(NotSpecifiedItem());
    const AreaList& prefs = Prefectures();
    bool filled = false;
    if (prefs.SelectedCount() == 1) {
        const AreaItem& pref = prefs.items[static_cast<std::size_t>(prefs.FirstSelected())];
        try {
            // std::stoi reads base 10 here, so "08" gives 8 despite the leading zero.
            if (dic_.SearchCities(std::stoi(pref.code), pref.capacity) == 0) {
                HeadingRun headings;
                for (int i = 0; i < dic_.GetCityCount(); ++i) {
                    const TKanaCityItem& c = *dic_.GetCity(i);
                    AreaItem item;
                    item.code = FieldString(c.Code);
                    item.name = FieldString(c.Name);
                    // The list keeps its capacity whatever the dictionary filled: a blank entry
                    // would hold an empty code, which searches the whole country.
                    if (item.code.empty() || item.name.empty()) continue;
                    item.hasRecord = true;
                    item.dicIndex = i;
                    item.capacity = c.OhazaCount;
                    // Asked after the skip above, so a dropped entry cannot use up the heading of
                    // its row.
                    item.heading = headings.Next(FieldString(c.KanaRow));
                    list.items.push_back(std::move(item));
                }
            }
            filled = true;
        } catch (const std::exception& e) {
            // Drops cities added before the failure and keeps "指定しない". filled is still false, so
            // no reselection is tried.
            list.items.resize(1);
            Report(e.what());
        }
    }
    if (filled && reselect && codeKind_ >= kAreaCity)
        for (const std::string& code : codes_)
            for (std::size_t i = 1; i < list.items.size(); ++i)
                if (code.compare(0, 5, list.items[i].code) == 0) list.items[i].selected = true;
    EndFill(list);
}

void AreaChoiceModel::FillDistricts(bool reselect) {
    AreaList& list = Districts();
    list.Clear();
    list.items.push_back(NotSpecifiedItem());
    const AreaList& cities = Cities();
    bool filled = false;
    const int city = cities.FirstSelected();
    // Row 0 is "指定しない" and has no code to search with, so the one selected city must lie below it.
    if (cities.SelectedCount() == 1 && city > 0) {
        const AreaItem& c = cities.items[static_cast<std::size_t>(city)];
        try {
            if (dic_.SearchOhazas(c.code, c.capacity, true) == 0) {
                HeadingRun headings;
                for (int i = 0; i < dic_.GetOhazaCount(); ++i) {
                    const TKanaOhazaItem& o = *dic_.GetOhaza(i);
                    AreaItem item;
                    item.name = FieldString(o.Name);
                    if (item.name.empty()) continue;
                    // District codes are held at 8 characters, so a longer one is cut to that
                    // length, and blanks that remain at its ends are trimmed.
                    item.code = Trimmed(FieldString(o.Code).substr(0, kAreaDistrict));
                    if (item.code.empty()) continue;
                    item.hasRecord = true;
                    item.dicIndex = i;
                    item.capacity = o.Count;
                    item.heading = headings.Next(FieldString(o.KanaRow));
                    list.items.push_back(std::move(item));
                }
            }
            filled = true;
        } catch (const std::exception& e) {
            list.items.resize(1);
            Report(e.what());
        }
    }
    if (filled && reselect && codeKind_ == kAreaDistrict)
        for (const std::string& code : codes_)
            for (std::size_t i = 1; i < list.items.size(); ++i)
                if (code.compare(0, 8, list.items[i].code) == 0) list.items[i].selected = true;
    EndFill(list);
}

void AreaChoiceModel::RememberCurrent() {
    for (int i = 0; i < 3; ++i) remembered_[i] = lists_[i].current;
}

int AreaChoiceModel::CurrentOrFirst(const AreaList& list) const {
    if (list.current >= 0 && static_cast<std::size_t>(list.current) < list.items.size()) return list.current;
    return list.FirstSelected();
}

// The first call passes the repeat test because rememberedRegion_ starts at -1. A region begins
// with its first prefecture selected and that code held. The whole country holds one empty code
// and not an empty vector, which ApplyDefaultIfEmpty would take as no choice.
bool AreaChoiceModel::ClickRegion(int regionIndex) {
    if (regionIndex < 0 || regionIndex >= kAreaRegionCount) return false;
    regionIndex_ = regionIndex;
    if (regionIndex == rememberedRegion_) return false;
    rememberedRegion_ = regionIndex;
    areaChoice_ = regionIndex;
    EnableLists();
    if (areaChoice_ != 0) {
        FillPrefectures(false);
        FillCities(false);
        FillDistricts(false);
        const int pref = CurrentOrFirst(Prefectures());
        codeKind_ = kAreaPrefecture;
        codes_.clear();
        if (pref >= 0) codes_.push_back(Prefectures().items[static_cast<std::size_t>(pref)].code);
    } else {
        codeKind_ = kAreaWholeCountry;
        codes_ = {std::string()};
    }
    RememberCurrent();
    return true;
}

// Deselecting the last item would leave nothing chosen, so the current one is selected again.
// Where "指定しない" is selected beside others it wins: rows 0 and 3 become row 0 alone. Returns -1
// when nothing could be selected, and the handlers then stop.
int AreaChoiceModel::NormaliseClick(AreaList& list, bool exclusiveFirst) {
    if (list.SelectedCount() == 0) list.Select(list.current, true);
    if (exclusiveFirst && !list.items.empty() && list.items[0].selected && list.SelectedCount() > 1) {
        for (std::size_t i = 1; i < list.items.size(); ++i) list.items[i].selected = false;
        list.current = 0;
    }
    const int first = list.FirstSelected();
    if (first >= 0 && list.SelectedCount() == 1) list.current = first;
    return first;
}

bool AreaChoiceModel::ClickPrefecture() {
    AreaList& list = Prefectures();
    const int first = NormaliseClick(list, false);
    if (first < 0) return false;
    const int selected = list.SelectedCount();
    if (first == remembered_[0] && static_cast<int>(codes_.size()) == selected) return false;
    remembered_[0] = first;
    // The order matters: FillDistricts reads the city selection that FillCities has just reset to
    // "指定しない".
    FillCities(false);
    FillDistricts(false);
    remembered_[1] = remembered_[2] = 0;
    codes_.clear();
    codeKind_ = kAreaPrefecture;
    for (const AreaItem& item : list.items)
        if (item.selected) codes_.push_back(item.code);
    return true;
}

bool AreaChoiceModel::ClickCity() {
    AreaList& list = Cities();
    const int first = NormaliseClick(list, true);
    if (first < 0) return false;
    const int selected = list.SelectedCount();
    // With several prefectures the city list has just "指定しない", and the held prefecture codes must
    // stay as they are.
    if (Prefectures().SelectedCount() > 1) return false;
    if (first == remembered_[1] && static_cast<int>(codes_.size()) == selected) return false;
    remembered_[1] = first;
    FillDistricts(false);
    remembered_[2] = 0;
    const int pref = CurrentOrFirst(Prefectures());
    codes_.clear();
    for (const AreaItem& item : list.items) {
        if (!item.selected) continue;
        // "指定しない" widens the choice: the prefecture's code is held, with kind 2 instead of 5.
        // NormaliseClick has made it exclusive, so the loop does not mix kinds.
        if (!item.hasRecord) {
            codeKind_ = kAreaPrefecture;
            if (pref >= 0) codes_.push_back(Prefectures().items[static_cast<std::size_t>(pref)].code);
        } else {
            codeKind_ = kAreaCity;
            codes_.push_back(item.code);
        }
    }
    return true;
}

bool AreaChoiceModel::ClickDistrict() {
    AreaList& list = Districts();
    const int first = NormaliseClick(list, true);
    if (first < 0) return false;
    const int selected = list.SelectedCount();
    const AreaList& cities = Cities();
    if (cities.FirstSelected() == 0 || cities.SelectedCount() > 1) return false;
    if (first == remembered_[2] && static_cast<int>(codes_.size()) == selected) return false;
    remembered_[2] = first;
    const int city = CurrentOrFirst(cities);
    codes_.clear();
    for (const AreaItem& item : list.items) {
        if (!item.selected) continue;
        if (!item.hasRecord) {
            codeKind_ = kAreaCity;
            if (city > 0) codes_.push_back(cities.items[static_cast<std::size_t>(city)].code);
        } else {
            codeKind_ = kAreaDistrict;
            codes_.push_back(item.code);
        }
    }
    return true;
}

// The members are set before the fills, which read codes_ and codeKind_ to reselect. A held
// "13101" of kind 5 selects prefecture "13", which lets FillCities load its cities and select that
// one. With the region remembered, a click on the same region leaves the restored choice alone.
void AreaChoiceModel::Restore(int areaChoice, const std::vector<std::string>& codes, int codeKind) {
    areaChoice_ = areaChoice;
    codes_ = codes;
    codeKind_ = codeKind;
    FillRegion();
    EnableLists();
    if (areaChoice_ > 0) {
        FillPrefectures(true);
        FillCities(true);
        FillDistricts(true);
    }
    rememberedRegion_ = regionIndex_;
    RememberCurrent();
}

void AreaChoiceModel::ApplyDefaultIfEmpty() {
    if (!codes_.empty()) return;
    // Without this, ClickRegion could take the region as already applied and return early.
    rememberedRegion_ = -1;
    ClickRegion(regionIndex_);
}

// Names are joined as far as the held codes share them: one city gives prefecture and city name,
// two cities give the prefecture alone, and two prefectures give an empty string.
std::string AreaChoiceModel::SearchedAreaPrefix() const {
    auto name = [this](int list) -> std::string {
        const AreaList& l = lists_[list];
        // Reads the remembered row and not current, because the caller writes current before a
        // handler has accepted the click.
        const int i = remembered_[list];
        if (i < 0 || static_cast<std::size_t>(i) >= l.items.size() || !l.items[static_cast<std::size_t>(i)].hasRecord) return {};
        return l.items[static_cast<std::size_t>(i)].name;
    };
    const bool one = codes_.size() == 1;
    switch (codeKind_) {
    case kAreaPrefecture: return one ? name(0) : std::string();
    case kAreaCity: return name(0) + (one ? name(1) : std::string());
    case kAreaDistrict: return name(0) + name(1) + (one ? name(2) : std::string());
    default: return {};
    }
}

}  // namespace qv
