// The vertical forms of a font: the single substitutions of its OpenType 'vert' feature, read from
// the font's GSUB table. The table is outside input: every offset and count is checked against the
// table's size, and a damaged table gives the substitutions read so far.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

using GlyphMap = std::unordered_map<std::uint16_t, std::uint16_t>;

// Glyph index -> its vertical form, from the lookups of every 'vert' feature (single substitutions,
// lookup type 1, also behind an extension lookup, type 7).
GlyphMap ReadVertSubstitutions(std::string_view gsub);

// A PDF keeps no text of its own: a reader finds the character of a drawn glyph by looking the
// glyph up in the embedded face's character map, which leads to the horizontal forms only. The
// vertical face is a copy of a face whose character map leads each character straight to its
// vertical form, so that a vertical form drawn with it reads back as its character.
struct VerticalFaceNames {
    std::u16string family;
    std::u16string style;
    std::string postscript;  // printable ASCII without blanks
};
// The face in the font file format: table(tag) gives a table of the face (empty when it has none;
// the face's drawing tables are copied, its character map and names are its own). forms: a
// character of the Basic Multilingual Plane and its vertical form, in any order. Empty when the
// face lacks a table that drawing needs, or when forms is empty or too long for one map.
std::string BuildVerticalFace(const std::function<std::string(std::uint32_t tag)>& table,
                              const std::vector<std::pair<char16_t, std::uint16_t>>& forms, const VerticalFaceNames& names);

}  // namespace qv
