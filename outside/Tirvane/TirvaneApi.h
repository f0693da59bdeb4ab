// The exported interface of the address-continuation dictionary Tirvane.so (one address text to
// its town with postal code and address codes), shared by the library and the program's wrapper.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/dictdata/DicCodes.h"

namespace tirvane {

#pragma pack(push, 1)
struct TTirvaneRecord {
    char Jis[6];
    char Postal[10];
    char TdfknKana[10];
    char Tdfkn[10];
    char CityKana[26];
    char City[26];
    char TownKana[102];
    char Town[102];
    char Kajo[7];
    char Unused[3];
};
#pragma pack(pop)
static_assert(sizeof(TTirvaneRecord) == 302 && offsetof(TTirvaneRecord, Postal) == 6 && offsetof(TTirvaneRecord, TdfknKana) == 16 &&
              offsetof(TTirvaneRecord, Tdfkn) == 26 && offsetof(TTirvaneRecord, CityKana) == 36 && offsetof(TTirvaneRecord, City) == 62 &&
              offsetof(TTirvaneRecord, TownKana) == 88 && offsetof(TTirvaneRecord, Town) == 190 && offsetof(TTirvaneRecord, Kajo) == 292);

extern "C" {
// 0 one town found; 1 the text fits towns of several cities (the first is written); 4 not an
// address; 8 nothing found.
using AdrsFn = std::int32_t (*)(const char* address, TTirvaneRecord* record, const char* dicFolder);
}

inline constexpr const char* kDataFile = "Tirvane.dat";

}  // namespace tirvane
