// The vertical forms of a font: the single substitutions of its OpenType 'vert' feature, read from
// the font's GSUB table. The table is outside input: every offset and count is checked against the
// table's size, and a damaged table gives the substitutions read so far.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace qv {

using GlyphMap = std::unordered_map<std::uint16_t, std::uint16_t>;

// Glyph index -> its vertical form, from the lookups of every 'vert' feature (single substitutions,
// lookup type 1, also behind an extension lookup, type 7).
GlyphMap ReadVertSubstitutions(std::string_view gsub);

}  // namespace qv
