/*
 * Both functions make one bounded pass over a view, so neither needs a terminating zero.
 */
#include "searchlib/NumberText.h"


namespace zelmot {

std::string NumberCharacters(std::string_view text) {
    std::string out;
    // A hyphen uses up one of the 14 places although it is dropped.
    for (std::size_t i = 0; i < text.size() && i < 14 && text[i] != '\0'; ++i)
        if (text[i] != '-') out += text[i];
    return out;
}

std::int64_t LeadingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Below this limit value * 10 + 9 still fits; beyond it digits are skipped.
    constexpr std::int64_t kLimit = INT64_MAX / 10 - 10;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < kLimit) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

}  // namespace zelmot
