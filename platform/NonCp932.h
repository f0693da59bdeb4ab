// Where a widget's text holds a character that CP932 cannot: ToCp932 would write '?' for it.
#pragma once

#include <QString>
#include <optional>

namespace qv {

// A character of a text that CP932 cannot hold: its place (the first character is 1, a surrogate
// pair is one character) and its code point.
struct Cp932Gap {
    int position = 0;
    char32_t codePoint = 0;
};

// The first character of s that CP932 lacks; nullopt when CP932 holds them all.
std::optional<Cp932Gap> FirstNonCp932(const QString& s);

}  // namespace qv
