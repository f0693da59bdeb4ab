// The exported interface of the station library Morvask.so, shared by the library, the program's
// binding and the tests. Functions have C linkage; texts are CP932.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvask {

#pragma pack(push, 1)
// One station as the library gives it (112 bytes). Text fields are padded with zero bytes.
struct TStationRecord {
    std::int32_t Latitude;   // 1/256 second of arc; 0 ends a result list
    std::int32_t Longitude;  // 1/256 second of arc
    char KickCode[6];        // the station's code for the route program's starter
    char Name[54];
    char Reading[32];        // half-width katakana
    std::int32_t Distance;   // metres from the searched point
    std::int32_t Direction;  // 1-8 from north clockwise; 99 marks a station the user chose
    std::int32_t Serial;     // the key of LineList
};
#pragma pack(pop)
static_assert(sizeof(TStationRecord) == 112);
static_assert(offsetof(TStationRecord, Latitude) == 0);
static_assert(offsetof(TStationRecord, Longitude) == 4);
static_assert(offsetof(TStationRecord, KickCode) == 8);
static_assert(offsetof(TStationRecord, Name) == 14);
static_assert(offsetof(TStationRecord, Reading) == 68);
static_assert(offsetof(TStationRecord, Distance) == 100);
static_assert(offsetof(TStationRecord, Direction) == 104);
static_assert(offsetof(TStationRecord, Serial) == 108);

// The width of one line name in the buffer of LineList.
inline constexpr std::size_t kLineNameBytes = 54;

// Results.
enum : int {
    kOk = 0,
    kBadArgument = 1,   // a null pointer where one is needed, or a negative count
    kNoData = 2,        // the station file is missing, unreadable or damaged
    kNotFound = 8,
};

// The radius of StationSearchFromPoint in metres and the most stations it gives.
inline constexpr int kSearchRadius = 10'000;
inline constexpr int kMostNearStations = 3;

// The stations nearest to a position (1/256 s) within the radius, nearest first, each with its
// distance and direction, into stations (four records: at most three are filled, the one after
// the last keeps a zero latitude).
using StationSearchFromPointFn = int (*)(std::int32_t latitude, std::int32_t longitude, TStationRecord* stations,
                                         const char* dicFolder);
// The lines of a station. With buffer null *count becomes the number of lines; else at most
// *count names of kLineNameBytes bytes each are written and *count becomes the number written.
using LineListFn = int (*)(std::int32_t serial, std::int32_t* count, char* buffer, const char* dicFolder);
// The stations of a key: one half-width katakana character gives the stations whose reading
// begins with it; a longer key those whose name or reading contains it. Count and buffer as in
// LineList, a buffer of TStationRecord.
using StationListExFn = int (*)(const char* key, std::int32_t* count, TStationRecord* buffer, const char* dicFolder);

// The station file's name in dicFolder (a folder path; a trailing '/' is optional).
inline constexpr const char* kStationFile = "Morvask.dat";

}  // namespace morvask
