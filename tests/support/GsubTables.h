// GSUB tables made by code, for the tests and fuzz seeds of the reader of a face's vertical forms.
// Header-only and Qt-free, like ReproFiles.h.
#pragma once

#include <cstddef>
#include <string>

namespace qv {

// A table that costs its reader many visits in few bytes: `records` feature records 'vert' all name
// one feature, which lists the lookups 0 to `lookups`; the first `lookups` of them are one lookup of
// `subtables` single substitutions that all share one empty coverage, and the last one substitutes
// glyph 10 by 110. A reader that walks it all finds that one substitution at the very end. Every
// offset of the table is 16 bits: lookups and subtables up to about 16,000 each.
inline std::string SharedLookupsGsub(std::size_t records, std::size_t lookups, std::size_t subtables) {
    std::string t;
    const auto u16 = [&t](std::size_t v) {
        t.push_back(char((v >> 8) & 0xFF));
        t.push_back(char(v & 0xFF));
    };
    const std::size_t featureList = 12, feature = 2 + 6 * records;
    const std::size_t lookupList = featureList + feature + 4 + 2 * (lookups + 1);
    const std::size_t shared = 2 + 2 * (lookups + 1), empty = 6 + 2 * subtables;
    const std::size_t last = shared + empty + 6 + 4;
    u16(1), u16(0), u16(10), u16(featureList), u16(lookupList);  // version, script, feature, lookup lists
    u16(0);                                                      // no scripts
    u16(records);
    for (std::size_t i = 0; i < records; ++i) t += "vert", u16(feature);
    u16(0), u16(lookups + 1);
    for (std::size_t i = 0; i <= lookups; ++i) u16(i);
    u16(lookups + 1);
    for (std::size_t i = 0; i < lookups; ++i) u16(shared);
    u16(last);
    u16(1), u16(0), u16(subtables);                             // the shared lookup
    for (std::size_t i = 0; i < subtables; ++i) u16(empty);
    u16(1), u16(6), u16(0);                                      // its subtable: format 1, no glyphs
    u16(1), u16(0);
    u16(1), u16(0), u16(1), u16(8);                              // the last lookup
    u16(1), u16(6), u16(100);                                    // glyph 10 -> 110
    u16(1), u16(1), u16(10);
    return t;
}

}  // namespace qv
