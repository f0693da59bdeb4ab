// Tirvane.so: one address text to its town, with postal code, names, readings and the JIS and
// kajo codes, from Dic/Tirvane.dat.
#include "outside/Tirvane/TirvaneApi.h"

#include "outside/dictdata/AddressMatch.h"

using namespace tirvane;
using namespace dicapi;

extern "C" __attribute__((visibility("default"))) std::int32_t TIRVANEAdrs(const char* address, TTirvaneRecord* record,
                                                                          const char* dic) {
    if (!address || !record) return kBadArgument;
    const std::string_view text(address, strnlen(address, 4096));
    if (text.empty() || text.size() >= 4096) return kNotAccepted;
    const auto d = LoadDicData(dic, kDataFile, "Tirvane");
    if (!d) return kNoDictionary;
    // Only cities whose whole name the text holds, and of those the longest names (札幌市中央区
    // before a city called 札幌市, were there one).
    std::vector<CityMatch> whole;
    for (const CityMatch& m : MatchCities(*d, text)) {
        if (!m.whole) continue;
        const std::size_t len = d->cities[m.city].name.size();
        if (!whole.empty() && d->cities[whole.front().city].name.size() < len) whole.clear();
        if (whole.empty() || d->cities[whole.front().city].name.size() == len) whole.push_back(m);
    }
    if (whole.empty()) return kNothingFound;
    const CityMatch& m = whole.front();
    const City& c = d->cities[m.city];
    const Prefecture& p = d->PrefectureOf(c);
    const CityBlock* b = d->Block(c);
    if (!b) return kNoDictionary;
    const Town* t = BestTown(*b, m.rest);
    std::memset(record, 0, sizeof *record);
    PutField(record->Jis, c.jis);
    PutField(record->TdfknKana, p.kana);
    PutField(record->Tdfkn, p.name);
    PutField(record->CityKana, c.kana);
    PutField(record->City, c.name);
    if (t) {
        PutField(record->Postal, t->postal());
        PutField(record->TownKana, t->kana());
        PutField(record->Town, t->name());
        PutField(record->Kajo, t->kajo());
    }
    return whole.size() > 1 ? kMoreToCome : kFound;
}
