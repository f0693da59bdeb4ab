// The exported interface of the address dictionary Koduna.so (an address text to the cities it may
// mean, then a city's towns or large offices), shared by the library and the program's wrapper.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/dictdata/DicCodes.h"
#include "outside/dictdata/OfficeItem.h"

namespace koduna {

using dicapi::TOfficeItem;

#pragma pack(push, 1)
struct TAdrsCityItem {
    char Code[6];
    char TdfknKana[10];
    char Tdfkn[10];
    char CityKana[26];
    char City[26];
    char Unused[2];
};
struct TAdrsTownItem {
    char Postal[10];
    char NameKana[102];
    char Name[102];
    char Kajo[7];
    char Unused[3];
};
#pragma pack(pop)
static_assert(sizeof(TAdrsCityItem) == 80 && offsetof(TAdrsCityItem, TdfknKana) == 6 && offsetof(TAdrsCityItem, Tdfkn) == 16 &&
              offsetof(TAdrsCityItem, CityKana) == 26 && offsetof(TAdrsCityItem, City) == 52 && offsetof(TAdrsCityItem, Unused) == 78);
static_assert(sizeof(TAdrsTownItem) == 224 && offsetof(TAdrsTownItem, NameKana) == 10 && offsetof(TAdrsTownItem, Name) == 112 &&
              offsetof(TAdrsTownItem, Kajo) == 214);

// Longest address text taken (bytes).
inline constexpr std::size_t kMaxAddress = 254;

extern "C" {
using JisCountFn = std::int32_t (*)(const char* address, std::int32_t* count, const char* dicFolder);
using JisListFn = std::int32_t (*)(const char* address, TAdrsCityItem* list, std::int32_t count, const char* dicFolder);
using TownCountFn = std::int32_t (*)(const char* address, const TAdrsCityItem* city, std::int32_t* count, const char* dicFolder);
using TownListFn = std::int32_t (*)(const char* address, const TAdrsCityItem* city, TAdrsTownItem* list, std::int32_t count,
                                    const char* dicFolder);
using LargeCountFn = std::int32_t (*)(const char* address, const TAdrsCityItem* city, std::int32_t* count, const char* dicFolder);
using LargeListFn = std::int32_t (*)(const char* address, const TAdrsCityItem* city, TAdrsTownItem* towns, TOfficeItem* offices,
                                     std::int32_t count, const char* dicFolder);
}

inline constexpr const char* kDataFile = "Koduna.dat";

}  // namespace koduna
