// The postal customer barcode as the postal service publishes it: the address number taken from
// the address after its town, the 20 characters of postal code and address number (a letter is a
// control code and a digit), the check character modulo 19, the start and stop codes, and the bars
// of four kinds, drawn as a 1-bit bitmap at 600 dpi.
//
// No Qt: built into Strobika.so and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/stream/Dib.h"

namespace dicapi {
struct DicData;
}

namespace strobika {

// Full-width letters, digits and signs made half-width, letters upper case, the dashes and the
// long-vowel mark written as '-'.
std::u16string NormalizeAddress(std::u16string_view text);

// The seven digits of a postal code (half- or full-width, hyphens and blanks ignored); empty when
// it does not hold exactly seven digits.
std::string PostalDigits(std::string_view cp932);

// The part of address after its town: the town is found among the towns and offices of the
// postal code in the dictionary data (after the city's name where that is found). The address
// unchanged when no town of the code is found in it (data may be null).
std::u16string AfterTown(const dicapi::DicData* data, std::string_view postal7, std::u16string_view address);

// The address number of the part after the town, by the published rules: kanji numerals before
// 丁目, 丁, 番地, 番, 号, 地割, 線, の and ノ become digits; "&", "/", "・" and "." are dropped; a
// lone letter is kept (runs of two or more letters are dropped; an "F" after a digit is a floor
// and separates); everything else separates as one '-', none at either end nor beside a letter.
std::string AddressNumber(std::u16string_view afterTown);

// The 20 code characters: the postal code, then the address number with each letter as a control
// code ('a' CC1 for A-J, 'b' CC2 for K-T, 'c' CC3 for U-Z) and its digit, cut to 20 and padded
// with CC4 ('d').
std::string CodeCharacters(std::string_view postal7, std::string_view addressNumber);
// The check character of 20 code characters: the one whose value makes the sum a multiple of 19
// (digits their value, '-' 10, CC1-CC8 11-18).
char CheckCharacter(std::string_view codes);

// The 67 bars, start and stop codes included: '1' long, '2' upper half (ascender), '3' lower half
// (descender), '4' timing.
std::string BarKinds(std::string_view postal7, std::string_view addressNumber);

// The bars as a 1-bit bitmap at 600 dpi (palette: 0 white, 1 black) in the size of points (8 to
// 11; at 10 points a bar and a space are 0.6 mm, a long bar 3.6 mm), each measure rounded to whole
// pixels; vertical turns it a quarter so that the bars run from the top down.
qv::Dib BarBitmap(std::string_view kinds, int points, bool vertical);

}  // namespace strobika
