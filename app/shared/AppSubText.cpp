/*
 * Filters, cuts, splits and converts CP932 and UTF-16 text, and also rounds numbers and verifies
 * check digits. Code that must respect CP932 characters steps by CharLength or searches through
 * FindAtBoundary, because the second byte of a character can equal an ASCII letter or a backslash.
 * The wide-text replacements share one path: a function picks a table and ReplaceEach applies its
 * rows in order, each to the result of the row before. Those tables are built on first use and
 * only read afterwards.
 */
#include "app/shared/AppSubText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/text/Cp932.h"
#include "platform/text/Cp932Wide.h"
#include "platform/text/MbcsSearch.h"
#include "platform/text/Prefectures.h"
#include "platform/text/TrimBlanks.h"
#include "platform/text/WidthConvert.h"

namespace qv {
namespace {

using cp932::CharLength;

// A search that only matches where a character starts (a byte-wise search would find "A" inside
// "ア" and a "\" inside "ソ"); an empty sub is never found.
std::size_t FindAtBoundary(std::string_view s, std::string_view sub, std::size_t from) {
    return sub.empty() ? std::string_view::npos : text::FindAtCharBoundary(s, sub, from);
}

// Every occurrence of from replaced, left to right; the replacement is not searched again.
void ReplaceAll(std::u16string& s, std::u16string_view from, std::u16string_view to) {
    // An empty from would be found at start every time without moving it forward, and the loop
    // would never end.
    if (from.empty()) return;
    std::u16string out;
    std::size_t start = 0;
    for (std::size_t hit; (hit = s.find(from, start)) != std::u16string::npos; start = hit + from.size()) {
        out.append(s, start, hit - start);
        out.append(to);
    }
    // from is not empty, so any hit moves start past 0. Still being 0 means nothing was found, and
    // s stays as it is.
    if (start == 0) return;
    out.append(s, start, std::u16string::npos);
    s = std::move(out);
}

struct Replacement {
    std::u16string from;
    std::u16string to;
};

// Row order matters, since a later row also sees text that an earlier row inserted.
std::u16string ReplaceEach(std::u16string_view text, const std::vector<Replacement>& table) {
    std::u16string s(text);
    for (const Replacement& r : table) ReplaceAll(s, r.from, r.to);
    return s;
}

// ---- tables ----

// The legal-entity forms: full form and key character, in the order the replacements try them.
struct CorpKind {
    std::u16string_view full;
    char16_t key;
};
// Both ExpandTable and OmitTable are built from these rows, so a new kind added here works in both
// directions. Keys must differ from each other: 合資会社 and 合名会社 share their first character and are
// therefore keyed by the second.
constexpr std::array<CorpKind, 9> kCorpKinds = {{
    {u"株式会社", u'株'}, {u"有限会社", u'有'}, {u"合資会社", u'資'},
    {u"合名会社", u'名'}, {u"相互会社", u'相'}, {u"財団法人", u'財'},
    {u"社団法人", u'社'}, {u"宗教法人", u'宗'}, {u"学校法人", u'学'},
}};

// A 0 for open or close leaves out that parenthesis, which gives the half-open spellings.
std::u16string Parenthesised(char16_t open, char16_t key, char16_t close) {
    std::u16string s;
    if (open) s += open;
    s += key;
    if (close) s += close;
    return s;
}

// The six abbreviated spellings of each kind, in order: （K） （K K） (K) (K K).
const std::vector<Replacement>& ExpandTable() {
    static const std::vector<Replacement> table = [] {
        std::vector<Replacement> t;
        for (const CorpKind& k : kCorpKinds) {
            const std::u16string full(k.full);
            // The spelling with both parentheses has to come before the half-open ones. If （株 were
            // tried first, （株）would become 株式会社 with a stray ）behind it.
            for (auto [open, close] : {std::pair{u'（', u'）'}, std::pair{u'(', u')'}}) {
                t.push_back({Parenthesised(open, k.key, close), full});
                t.push_back({Parenthesised(open, k.key, 0), full});
                t.push_back({Parenthesised(0, k.key, close), full});
            }
        }
        return t;
    }();
    return table;
}

const std::vector<Replacement>& OmitTable(bool fullWidthParens) {
    static const auto build = [](char16_t open, char16_t close) {
        std::vector<Replacement> t;
        for (const CorpKind& k : kCorpKinds) t.push_back({std::u16string(k.full), Parenthesised(open, k.key, close)});
        return t;
    };
    static const std::vector<Replacement> fullWidth = build(u'（', u'）');
    static const std::vector<Replacement> halfWidth = build(u'(', u')');
    return fullWidthParens ? fullWidth : halfWidth;
}

// Each name is replaced by nothing wherever it stands in the text, not just at the front. Names
// can overlap, so code order can decide the result: 東京都府中市 contains both 東京都 and 京都府, and
// whichever is tried first is removed.
const std::vector<Replacement>& PrefectureRemovals() {
    static const std::vector<Replacement> table = [] {
        std::vector<Replacement> t;
        for (int code = 1; code <= text::kPrefectureCount; ++code)
            t.push_back({cp932::ToWide(text::PrefectureName(code)), u""});
        return t;
    }();
    return table;
}

// Digits are replaced one by one, without place values: １０ becomes 一〇, not 十. Half-width digits
// have no row and stay as they are.
const std::vector<Replacement>& NumeralTable() {
    static const std::vector<Replacement> table = [] {
        constexpr std::u16string_view digits = u"０１２３４５６７８９";
        constexpr std::u16string_view kanji = u"〇一二三四五六七八九";
        std::vector<Replacement> t;
        for (std::size_t i = 0; i < digits.size(); ++i)
            t.push_back({std::u16string(1, digits[i]), std::u16string(1, kanji[i])});
        return t;
    }();
    return table;
}

// Covers U+FF0D, U+2015 and U+2010; the ASCII hyphen is left alone. Any kind other than
// kHyphenToNo selects the long vowel mark.
const std::vector<Replacement>& HyphenTable(int kind) {
    static const auto build = [](std::u16string_view to) {
        std::vector<Replacement> t;
        for (char16_t dash : std::u16string_view(u"\uFF0D\u2015\u2010")) t.push_back({std::u16string(1, dash), std::u16string(to)});
        return t;
    };
    static const std::vector<Replacement> longVowel = build(u"ー");
    static const std::vector<Replacement> no = build(u"の");
    return kind == kHyphenToNo ? no : longVowel;
}

// Compares only the start of address, so a name further in is not split off. On failure prefecture
// is emptied and rest receives the whole address. address must not be a view into prefecture,
// which is written before address is last read.
bool SplitByTable(std::string_view address, std::string_view (*entry)(int), std::string& prefecture,
                  std::string& rest) {
    for (int code = 1; code <= text::kPrefectureCount; ++code) {
        const std::string_view name = entry(code);
        // Every string starts with an empty name, so an empty table entry would count as a match
        // if it were not skipped.
        if (!name.empty() && address.starts_with(name)) {
            prefecture = std::string(name);
            rest = std::string(address.substr(name.size()));
            return true;
        }
    }
    prefecture.clear();
    rest = std::string(address);
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The separator-outside-quotes split of modes 2 and 3.
std::vector<std::string> SplitCsv(std::string_view input, std::vector<std::string> parts, std::string_view sep,
                                  bool unquote) {
    // parts must hold at least one element, which SplitText ensures. Once only the last part is
    // left the loop stops, and that part takes all remaining input, separators included.
    std::size_t taken = 0;
    std::string field;
    std::size_t pos = 0;
    while (taken + 1 < parts.size()) {
        const std::size_t hit = FindAtBoundary(input, sep, pos);
        if (hit == std::string_view::npos) break;
        field.append(input.substr(pos, hit - pos));
        pos = hit + sep.size();
        // An even number of quotes means the field is closed. With a,"b,c",d and three parts, the
        // piece "b has one quote, so the comma is put back and reading goes on to "b,c", which has
        // two. Counting bytes is enough, as a quote is never the second byte of a CP932 character.
        if (std::count(field.begin(), field.end(), '"') % 2 == 0) {
            parts[taken++] = std::move(field);
            field.clear();
        } else {
            field.append(sep);  // inside quotes: the separator is part of the field
        }
    }
    field.append(input.substr(pos));
    parts[taken] = std::move(field);
    // One outer pair is removed from each part. The size test keeps a lone quote from being taken
    // as both the opening and the closing one.
    if (unquote) {
        for (std::string& p : parts)
            if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
    }
    return parts;
}

}  // namespace

// ---- filters and cutting ----

std::string ExtractNumChars(std::string_view s, std::uint8_t flags) {
    std::string out;
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) {
        // Double-byte characters are skipped whole, so full-width digits are dropped rather than
        // converted.
        if (CharLength(s, pos) != 1) continue;
        const char c = s[pos];
        if (((flags & kNumDigits) && c >= '0' && c <= '9') || ((flags & kNumHyphen) && c == '-') ||
            ((flags & kNumPeriod) && c == '.'))
            out.push_back(c);
    }
    return out;
}

std::string RemoveBlanksW(std::u16string_view wideText) {
    // Drops U+0020 and the ideographic space U+3000; tabs and line breaks stay.
    std::u16string kept;
    for (char16_t c : wideText)
        if (c != u' ' && c != u'\u3000') kept.push_back(c);
    return cp932::FromWide(kept);
}

std::string CopyMbcsSafe(std::string_view s, std::size_t maxBytes) { return cp932::CutBytes(s, maxBytes); }

std::string ReverseMbcsString(std::string_view s) {
    // Fills the result from the back one character at a time, keeping the bytes inside a character
    // in order. The bytes 61 83 41 ("a" and "ア") become 83 41 61.
    std::string out(s.size(), '\0');
    std::size_t end = s.size();
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t len = CharLength(s, pos);
        end -= len;
        s.copy(out.data() + end, len, pos);
        pos += len;
    }
    return out;
}

