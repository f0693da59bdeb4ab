// Substring search in CP932 text that respects character boundaries.
//
// A plain byte search finds "ア" (83 41) inside "ｃA" (82 83 41), where the bytes 83 41 are the
// trail byte of "ｃ" and the letter A, and finds "A" as the trail byte of "ア". These searches
// only accept a match that starts where a character of the text starts, walking the text from its
// first byte, as the C runtime's multibyte search of code page 932 did.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv::text {

// Offset of the first occurrence of needle in text that starts at a character boundary at or
// after from, or npos. from must itself be a character boundary (0 always is). An empty needle is
// found at from when from is within the text.
std::size_t FindAtCharBoundary(std::string_view text, std::string_view needle, std::size_t from = 0);

inline bool ContainsAtCharBoundary(std::string_view text, std::string_view needle) {
    return FindAtCharBoundary(text, needle) != std::string_view::npos;
}

}  // namespace qv::text
