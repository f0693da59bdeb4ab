// Text and character routines that every part of the program shares.
//
// A "text" is CP932 bytes in a std::string, its length counted in bytes; a "wide text" is UTF-16
// in a std::u16string (the print texts and names that were kept as wide strings). Every routine
// leaves its input unchanged and never splits a double-byte character: cuts and searches walk the
// characters from the start, because a trail byte can look like a lead byte or like an ASCII sign.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---- filters and cutting ----

// ExtractNumChars flags, combinable.
enum : std::uint8_t {
    kNumDigits = 1,  // 0-9
    kNumHyphen = 2,  // '-'
    kNumPeriod = 4,  // '.'
};

// The single-byte characters of s that flags select, in order; double-byte characters are dropped.
std::string ExtractNumChars(std::string_view s, std::uint8_t flags);

// The wide text in CP932 without its blanks (U+0020 and U+3000).
std::string RemoveBlanksW(std::u16string_view wideText);

// s cut to at most maxBytes bytes without splitting a double-byte character (cp932::CutBytes).
std::string CopyMbcsSafe(std::string_view s, std::size_t maxBytes);

// s with its characters in reverse order, each double-byte character kept whole.
std::string ReverseMbcsString(std::string_view s);

// Number of places where sub starts in s at a character boundary; each search continues one
// character after the start of the previous match, so matches may overlap. 0 for an empty sub.
int CountSubstr(std::string_view s, std::string_view sub);

// ---- splitting ----

// SplitText modes.
enum : int {
    kSplitAtByte = 0,        // cut at byte pos, padding with a blank when a character straddles it
    kSplitBySeparator = 1,   // at every sep
    kSplitCsvUnquote = 2,    // at every sep outside double quotes; enclosing quotes removed
    kSplitCsvKeepQuotes = 3, // the same, quotes kept
};

// Splits input into partCount parts (the result always has partCount elements, unused ones
// empty). At most partCount - 1 separators split; what is left, separators included, is the last
// part taken. Mode 0: when pos < the length, the first part is the first pos bytes (when a
// double-byte character would be cut, pos - 1 bytes and a blank) and the second the rest;
// otherwise the whole input is the first part.
std::vector<std::string> SplitText(std::string_view input, std::size_t partCount, int mode, int pos,
                                   std::string_view sep);

// When address begins with a prefecture name (tried in code order), sets prefecture to it and rest
// to the remainder and answers true; otherwise prefecture is empty, rest is address, false.
bool SplitPrefecture(std::string_view address, std::string& prefecture, std::string& rest);
// The same with the half-width katakana readings (ﾄｳｷﾖｳﾄ).
bool SplitPrefectureKana(std::string_view address, std::string& prefecture, std::string& rest);

// ---- width conversion (the pairs are listed in WidthConvert.h) ----

std::string ToFullWidth(std::string_view s);
std::string ToHalfWidth(std::string_view s);
std::u16string ToFullWidthW(std::u16string_view wideText);

// ---- table replacements on wide texts (each entry in table order, all its occurrences) ----

// Removes every occurrence of any of the 47 prefecture names.
std::u16string RemovePrefectureNames(std::u16string_view wideText);
// Replaces the abbreviated legal-entity forms ((株), （株, 株) ...) by their full forms (株式会社).
std::u16string ExpandCorpType(std::u16string_view wideText);
// Replaces the full legal-entity forms by their short forms, （株） or (株).
std::u16string OmitCorpType(std::u16string_view wideText, bool fullWidthParens);
// Full-width digits to kanji numerals (２０１７ → 二〇一七).
std::u16string ToChineseNumeral(std::u16string_view wideText);
// ConvertConnectHyphen kinds.
enum : int { kHyphenToLongVowel = 0, kHyphenToNo = 1 };
// The connecting dashes －, ― and ‐ become ー (kind 0) or の (kind 1).
std::u16string ConvertConnectHyphen(std::u16string_view wideText, int kind);

// ---- encodings ----

// Each byte as two upper-case hexadecimal digits.
std::string StrToHex(std::string_view s);
// The bytes of a hexadecimal text, two digits a byte (an odd last digit is a byte alone); nullopt
// when a character is not a hexadecimal digit.
std::optional<std::string> HexToStr(std::string_view hex);

// Each wide character as "@" and four upper-case hexadecimal digits (A あ → @0041@3042); used to
// keep wide texts in ini files and byte fields.
std::string EncodeWideHex(std::u16string_view wideText);
// The reverse of EncodeWideHex. A text that is not made wholly of "@XXXX" groups (an ordinary
// text, even one that begins with "@", such as "@home") is read as CP932.
std::u16string DecodeWideHex(std::string_view text);

// ---- numbers ----

// Rounds half away from zero (2.5 → 3, -2.5 → -3); values beyond the 64-bit range give its ends,
// NaN gives 0.
std::int64_t RoundHalfAway(long double x);
// The same, as an int, for pixel and twip positions that fit one.
inline int RoundHalfAwayInt(long double x) { return static_cast<int>(RoundHalfAway(x)); }
// Rounds half to even (2.5 → 2, 3.5 → 4, -2.5 → -2), as the class library's Round did; the same
// range and NaN rules.
std::int64_t RoundHalfEven(long double x);

// CheckMyNumberDigit kinds and answers.
enum : int { kIndividualNumber = 0, kCorporateNumber = 1 };
enum : int { kNumberValid = 0, kNumberNotDigits = 1, kNumberWrongLength = 2, kNumberWrongCheckDigit = 3 };
// Checks a 12-digit individual number (kind 0) or a 13-digit corporate number (kind 1), blanks
// around it ignored.
int CheckMyNumberDigit(std::string_view text, int kind);

}  // namespace qv
