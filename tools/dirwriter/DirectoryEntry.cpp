/*
 * Checks one entry against the limits of the data format and turns a telephone number into its
 * stored integer. CheckEntry tests the fields in a fixed order and stops at the first problem; the
 * helpers return the message alone and CheckEntry adds the field name. The order matters, since
 * later steps parse digits that earlier ones have proved. No state is kept between calls, so
 * conditions across several entries are not tested here.
 */
#include "tools/dirwriter/DirectoryEntry.h"

#include "platform/text/Cp932.h"
#include "platform/text/Prefectures.h"

#include <algorithm>

namespace qv::dirwriter {
namespace {

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Needs text already known to be digits and short enough for an int; the callers here pass two or
// six digits. Empty text gives 0.
int Number(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

// True when s is valid CP932 made of double-byte characters only.
bool DoubleByteOnly(std::string_view s) {
    if (!cp932::IsValid(s)) return false;
    // Steps of two stay on character starts because the first character of another length ends the
    // loop. Empty text passes, so a field that must be filled needs its own test, as the name has
    // in CheckEntry.
    for (std::size_t pos = 0; pos < s.size(); pos += 2)
        if (cp932::CharLength(s, pos) != 2) return false;
    return true;
}

bool HalfWidthOnly(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char ch) {
        // Where plain char is signed, bytes from 0xA1 up would compare as negative numbers and
        // fail the range test without this cast.
        const auto c = static_cast<unsigned char>(ch);
        return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
    });
}

std::optional<std::string> CheckTel(std::string_view tel) {
    if (tel.size() != 9 && tel.size() != 10) return "must have 9 or 10 digits";
    if (!AllDigits(tel)) return "must be digits only, without hyphens";
    if (tel[0] != '0' || tel[1] == '0') return "must begin with 0 followed by a digit 1-9";
    // 016777215 gives 16777215, or 0x00FFFFFF, whose top byte is zero, so it is refused; 016777216
    // gives 0x01000000 and passes. Ten-digit numbers need no such test: the smallest, 0100000000,
    // already gives 100000000.
    if (tel.size() == 9 && TelValue(tel) < kMinNineDigitValue)
        return "a 9-digit number must be 016777216 or above (its stored value would begin with a zero byte)";
    return std::nullopt;
}

std::optional<std::string> CheckAreaCode(std::string_view code) {
    if (code.size() != 11) return "must have 11 characters";
    // The length test above keeps these offsets inside the text; substr throws when it starts past
    // the end.
    const auto digitsAt = [&](std::size_t from, std::size_t n) { return AllDigits(code.substr(from, n)); };
    if (!digitsAt(0, 5) || !digitsAt(6, 5)) return "characters 1-5 and 7-11 must be digits";
    const char c6 = code[5];
    const bool c6ok = (c6 >= '0' && c6 <= '9') || (c6 >= 'A' && c6 <= 'Z') || (c6 >= 'a' && c6 <= 'o');
    if (!c6ok) return "character 6 must be a digit, A-Z or a-o";
    const int prefecture = Number(code.substr(0, 2));
    if (prefecture < 1 || prefecture > text::kPrefectureCount) return "must begin with a prefecture 01-47";
    return std::nullopt;
}

std::optional<std::string> CheckMonth(std::string_view month) {
    if (month.size() != 6 || !AllDigits(month)) return "must be six digits YYYYMM";
    const int mm = Number(month.substr(4, 2));
    // The highest value 18 bits hold, 262143, would be month 43, so the last month that passes
    // both tests is 262112.
    if (month[0] == '0' || mm < 1 || mm > 12 || static_cast<std::uint32_t>(Number(month)) > kMaxMonthValue)
        return "must be a month from 100001 to 262112 (year 1000-2621, month 01-12)";
    return std::nullopt;
}

}  // namespace

// Skips the first character unseen and does not test the others, so call it only after the digits
// are checked. 0312345678 gives 312345678; nine digits reach at most 999999999, which fits 32
// bits.
std::uint32_t TelValue(std::string_view tel) {
    std::uint32_t value = 0;
    for (char c : tel.substr(1)) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
}

std::optional<EntryProblem> CheckEntry(const DirectoryEntry& e) {
    if (auto m = CheckTel(e.tel)) return EntryProblem{"tel", *m};
    if (e.telKind < 0 || e.telKind > 3) return EntryProblem{"kind", "must be 0-3"};
    if (auto m = CheckAreaCode(e.areaCode)) return EntryProblem{"area", *m};
    if (e.corpForm < 0 || e.corpForm > 15) return EntryProblem{"form", "must be 0-15"};
    if (auto m = CheckMonth(e.pubMonth)) return EntryProblem{"month", *m};

    if (e.name.empty()) return EntryProblem{"name", "must not be empty"};
    if (!DoubleByteOnly(e.name)) return EntryProblem{"name", "must be double-byte (full-width) characters only"};
    // Half the byte count is the character count only because the test above has ruled out
    // single-byte characters.
    if (e.name.size() / 2 > kMaxNameChars)
        return EntryProblem{"name", "has " + std::to_string(e.name.size() / 2) + " characters; at most " +
                                        std::to_string(kMaxNameChars) + " fit beside the legal-form affix"};
    if (!HalfWidthOnly(e.nameKana)) return EntryProblem{"reading", "must be half-width characters only"};
    if (e.nameKana.size() > kMaxReadingBytes)
        return EntryProblem{"reading", "has " + std::to_string(e.nameKana.size()) + " bytes; at most " +
                                           std::to_string(kMaxReadingBytes)};

    if (!DoubleByteOnly(e.address)) return EntryProblem{"address", "must be double-byte (full-width) characters only"};
    // The area code has passed its check by now, so its first two digits are a number from 1 to
    // 47. The prefecture name uses up part of the limit: one of 6 bytes leaves 99 for the address.
    const std::size_t withPrefecture = text::PrefectureName(Number(e.areaCode.substr(0, 2))).size() + e.address.size();
    if (withPrefecture > kMaxAddressBytes)
        return EntryProblem{"address", "with the prefecture name has " + std::to_string(withPrefecture) +
                                           " bytes; at most " + std::to_string(kMaxAddressBytes)};
    if (!DoubleByteOnly(e.detail)) return EntryProblem{"detail", "must be double-byte (full-width) characters only"};
    if (e.detail.size() > kMaxDetailBytes)
        return EntryProblem{"detail", "has " + std::to_string(e.detail.size()) + " bytes; at most " +
                                          std::to_string(kMaxDetailBytes)};
    // 13001 splits into main 13 and sub 1 and passes; 13000 has sub 0 and 19001 has main 19, so
    // both are refused. An empty list passes.
    for (const int category : e.categories)
        if (category / 1000 < 1 || category / 1000 > 18 || category % 1000 == 0)
            return EntryProblem{"category", std::to_string(category) + " is not main x 1000 + sub (main 1-18, sub 1-999)"};
    return std::nullopt;
}

}  // namespace qv::dirwriter
