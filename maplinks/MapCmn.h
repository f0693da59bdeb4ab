// What every map link shares: the position record handed to the links (the units of a position
// and their conversions are in MapUnits.h), the datum conversion and the percent-encoding of the
// web map, and the rules by which a link chooses between the position and the address.
//
// Units: positions are milliseconds of arc (ms, 3,600,000 to the degree) on the Tokyo datum
// unless said otherwise; the MapFan objects and the station library count in 1/256 second.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "outside/mapprograms/MapUnits.h"

namespace qv {

struct TMapBounds {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Handed to every map link. Default-constructed it is the zero-filled record the callers start from.
struct TMapSearchParams {
    std::int32_t Mode = 0;        // 0 = by position, 1 = by address (AtlasMate: by telephone number)
    std::uint32_t Latitude = 0;   // ms, Tokyo datum; 0 = no position
    std::uint32_t Longitude = 0;  // ms, Tokyo datum; 0 = no position
    std::string Tel;              // digits only
    std::string Address;          // CP932: prefecture and addresses 1-3, trimmed and joined
    std::string Extra;            // never set and never read
    std::uint8_t ProAtlasWOption = 0;
    std::int32_t MapClass = 0;    // Super Mapple Digital
    std::int32_t Zoom = 0;        // Super Mapple Digital
    TMapBounds Bounds;            // the calling form's bounds (Super Mapple Digital keeps them)
};

// Both coordinates set.
inline bool HasPosition(std::uint32_t latitude, std::uint32_t longitude) { return latitude != 0 && longitude != 0; }

// The first-order conversion from the Tokyo datum to the World Geodetic System, decimal degrees in
// and out; both results come from the values given.
void ConvertTokyoToWorld(long double& latitude, long double& longitude);

// Every byte of the UTF-8 form of a CP932 text as "%XX" (upper-case hex), letters and digits too.
std::string EncodeUrlUtf8(std::string_view cp932Text);

// ---- choosing what a link shows ----

// SetSearchParams results of the link windows.
enum : int {
    kShowPosition = 0,
    kShowText = 1,
    kNothingFromPosition = 2,  // Mode 0 with neither position nor text
    kNothingFromText = 3,      // Mode 1 with neither text nor position
    kNothingOldVersion = 4,    // the old program versions without a text search
};

// The link windows' rule. mode may change (0 <-> 1) and text may be emptied (when the program has
// no text search and mode is 1); the result is one of the values above.
//   noTextSearch    the program cannot search by text: the text is dropped in Mode 1
//   nothingGives4   what would be kNothingFromText is kNothingOldVersion
int ResolveLinkMode(std::int32_t& mode, bool hasPosition, std::string& text, bool noTextSearch = false,
                    bool nothingGives4 = false);

// The command-line links' rule (Zenrin, GrandMap): the resolved mode.
std::int32_t ResolveCommandLineMode(std::int32_t mode, bool hasPosition, bool hasAddress);

// The its-mo NAVI and web map rule.
enum class MapTarget { Position, Address, Nothing };
MapTarget ChooseMapTarget(std::int32_t mode, bool hasPosition, bool hasAddress);

}  // namespace qv

class QWidget;

namespace qv {

// A link's message: information icon, the product title as caption, over owner (CP932 text given
// as UTF-8).
void ShowMapMessage(QWidget* owner, std::string_view utf8Text);

// A path named by a registry value (CP932, blanks trimmed) as a UTF-8 path; empty when the value
// is missing, blank or not valid CP932.
std::string RegistryPath(std::string_view keyPath, std::string_view name);

// The CP932 text as a program argument (UTF-8).
std::string ArgumentText(std::string_view cp932Text);

}  // namespace qv
