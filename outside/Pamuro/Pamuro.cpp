// Pamuro.so: the kana-address dictionary, answering prefecture, city and district lists from
// Dic/Pamuro.dat.
#include "outside/Pamuro/PamuroApi.h"

#include "outside/dictdata/DicData.h"

#define PAMURO_EXPORT extern "C" __attribute__((visibility("default")))

using namespace pamuro;
using namespace dicapi;

namespace {

std::shared_ptr<const DicData> Data(const char* dic) { return LoadDicData(dic, kDataFile, "Pamuro"); }

// Counts by the same test that Districts uses to skip towns, so a city's OhazaCount agrees with
// the entries listed for it, given enough capacity.
int NamedTowns(const CityBlock& b) {
    int n = 0;
    for (const Town& t : b.towns) n += !t.name().empty();
    return n;
}

// Walks all cities of the dictionary for each call, so filling the list of prefectures repeats
// that walk once for each entry.
int CitiesOf(const DicData& d, int prefecture) {
    int n = 0;
    for (const City& c : d.cities) n += d.PrefectureOf(c).number == prefecture;
    return n;
}

void FillPrefecture(const DicData& d, const Prefecture& p, TKanaPrefectureItem& item) {
    item.Code = p.number;
    PutField(item.Name, p.name);
    // Capped at the largest value the 16-bit field holds, so a larger count cannot turn negative.
    item.CityCount = static_cast<std::int16_t>(std::min(CitiesOf(d, p.number), 32767));
}

// The districts of a city: its named towns (the code for the rest of a city is no district).
std::int32_t Districts(const char* cityCode, TKanaOhazaItem* list, std::int32_t capacity, const char* dic) {
    if (!cityCode || !list || capacity < 0) return kBadArgument;
    // Looks at 6 bytes at most, enough to tell a 5-character code from a longer one: "13101" has
    // size 5 and goes on, "131011" has size 6 and is refused.
    const std::string_view code(cityCode, strnlen(cityCode, 6));
    if (code.size() != 5) return kNotAccepted;
    const auto d = Data(dic);
    if (!d) return kNoDictionary;
    const City* c = d->FindCity(code);
    if (!c) return kNothingFound;
    const CityBlock* b = d->Block(*c);
    // The city is known here but its towns cannot be had, which is answered as a dictionary fault
    // and not as an empty city.
    if (!b) return kNoDictionary;
    std::int32_t n = 0;
    // i walks the towns while n counts the entries written, so a nameless town takes no place in
    // the list. With capacity 0 nothing is written and the answer is kNothingFound.
    for (std::size_t i = 0; i < b->towns.size() && n < capacity; ++i) {
        const Town& t = b->towns[i];
        if (t.name().empty()) continue;
        TKanaOhazaItem& item = list[n++];
        // The city's 5 characters followed by the town's own part make up the full address code.
        PutField(item.Code, std::string(c->jis) + std::string(t.kajo()));
        PutField(item.KanaRow, t.kana().substr(0, 1));
        PutField(item.Name, t.name());
        item.Count = 0;
    }
    return n ? kFound : kNothingFound;
}

}  // namespace

// The caller's list must have room for kAllPrefectures entries, as no capacity is passed; further
// prefectures are left out.
PAMURO_EXPORT std::int32_t PAMUROTdfkn(TKanaPrefectureItem* list, const char* dic) {
    if (!list) return kBadArgument;
    const auto d = Data(dic);
    if (!d) return kNoDictionary;
    int n = 0;
    for (const Prefecture& p : d->prefectures)
        if (n < kAllPrefectures) FillPrefecture(*d, p, list[n++]);
    return n ? kFound : kNothingFound;
}

PAMURO_EXPORT std::int32_t PAMUROTdfknPart(std::uint32_t region, TKanaPrefectureItem* list, const char* dic) {
    if (!list) return kBadArgument;
    // region is unsigned, so this one comparison also refuses a negative number passed by a
    // caller.
    if (region > 5) return kNotAccepted;
    const auto d = Data(dic);
    if (!d) return kNoDictionary;
    int n = 0;
    for (const Prefecture& p : d->prefectures)
        if (p.region == static_cast<int>(region) && n < kRegionPrefectures) FillPrefecture(*d, p, list[n++]);
    return n ? kFound : kNothingFound;
}

PAMURO_EXPORT std::int32_t PAMUROCityAll(std::int32_t prefecture, TKanaCityItem* list, std::int32_t capacity, const char* dic) {
    if (!list || capacity < 0) return kBadArgument;
    if (prefecture < 1 || prefecture > 47) return kNotAccepted;
    const auto d = Data(dic);
    if (!d) return kNoDictionary;
    std::int32_t n = 0;
    for (const City& c : d->cities) {
        if (n >= capacity) break;
        if (d->PrefectureOf(c).number != prefecture) continue;
        const CityBlock* b = d->Block(c);
        // Ends the whole call even when earlier cities are already in the list, so the caller must
        // go by the return value before using the entries.
        if (!b) return kNoDictionary;
        TKanaCityItem& item = list[n++];
        PutField(item.Code, c.jis);
        PutField(item.KanaRow, std::string_view(c.kana).substr(0, 1));
        PutField(item.Name, c.name);
        item.OhazaCount = static_cast<std::int16_t>(std::min(NamedTowns(*b), 32767));
    }
    return n ? kFound : kNothingFound;
}

PAMURO_EXPORT std::int32_t PAMUROOhazaAll(const char* cityCode, TKanaOhazaItem* list, std::int32_t capacity, const char* dic) {
    return Districts(cityCode, list, capacity, dic);
}

PAMURO_EXPORT std::int32_t PAMUROOhazaAll_Chome(const char* cityCode, TKanaOhazaItem* list, std::int32_t capacity,
                                                const char* dic) {
    return Districts(cityCode, list, capacity, dic);
}

// Checks its arguments and the dictionary as the other lookups do, but never writes to list. An
// 11-character code gives kNothingFound when the dictionary loads, so a missing dictionary can
// still be told apart.
PAMURO_EXPORT std::int32_t PAMUROAzaAll(const char* ohazaCode, TKanaOhazaItem* list, std::int32_t capacity, const char* dic) {
    if (!ohazaCode || !list || capacity < 0) return kBadArgument;
    if (strnlen(ohazaCode, 12) != 11) return kNotAccepted;
    return Data(dic) ? kNothingFound : kNoDictionary;
}
