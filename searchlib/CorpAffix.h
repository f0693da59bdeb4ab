// Legal-form codes and their affixes, and the prefecture names as the records spell them.
//
// A legal-form code is 4 bits in the data: 0 and 15 none; 1-14 the seven affixes below, an odd
// code putting the affix before the name and an even code after it. Legal form k (1-7) of the area
// search's filter is the pair of codes 2k-1 and 2k.
//   1, 2 （株）   3, 4 （有）   5, 6 （資）   7, 8 （名）   9, 10 （相）   11, 12 （財）   13, 14 （社）
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmot {

// A name with its affix is cut to this many bytes (at a character boundary), so it and its zero
// fit the 120-byte name field of the telephone result.
inline constexpr std::size_t kAffixedNameMax = 119;

// Affix of legal form k 1-7 ("（株）" for 1); empty for any other value.
std::string_view LegalFormAffix(int form);

// The text with the affix of code put before or after it, cut to kAffixedNameMax bytes; codes
// other than 1-14 give the text as it is.
std::string AppendCorpAffix(int code, std::string_view text);

// Name of prefecture number 1-47; empty for any other number.
std::string_view GetPrefectureName(int number);

}  // namespace zelmot
