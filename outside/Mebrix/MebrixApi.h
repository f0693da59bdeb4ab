// The exported interface of the postal-code dictionary Mebrix.so (a postal code to its cities,
// towns and large offices), shared by the library and the program's wrapper.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/dictdata/DicCodes.h"
#include "outside/dictdata/OfficeItem.h"

namespace mebrix {

using dicapi::TOfficeItem;

#pragma pack(push, 1)
struct TPosCityItem {
    char Code[6];       // 5-digit JIS code
    char NameKana[40];  // prefecture reading followed by the city reading
    char Name[40];      // prefecture name followed by the city name
    std::int16_t TownCount;
    std::int16_t OfficeCount;
};
struct TPosTownItem {
    char Postal[8];
    char NameKana[102];
    char Name[102];
    char Kajo[7];
    char Unused[3];
};
#pragma pack(pop)
static_assert(sizeof(TPosCityItem) == 90 && offsetof(TPosCityItem, NameKana) == 6 && offsetof(TPosCityItem, Name) == 46 &&
              offsetof(TPosCityItem, TownCount) == 86 && offsetof(TPosCityItem, OfficeCount) == 88);
static_assert(sizeof(TPosTownItem) == 222 && offsetof(TPosTownItem, NameKana) == 8 && offsetof(TPosTownItem, Name) == 110 &&
              offsetof(TPosTownItem, Kajo) == 212);

extern "C" {
// Opens a search of the postal codes that begin with postal (3, 5 or 7 digits): *cityCount
// cities, *code 0, 4 or 8. Answers the handle (0 when none was opened).
using FirstFn = std::int32_t (*)(const char* postal, std::int32_t* cityCount, std::int16_t* code, const char* dicFolder);
// count cities of the search from index first.
using CityListFn = std::int32_t (*)(std::int32_t handle, TPosCityItem* list, std::int32_t first, std::int32_t count);
// count towns of city from index first.
using TownListFn = std::int32_t (*)(std::int32_t handle, const TPosCityItem* city, TPosTownItem* list, std::int32_t first,
                                    std::int32_t count);
// count large offices of city from index first: each office's own postal code with the town it
// lies in, and its name.
using LgTownListFn = std::int32_t (*)(std::int32_t handle, const TPosCityItem* city, TPosTownItem* towns,
                                      TOfficeItem* offices, std::int32_t first, std::int32_t count);
using CloseFn = void (*)(std::int32_t handle);
// Whether a 7-digit postal code is in the dictionary: 0 (its town into *town) or 8.
using PostFn = std::int32_t (*)(const char* postal, TPosTownItem* town, const char* dicFolder);
}

inline constexpr const char* kDataFile = "Mebrix.dat";

}  // namespace mebrix
