// Half-width and full-width forms of characters.
//
// Two mappings exist because the two places that need one behaved differently on the original
// platform:
//
// - FullWidthCode: the C runtime's per-character mapping of code page 932 (one single byte to one
//   double-byte code). It never combines a kana with a following voiced mark: "ｶﾞ" becomes "カ゛".
//   Keyword normalisation of the search library uses it, so its five odd entries matter there:
//   '"' -> "”", '\'' -> "’", '\\' -> "￥", '`' -> "‘", '~' -> "￣".
// - FullWidthCodePoint / HalfWidthCodePoint and the voiced-kana pairs: the Unicode compatibility
//   forms (U+0021-U+007E <-> U+FF01-U+FF5E, blank <-> U+3000, U+FF61-U+FF9F <-> the full-width
//   kana and punctuation), which is what the system's string mapping used. Callers encode the
//   result with the CP932 codec; they decide whether to combine voiced marks.
//
// All lookups are table-driven and need no locale.
#pragma once

#include <cstdint>

namespace qv::text {

// CP932 code of the full-width form of a single byte 0x20-0x7E or 0xA1-0xDF (half-width katakana)
// by the C runtime's table; 0 for every other byte.
std::uint16_t FullWidthCode(unsigned char c);

// The single byte whose full-width form (by FullWidthCode) is code; 0 when there is none.
unsigned char HalfWidthByte(std::uint16_t code);

// Full-width code point of U+0020-U+007E or of a half-width katakana U+FF61-U+FF9F; 0 otherwise.
// The half-width voiced marks U+FF9E/U+FF9F give the spacing marks U+309B/U+309C.
char32_t FullWidthCodePoint(char32_t cp);

// The reverse of FullWidthCodePoint: the half-width code point of a full-width one; 0 otherwise.
char32_t HalfWidthCodePoint(char32_t cp);

// The full-width kana that a kana and a voiced (U+309B) or semi-voiced (U+309C) mark make together
// ("カ" + "゛" -> "ガ", "ウ" + "゛" -> "ヴ", "ハ" + "゜" -> "パ"); 0 when they make none.
char32_t CombineVoiced(char32_t kana, char32_t mark);

// The kana and mark of a voiced full-width kana ("ガ" -> "カ", "゛"); false when cp is not one.
bool SplitVoiced(char32_t cp, char32_t& kana, char32_t& mark);

}  // namespace qv::text
