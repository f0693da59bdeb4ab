// Blanks and control characters off both ends of a CP932 text, as the program's texts are read,
// stored and compared. A trail byte is never below 0x40, so the ends can be looked at byte by byte.
#pragma once

#include <string_view>

namespace qv {

constexpr std::string_view TrimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

}  // namespace qv
