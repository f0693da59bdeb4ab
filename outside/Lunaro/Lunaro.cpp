// Lunaro.so: the telephone-prefix dictionary, answering the cities of a number's area code and
// their towns in chunks of 20 from Dic/Lunaro.dat (the area codes of each city are in its C
// record).
#include "outside/Lunaro/LunaroApi.h"

#include "outside/dictdata/DicData.h"

#define LUNARO_EXPORT extern "C" __attribute__((visibility("default")))

using namespace lunaro;
using namespace dicapi;

namespace {

std::shared_ptr<const DicData> Data(const char* dic) { return LoadDicData(dic, kDataFile, "Lunaro"); }

// A number as the dictionary takes it: digits only, a leading zero and at least the five digits
// after it that tell the exchange.
bool Accepted(std::string_view n) {
    if (n.size() < 6 || n.size() > 13 || n[0] != '0') return false;
    return std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view NumberOf(const char* number) { return {number, strnlen(number, 64)}; }

// The cities of a number's area: the area of the dictionary with the longest prefix that begins
// the number, its code into code, and the cities it covers, in the file's order (prefectures and
// JIS codes ascending), at most kCityCapacity. A city split between areas is a city of each.
// Every city of the area is a candidate, whichever exchange the number has: the dictionary tells
// the area, not the city.
// The number of digits of an area when the number begins with them (its code and the exchange
// digits after its hyphen), else 0.
std::size_t DigitsBeginning(std::string_view number, std::string_view area) {
    std::size_t n = 0;
    for (const char ch : area) {
        if (ch == '-') continue;
        if (n >= number.size() || number[n] != ch) return 0;
        ++n;
    }
    return n;
}

std::vector<std::size_t> CitiesOf(const DicData& d, std::string_view number, std::string_view& code) {
    std::string_view area;
    std::size_t longest = 0;
    for (const City& c : d.cities)
        ForEachItem(c.areaCodes, [&](std::string_view a) {
            if (const std::size_t n = DigitsBeginning(number, a); n > longest) {
                area = a;
                longest = n;
            }
        });
    code = CodeOf(area);
    std::vector<std::size_t> out;
    if (area.empty()) return out;
    for (std::size_t i = 0; i < d.cities.size() && out.size() < static_cast<std::size_t>(kCityCapacity); ++i) {
        bool covered = false;
        ForEachItem(d.cities[i].areaCodes, [&](std::string_view a) { covered = covered || a == area; });
        if (covered) out.push_back(i);
    }
    return out;
}

struct TownSearch {
    std::shared_ptr<const DicData> data;
    std::size_t city = 0;
    const CityBlock* block = nullptr;  // the city's towns, kept alive by data
    std::size_t next = 0;              // index in the city's towns of the next chunk
};
HandleTable<TownSearch>& Searches() {
    static HandleTable<TownSearch> table;
    return table;
}

// Writes the chunk that begins at s.next; 1 when towns remain after it, else 0.
std::int32_t Chunk(TownSearch& s, TKykbnTownItem* buffer) {
    const City& c = s.data->cities[s.city];
    const std::vector<Town>& towns = s.block->towns;
    std::memset(buffer, 0, sizeof(TKykbnTownItem) * kTownChunk);
    std::size_t n = 0;
    for (; n < kTownChunk && s.next + n < towns.size(); ++n) {
        const Town& t = towns[s.next + n];
        TKykbnTownItem& item = buffer[n];
        PutField(item.KanaRow, std::string_view(t.kana()).substr(0, 1));
        PutField(item.Postal, t.postal());
        PutField(item.Code, std::string(c.jis) + std::string(t.kajo()));
        PutField(item.Name, t.name());
    }
    s.next += n;
    return s.next < towns.size() ? kMoreToCome : kFound;
}

}  // namespace

LUNARO_EXPORT std::int32_t LUNAROPrefix(const char* number, char* areaCode, std::int16_t* cityCount, const char* dic) {
    if (!number || !areaCode || !cityCount) return kBadArgument;
    *cityCount = 0;
    const std::string_view n = NumberOf(number);
    if (!Accepted(n)) return kNotAccepted;
    const auto d = Data(dic);
    if (!d) return kNoDictionary;
    std::string_view code;
    const auto cities = CitiesOf(*d, n, code);
    if (cities.empty()) return kNothingFound;
    std::memset(areaCode, 0, kPrefixBuffer);
    std::memcpy(areaCode, code.data(), std::min<std::size_t>(code.size(), kPrefixBuffer - 1));
    *cityCount = static_cast<std::int16_t>(cities.size());
    return kFound;
}

LUNARO_EXPORT std::int32_t LUNAROCity2(const char* number, TKykbnCityItem* list, const char* dic) {
    if (!number || !list) return kBadArgument;
    const std::string_view n = NumberOf(number);
    if (!Accepted(n)) return kNotAccepted;
    const auto d = Data(dic);
    if (!d) return kNoDictionary;
    std::string_view code;
    const auto cities = CitiesOf(*d, n, code);
    for (std::size_t i = 0; i < cities.size(); ++i) {
        const City& c = d->cities[cities[i]];
        TKykbnCityItem& item = list[i];
        std::memset(&item, 0, sizeof item);
        PutField(item.Code, c.jis);
        PutField(item.Name, std::string(d->PrefectureOf(c).name) + std::string(c.name));
        item.TownCount = static_cast<std::int32_t>(c.towns);
    }
    return cities.empty() ? kNothingFound : kFound;
}

LUNARO_EXPORT std::int32_t LUNAROTown2First(const char* number, const TKykbnCityItem* city, TKykbnTownItem* buffer,
                                            std::int32_t* code, const char* dic) {
    if (!code) return 0;
    if (!number || !city || !buffer) {
        *code = kBadArgument;
        return 0;
    }
    const auto d = Data(dic);
    if (!d) {
        *code = kNoDictionary;
        return 0;
    }
    const auto it = d->cityByJis.find(FieldText(city->Code));
    if (it == d->cityByJis.end() || d->cities[it->second].towns == 0) {
        *code = kNothingFound;
        return 0;
    }
    const CityBlock* b = d->Block(d->cities[it->second]);
    if (!b) {
        *code = kNoDictionary;
        return 0;
    }
    TownSearch s{d, it->second, b, 0};
    *code = Chunk(s, buffer);
    return Searches().Open(std::move(s));
}

LUNARO_EXPORT std::int32_t LUNAROTown2Next(std::int32_t handle, TKykbnTownItem* buffer) {
    if (!buffer) return kBadArgument;
    const auto s = Searches().Find(handle);
    if (!s) return kBadHandle;
    if (s->next >= s->block->towns.size()) return kNothingFound;
    return Chunk(*s, buffer);
}

LUNARO_EXPORT std::int32_t LUNAROTown2Prev(std::int32_t handle, TKykbnTownItem* buffer) {
    if (!buffer) return kBadArgument;
    const auto s = Searches().Find(handle);
    if (!s) return kBadHandle;
    // The chunk before the one written last.
    const std::size_t last = s->next == 0 ? 0 : (s->next - 1) / kTownChunk * kTownChunk;
    if (last == 0) return kNothingFound;
    s->next = last - kTownChunk;
    return Chunk(*s, buffer);
}

LUNARO_EXPORT void LUNAROTown2Close(std::int32_t handle) { Searches().Close(handle); }
