// The CP932 tables as the C library's "CP932" converter gives them. The program does not ask the
// converter at run time: the build writes these tables into Cp932Table.inc (qv-cp932-table), and
// the text tests check the built-in tables against the converter.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv::cp932 {

// The characters that JIS X 0208 spells with another code point than CP932 does for the same code:
// {JIS spelling, CP932 spelling}. Typed text in the JIS spelling encodes to the CP932 code.
inline constexpr std::array<std::pair<char16_t, char16_t>, 7> kJisSpellings = {{
    {u'\u2212', u'\uFF0D'},  // MINUS SIGN: FULLWIDTH HYPHEN-MINUS, 0x817C
    {u'\u301C', u'\uFF5E'},  // WAVE DASH: FULLWIDTH TILDE, 0x8160
    {u'\u2016', u'\u2225'},  // DOUBLE VERTICAL LINE: PARALLEL TO, 0x8161
    {u'\u2014', u'\u2015'},  // EM DASH: HORIZONTAL BAR, 0x815C
    {u'\u00A2', u'\uFFE0'},  // CENT SIGN: FULLWIDTH CENT SIGN, 0x8191
    {u'\u00A3', u'\uFFE1'},  // POUND SIGN: FULLWIDTH POUND SIGN, 0x8192
    {u'\u00AC', u'\uFFE2'},  // NOT SIGN: FULLWIDTH NOT SIGN, 0x81CA
}};

struct DerivedTables {
    // decode[code] for code = byte (0x00-0xFF) or lead<<8|trail; 0 = undefined (except code 0).
    std::vector<char32_t> decode = std::vector<char32_t>(0x10000, 0);
    // encode[code point] for the Basic Multilingual Plane; 0 = not in CP932 (except U+0000).
    std::vector<std::uint16_t> encode = std::vector<std::uint16_t>(0x10000, 0);
};

// Throws std::runtime_error when the C library has no CP932 converter.
DerivedTables DeriveTablesFromConverter();

}  // namespace qv::cp932
