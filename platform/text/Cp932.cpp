/*
 * Walks CP932 text one character at a time and converts it to and from UTF-8 through code points.
 * ToUtf8 chains DecodeAt and AppendUtf8; FromUtf8 chains DecodeUtf8At, EncodeCodePoint and
 * AppendCode. A zero in either table means that there is no mapping, so U+0000, which really maps
 * to zero, is let through by a separate test in each direction. No function keeps state, but
 * positions passed in must lie at the start of a character and inside the text.
 */
#include "platform/text/Cp932.h"

#include <algorithm>

#include "Cp932Table.inc"

namespace qv::cp932 {
namespace {

// The tables are the build's copy of the converter's (Cp932Table.inc), in the program's read-only
// data: asking the converter for every code, as the program once did, took some 3 ms at the start
// of every program that handles text, and copying them in still 1.5 ms of fresh pages.
inline bool Defined(std::uint16_t code) { return code == 0 || kCp932Decode[code] != 0; }

}  // namespace

std::size_t CutLength(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) {
        // Still walk: a text that ends in a lone lead byte keeps it (it is the caller's to refuse).
        return s.size();
    }
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t len = CharLength(s, pos);
        // For 82 F1 82 A0 and maxBytes 3, pos reaches 2, the next character would end at 4, and
        // the cut is at 2. The break is sure to come, since s is longer than maxBytes here.
        if (pos + len > maxBytes) break;
        pos += len;
    }
    return pos;
}

std::string CutBytes(std::string_view s, std::size_t maxBytes) {
    return std::string(s.substr(0, CutLength(s, maxBytes)));
}

std::size_t CharCount(std::string_view s) {
    std::size_t n = 0;
    // Invalid sequences count as well: 41 82 A0 is two characters, and a lone lead byte at the end
    // is one.
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) ++n;
    return n;
}

std::optional<char32_t> DecodeAt(std::string_view s, std::size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (IsLeadByte(b)) {
        if (pos + 1 >= s.size()) return std::nullopt;
        const auto trail = static_cast<unsigned char>(s[pos + 1]);
        if (!IsTrailByte(trail)) return std::nullopt;
        // The lead byte is the high half of the table index: 82 A0 gives 0x82A0.
        const auto code = static_cast<std::uint16_t>(b << 8 | trail);
        if (!Defined(code)) return std::nullopt;
        return kCp932Decode[code];
    }
    if (!Defined(b)) return std::nullopt;
    return kCp932Decode[b];
}

std::size_t FirstInvalid(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos))
        if (!DecodeAt(s, pos)) return pos;
    return std::string_view::npos;
}

bool IsValid(std::string_view s) { return FirstInvalid(s) == std::string_view::npos; }

std::size_t ReplaceInvalid(std::string& s) {
    std::size_t pos = FirstInvalid(s);
    // Valid text returns here untouched, without being copied.
    if (pos == std::string::npos) return 0;
    std::string out = s.substr(0, pos);
    std::size_t replaced = 0;
    while (pos < s.size()) {
        if (DecodeAt(s, pos)) {
            const std::size_t n = CharLength(s, pos);
            out.append(s, pos, n);
            pos += n;
            continue;
        }
        // CharLength takes two bytes after any lead byte, so it cannot set the step here. 82 0A
        // becomes '?' and 0A is then looked at as a character of its own; a lead and trail byte
        // with no mapping are skipped together.
        const bool pair = IsLeadByte(s[pos]) && pos + 1 < s.size() && IsTrailByte(static_cast<unsigned char>(s[pos + 1]));
        out.push_back('?');
        ++replaced;
        pos += pair ? 2 : 1;
    }
    s = std::move(out);
    return replaced;
}

std::uint16_t EncodeCodePoint(char32_t cp) {
    // The table ends below U+10000, so this test keeps the index in range.
    if (cp >= 0x10000) return 0;
    return kCp932Encode[cp];
}

const std::uint16_t* EncodeTable() { return kCp932Encode; }

void AppendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values above 0x10FFFF are not checked for. As an example, U+3042 takes the
    // three-byte branch: 0xE0 | 3, 0x80 | 1 and 0x80 | 2 give E3 81 82.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::optional<char32_t> DecodeUtf8At(std::string_view s, std::size_t pos, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    std::size_t n;
    char32_t cp;
    // The smallest code point that needs n bytes. C0 80 decodes to 0, below the 0x80 of a two-byte
    // form, and is refused as overlong.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; min = 0x10000; }
    else return std::nullopt;
    // Comes before the loop so that a sequence cut off by the end of s is not read past it.
    if (pos + n > s.size()) return std::nullopt;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    len = n;
    return cp;
}

std::optional<std::string> ToUtf8(std::string_view s) {
    std::string out;
    // A double-byte character mostly grows from two bytes to three. Single-byte katakana grow from
    // one to three, so this is an estimate and the string may still have to grow.
    out.reserve(s.size() * 3 / 2);
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) {
        auto cp = DecodeAt(s, pos);
        if (!cp) return std::nullopt;
        AppendUtf8(out, *cp);
    }
    return out;
}

std::string ToUtf8Lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 3 / 2);
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) {
        auto cp = DecodeAt(s, pos);
        AppendUtf8(out, cp ? *cp : U'\uFFFD');
    }
    return out;
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t len = 0;
    for (std::size_t pos = 0; pos < utf8.size(); pos += len) {
        auto cp = DecodeUtf8At(utf8, pos, len);
        // len is set only on success, so the loop could not step on correctly after a failure.
        if (!cp) return std::nullopt;
        const std::uint16_t code = EncodeCodePoint(*cp);
        if (code == 0 && *cp != 0) return std::nullopt;
        AppendCode(out, code);
    }
    return out;
}

int CompareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);  // char_traits<char>::compare compares as unsigned char
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareBytesNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    // Trail bytes share values with ASCII letters: 83 61 and 83 41 are different characters, and
    // folding 61 to 41 would make them equal.
    bool inDouble = false;
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (!inDouble) {
            if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
            if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        }
        if (x != y) return x < y ? -1 : 1;
        // Equal bytes so far: both texts are at the same character boundary.
        inDouble = !inDouble && IsLeadByte(x);
    }
    // With the common part equal, the shorter text sorts first: "ab" comes before "ABC".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace qv::cp932
