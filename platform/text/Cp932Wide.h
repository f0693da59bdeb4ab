// CP932 and wide (UTF-16) text, for the routines that the program keeps on wide strings (print
// texts, names kept as "@XXXX" groups). Conversion goes through the CP932 codec's tables, with the
// defaults the system's code-page conversion used: a wide character CP932 lacks becomes '?', and
// a byte sequence that is not CP932 becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::cp932 {

// CP932 → UTF-16 (characters beyond the BMP never occur in CP932).
std::u16string ToWide(std::string_view s);

// UTF-16 → CP932; a character CP932 lacks, or a lone surrogate, becomes '?'.
std::string FromWide(std::u16string_view s);
// The same, adding to replaced the number of characters that became '?', so that a writer can say
// what its file could not hold.
std::string FromWide(std::u16string_view s, std::size_t& replaced);

}  // namespace qv::cp932
