// Koduna.so: the address dictionary, answering the cities an address text may mean and then a
// city's towns or large offices, from Dic/Koduna.dat.
#include "outside/Koduna/KodunaApi.h"

#include "outside/dictdata/AddressMatch.h"

// Every exported call stands alone: it checks its arguments, obtains the dictionary and matches
// the address text again, so no search state passes from a Count call to the List call after it.
// Both run the same matching, so a count sizes the list as long as address, city and dictionary
// stay the same. The calls about one city go through Begin, which finds the caller's city again
// among the matches and so recovers the text after its name. That text then narrows the towns, and
// through them the offices.
#define KODUNA_EXPORT extern "C" __attribute__((visibility("default")))

using namespace koduna;
using namespace dicapi;

namespace {

std::shared_ptr<const DicData> Data(const char* dic) { return LoadDicData(dic, kDataFile, "Koduna"); }

// The address text, or nothing when it is not one the dictionary takes (empty or too long).
bool Address(const char* address, std::string_view& text) {
    // Looking one byte past the limit tells a full text from one too long: 254 bytes pass, while
    // 255 or more all give 255 and are refused without reading further. The view taken points into
    // the caller's buffer.
    const std::size_t n = strnlen(address, kMaxAddress + 1);
    if (n == 0 || n > kMaxAddress) return false;
    text = {address, n};
    return true;
}

// The chosen city among those the text may mean, with what follows its name.
const CityMatch* Chosen(const std::vector<CityMatch>& matches, const DicData& d, const TAdrsCityItem& city) {
    // Only the JIS code of the caller's item is compared; its names are not read. The answer
    // points into matches, which must outlive it.
    const std::string_view jis = FieldText(city.Code);
    for (const CityMatch& m : matches)
        if (d.cities[m.city].jis == jis) return &m;
    return nullptr;
}

// Common start of the calls about one chosen city: the code to answer, or kFound with the city.
struct CityCall {
    std::shared_ptr<const DicData> data;
    // match points into this vector and block belongs to data, so both are usable only while this
    // object lives, and a copy's match would still point into the original's vector.
    std::vector<CityMatch> matches;
    const CityMatch* match = nullptr;
    const CityBlock* block = nullptr;  // the chosen city's towns and offices
};
// match and block may be used only after kFound; on other codes call may be partly filled.
std::int32_t Begin(const char* address, const TAdrsCityItem* city, const char* dic, CityCall& call) {
    std::string_view text;
    if (!address || !city) return kBadArgument;
    if (!Address(address, text)) return kNotAccepted;
    call.data = Data(dic);
    if (!call.data) return kNoDictionary;
    call.matches = MatchCities(*call.data, text);
    call.match = Chosen(call.matches, *call.data, *city);
    // A city the dictionary holds but this address does not match ends here too.
    if (!call.match) return kNothingFound;
    call.block = call.data->Block(call.data->cities[call.match->city]);
    // A matched city without a block counts as a dictionary failure, not as an empty result.
    return call.block ? kFound : kNoDictionary;
}

// With no text after the city name every office is taken, even one whose town is not found;
// otherwise only offices whose town is among the matched ones.
std::vector<const Office*> OfficesOf(const DicData& d, const CityBlock& b, const CityMatch& m) {
    const City& c = d.cities[m.city];
    const auto towns = MatchTowns(b, m.rest);
    std::vector<const Office*> out;
    for (const Office& o : b.offices) {
        const Town* t = d.FindTown(c, o.kajo);
        // Towns are compared by pointer, not by content.
        if (m.rest.empty() || (t && std::find(towns.begin(), towns.end(), t) != towns.end())) out.push_back(&o);
    }
    return out;
}

void FillTown(std::string_view postal, std::string_view kana, std::string_view name, std::string_view kajo, TAdrsTownItem& item) {
    // Clears Unused as well, so nothing of the caller's old bytes remains there.
    std::memset(&item, 0, sizeof item);
    PutField(item.Postal, postal);
    PutField(item.NameKana, kana);
    PutField(item.Name, name);
    PutField(item.Kajo, kajo);
}

}  // namespace

