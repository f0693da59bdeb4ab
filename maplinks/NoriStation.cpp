/*
 * Does the screen-free work of the route form: it cuts station names to their byte limits, turns
 * two positions in ms into metres and a compass direction, and carries the start station to and
 * from the settings file. The functions keep no state between calls.
 */
#include "maplinks/NoriStation.h"

#include <cmath>
#include <cstring>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

std::string KeptNodeName(std::string_view cp932Name) { return cp932::CutBytes(cp932Name, kNearNodeNameBytes); }

std::string ShownNodeName(const TNearNode& node) {
    // The length is bounded by the array, so a Name without a closing zero is not read past its 36
    // bytes.
    const std::string_view name(node.Name, strnlen(node.Name, sizeof node.Name));
    // Cut first, trimmed after, so that a blank left at the cut end goes too.
    return std::string(TrimBlanks(cp932::CutBytes(name, kNearNodeShownBytes)));
}

std::int32_t NodeDistance(std::int32_t originLatitude, std::int32_t originLongitude, std::int32_t latitude,
                          std::int32_t longitude) {
    constexpr long double kMetresPerMs = 0.03086419753L;
    // Subtracting as long double avoids the overflow two distant 32-bit values could cause. A
    // station 1000 ms north and 0 east is 30.86 m away, returned as 31.
    const long double north = std::fabs(static_cast<long double>(latitude) - originLatitude) * kMetresPerMs;
    const long double east = std::fabs(static_cast<long double>(longitude) - originLongitude) * kMetresPerMs;
    return static_cast<std::int32_t>(RoundHalfAway(std::sqrt(north * north + east * east)));
}

int StationDirection(std::int32_t originLatitude, std::int32_t originLongitude, std::int32_t latitude,
                     std::int32_t longitude) {
    const long double dLat = static_cast<long double>(latitude) - originLatitude;
    const long double dLon = static_cast<long double>(longitude) - originLongitude;
    const long double d = std::sqrt(dLat * dLat + dLon * dLon);
    // The same point has no direction, and the divisions below would be by zero.
    if (d == 0) return 0;
    constexpr long double kDegrees = 180.0L / 3.141592653589793238462643383279502884L;
    // The arc cosine gives the angle from north but not the side; the sign of s supplies that. For
    // dLat 100 and dLon -100, a is 45 and s is -45, hence 8, north-west.
    const long double a = std::acos(dLat / d) * kDegrees;  // 0 north, 180 south
    const long double s = std::asin(dLon / d) * kDegrees;  // positive east
    if (a >= 0 && a <= 22.5L) return 1;
    if (a > 22.5L && a <= 67.5L) return s > 0 ? 2 : 8;
    if (a > 67.5L && a <= 112.5L) return s > 0 ? 3 : 7;
    if (a > 112.5L && a <= 157.5L) return s > 0 ? 4 : 6;
    if (a > 157.5L && a <= 180) return 5;
    return 0;
}

norisel::TSelectStInfo ReadNorikaeStartStation(const IniFile& ini) {
    norisel::TSelectStInfo s;
    // Missing entries read as empty text and 0, which the form treats as no start station.
    s.Name = ini.ReadString(kNorikaeStartSection, "Name", "");
    s.Index = ini.ReadInteger(kNorikaeStartSection, "Index", 0);
    s.Station = ini.ReadString(kNorikaeStartSection, "Station", "");
    return s;
}

void WriteNorikaeStartStation(IniFile& ini, const norisel::TSelectStInfo& start) {
    ini.WriteString(kNorikaeStartSection, "Name", start.Name);
    ini.WriteInteger(kNorikaeStartSection, "Index", start.Index);
    ini.WriteString(kNorikaeStartSection, "Station", start.Station);
}

}  // namespace qv
