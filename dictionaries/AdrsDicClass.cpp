/*
 * Finds addresses in steps: Search turns a text into candidate cities, SelectCity turns one of
 * them into towns or large offices, and GetAddress joins the current choices into one record. Each
 * list is fetched by a count call followed by a list call with a buffer of that size. The steps
 * share address_, cities_ and the current city and view, so SelectCity needs a preceding Search,
 * and GetAddress a preceding SelectCity. Codes 4 and 8 from a count call are returned to the
 * caller, while other failures become exceptions.
 */
#include "dictionaries/AdrsDicClass.h"

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "dictionaries/DicCapacity.h"
#include "platform/text/SjisLiteral.h"
#include "dictionaries/Sokelt.h"
#include "platform/text/TrimBlanks.h"

namespace qv {
namespace {

// The values index the entry point names given to the constructor, so both must keep the same
// order.
enum AdrsEp : std::size_t { kJisCount, kJisList, kTownCount, kTownList, kLargeCount, kLargeList };

[[noreturn]] void RaiseAdrsLibrary(const std::string& text, std::int32_t code) { throw EKODUNAError(text, code); }
[[noreturn]] void RaiseAdrsInput(const char* utf8) { throw EAdrsSearchError(text::Sjis(utf8)); }

}  // namespace

TAdrsSearch::TAdrsSearch(const std::string& dllFolder, const std::string& dicFolder)
    : DicLibrary(dllFolder, dicFolder, kLibraryFile,
                 {"KODUNAJisCount", "KODUNAJisList", "KODUNATownCount", "KODUNATownList", "KODUNALargeCount", "KODUNALargeList"},
                 RaiseAdrsLibrary) {}

int TAdrsSearch::Search(const std::string& address) {
    address_ = ToFullWidth(TrimBlanks(address));
    if (address_.empty()) RaiseAdrsInput("検索住所が未入力です");
    address_ = cp932::CutBytes(address_, kMaxAddressBytes);
    std::int32_t count = 0;
    const int rc = Accept(kJisCount, Entry<koduna::JisCountFn>(kJisCount)(address_.c_str(), &count, DicFolder().c_str()), {0, 4, 8});
    if (rc != 0) return rc;
    // Forgetting the old city and view makes the next SelectCity fetch again even for the same
    // index, since that index now means another city.
    city_ = view_ = -1;
    towns_.clear();
    offices_.clear();
    const int n = ClampCount(count);
    // The same clamped n sizes the buffer and is passed to the list call, so the two cannot
    // disagree: a count of 40000 gives 32767 items, a negative one gives none.
    cities_.assign(static_cast<std::size_t>(n), TAdrsCityItem{});
    Accept(kJisList, Entry<koduna::JisListFn>(kJisList)(address_.c_str(), cities_.data(), n, DicFolder().c_str()), {0});
    return 0;
}

int TAdrsSearch::SelectCity(int index, int view) {
    if (index == city_ && view == view_) return 0;
    if (!InRange(cities_, index)) RaiseAdrsInput("市区郡町村検索の結果がありません");
    city_ = index;
    view_ = view;
    towns_.clear();
    offices_.clear();
    const TAdrsCityItem* city = &cities_[static_cast<std::size_t>(index)];
    const char* dic = DicFolder().c_str();
    std::int32_t count = 0;
    const AdrsEp countEntry = view != kTowns ? kLargeCount : kTownCount;
    const int rc = Accept(countEntry,
                          view != kTowns ? Entry<koduna::LargeCountFn>(kLargeCount)(address_.c_str(), city, &count, dic)
                                         : Entry<koduna::TownCountFn>(kTownCount)(address_.c_str(), city, &count, dic),
                          {0, 4, 8});
    if (rc != 0) return rc;
    const int n = ClampCount(count);
    towns_.assign(static_cast<std::size_t>(n), TAdrsTownItem{});
    if (view != kTowns) {
        // Towns and offices get the same length and are filled by one call, so one index picks
        // both halves of an entry; GetAddress relies on this.
        offices_.assign(static_cast<std::size_t>(n), dicapi::TOfficeItem{});
        Accept(kLargeList, Entry<koduna::LargeListFn>(kLargeList)(address_.c_str(), city, towns_.data(), offices_.data(), n, dic), {0});
    } else {
        Accept(kTownList, Entry<koduna::TownListFn>(kTownList)(address_.c_str(), city, towns_.data(), n, dic), {0});
    }
    return 0;
}

const TAdrsCityItem* TAdrsSearch::GetCity(int index) const {
    if (!InRange(cities_, index)) RaiseAdrsInput("市区郡町村検索の結果がありません");
    return &cities_[static_cast<std::size_t>(index)];
}

const TAdrsTownItem* TAdrsSearch::GetTown(int index) const {
    if (!InRange(towns_, index)) RaiseAdrsInput("町大字検索の結果がありません");
    return &towns_[static_cast<std::size_t>(index)];
}

const dicapi::TOfficeItem* TAdrsSearch::GetOffice(int index) const {
    if (!InRange(offices_, index)) RaiseAdrsInput("大口事業所検索の結果がありません");
    return &offices_[static_cast<std::size_t>(index)];
}

const TDicAddressRecord* TAdrsSearch::GetAddress(int townIndex, bool withPos) {
    if (!InRange(cities_, city_)) RaiseAdrsInput("市区郡町村検索の結果がありません");
    const TAdrsCityItem& city = cities_[static_cast<std::size_t>(city_)];
    // A negative index asks for the city alone; one past the end is raised by GetTown.
    const TAdrsTownItem* town = townIndex >= 0 ? GetTown(townIndex) : nullptr;
    const dicapi::TOfficeItem* office = town && view_ == kOffices ? GetOffice(townIndex) : nullptr;
    using dicapi::PutField;
    // The record is a member and is reused, so a pointer from an earlier call shows the new
    // contents after this one.
    record_ = {};
    PutField(record_.TdfknKana, FieldString(city.TdfknKana));
    PutField(record_.Tdfkn, FieldString(city.Tdfkn));
    PutField(record_.CityKana, FieldString(city.CityKana));
    PutField(record_.City, FieldString(city.City));
    FillTownAndOffice(record_, town, office, FieldString(city.Code), withPos, DllFolder(), DicFolder());
    return &record_;
}

}  // namespace qv
