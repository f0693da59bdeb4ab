// What the Norikae Annai route form and its picker share and test without a screen: the stations
// found near an entry, their distance and direction, the picker state and the start station in
// the settings file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class IniFile;

namespace norisel {

// A station with the state of the picker that chose it (a record of its own, unrelated to the
// Ekispert picker's).
struct TSelectStInfo {
    std::string Name;     // the text searched in the picker (CP932)
    int Index = 0;        // the row chosen in the picker's list
    std::string Station;  // the station's name as the route program gives it (CP932)
};

}  // namespace norisel

// One station found near the entry (52 bytes).
struct TNearNode {
    std::int32_t Latitude = 0;   // ms of arc
    std::int32_t Longitude = 0;
    char Name[36] = {};          // CP932, at most 35 bytes and a zero
    std::int32_t Distance = 0;   // metres
    std::int32_t Direction = 0;  // 0-8
};
static_assert(sizeof(TNearNode) == 52);

inline constexpr std::size_t kNearNodeNameBytes = 35;  // kept
inline constexpr std::size_t kNearNodeShownBytes = 33;  // shown and searched with

// The name kept in a node (cut without splitting a character) and the name shown and searched
// with (cut to 33 bytes the same way, trimmed).
std::string KeptNodeName(std::string_view cp932Name);
std::string ShownNodeName(const TNearNode& node);

// The distance in metres between two positions in ms, rounded half away from zero. Both axes use
// the metres of one ms of latitude, as the route program's own form measured: east-west distances
// therefore come out long away from the equator (about a quarter at Tokyo). Kept so that the
// figures agree with what the program shows.
std::int32_t NodeDistance(std::int32_t originLatitude, std::int32_t originLongitude, std::int32_t latitude,
                          std::int32_t longitude);

// The direction of the station seen from the origin, both in ms: 1 north, 2 north-east, ...
// 8 north-west; 0 for the same point.
int StationDirection(std::int32_t originLatitude, std::int32_t originLongitude, std::int32_t latitude,
                     std::int32_t longitude);

inline constexpr const char* kNorikaeStartSection = "NORIKAE START STATION";
norisel::TSelectStInfo ReadNorikaeStartStation(const IniFile& ini);
void WriteNorikaeStartStation(IniFile& ini, const norisel::TSelectStInfo& start);

}  // namespace qv
