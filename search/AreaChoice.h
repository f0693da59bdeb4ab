// The area choice of the directory search forms: a region, then prefectures of it, cities of one
// prefecture or districts of one city. The model keeps the contents of the region drop-down and the
// three lists, the held area codes and the remembered items; the widgets only mirror it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dictionaries/KanaAdrsDic.h"

namespace qv {

// What the area lists ask of the kana-address dictionary; tests give a fake.
class IKanaAreaDictionary {
public:
    virtual ~IKanaAreaDictionary() = default;
    virtual int SearchPrefectures(unsigned part) = 0;
    virtual int GetPrefectureCount() const = 0;
    virtual const TKanaPrefectureItem* GetPrefecture(int index) const = 0;
    virtual int SearchCities(int prefecture, int capacity) = 0;
    virtual int GetCityCount() const = 0;
    virtual const TKanaCityItem* GetCity(int index) const = 0;
    virtual int SearchOhazas(const std::string& cityCode, int capacity, bool withChome) = 0;
    virtual int GetOhazaCount() const = 0;
    virtual const TKanaOhazaItem* GetOhaza(int index) const = 0;
};

// The dictionary itself behind the interface (not owned).
class KanaAreaDictionary : public IKanaAreaDictionary {
public:
    explicit KanaAreaDictionary(TKanaAdrsSearch& dic) : dic_(dic) {}
    int SearchPrefectures(unsigned part) override { return dic_.SearchPrefectures(part); }
    int GetPrefectureCount() const override { return dic_.GetPrefectureCount(); }
    const TKanaPrefectureItem* GetPrefecture(int i) const override { return dic_.GetPrefecture(i); }
    int SearchCities(int prefecture, int capacity) override { return dic_.SearchCities(prefecture, capacity); }
    int GetCityCount() const override { return dic_.GetCityCount(); }
    const TKanaCityItem* GetCity(int i) const override { return dic_.GetCity(i); }
    int SearchOhazas(const std::string& code, int capacity, bool chome) override { return dic_.SearchOhazas(code, capacity, chome); }
    int GetOhazaCount() const override { return dic_.GetOhazaCount(); }
    const TKanaOhazaItem* GetOhaza(int i) const override { return dic_.GetOhaza(i); }

private:
    TKanaAdrsSearch& dic_;
};

// Kinds of the held area codes; each is also the length of its codes.
enum AreaCodeKind : int { kAreaWholeCountry = 0, kAreaPrefecture = 2, kAreaCity = 5, kAreaDistrict = 8 };

// Region objects of the drop-down.
inline constexpr int kAreaRegionCount = 8;
// Region texts (UTF-8), by object: 全国 and the seven regions.
extern const char* const kAreaRegionTexts[kAreaRegionCount];

// One item of a list. The first item of the city and district lists ("指定しない") has no record.
struct AreaItem {
    std::string heading;  // CP932; before the TAB
    std::string name;     // CP932, trimmed
    bool hasRecord = false;
    bool prefecture = false;
    int dicIndex = -1;    // index in the dictionary's last list
    std::string code;     // 2, 5 or 8 characters
    int capacity = 0;     // cities of the prefecture, districts of the city, the district's count field
    bool selected = false;

    // The list box's text: heading, TAB, name; a prefecture is its name alone.
    std::string Text() const;
};

struct AreaList {
    std::vector<AreaItem> items;
    int current = -1;
    bool enabled = false;
    // The row the list should show at its top after a fill (-1: leave the scrolling alone); the
    // widget scrolls there only when the row lies outside the visible rows.
    int scrollTo = -1;

    int SelectedCount() const;
    int FirstSelected() const;  // -1 when none
    void Select(int index, bool on);
    void Clear();
};

// The kana heading of a reading row: the half-width katakana initial as hiragana, an unknown row
// text unchanged (CP932 in and out).
std::string KanaHeading(const std::string& kanaRow);

class AreaChoiceModel {
public:
    // Reports a call error of the dictionary (its CP932 text); by default a message box.
    using ErrorReport = std::function<void(const std::string& text)>;

    // Reads the 47 prefectures once (a failure leaves the lists empty of prefectures). The
    // dictionary's answer that it has no data is no call error: NoDictionary() tells it instead.
    AreaChoiceModel(IKanaAreaDictionary& dic, ErrorReport report = {});

    // The address dictionaries are not installed: every list stays empty.
    bool NoDictionary() const { return noDictionary_; }

    // Region drop-down: the item shown as chosen (0-7).
    int RegionIndex() const { return regionIndex_; }
    int AreaChoice() const { return areaChoice_; }
    AreaList& Prefectures() { return lists_[0]; }
    AreaList& Cities() { return lists_[1]; }
    AreaList& Districts() { return lists_[2]; }
    const AreaList& Prefectures() const { return lists_[0]; }
    const AreaList& Cities() const { return lists_[1]; }
    const AreaList& Districts() const { return lists_[2]; }
    const std::vector<std::string>& Codes() const { return codes_; }
    int CodeKind() const { return codeKind_; }

    // Click handlers: the list's selection and current item are set by the caller first (the
    // user's clicks); the handlers may change them. False when nothing changed.
    bool ClickRegion(int regionIndex);
    bool ClickPrefecture();
    bool ClickCity();
    bool ClickDistrict();

    // A saved choice: lists refilled with the held codes selected.
    void Restore(int areaChoice, const std::vector<std::string>& codes, int codeKind);
    // The window shown with no code held: the region in the drop-down is applied afresh.
    void ApplyDefaultIfEmpty();

    // The part of the addresses that every searched address shares (CP932).
    std::string SearchedAreaPrefix() const;

private:
    void FillRegion();
    void EnableLists();
    void FillPrefectures(bool reselect);
    void FillCities(bool reselect);
    void FillDistricts(bool reselect);
    void EndFill(AreaList& list);
    void RememberCurrent();
    // Select-current-when-none and the exclusive "指定しない"; the first selected item, -1 none.
    int NormaliseClick(AreaList& list, bool exclusiveFirst);
    int CurrentOrFirst(const AreaList& list) const;
    void Report(const std::string& text);

    IKanaAreaDictionary& dic_;
    ErrorReport report_;
    std::vector<TKanaPrefectureItem> allPrefectures_;
    int regionIndex_ = 0;
    int areaChoice_ = 0;
    AreaList lists_[3];
    std::vector<std::string> codes_;
    int codeKind_ = kAreaWholeCountry;
    int rememberedRegion_ = -1;
    int remembered_[3] = {-1, -1, -1};
    bool noDictionary_ = false;
};

}  // namespace qv
