// Texts of the program written in the source as UTF-8 and needed as CP932 bytes.
#pragma once

#include <string>
#include <string_view>

namespace qv::text {

// CP932 form of a UTF-8 literal. Throws std::logic_error naming the text when it is not valid
// UTF-8 or CP932 lacks one of its characters: a literal that cannot be stored is a fault of the
// source, and the tests that use the text find it.
std::string Sjis(std::string_view utf8);

}  // namespace qv::text
