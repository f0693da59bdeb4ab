// The exported interface of the kana-address dictionary Pamuro.so (prefecture, city and district
// lists), shared by the library and the program's wrapper. Texts are CP932, zero-padded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/dictdata/DicCodes.h"

namespace pamuro {

#pragma pack(push, 1)
struct TKanaPrefectureItem {
    std::int32_t Code;  // 1-47
    char Name[10];
    std::int16_t CityCount;
};
struct TKanaCityItem {
    char Code[6];     // 5-digit JIS code, zero-terminated
    char KanaRow[2];  // first byte of the reading
    char Name[40];
    std::int16_t OhazaCount;
};
struct TKanaOhazaItem {
    char Code[12];  // 11-character address code
    char KanaRow[2];
    char Name[40];
    std::int16_t Count;  // the district's blocks (this dictionary has none below districts: 0)
};
#pragma pack(pop)
static_assert(sizeof(TKanaPrefectureItem) == 16 && offsetof(TKanaPrefectureItem, Name) == 4 &&
              offsetof(TKanaPrefectureItem, CityCount) == 14);
static_assert(sizeof(TKanaCityItem) == 50 && offsetof(TKanaCityItem, KanaRow) == 6 && offsetof(TKanaCityItem, Name) == 8 &&
              offsetof(TKanaCityItem, OhazaCount) == 48);
static_assert(sizeof(TKanaOhazaItem) == 56 && offsetof(TKanaOhazaItem, KanaRow) == 12 && offsetof(TKanaOhazaItem, Name) == 14 &&
              offsetof(TKanaOhazaItem, Count) == 54);

inline constexpr int kAllPrefectures = 47;  // entries of the list PAMUROTdfkn fills
inline constexpr int kRegionPrefectures = 10;  // entries of the list PAMUROTdfknPart fills

extern "C" {
// All prefectures of the dictionary, by number, into list[47].
using TdfknFn = std::int32_t (*)(TKanaPrefectureItem* list, const char* dicFolder);
// The prefectures of region 0-5 into list[10].
using TdfknPartFn = std::int32_t (*)(std::uint32_t region, TKanaPrefectureItem* list, const char* dicFolder);
// The cities of a prefecture (1-47), at most capacity.
using CityAllFn = std::int32_t (*)(std::int32_t prefecture, TKanaCityItem* list, std::int32_t capacity, const char* dicFolder);
// The districts of a city (5-digit JIS code), at most capacity (with or without chome: this
// dictionary holds no chome, both answer the same).
using OhazaAllFn = std::int32_t (*)(const char* cityCode, TKanaOhazaItem* list, std::int32_t capacity, const char* dicFolder);
// The blocks below a district (11-character address code): this dictionary holds none.
using AzaAllFn = std::int32_t (*)(const char* ohazaCode, TKanaOhazaItem* list, std::int32_t capacity, const char* dicFolder);
}

inline constexpr const char* kDataFile = "Pamuro.dat";

}  // namespace pamuro
