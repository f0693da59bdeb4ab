// Reading and writing the fixed-width text fields of the boundary records.
//
// A caller's field need not hold its terminating zero, so a field is read up to its zero byte or
// its end, never beyond. Writing cuts the text to leave room for the zero without splitting a
// double-byte character, and zero-fills the rest of the field.
#pragma once

#include "platform/text/Cp932.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zelmot {

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    const void* zero = std::memchr(field, 0, N);
    return {field, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : N};
}

template <std::size_t N>
void SetField(char (&field)[N], std::string_view text) {
    const std::size_t n = qv::cp932::CutLength(text, N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

}  // namespace zelmot
