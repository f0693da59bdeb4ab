// The units of a position as the outside map and route programs take it, and the texts of numbers
// they read: what the program's map links and the programs' stand-ins both need.
//
// Positions are milliseconds of arc (ms, 3,600,000 to the degree); the MapFan objects and the
// station library count in 1/256 second.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

inline constexpr std::int64_t kMsPerDegree = 3'600'000;

// ms to 1/256 second and back, rounded half away from zero.
std::int64_t MsToSec256(std::int64_t ms);
std::int64_t Sec256ToMs(std::int64_t sec256);

struct TDmsPosition {
    std::int64_t Degrees = 0;
    std::int64_t Minutes = 0;
    std::int64_t Seconds = 0;
    std::int64_t Milliseconds = 0;
};
TDmsPosition MsToDms(std::int64_t ms);
// Decimal degrees, in extended precision.
long double MsToDegrees(std::int64_t ms);

// printf-style decimal of a number with the given number of decimals ("%.6f").
std::string FixedText(long double value, int decimals);

// ms as the program's position text "degrees/mm/sssss" (seconds in thousandths); 0 is "".
std::string FormatDmsText(std::uint32_t ms);
// The text back in ms; 0 for a text with fewer than two '/' or numbers that are not numbers.
std::uint32_t ParseDmsText(const std::string& text);

}  // namespace qv
