// How the library reads a telephone number typed by a user or stored in a request: the first 14
// characters of the text, without the hyphens, and their decimal value as the C library's atol
// would compute it. The masked-number list, the hyphenation and the telephone search all read a
// number this way, so they agree on what a number is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelmot {

// The characters of the text up to its end, its first zero byte or its 14th character, leaving
// out every "-". Not checked to be digits.
std::string NumberCharacters(std::string_view text);

// As atol: leading white space skipped, an optional sign, then digits up to the first other
// character or the end of the text. Saturates instead of overflowing.
std::int64_t LeadingDecimal(std::string_view text);

}  // namespace zelmot
