#include "Cp932.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qv::cp932 {
namespace {

// Both tables are derived from the C library's converter once; after that the converter is only
// asked again to settle which of two codes is the preferred spelling of a code point.
struct Tables {
    // decode[code] for code = byte (0x00-0xFF) or lead<<8|trail; 0 = undefined (except code 0).
    std::vector<char32_t> decode = std::vector<char32_t>(0x10000, 0);
    // encode[code point] for the Basic Multilingual Plane; 0 = not in CP932 (except U+0000).
    std::vector<std::uint16_t> encode = std::vector<std::uint16_t>(0x10000, 0);
};

std::optional<char32_t> ConvertWithIconv(iconv_t cd, const unsigned char* in, std::size_t inLen) {
    char32_t out = 0;
    char* inPtr = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    char* outPtr = reinterpret_cast<char*>(&out);
    std::size_t inLeft = inLen;
    std::size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        outLeft != 0)
        return std::nullopt;
    return out;
}

std::optional<std::uint16_t> EncodeWithIconv(iconv_t cd, char32_t cp) {
    unsigned char out[4] = {};
    char* inPtr = reinterpret_cast<char*>(&cp);
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = sizeof cp;
    std::size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    const std::size_t written = sizeof out - outLeft;
    if (written == 1) return out[0];
    if (written == 2) return static_cast<std::uint16_t>(out[0] << 8 | out[1]);
    return std::nullopt;
}

struct IconvHandle {
    iconv_t cd;
    IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("CP932 converter not available: ") + from + " -> " + to);
    }
    ~IconvHandle() { iconv_close(cd); }
};

std::unique_ptr<Tables> BuildTables() {
    auto t = std::make_unique<Tables>();
    IconvHandle dec("UTF-32LE", "CP932");
    IconvHandle enc("CP932", "UTF-32LE");
    std::vector<std::uint8_t> duplicated(0x10000, 0);

    auto record = [&](std::uint16_t code, char32_t cp) {
        t->decode[code] = cp;
        if (cp >= 0x10000) return;
        if (t->encode[cp] != 0 || (cp == 0 && code != 0)) duplicated[cp] = 1;
        else t->encode[cp] = code;
    };

    for (unsigned b = 0; b < 0x100; ++b) {
        if (IsLeadByte(static_cast<unsigned char>(b))) continue;
        const unsigned char in[1] = {static_cast<unsigned char>(b)};
        if (auto cp = ConvertWithIconv(dec.cd, in, 1)) record(static_cast<std::uint16_t>(b), *cp);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
            const unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            if (auto cp = ConvertWithIconv(dec.cd, in, 2))
                record(static_cast<std::uint16_t>(lead << 8 | trail), *cp);
        }
    }
    for (char32_t cp = 1; cp < 0x10000; ++cp) {
        if (!duplicated[cp]) continue;
        if (auto code = EncodeWithIconv(enc.cd, cp)) t->encode[cp] = *code;
    }
    // Characters the converter encodes without decoding to them (one-way mappings such as
    // U+00A5 YEN SIGN) are not added: a stored text must decode to what was typed.
    return t;
}

const Tables& T() {
    static const std::unique_ptr<Tables> tables = BuildTables();
    return *tables;
}

inline bool Defined(const Tables& t, std::uint16_t code) { return code == 0 || t.decode[code] != 0; }

}  // namespace

std::size_t CutLength(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) {
        // Still walk: a text that ends in a lone lead byte keeps it (it is the caller's to refuse).
        return s.size();
    }
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t len = CharLength(s, pos);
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
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) ++n;
    return n;
}

std::optional<char32_t> DecodeAt(std::string_view s, std::size_t pos) {
    const Tables& t = T();
    const auto b = static_cast<unsigned char>(s[pos]);
    if (IsLeadByte(b)) {
        if (pos + 1 >= s.size()) return std::nullopt;
        const auto trail = static_cast<unsigned char>(s[pos + 1]);
        if (!IsTrailByte(trail)) return std::nullopt;
        const auto code = static_cast<std::uint16_t>(b << 8 | trail);
        if (!Defined(t, code)) return std::nullopt;
        return t.decode[code];
    }
    if (!Defined(t, b)) return std::nullopt;
    return t.decode[b];
}

std::size_t FirstInvalid(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos))
        if (!DecodeAt(s, pos)) return pos;
    return std::string_view::npos;
}

bool IsValid(std::string_view s) { return FirstInvalid(s) == std::string_view::npos; }

std::uint16_t EncodeCodePoint(char32_t cp) {
    if (cp >= 0x10000) return 0;
    return T().encode[cp];
}

void AppendUtf8(std::string& out, char32_t cp) {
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
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; min = 0x10000; }
    else return std::nullopt;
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
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace qv::cp932
