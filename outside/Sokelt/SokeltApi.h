// The exported interface of the address-code library Sokelt.so (an 11-character address code to
// the full address and its position), shared by the library and the program's binding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/dictdata/DicCodes.h"

namespace sokelt {

#pragma pack(push, 1)
struct TSokeltRecord {
    std::uint32_t Latitude;   // 1/256 seconds of arc
    std::uint32_t Longitude;
    char Postal[8];
    char TdfknKana[10];
    char Tdfkn[10];
    char CityKana[26];
    char City[26];
    char TownKana[38];
    char Town[38];
    char ChomeKana[34];
    char Chome[38];
};
#pragma pack(pop)
static_assert(sizeof(TSokeltRecord) == 236 && offsetof(TSokeltRecord, Postal) == 8 && offsetof(TSokeltRecord, TdfknKana) == 16 &&
              offsetof(TSokeltRecord, Tdfkn) == 26 && offsetof(TSokeltRecord, CityKana) == 36 && offsetof(TSokeltRecord, City) == 62 &&
              offsetof(TSokeltRecord, TownKana) == 88 && offsetof(TSokeltRecord, Town) == 126 &&
              offsetof(TSokeltRecord, ChomeKana) == 164 && offsetof(TSokeltRecord, Chome) == 198);

extern "C" {
// 0 found; 4 not an 11-character code; 8 no such code. A code whose town part is "000000" answers
// its city (no town, the city's position).
using AdrsFn = std::int32_t (*)(const char* code, TSokeltRecord* record, const char* dicFolder);
}

inline constexpr const char* kDataFile = "Sokelt.dat";

}  // namespace sokelt
