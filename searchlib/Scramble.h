// The block scrambler of the master files.
//
// Each block of the area masters corpam and corpfam (2048 bytes), the address-detail master corpbm
// (2048 bytes) and the name master corpcm (4096 bytes) is scrambled by itself: a keystream that
// depends only on the position inside the block is XORed over it, so the same operation scrambles
// and descrambles, and every block starts again from the seed.
//
// Keystream, one 32-bit word per 4 bytes of the block:
//   state = kSeed at the start of the block
//   for each 4-byte step: if state == 0 then state = kReseed
//                         state = state * kMultiplier + kAddend   (mod 2^32)
//                         if state >= kModulus then state = state % kModulus
//                         XOR the 4 bytes, read as a little-endian word, with state
// A last step of fewer than 4 bytes XORs them with the low-order bytes of state, lowest first.
//
// The constants are ours; the library and every tool that writes the masters use these, and
// searchlib/FORMAT.md repeats them for anyone who writes data without our tools.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmot {

inline constexpr std::uint32_t kScrambleSeed = 0x6A09E667u;
inline constexpr std::uint32_t kScrambleReseed = 0xBB67AE85u;
inline constexpr std::uint32_t kScrambleMultiplier = 1664525u;
inline constexpr std::uint32_t kScrambleAddend = 1013904223u;
inline constexpr std::uint32_t kScrambleModulus = 4294967291u;  // 0xFFFFFFFB, the largest 32-bit prime

// The keystream of the largest block (the name master's), as bytes, each word little-endian; a
// shorter block's is its beginning. Computed once.
inline constexpr std::size_t kKeystreamBytes = 4096;
const std::uint8_t* Keystream();

// Scrambles or descrambles length bytes of data in place.
void DescrambleBlock(std::uint8_t* data, std::size_t length);

}  // namespace zelmot
