// The sample data are written in the source as UTF-8 and stored as CP932; this is the one place
// that converts them.
#pragma once

#include <string>
#include <string_view>

namespace qv::sampledata {

// CP932 form of a UTF-8 text. Throws std::logic_error naming the text when CP932 lacks one of its
// characters: sample data that cannot be stored are a fault of the source, found by the tests.
std::string Sjis(std::string_view utf8);

}  // namespace qv::sampledata
