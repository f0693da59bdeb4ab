/*
 * Turns a telephone number into the cities of its area code, a city into its towns and a town into
 * an address record. The calls build on each other: Search keeps the digits and fills the city
 * list, SelectCity reads the towns of one city with those digits, and GetAddress joins the digits,
 * the current city and a town. The town search is a library handle kept in the object, so that it
 * can still be closed after an exception. The record is a member too, overwritten by each
 * GetAddress.
 */
#include "dictionaries/KykbnDicClass.h"

#include <algorithm>
#include <cstring>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/text/TrimBlanks.h"
#include "dictionaries/DicCapacity.h"
#include "platform/text/SjisLiteral.h"
#include "dictionaries/Sokelt.h"
#include "app/shared/TelHyphen.h"

namespace qv {
namespace {

// The order is that of the function names in the constructor below; Entry, Accept and CallError
// take these values as indexes into that list.
enum KykbnEp : std::size_t { kPrefix, kCity2, kTown2First, kTown2Close, kTown2Next, kTown2Prev };

[[noreturn]] void RaiseKykbnLibrary(const std::string& text, std::int32_t code) { throw ELunaroError(text, code); }
[[noreturn]] void RaiseKykbnInput(const char* utf8) { throw EKykbnSearchError(text::Sjis(utf8)); }

// The hyphenated number, with the hyphenation library loaded around the call.
std::string Hyphenated(const std::string& number, const std::string& dllFolder, const std::string& dicFolder) {
    // Each load is paired with one release on both ways out, so an exception from the formatting
    // does not leave the library loaded.
    LoadHyphenDll(dllFolder, dicFolder);
    std::string out;
    try {
        out = FormatTelHyphen(number, dicFolder);
    } catch (...) {
        FreeHyphenDll();
        throw;
    }
    FreeHyphenDll();
    return out;
}

}  // namespace

TKykbnSearch::TKykbnSearch(const std::string& dllFolder, const std::string& dicFolder)
    : DicLibrary(dllFolder, dicFolder, kLibraryFile,
                 {"LUNAROPrefix", "LUNAROCity2", "LUNAROTown2First", "LUNAROTown2Close", "LUNAROTown2Next", "LUNAROTown2Prev"},
                 RaiseKykbnLibrary) {}

TKykbnSearch::~TKykbnSearch() {
    // A search a failed chunk left open is closed with the object.
    if (handle_ != 0) Entry<lunaro::Town2CloseFn>(kTown2Close)(handle_);
}

int TKykbnSearch::Search(const std::string& tel, char* formatted) {
    // Only the digits count from here on: they are kept for SelectCity and GetAddress, which take
    // no number of their own.
    number_ = ExtractNumChars(tel, kNumDigits);
    if (number_.empty()) RaiseKykbnInput("検索電話番号が未入力です");
    char area[lunaro::kPrefixBuffer] = {};
    std::int16_t count = 0;
    const int rc = Accept(kPrefix, Entry<lunaro::PrefixFn>(kPrefix)(number_.c_str(), area, &count, DicFolder().c_str()), {0, 4, 8});
    if (rc != 0) return rc;
    if (formatted) {
        const std::string h = Hyphenated(number_, DllFolder(), DicFolder());
        // One byte of the caller's 14 is kept for the closing NUL, so at most 13 bytes of the
        // number are copied.
        const std::size_t n = cp932::CutLength(h, kFormattedTelSize - 1);
        std::memcpy(formatted, h.data(), n);
        formatted[n] = '\0';
    }
    // Without this, choosing the same index after a new search would count as already current and
    // skip reading the new city's towns.
    city_ = -1;
    towns_.clear();
    // The library is not told a length here, so the list has its full capacity during the call and
    // is cut to the count from the prefix search afterwards.
    cities_.assign(lunaro::kCityCapacity, TKykbnCityItem{});
    Accept(kCity2, Entry<lunaro::City2Fn>(kCity2)(number_.c_str(), cities_.data(), DicFolder().c_str()), {0});
    // The list holds kCityCapacity cities: a larger count is cut there, a negative one is none.
    cities_.resize(static_cast<std::size_t>(ClampCount(count, lunaro::kCityCapacity)));
    return 0;
}

int TKykbnSearch::SelectCity(int index) {
    if (index == city_) return 0;
    if (!InRange(cities_, index)) RaiseKykbnInput("市区郡町村検索の結果がありません");
    city_ = index;
    towns_.clear();
    const std::size_t n = static_cast<std::size_t>(ClampCount(cities_[static_cast<std::size_t>(index)].TownCount));
    if (n == 0) return 8;
    towns_.assign(n, TKykbnTownItem{});
    // A handle is still open here when an earlier read raised an error between two chunks; it is
    // closed before a new one takes its place.
    if (handle_ != 0) Entry<lunaro::Town2CloseFn>(kTown2Close)(handle_);
    handle_ = 0;
    TKykbnTownItem buffer[lunaro::kTownChunk] = {};
    std::int32_t code = 0;
    // The handle is stored before the code is looked at, so that the next SelectCity or the
    // destructor can close it if CallError raises.
    handle_ = Entry<lunaro::Town2FirstFn>(kTown2First)(number_.c_str(), &cities_[static_cast<std::size_t>(index)], buffer, &code,
                                                     DicFolder().c_str());
    if (code == 8) return 8;
    // Code 1 means that more chunks follow, 0 that this was the last one.
    if (code != 0 && code != 1) CallError(kTown2First, code);
    std::size_t p = 0;
    for (;;) {
        // A chunk never runs past the list: the city's town count is what the list can take.
        const std::size_t take = std::min<std::size_t>(lunaro::kTownChunk, n - p);
        std::copy_n(buffer, take, towns_.begin() + static_cast<std::ptrdiff_t>(p));
        p += take;
        // With 45 towns and chunks of 20 the loop copies 20, 20 and 5, and stops at p = 45 even if
        // the library still answers 1. If it answers 0 earlier, the remaining towns stay blank.
        if (code == 0 || p >= n) break;
        // Clears the previous chunk, so that a chunk filled only in part does not repeat its
        // towns.
        std::memset(buffer, 0, sizeof buffer);
        code = Entry<lunaro::Town2NextFn>(kTown2Next)(handle_, buffer);
        if (code != 0 && code != 1) CallError(kTown2Next, code);
    }
    if (handle_ != 0) Entry<lunaro::Town2CloseFn>(kTown2Close)(handle_);
    handle_ = 0;
    return 0;
}

const TKykbnCityItem* TKykbnSearch::GetCity(int index) const {
    if (!InRange(cities_, index)) RaiseKykbnInput("市区郡町村検索の結果がありません");
    return &cities_[static_cast<std::size_t>(index)];
}

const TKykbnTownItem* TKykbnSearch::GetTown(int index) const {
    if (!InRange(towns_, index)) RaiseKykbnInput("町大字検索の結果がありません");
    return &towns_[static_cast<std::size_t>(index)];
}

// A negative townIndex leaves the postal code, town and KajoCode empty. The returned pointer
// always leads to the same member, so a caller that needs two records must copy the first.
const TKykbnAddressRecord* TKykbnSearch::GetAddress(int townIndex, bool withPos) {
    if (!InRange(cities_, city_)) RaiseKykbnInput("市区郡町村検索の結果がありません");
    const TKykbnCityItem& city = cities_[static_cast<std::size_t>(city_)];
    const TKykbnTownItem* town = nullptr;
    if (townIndex >= 0) town = GetTown(townIndex);
    address_ = {};
    using dicapi::PutField;
    PutField(address_.Tel, Hyphenated(number_, DllFolder(), DicFolder()));
    if (town) PutField(address_.Pos, FormatPostalCode(FieldString(town->Postal)));
    std::string prefecture, rest;
    // The dictionary holds prefecture and city in one name, while the record has a field for each.
    SplitPrefecture(FieldString(city.Name), prefecture, rest);
    PutField(address_.Tdfkn, prefecture);
    PutField(address_.City, rest);
    if (town) PutField(address_.Town, FieldString(town->Name));
    PutField(address_.JisCode, FieldString(city.Code));
    if (town) {
        const std::string code(dicapi::FieldText(town->Code));
        // The first five characters are skipped and up to six taken: "12345678901" gives "678901".
        // A code of five characters or fewer gives an empty field.
        PutField(address_.KajoCode, TrimBlanks(code.size() > 5 ? std::string_view(code).substr(5, 6) : std::string_view()));
    }
    if (town && withPos) {
        TSokeltRecord rec{};
        // The lookup takes its keys from the record, so both codes must be in place before it.
        // When it finds nothing, the record stays as the telephone dictionary gave it.
        if (SokeltComplete(DllFolder(), DicFolder(), dicapi::FieldText(address_.JisCode), dicapi::FieldText(address_.KajoCode), rec))
            ApplySokelt(address_, rec, true);
    }
    return &address_;
}

}  // namespace qv
