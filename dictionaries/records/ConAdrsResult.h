// The address continuation's answer for one address text: what the entry editor, batch change and
// the text import take from a found address. Apart from the dictionary wrapper, so that the text
// import's conversions, which are handed their lookup, need nothing of the dictionaries.
#pragma once

#include <cstdint>

namespace qv {

struct TConAdrsResult {
    char Pos[9];
    char TdfknKana[9];
    char Tdfkn[9];
    char CityKana[37];
    char City[37];
    char TownKana[101];
    char Town[101];
    char JisCode[6];
    char KajoCode[7];
    std::int32_t Latitude;  // milliseconds of arc
    std::int32_t Longitude;
};

}  // namespace qv
