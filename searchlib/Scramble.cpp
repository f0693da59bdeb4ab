#include "searchlib/Scramble.h"

#include <array>
#include <cstring>

namespace zelmot {
namespace {

// Calls step(bytes) with the keystream's 4-byte words in order, each as a little-endian word, until
// step returns false.
template <typename Step>
void Words(Step step) {
    std::uint32_t state = kScrambleSeed;
    do {
        if (state == 0) state = kScrambleReseed;
        state = state * kScrambleMultiplier + kScrambleAddend;
        if (state >= kScrambleModulus) state %= kScrambleModulus;
    } while (step(state));
}

}  // namespace

const std::uint8_t* Keystream() {
    static const std::array<std::uint8_t, kKeystreamBytes> keystream = [] {
        std::array<std::uint8_t, kKeystreamBytes> bytes{};
        std::size_t pos = 0;
        Words([&](std::uint32_t word) {
            for (std::size_t k = 0; k < 4; ++k) bytes[pos + k] = static_cast<std::uint8_t>(word >> (8 * k));
            pos += 4;
            return pos < bytes.size();
        });
        return bytes;
    }();
    return keystream.data();
}

void DescrambleBlock(std::uint8_t* data, std::size_t length) {
    // A block of the masters XORs the stream computed once: the serial steps cost a telephone
    // lookup some microseconds a block.
    if (length <= kKeystreamBytes) {
        const std::uint8_t* key = Keystream();
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            std::uint64_t d, k;
            std::memcpy(&d, data + i, 8);
            std::memcpy(&k, key + i, 8);
            d ^= k;
            std::memcpy(data + i, &d, 8);
        }
        for (; i < length; ++i) data[i] ^= key[i];
        return;
    }
    std::size_t pos = 0;
    Words([&](std::uint32_t word) {
        for (std::size_t k = 0; k < 4 && pos + k < length; ++k) data[pos + k] ^= static_cast<std::uint8_t>(word >> (8 * k));
        pos += 4;
        return pos < length;
    });
}

}  // namespace zelmot
