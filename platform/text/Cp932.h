// CP932 (Shift-JIS with the NEC and IBM extensions) is the one text encoding of stored data.
//
// Domain code holds CP932 bytes in std::string; this unit is the only place that converts them.
// The conversion tables are the C library's "CP932" converter's, as the build wrote them down
// (Cp932Derive.h) into constant data: decoding walks a table of every code and encoding a table of
// every code point, so converting is a table lookup per character and is safe from any thread.
//
// Codes that CP932 spells twice (the NEC-selected IBM extensions 0xED40-0xEEFC and the IBM
// extensions 0xFA40-0xFC4B overlap) decode to one code point, and encoding that code point gives
// the converter's preferred code: after a round trip through UTF-8 every text is in that
// normalised form, and that is the form the program stores and compares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::cp932 {

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
inline bool IsLeadByte(char c) { return IsLeadByte(static_cast<unsigned char>(c)); }

// True for a valid second byte of a double-byte character (0x40-0x7E, 0x80-0xFC).
constexpr bool IsTrailByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Length in bytes of the character that starts at s[pos]: 2 for a lead byte followed by any byte,
// else 1. A lead byte at the very end counts as 1 (a lone lead byte).
inline std::size_t CharLength(std::string_view s, std::size_t pos) {
    return (IsLeadByte(s[pos]) && pos + 1 < s.size()) ? 2 : 1;
}

// The length of the longest prefix of s that is at most maxBytes long and does not end inside a
// double-byte character. Walks characters from the start: a trail byte can look like a lead byte,
// so looking at the byte at the cut alone would split "んあ" (82 F1 82 A0) after its third byte.
std::size_t CutLength(std::string_view s, std::size_t maxBytes);

// s cut to at most maxBytes bytes without splitting a double-byte character.
std::string CutBytes(std::string_view s, std::size_t maxBytes);

// Number of characters (a double-byte character counts once).
std::size_t CharCount(std::string_view s);

// True when every byte sequence of s is a character the converter knows: no lone lead byte, no
// undefined double-byte code, no undefined single byte.
bool IsValid(std::string_view s);

// Offset of the first invalid character of s, or npos when s is valid.
std::size_t FirstInvalid(std::string_view s);

// Puts '?' for every byte sequence of s that is not a CP932 character, as a file of CP932 text
// must hold only characters: an undefined code of a lead and a trail byte is one '?', a lead byte
// without a trail byte after it is one '?' and leaves the byte after it as it is (a separator
// stays a separator), as does an undefined single byte. The number of '?' put in.
std::size_t ReplaceInvalid(std::string& s);

// Decodes one character at s[pos] into a code point; nullopt for an invalid sequence.
std::optional<char32_t> DecodeAt(std::string_view s, std::size_t pos);

// CP932 code of a code point (one byte 0x00-0xFF or two bytes 0x8140-0xFCFC); 0 when CP932 has no
// such character (U+0000 itself encodes as byte 0 and is reported as 0 too).
std::uint16_t EncodeCodePoint(char32_t cp);
// EncodeCodePoint's whole table, one code for each code point below U+10000, for a converter that
// looks up many characters in a row.
const std::uint16_t* EncodeTable();

// CP932 → UTF-8. nullopt when s is not valid CP932.
std::optional<std::string> ToUtf8(std::string_view s);

// CP932 → UTF-8 for display: invalid sequences become U+FFFD instead of failing.
std::string ToUtf8Lossy(std::string_view s);

// UTF-8 → CP932. nullopt when the text is not valid UTF-8 or holds a character CP932 lacks.
std::optional<std::string> FromUtf8(std::string_view utf8);

// Appends the CP932 bytes of a code (as returned by EncodeCodePoint) to out.
inline void AppendCode(std::string& out, std::uint16_t code) {
    if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

// Appends the UTF-8 form of a code point to out.
void AppendUtf8(std::string& out, char32_t cp);

// Decodes one UTF-8 sequence at s[pos]; on success sets len to its length. nullopt for a
// malformed sequence, an overlong form or a surrogate.
std::optional<char32_t> DecodeUtf8At(std::string_view s, std::size_t pos, std::size_t& len);

// Compares two CP932 texts byte by byte as unsigned bytes (the order of every text index).
int CompareBytes(std::string_view a, std::string_view b);

// The same with a-z folded to A-Z (the order of the case-insensitive indexes). Only ASCII bytes
// outside double-byte characters are folded.
int CompareBytesNoCase(std::string_view a, std::string_view b);

}  // namespace qv::cp932