// Moves on by one character after a hit, not by the length of sub, so overlapping hits count: "AA"
// occurs twice in "AAA".
int CountSubstr(std::string_view s, std::string_view sub) {
    int count = 0;
    for (std::size_t hit = FindAtBoundary(s, sub, 0); hit != std::string_view::npos;
         hit = FindAtBoundary(s, sub, hit + CharLength(s, hit)))
        ++count;
    return count;
}

// ---- splitting ----

std::vector<std::string> SplitText(std::string_view input, std::size_t partCount, int mode, int pos,
                                   std::string_view sep) {
    // At least one part exists even for a partCount of 0, so parts[0] can be written without a
    // check. Parts that receive nothing stay empty.
    std::vector<std::string> parts(std::max<std::size_t>(partCount, 1));
    switch (mode) {
    case kSplitAtByte: {
        const std::size_t cut = static_cast<std::size_t>(std::max(pos, 0));
        if (cut >= input.size()) {
            parts[0] = std::string(input);
            break;
        }
        // A cut inside a double-byte character moves back to its start. Cutting "aアb" at byte 2
        // gives head 1, so the parts are "a" plus a filling blank, and "アb".
        const std::size_t head = cp932::CutLength(input, cut);
        parts[0] = std::string(input.substr(0, head));
        if (head < cut) parts[0].push_back(' ');  // keeps the first part exactly pos bytes long
        if (parts.size() > 1) parts[1] = std::string(input.substr(head));
        break;
    }
    case kSplitBySeparator: {
        std::size_t taken = 0;
        std::size_t start = 0;
        for (std::size_t hit; taken + 1 < parts.size() &&
                              (hit = FindAtBoundary(input, sep, start)) != std::string_view::npos;
             start = hit + sep.size())
            parts[taken++] = std::string(input.substr(start, hit - start));
        // The last part takes the rest unsplit: "a,b,c" in two parts gives "a" and "b,c". An empty
        // separator is never found, so the whole input lands in parts[0].
        parts[taken] = std::string(input.substr(start));
        break;
    }
    case kSplitCsvUnquote:
    case kSplitCsvKeepQuotes:
        return SplitCsv(input, std::move(parts), sep, mode == kSplitCsvUnquote);
    default:
        break;
    }
    return parts;
}

