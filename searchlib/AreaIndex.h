// The area files: the three-level area index and the area master it leads into.
//
// Files (all in one data folder; the whole directory and every category folder has its own set):
//   corpai1, corpai2, corpai3, corpam        every entry
//   corpfai1, corpfai2, corpfai3, corpfam    the fax variants (same layouts)
//
// Index pages, all three levels: 1024 bytes, 128 entries of 8 bytes:
//   0  2  N, unsigned big-endian: the first five characters of an area code as a number;
//         an entry whose first byte is 0 is empty
//   2  6  characters 6 to 11 of that area code
// The key of an entry is N in decimal, preceded by "0" when N is at most 9999, followed by the six
// characters (11 characters); the key of an empty entry is "999999999" followed by two zero bytes,
// after every real code. Keys compare as 11 unsigned bytes.
// corpai1 is one page. Page i1 of corpai2 refines entry i1 of corpai1; page i1 x 128 + i2 of
// corpai3 refines entry i2 of that page; entry i3 of it stands for master block
// i1 x 16384 + i2 x 128 + i3 and holds the area code of the block's first record.
//
// Master: blocks of 2048 bytes at b x 2048, each scrambled by itself (Scramble.h). Records follow
// one another from byte 0 to the block's end or to a zero byte; a record never begins with 0.
//   0   4  the telephone number's value, unsigned big-endian
//   4   6  area code and telephone kind: nibbles 1-11 (high nibble first) are the code's
//          characters minus 0x30; nibble 12: bits 3-2 k, bits 1-0 the telephone kind;
//          character 6 is 0x30 + its nibble + 16 k
//   10  1  high nibble: ordinal; low nibble: legal-form code
//   11  3  month of first publication, BCD YYYYMM
//   14  1  E: 0 new address text; 1-254 the first E characters of the previous record's address
//          then new ones; 255 the previous address unchanged
//   15  1  E = 255: G, the name's length in characters; else F, the new address characters
//   16     E = 255: G name characters; else F address characters, a byte G, G name characters
// Characters are two bytes. "Previous" is the record before it in the same block; an address has
// at most 103 characters, a name at most 62. Records are sorted by area code; the writer's order
// within one code is described in FORMAT.md.
//
// The readers trust nothing: a record that runs past its block, an address or name beyond its
// limit, or a prefix longer than the previous address is a damaged block (83).
#pragma once

#include "searchlib/FileHelpers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelmot {

inline constexpr std::size_t kAreaIndexPageSize = 1024;
inline constexpr std::size_t kAreaIndexEntrySize = 8;
inline constexpr std::size_t kAreaIndexEntries = kAreaIndexPageSize / kAreaIndexEntrySize;  // 128
inline constexpr std::size_t kAreaBlockSize = 2048;
inline constexpr std::size_t kAreaCodeLength = 11;
inline constexpr std::size_t kAreaRecordHeader = 16;
inline constexpr std::size_t kMaxAreaAddressChars = 103;
inline constexpr std::size_t kMaxAreaNameChars = 62;
inline constexpr std::uint8_t kRepeatAddress = 255;

struct AreaFileNames {
    const char* index1;
    const char* index2;
    const char* index3;
    const char* master;
};

// corpai1-3 and corpam, or corpfai1-3 and corpfam.
const AreaFileNames& AreaFiles(bool fax);

using AreaCodeText = std::array<char, kAreaCodeLength>;  // not terminated

// The 11-byte key of an index entry.
AreaCodeText IndexEntryKey(const std::uint8_t* entry);

// The entry of an 11-character area code (the writer's side of IndexEntryKey): N and characters
// 6-11. False when the first five characters are not digits.
bool EncodeIndexEntry(std::string_view areaCode, std::uint8_t* entry);

// The position in one index page that the seven probes give for target: the last entry whose key
// is below the target, or entry 0 when there is none.
std::size_t FindInIndexPage(const std::uint8_t* page, const AreaCodeText& target);

// The first master block that may hold records of the area code (0, 2, 5, 8 or 11 characters,
// padded with "0"). Gives 0 and the block, or 80, 81, 82 when an index level cannot be read.
std::int32_t FindStartBlock(std::string_view folder, std::string_view areaCode, bool fax, std::int64_t& block);

// The 11 characters and the telephone kind of the packed area bytes (record bytes 4-9).
void UnpackAreaCode(const std::uint8_t* areaBytes, AreaCodeText& code, int& kind);

// Character i (0-10) of the packed area bytes, and the telephone kind: the pieces of
// UnpackAreaCode for a scan that needs only a few of them.
inline char AreaCodeChar(const std::uint8_t* areaBytes, std::size_t i) {
    const std::uint8_t byte = areaBytes[i / 2];
    char c = static_cast<char>(0x30 + (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
    if (i == 5) c = static_cast<char>(c + 16 * ((areaBytes[5] & 0x0F) >> 2));
    return c;
}
inline int AreaKind(const std::uint8_t* areaBytes) { return areaBytes[5] & 0x03; }

// Compares target (at most 11 characters) with the first target.size() characters of the packed
// code, as unsigned bytes: below 0 when the target sorts first.
inline int CompareAreaCode(std::string_view target, const std::uint8_t* areaBytes) {
    for (std::size_t i = 0; i < target.size() && i < kAreaCodeLength; ++i) {
        const auto t = static_cast<unsigned char>(target[i]);
        const auto c = static_cast<unsigned char>(AreaCodeChar(areaBytes, i));
        if (t != c) return t < c ? -1 : 1;
    }
    return 0;
}

// The prefecture number of a packed code: its first two characters read as atoi reads them.
inline int AreaPrefecture(const std::uint8_t* areaBytes) {
    const int high = areaBytes[0] >> 4;
    const int low = areaBytes[0] & 0x0F;
    if (high > 9) return 0;
    return low > 9 ? high : high * 10 + low;
}

// The packed area bytes of an 11-character code and a kind 0-3. False when a character cannot be
// packed (characters 1-5 and 7-11 must be 0x30-0x3F, character 6 0x30-0x6F).
bool PackAreaCode(std::string_view code, int kind, std::uint8_t* areaBytes);

// The six characters YYYYMM of the month's three BCD bytes ('0' + each nibble).
void UnpackMonth(const std::uint8_t* bcd, char* month6);

}  // namespace zelmot
