// The one coherent set of places that every sample dictionary and the sample directory are made
// from: a few prefectures, each with a handful of cities, each with a few towns and their blocks.
// The address-code dictionary, the hyphenation tables, the dictionary stand-ins and the directory
// generator all read this set, so a company's address code, postal code, position and telephone
// area code always agree with one another. Where the address master of real postal data has been
// built (tools/addressmaster), its dictionaries and the demo directory come from it instead; the
// tests, the tiny profile and the benchmarks' profiles always use this set and its growth.
//
// An address code has 11 characters: the prefecture number (2 digits, JIS X 0401), the city code
// (3 digits; prefecture and city together are the JIS X 0402 code without its check digit), and a
// 6-character town key: 3 digits naming the town, 3 digits naming the block ("000" for a town
// without blocks). Texts are CP932; readings are half-width katakana with small kana written large
// (ﾄｳｷﾖｳﾄ), as the text library's prefecture table spells them. Positions are in 1/256 seconds of
// arc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::sampledata {

struct SampleTown {
    std::string key;         // characters 6 to 11 of the address code
    std::string postalCode;  // 7 digits
    std::string townKana;
    std::string town;
    std::string chomeKana;   // empty for a town without blocks
    std::string chome;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
};

struct SampleCity {
    int code = 0;  // 3-digit city code
    std::string kana;
    std::string name;
    std::int32_t latitude = 0;  // the city office
    std::int32_t longitude = 0;
    std::vector<SampleTown> towns;  // ascending by key
};

struct SamplePrefecture {
    int number = 0;  // 1 to 47
    std::string kana;
    std::string name;
    std::vector<SampleCity> cities;  // ascending by code
};

// The whole set, ascending by prefecture number. Built once; safe to call from any thread.
const std::vector<SamplePrefecture>& AddressSet();

// The 5-digit JIS code of a city ("13101") and the 11-character address code of a town.
std::string CityCode(const SamplePrefecture& pref, const SampleCity& city);
std::string AddressCode(const SamplePrefecture& pref, const SampleCity& city, const SampleTown& town);

// Degrees to 1/256 seconds of arc, as the dictionaries store positions.
constexpr std::int32_t PositionFromDegrees(double degrees) {
    const double units = degrees * 3600.0 * 256.0;
    return static_cast<std::int32_t>(units < 0 ? units - 0.5 : units + 0.5);
}

}  // namespace qv::sampledata