bool SplitPrefecture(std::string_view address, std::string& prefecture, std::string& rest) {
    return SplitByTable(address, text::PrefectureName, prefecture, rest);
}

bool SplitPrefectureKana(std::string_view address, std::string& prefecture, std::string& rest) {
    return SplitByTable(address, text::PrefectureReading, prefecture, rest);
}

// ---- width conversion ----

std::string ToFullWidth(std::string_view s) { return width::ToFullWidthCp932(s); }
std::string ToHalfWidth(std::string_view s) { return width::ToHalfWidthCp932(s); }
std::u16string ToFullWidthW(std::u16string_view wideText) { return width::ToFullWidth(wideText); }

// ---- table replacements ----

std::u16string RemovePrefectureNames(std::u16string_view wideText) {
    return ReplaceEach(wideText, PrefectureRemovals());
}

std::u16string ExpandCorpType(std::u16string_view wideText) { return ReplaceEach(wideText, ExpandTable()); }

std::u16string OmitCorpType(std::u16string_view wideText, bool fullWidthParens) {
    return ReplaceEach(wideText, OmitTable(fullWidthParens));
}

std::u16string ToChineseNumeral(std::u16string_view wideText) { return ReplaceEach(wideText, NumeralTable()); }

std::u16string ConvertConnectHyphen(std::u16string_view wideText, int kind) {
    return ReplaceEach(wideText, HyphenTable(kind));
}

// ---- encodings ----

std::string StrToHex(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    // unsigned char matters here: a negative char, as CP932 lead bytes can be, would give a
    // negative table index after the shift.
    for (unsigned char c : s) {
        out.push_back(kHexDigits[c >> 4]);
        out.push_back(kHexDigits[c & 0xF]);
    }
    return out;
}