KODUNA_EXPORT std::int32_t KODUNAJisCount(const char* address, std::int32_t* count, const char* dic) {
    if (!address || !count) return kBadArgument;
    *count = 0;
    std::string_view text;
    if (!Address(address, text)) return kNotAccepted;
    const auto d = Data(dic);
    if (!d) return kNoDictionary;
    *count = static_cast<std::int32_t>(MatchCities(*d, text).size());
    return *count ? kFound : kNothingFound;
}

KODUNA_EXPORT std::int32_t KODUNAJisList(const char* address, TAdrsCityItem* list, std::int32_t count, const char* dic) {
    if (!address || !list || count < 0) return kBadArgument;
    std::string_view text;
    if (!Address(address, text)) return kNotAccepted;
    const auto d = Data(dic);
    if (!d) return kNoDictionary;
    const auto matches = MatchCities(*d, text);
    // The check for a negative count keeps this cast from turning -1 into a huge limit. With 5
    // matches and a count of 3, three items are written and the answer is still kFound; a count of
    // 0 gives kNothingFound.
    const std::size_t n = std::min<std::size_t>(matches.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < n; ++i) {
        const City& c = d->cities[matches[i].city];
        const Prefecture& p = d->PrefectureOf(c);
        TAdrsCityItem& item = list[i];
        std::memset(&item, 0, sizeof item);
        PutField(item.Code, c.jis);
        PutField(item.TdfknKana, p.kana);
        PutField(item.Tdfkn, p.name);
        PutField(item.CityKana, c.kana);
        PutField(item.City, c.name);
    }
    return n ? kFound : kNothingFound;
}

KODUNA_EXPORT std::int32_t KODUNATownCount(const char* address, const TAdrsCityItem* city, std::int32_t* count, const char* dic) {
    if (!count) return kBadArgument;
    *count = 0;
    CityCall call;
    if (const auto rc = Begin(address, city, dic, call); rc != kFound) return rc;
    *count = static_cast<std::int32_t>(MatchTowns(*call.block, call.match->rest).size());
    return *count ? kFound : kNothingFound;
}

KODUNA_EXPORT std::int32_t KODUNATownList(const char* address, const TAdrsCityItem* city, TAdrsTownItem* list, std::int32_t count,
                                          const char* dic) {
    if (!list || count < 0) return kBadArgument;
    CityCall call;
    if (const auto rc = Begin(address, city, dic, call); rc != kFound) return rc;
    const auto towns = MatchTowns(*call.block, call.match->rest);
    const std::size_t n = std::min<std::size_t>(towns.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < n; ++i) {
        const Town& t = *towns[i];
        FillTown(t.postal(), t.kana(), t.name(), t.kajo(), list[i]);
    }
    return n ? kFound : kNothingFound;
}

KODUNA_EXPORT std::int32_t KODUNALargeCount(const char* address, const TAdrsCityItem* city, std::int32_t* count, const char* dic) {
    if (!count) return kBadArgument;
    *count = 0;
    CityCall call;
    if (const auto rc = Begin(address, city, dic, call); rc != kFound) return rc;
    *count = static_cast<std::int32_t>(OfficesOf(*call.data, *call.block, *call.match).size());
    return *count ? kFound : kNothingFound;
}

// Entry i of towns and entry i of offices describe the same office, so both arrays need room for
// count entries.
KODUNA_EXPORT std::int32_t KODUNALargeList(const char* address, const TAdrsCityItem* city, TAdrsTownItem* towns,
                                           TOfficeItem* offices, std::int32_t count, const char* dic) {
    if (!towns || !offices || count < 0) return kBadArgument;
    CityCall call;
    if (const auto rc = Begin(address, city, dic, call); rc != kFound) return rc;
    const DicData& d = *call.data;
    const auto list = OfficesOf(d, *call.block, *call.match);
    const std::size_t n = std::min<std::size_t>(list.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < n; ++i) {
        const Office& o = *list[i];
        // May be null when the address stops at the city; the town's names then stay empty, while
        // postal code and kajo still come from the office.
        const Town* t = d.FindTown(d.cities[o.city], o.kajo);
        FillTown(o.postal, t ? t->kana() : std::string_view(), t ? t->name() : std::string_view(), o.kajo, towns[i]);
        std::memset(&offices[i], 0, sizeof offices[i]);
        PutField(offices[i].NameKana, o.kana);
        PutField(offices[i].Name, o.name);
    }
    return n ? kFound : kNothingFound;
}
