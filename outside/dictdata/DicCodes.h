// What the maker's dictionary libraries have in common at their boundary: the result codes every
// entry point answers, and the way a fixed text field is read and written (never past its end,
// zero-terminated or not).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string.h>  // strnlen
#include <string>
#include <string_view>

namespace dicapi {

enum : std::int32_t {
    kFound = 0,           // the answer is in the caller's records
    kMoreToCome = 1,      // a chunk is full and more follow (town chunks); an ambiguous address
    kNotAccepted = 4,     // the input is not a number, code or address the dictionary takes
    kNothingFound = 8,    // a valid input the dictionary has nothing for
    kNoDictionary = 12,   // the data file is missing, unreadable or not of this library
    kBadHandle = 16,      // a search handle that is not open (closed, never given, or 0)
    kBadArgument = 20,    // a null pointer or a negative capacity
};

// The text of a field: up to its first zero byte, never beyond its size.
inline std::string_view FieldText(const char* field, std::size_t size) {
    const void* zero = std::memchr(field, 0, size);
    return {field, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size};
}
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

// Writes text into a field of N bytes, zero-padded; a text that does not fit is cut, a
// double-byte CP932 character never split, and at least one zero is left at the end.
template <std::size_t N>
void PutField(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::size_t n = 0;
    while (n < text.size()) {
        const auto c = static_cast<unsigned char>(text[n]);
        const std::size_t w = ((c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc)) ? 2 : 1;
        if (n + w > N - 1 || n + w > text.size()) break;
        n += w;
    }
    std::memcpy(field, text.data(), n);
}

}  // namespace dicapi
