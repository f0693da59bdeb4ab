// The exported interface of the telephone-prefix dictionary Lunaro.so (a number to its cities and
// their towns), shared by the library and the program's wrapper. Texts are CP932, zero-padded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/dictdata/DicCodes.h"

namespace lunaro {

#pragma pack(push, 1)
struct TKykbnCityItem {
    char Code[6];    // 5-digit JIS code
    char Name[40];   // prefecture name followed by the city name
    char Unused[2];
    std::int32_t TownCount;
};
struct TKykbnTownItem {
    char KanaRow[2];   // first byte of the reading
    char Postal[8];    // 7 digits
    char Code[12];     // 11-character address code
    char Name[74];
};
#pragma pack(pop)
static_assert(sizeof(TKykbnCityItem) == 52 && offsetof(TKykbnCityItem, Name) == 6 && offsetof(TKykbnCityItem, TownCount) == 48);
static_assert(sizeof(TKykbnTownItem) == 96 && offsetof(TKykbnTownItem, Postal) == 2 && offsetof(TKykbnTownItem, Code) == 10 &&
              offsetof(TKykbnTownItem, Name) == 22);

inline constexpr int kPrefixBuffer = 14;  // bytes of LUNAROPrefix's area-code buffer
// Cities LUNAROCity2 may write, and the list the program gives it. One area code serves many
// cities (03: the 23 wards and the cities around them), so the list holds every city of the
// largest area; the address master refuses an area code that serves more.
inline constexpr int kCityCapacity = 256;
inline constexpr int kTownChunk = 20;     // towns per chunk

extern "C" {
// The area code of number into areaCode[14] and the number of its cities.
using PrefixFn = std::int32_t (*)(const char* number, char* areaCode, std::int16_t* cityCount, const char* dicFolder);
// The cities of number into list[kCityCapacity], as many as LUNAROPrefix counted.
using City2Fn = std::int32_t (*)(const char* number, TKykbnCityItem* list, const char* dicFolder);
// Opens a town search of city and writes its first chunk into buffer[20]; *code is 1 when more
// follow, 0 for the last chunk, 8 when the city has no towns. Answers the handle (0 when none
// was opened).
using Town2FirstFn = std::int32_t (*)(const char* number, const TKykbnCityItem* city, TKykbnTownItem* buffer,
                                      std::int32_t* code, const char* dicFolder);
// The next (previous) chunk of an open search: 1 more follow, 0 last chunk.
using Town2NextFn = std::int32_t (*)(std::int32_t handle, TKykbnTownItem* buffer);
using Town2PrevFn = std::int32_t (*)(std::int32_t handle, TKykbnTownItem* buffer);
using Town2CloseFn = void (*)(std::int32_t handle);
}

inline constexpr const char* kDataFile = "Lunaro.dat";

}  // namespace lunaro
