// The CP932 tables as the C library's "CP932" converter gives them. The program does not ask the
// converter at run time: the build writes these tables into Cp932Table.inc (qv-cp932-table), and
// the text tests check the built-in tables against the converter.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::cp932 {

struct DerivedTables {
    // decode[code] for code = byte (0x00-0xFF) or lead<<8|trail; 0 = undefined (except code 0).
    std::vector<char32_t> decode = std::vector<char32_t>(0x10000, 0);
    // encode[code point] for the Basic Multilingual Plane; 0 = not in CP932 (except U+0000).
    std::vector<std::uint16_t> encode = std::vector<std::uint16_t>(0x10000, 0);
};

// Throws std::runtime_error when the C library has no CP932 converter.
DerivedTables DeriveTablesFromConverter();

}  // namespace qv::cp932
