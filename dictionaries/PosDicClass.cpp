/*
 * Drives the postal-code library through one open search handle. Search opens the handle and loads
 * the cities, SelectCity loads the towns or offices of one of them, and GetAddress builds a record
 * from the selected city and an optional town. The calls must come in that order, since each step
 * works on the lists and the selection left by the one before. Bad input and library failures both
 * surface as EPosSearchError or a class derived from it.
 */
#include "dictionaries/PosDicClass.h"

#include <cstring>

#include "app/shared/AppSubText.h"
#include "dictionaries/DicCapacity.h"
#include "platform/text/SjisLiteral.h"
#include "dictionaries/Sokelt.h"

namespace qv {
namespace {

// The order matches the list of function names given to DicLibrary in the constructor; change both
// together.
enum PosEp : std::size_t { kFirst, kCityList, kPosTownList, kLgTownList, kClose, kPost };

[[noreturn]] void RaisePosLibrary(const std::string& text, std::int32_t code) { throw EMebrixError(text, code); }
[[noreturn]] void RaisePosInput(const char* utf8) { throw EPosSearchError(text::Sjis(utf8)); }

}  // namespace

TPosSearch::TPosSearch(const std::string& dllFolder, const std::string& dicFolder)
    : DicLibrary(dllFolder, dicFolder, kLibraryFile,
                 {"MEBRIXFirst", "MEBRIXCityList", "MEBRIXTownList", "MEBRIXLgTownList", "MEBRIXClose", "MEBRIXPost"},
                 RaisePosLibrary) {}

TPosSearch::~TPosSearch() {
    if (handle_ != 0) Entry<mebrix::CloseFn>(kClose)(handle_);
}

int TPosSearch::Search(const std::string& postalCode, char* formatted) {
    postal_ = ExtractNumChars(postalCode, kNumDigits);
    if (postal_.empty()) RaisePosInput("検索郵便番号が未入力です");
    if (handle_ != 0) Entry<mebrix::CloseFn>(kClose)(handle_);
    // Cleared before the next call, so that an exception there cannot make the destructor close
    // the old handle a second time.
    handle_ = 0;
    std::int32_t count = 0;
    std::int16_t code = 0;
    handle_ = Entry<mebrix::FirstFn>(kFirst)(postal_.c_str(), &count, &code, DicFolder().c_str());
    if (code == 4 || code == 8) return code;
    if (code != 0) CallError(kFirst, code);
    if (formatted) {
        const std::string f = FormatPostalCode(postal_);
        // At most 8 characters are copied, such as 123-4567, which leaves the ninth byte for the
        // terminating null.
        const std::size_t n = std::min(f.size(), kFormattedPostalSize - 1);  // digits and '-' only
        std::memcpy(formatted, f.data(), n);
        formatted[n] = '\0';
    }
    // Forgets the selection, because the same index now means another city; otherwise SelectCity
    // would take its shortcut and not load the new city's list.
    city_ = view_ = -1;
    towns_.clear();
    offices_.clear();
    const int n = ClampCount(count);
    cities_.assign(static_cast<std::size_t>(n), TPosCityItem{});
    Accept(kCityList, Entry<mebrix::CityListFn>(kCityList)(handle_, cities_.data(), 0, n), {0});
    return 0;
}

int TPosSearch::SelectCity(int index, int view) {
    if (index == city_ && view == view_) return 0;
    // Checked before anything is changed, so a bad index leaves the previous selection and its
    // lists intact.
    if (!InRange(cities_, index)) RaisePosInput("市区郡町村検索の結果がありません");
    city_ = index;
    view_ = view;
    towns_.clear();
    offices_.clear();
    const TPosCityItem& city = cities_[static_cast<std::size_t>(index)];
    const int n = ClampCount(view != kTowns ? city.OfficeCount : city.TownCount);
    if (n == 0) return 8;
    towns_.assign(static_cast<std::size_t>(n), TPosTownItem{});
    if (view != kTowns) {
        // Both lists get the same length and are filled by one call, so one index names an office
        // and its town; GetAddress relies on this.
        offices_.assign(static_cast<std::size_t>(n), TOfficeItem{});
        return Accept(kLgTownList,
                      Entry<mebrix::LgTownListFn>(kLgTownList)(handle_, &city, towns_.data(), offices_.data(), 0, n), {0, 8});
    }
    return Accept(kPosTownList, Entry<mebrix::TownListFn>(kPosTownList)(handle_, &city, towns_.data(), 0, n), {0, 8});
}

const TPosCityItem* TPosSearch::GetCity(int index) const {
    if (!InRange(cities_, index)) RaisePosInput("市区郡町村検索の結果がありません");
    return &cities_[static_cast<std::size_t>(index)];
}

// The pointer leads into towns_ and is good only until the list is rebuilt by SelectCity or
// cleared by Search.
const TPosTownItem* TPosSearch::GetTown(int index) const {
    if (!InRange(towns_, index)) RaisePosInput("町大字検索の結果がありません");
    return &towns_[static_cast<std::size_t>(index)];
}

const TOfficeItem* TPosSearch::GetOffice(int index) const {
    if (!InRange(offices_, index)) RaisePosInput("大口事業所検索の結果がありません");
    return &offices_[static_cast<std::size_t>(index)];
}

const TDicAddressRecord* TPosSearch::GetAddress(int townIndex, bool withPos) {
    if (!InRange(cities_, city_)) RaisePosInput("市区郡町村検索の結果がありません");
    const TPosCityItem& city = cities_[static_cast<std::size_t>(city_)];
    // A negative index asks for the city alone; one past the end of the list throws in GetTown.
    const TPosTownItem* town = townIndex >= 0 ? GetTown(townIndex) : nullptr;
    const TOfficeItem* office = town && view_ == kOffices ? GetOffice(townIndex) : nullptr;
    using dicapi::PutField;
    // The record is reused by every call, so a pointer returned earlier shows the new contents. It
    // is emptied first because FillTownAndOffice writes town and office fields only when it has
    // them.
    address_ = {};
    std::string prefecture, rest;
    SplitPrefectureKana(FieldString(city.NameKana), prefecture, rest);
    PutField(address_.TdfknKana, prefecture);
    PutField(address_.CityKana, rest);
    SplitPrefecture(FieldString(city.Name), prefecture, rest);
    PutField(address_.Tdfkn, prefecture);
    PutField(address_.City, rest);
    FillTownAndOffice(address_, town, office, FieldString(city.Code), withPos, DllFolder(), DicFolder());
    return &address_;
}

}  // namespace qv
