// Distance and direction between two positions in 1/256 second of arc, as the station library
// measures them. Shared with the writer of its station file, which places stations so that every
// town has one within the search radius by the same measure.
#pragma once

#include <cmath>
#include <cstdint>

namespace morvask {

// Metres per second of arc along a meridian.
inline constexpr double kMetresPerSecond = 30.87;

struct Offset {
    double north = 0;  // metres
    double east = 0;
};

inline Offset OffsetBetween(std::int32_t fromLat, std::int32_t fromLon, std::int32_t toLat, std::int32_t toLon) {
    constexpr double kPi = 3.14159265358979323846;
    const double midLatitude = (static_cast<double>(fromLat) + toLat) / 2.0 / 256.0 / 3600.0 * kPi / 180.0;
    Offset o;
    o.north = (static_cast<double>(toLat) - fromLat) / 256.0 * kMetresPerSecond;
    o.east = (static_cast<double>(toLon) - fromLon) / 256.0 * kMetresPerSecond * std::cos(midLatitude);
    return o;
}

// Whole metres, rounded.
inline std::int32_t DistanceMetres(std::int32_t fromLat, std::int32_t fromLon, std::int32_t toLat, std::int32_t toLon) {
    const Offset o = OffsetBetween(fromLat, fromLon, toLat, toLon);
    return static_cast<std::int32_t>(std::lround(std::hypot(o.north, o.east)));
}

// 1 north, 2 north-east, ... 8 north-west: the eighth of the compass the station lies in, seen
// from the point; 0 when both are one place.
inline std::int32_t Direction8(std::int32_t fromLat, std::int32_t fromLon, std::int32_t toLat, std::int32_t toLon) {
    const Offset o = OffsetBetween(fromLat, fromLon, toLat, toLon);
    if (o.north == 0 && o.east == 0) return 0;
    constexpr double kPi = 3.14159265358979323846;
    double degrees = std::atan2(o.east, o.north) * 180.0 / kPi;  // clockwise from north
    if (degrees < 0) degrees += 360.0;
    return static_cast<std::int32_t>(std::floor((degrees + 22.5) / 45.0)) % 8 + 1;
}

}  // namespace morvask
