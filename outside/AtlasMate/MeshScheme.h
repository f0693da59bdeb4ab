// The stand-ins' mesh scheme (see AtlasMateApi.h): positions in milliseconds of arc to mesh
// positions and back, exactly.
#pragma once

#include <cstdint>

#include "outside/AtlasMate/AtlasMateApi.h"

namespace atlasmate {

// Each size divides the one above it, 8 second-order and 10 third-order steps, so every row or
// column index is one decimal digit.
inline constexpr std::int64_t kLatPrimary = 2'400'000;  // 40'
inline constexpr std::int64_t kLatSecond = 300'000;     // 5'
inline constexpr std::int64_t kLatThird = 30'000;       // 30"
inline constexpr std::int64_t kLonPrimary = 3'600'000;  // 1°
inline constexpr std::int64_t kLonSecond = 450'000;     // 7'30"
inline constexpr std::int64_t kLonThird = 45'000;       // 45"

// Latitude 128,437,000 and longitude 503,150,000 give Primary 5339, Sub1 46, Sub2 11, X 5,000, Y
// 7,000.
inline TAtlasMeshPos MeshOf(std::int64_t latitude, std::int64_t longitude) {
    TAtlasMeshPos m{};
    const std::int64_t p1 = latitude / kLatPrimary;
    const std::int64_t p2 = longitude / kLonPrimary - 100;
    // Division truncates toward zero, so a latitude of -1 would pass as p1 = 0 without the sign
    // test. Accepted longitudes run from 100° to just under 200°.
    if (latitude <= 0 || longitude <= 0 || p1 > 99 || p2 < 0 || p2 > 99) return m;
    const std::int64_t r1 = latitude % kLatPrimary;
    const std::int64_t g1 = longitude % kLonPrimary;
    m.Primary = static_cast<std::uint16_t>(p1 * 100 + p2);
    m.Sub1 = static_cast<std::uint8_t>((r1 / kLatSecond) * 10 + g1 / kLonSecond);
    m.Sub2 = static_cast<std::uint8_t>((r1 % kLatSecond / kLatThird) * 10 + g1 % kLonSecond / kLonThird);
    m.Y = static_cast<std::int32_t>(r1 % kLatThird);
    m.X = static_cast<std::int32_t>(g1 % kLonThird);
    return m;
}

inline std::int64_t LatitudeOf(const TAtlasMeshPos& m) {
    return (m.Primary / 100) * kLatPrimary + (m.Sub1 / 10) * kLatSecond + (m.Sub2 / 10) * kLatThird + m.Y;
}

// The all-zero mesh would read as 100° here, so test IsZero first.
inline std::int64_t LongitudeOf(const TAtlasMeshPos& m) {
    return (m.Primary % 100 + 100) * kLonPrimary + (m.Sub1 % 10) * kLonSecond + (m.Sub2 % 10) * kLonThird + m.X;
}

// MeshOf accepts only latitudes above 0, which leave some field nonzero, so no valid position
// looks like this.
inline bool IsZero(const TAtlasMeshPos& m) { return !m.Primary && !m.Sub1 && !m.Sub2 && !m.X && !m.Y; }

// The 64-bit factors keep large degree values from overflowing int.
inline std::int64_t MsOf(std::uint16_t degrees, std::uint16_t minutes, std::uint16_t seconds, std::uint16_t ms) {
    return degrees * std::int64_t{3'600'000} + minutes * std::int64_t{60'000} + seconds * std::int64_t{1000} + ms;
}

}  // namespace atlasmate