std::optional<std::string> HexToStr(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2 + 1);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        // With an odd number of digits the last one forms a byte by itself: "414" gives 0x41 and
        // 0x04. Empty input gives an empty string, not nullopt.
        for (std::size_t k = i; k < std::min(i + 2, hex.size()); ++k) {
            const int d = HexDigit(hex[k]);
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        out.push_back(static_cast<char>(value));
    }
    return out;
}

std::string EncodeWideHex(std::u16string_view wideText) {
    std::string out;
    out.reserve(wideText.size() * 5);
    // Writes one five-character group per UTF-16 unit, such as @3042 for あ. A surrogate pair
    // becomes two groups, which DecodeWideHex joins again simply by appending them.
    for (char16_t c : wideText) {
        out.push_back('@');
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHexDigits[(c >> shift) & 0xF]);
    }
    return out;
}

std::u16string DecodeWideHex(std::string_view text) {
    if (text.empty()) return {};
    std::u16string out;
    // Decoding is all or nothing: one malformed group discards what was decoded, and the whole
    // text is read as CP932 instead. Plain text that happens to have the form of groups, such as
    // "@1234", is decoded as hex.
    bool groups = text.front() == '@' && text.size() % 5 == 0;
    for (std::size_t i = 0; groups && i < text.size(); i += 5) {
        char16_t c = 0;
        groups = text[i] == '@';
        for (std::size_t k = i + 1; groups && k < i + 5; ++k) {
            const int d = HexDigit(text[k]);
            groups = d >= 0;
            c = static_cast<char16_t>(c << 4 | std::max(d, 0));
        }
        out.push_back(c);
    }
    return groups ? out : cp932::ToWide(text);
}

// ---- numbers ----

std::int64_t RoundHalfAway(long double x) {
    if (std::isnan(x)) return 0;
    // Adding the half toward the sign of x before truncating sends ties away from zero: 2.5 gives
    // 3 and -2.5 gives -3.
    const long double r = std::trunc(x >= 0 ? x + 0.5L : x - 0.5L);
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    // Clamps before the cast, because converting a value outside the 64-bit range is undefined.
    // Infinities end up at the limits too.
    if (r <= static_cast<long double>(lo)) return lo;
    if (r >= static_cast<long double>(hi)) return hi;
    return static_cast<std::int64_t>(r);
}

std::int64_t RoundHalfEven(long double x) {
    if (std::isnan(x)) return 0;
    long double r = std::floor(x);
    const long double diff = x - r;
    // diff is the distance above the floor, so a tie moves up only from an odd floor: 2.5 stays 2,
    // 3.5 becomes 4, and -2.5 goes from -3 to -2. For an infinity diff is NaN, both tests fail and
    // the clamps below decide.
    if (diff > 0.5L || (diff == 0.5L && std::fmod(r, 2.0L) != 0)) r += 1;
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    if (r <= static_cast<long double>(lo)) return lo;
    if (r >= static_cast<long double>(hi)) return hi;
    return static_cast<std::int64_t>(r);
}

int CheckMyNumberDigit(std::string_view text, int kind) {
    text = TrimBlanks(text);
    // Equal only if filtering removed nothing, so full-width digits, hyphens and inner blanks are
    // refused here, before the length is looked at.
    if (ExtractNumChars(text, kNumDigits) != text) return kNumberNotDigits;
    const std::size_t length = kind == kIndividualNumber ? 12 : kind == kCorporateNumber ? 13 : 0;
    if (text.size() != length) return kNumberWrongLength;
    // Indexing and subtracting '0' rely on the digit and length tests above having passed.
    auto digit = [&](std::size_t i) { return text[i] - '0'; };

    int check = 0;
    if (kind == kIndividualNumber) {
        // P(n): the n-th digit leftward from the 11th; Q(n) = n + 1 up to 6, n - 5 from 7.
        int sum = 0;
        for (int n = 1; n <= 11; ++n) sum += digit(static_cast<std::size_t>(11 - n)) * (n <= 6 ? n + 1 : n - 5);
        // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both map to 0.
        // For 12345678901 the sum is 212, 212 % 11 is 3 and the check digit is 8.
        const int r = sum % 11;
        check = r <= 1 ? 0 : 11 - r;
        return digit(11) == check ? kNumberValid : kNumberWrongCheckDigit;
    }
    // Corporate: the first digit checks the other twelve, weighted 1 and 2 alternately from the right.
    int sum = 0;
    for (std::size_t i = 1; i <= 12; ++i) sum += digit(i) * ((13 - i) % 2 == 1 ? 1 : 2);
    // The result lies between 1 and 9, so a leading 0 never passes. For 123456789012 the sum is
    // 74, 74 % 9 is 2 and the digit in front must be 7.
    check = 9 - sum % 9;
    return digit(0) == check ? kNumberValid : kNumberWrongCheckDigit;
}

}  // namespace qv
