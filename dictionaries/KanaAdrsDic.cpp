/*
 * Fetches prefectures, cities and districts from the kana-address library, one level per search.
 * Each search checks its argument, sizes its list, lets the library write straight into it and
 * passes the answer through Accept with 0 and 8 as the accepted codes. A search empties the lists
 * below its own, because they belong to the earlier choice; the lists above stay. The getters then
 * hand out pointers into these lists.
 */
#include "dictionaries/KanaAdrsDic.h"

#include "dictionaries/DicCapacity.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

// The order is that of the function names in the constructor below: Entry and Accept pick a
// function by this index, so both lists must change together.
enum KanaEp : std::size_t { kTdfkn, kTdfknPart, kCityAll, kOhazaAll, kOhazaAllChome, kAzaAll };

[[noreturn]] void RaiseKanaLibrary(const std::string& text, std::int32_t code) { throw EPAMUROError(text, code); }
[[noreturn]] void RaiseKanaInput(const char* utf8) { throw EKanaAdrsSearchError(text::Sjis(utf8)); }

}  // namespace

const char* const kKanaRegionNames[6] = {"北海道・東北", "関東", "中部", "近畿", "中国・四国", "九州・沖縄"};

TKanaAdrsSearch::TKanaAdrsSearch(const std::string& dllFolder, const std::string& dicFolder)
    : DicLibrary(dllFolder, dicFolder, kLibraryFile,
                 {"PAMUROTdfkn", "PAMUROTdfknPart", "PAMUROCityAll", "PAMUROOhazaAll", "PAMUROOhazaAll_Chome", "PAMUROAzaAll"},
                 RaiseKanaLibrary) {}

int TKanaAdrsSearch::SearchPrefectures(unsigned part) {
    // Checked before the lists are touched, so a rejected region leaves the earlier results in
    // place. A negative number arrives as a large unsigned one and is rejected as well.
    if (part >= 6 && part != kAllRegions) RaiseKanaInput("検索地域が範囲外です");
    cities_.clear();
    ohazas_.clear();
    if (part == kAllRegions) {
        prefectures_.assign(pamuro::kAllPrefectures, TKanaPrefectureItem{});
        return Accept(kTdfkn, Entry<pamuro::TdfknFn>(kTdfkn)(prefectures_.data(), DicFolder().c_str()), {0, 8});
    }
    prefectures_.assign(pamuro::kRegionPrefectures, TKanaPrefectureItem{});
    const int rc = Accept(kTdfknPart, Entry<pamuro::TdfknPartFn>(kTdfknPart)(part, prefectures_.data(), DicFolder().c_str()), {0, 8});
    if (rc == 0) {
        // Trailing entries without a name were not filled; all ten blank stay as they are.
        std::size_t n = prefectures_.size();
        while (n > 0 && FieldString(prefectures_[n - 1].Name).empty()) --n;
        // With seven named entries followed by three blank ones the list shrinks to seven; a blank
        // entry between named ones stays.
        if (n > 0) prefectures_.resize(n);
    }
    return rc;
}

int TKanaAdrsSearch::SearchCities(int prefecture, int capacity) {
    if (prefecture < 1 || prefecture > 47) RaiseKanaInput("検索都道府県が範囲外です");
    ohazas_.clear();
    const int n = ClampCount(capacity);
    // The entries must exist before the call, as the library gets only a pointer and their number
    // n; those it does not fill stay blank.
    cities_.assign(static_cast<std::size_t>(n), TKanaCityItem{});
    return Accept(kCityAll, Entry<pamuro::CityAllFn>(kCityAll)(prefecture, cities_.data(), n, DicFolder().c_str()), {0, 8});
}

int TKanaAdrsSearch::SearchOhazas(const std::string& cityCode, int capacity, bool withChome) {
    if (cityCode.size() != 5) RaiseKanaInput("検索住所コードの桁数が違います");
    const int n = ClampCount(capacity);
    ohazas_.assign(static_cast<std::size_t>(n), TKanaOhazaItem{});
    const KanaEp e = withChome ? kOhazaAllChome : kOhazaAll;
    return Accept(e, Entry<pamuro::OhazaAllFn>(e)(cityCode.c_str(), ohazas_.data(), n, DicFolder().c_str()), {0, 8});
}

const TKanaPrefectureItem* TKanaAdrsSearch::GetPrefecture(int index) const {
    if (!InRange(prefectures_, index)) RaiseKanaInput("都道府県検索の結果がありません");
    // The pointer leads into the list itself and is good only until the next prefecture search
    // replaces it; the city and district getters work alike.
    return &prefectures_[static_cast<std::size_t>(index)];
}

const TKanaCityItem* TKanaAdrsSearch::GetCity(int index) const {
    if (!InRange(cities_, index)) RaiseKanaInput("市区郡町村検索の結果がありません");
    return &cities_[static_cast<std::size_t>(index)];
}

const TKanaOhazaItem* TKanaAdrsSearch::GetOhaza(int index) const {
    if (!InRange(ohazas_, index)) RaiseKanaInput("大字検索の結果がありません");
    return &ohazas_[static_cast<std::size_t>(index)];
}

}  // namespace qv
