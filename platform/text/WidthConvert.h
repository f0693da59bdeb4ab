// Full-width and half-width conversion of whole texts, as the program's text routines do it, over
// the one table of pairs (WidthTable.h):
//   U+0021-U+007E ⇄ U+FF01-U+FF5E   ASCII letters, digits and signs; so ' ⇄ ＇, " ⇄ ＂,
//                                    \ ⇄ ＼ (U+FF3C) and ~ ⇄ ～ (U+FF5E, the CP932 code 0x8160)
//   U+0020 ⇄ U+3000                  blank
//   U+FF61-U+FF9F ⇄ katakana         ｡｢｣､･ ⇄ 。「」、・, ｰ ⇄ ー, ﾞﾟ ⇄ ゛゜, ｦ-ﾝ and the small
//                                    ｧ-ｯ ⇄ their katakana
//   base + ﾞ / ﾟ ⇄ voiced kana        ｶﾞ ⇄ ガ, ﾊﾟ ⇄ パ, ｳﾞ ⇄ ヴ: joined into one character on the way
//                                    to full width, split into two on the way back
// Katakana without a half-width form (ヮ ヰ ヱ ヵ ヶ) and hiragana stay as they are.
//
// CP932 texts: the byte 0x5C is the yen key of a Japanese keyboard and its fonts show it as ¥, so
// in CP932 text 0x5C ⇄ ￥ (0x818F), and ＼ (0x815F) becomes 0x5C too. Otherwise a CP932 text maps
// through the pairs above; any byte sequence that is not CP932 is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace qv::width {

std::u16string ToFullWidth(std::u16string_view s);
std::u16string ToHalfWidth(std::u16string_view s);

std::string ToFullWidthCp932(std::string_view s);
std::string ToHalfWidthCp932(std::string_view s);

// n (0 or more) in full-width digits, CP932: "１２" for 12, as numbered captions and addresses
// write it.
std::string FullWidthNumber(int n);

}  // namespace qv::width
