#include "Scramble.h"

namespace zelmot {

void DescrambleBlock(std::uint8_t* data, std::size_t length) {
    std::uint32_t state = kScrambleSeed;
    for (std::size_t pos = 0; pos < length; pos += 4) {
        if (state == 0) state = kScrambleReseed;
        state = state * kScrambleMultiplier + kScrambleAddend;
        if (state >= kScrambleModulus) state %= kScrambleModulus;
        const std::size_t n = length - pos < 4 ? length - pos : 4;
        for (std::size_t k = 0; k < n; ++k) data[pos + k] ^= static_cast<std::uint8_t>(state >> (8 * k));
    }
}

}  // namespace zelmot
