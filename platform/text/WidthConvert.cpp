#include "platform/text/WidthConvert.h"

#include <functional>

#include "platform/text/Cp932.h"
#include "platform/text/WidthTable.h"

namespace qv::width {
namespace {

bool IsHalfKana(char32_t c) { return c >= 0xFF61 && c <= 0xFF9F; }
bool IsHalfMark(char32_t c) { return c == 0xFF9E || c == 0xFF9F; }

using Accept = std::function<bool(char32_t)>;

// Both directions work on a sequence of code points; accept says whether the target text can hold
// a character (CP932 text cannot hold every counterpart), and a character whose counterpart it
// cannot hold is kept.
std::u32string MapFull(const std::u32string& in, const Accept& accept) {
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char32_t c = in[i];
        const char32_t f = text::FullWidthCodePoint(c);
        // Only a half-width kana and a half-width mark join: "カ゛" typed in full width stays.
        if (IsHalfKana(c) && i + 1 < in.size() && IsHalfMark(in[i + 1])) {
            const char32_t joined = text::CombineVoiced(f, text::FullWidthCodePoint(in[i + 1]));
            if (joined && accept(joined)) {
                out.push_back(joined);
                ++i;
                continue;
            }
        }
        out.push_back(f && accept(f) ? f : c);
    }
    return out;
}

std::u32string MapHalf(const std::u32string& in, const Accept& accept) {
    std::u32string out;
    out.reserve(in.size() * 2);
    for (const char32_t c : in) {
        char32_t kana = 0;
        char32_t mark = 0;
        if (text::SplitVoiced(c, kana, mark)) {
            const char32_t hk = text::HalfWidthCodePoint(kana);
            const char32_t hm = text::HalfWidthCodePoint(mark);
            if (hk && hm && accept(hk) && accept(hm)) {
                out.push_back(hk);
                out.push_back(hm);
                continue;
            }
        }
        const char32_t h = text::HalfWidthCodePoint(c);
        out.push_back(h && accept(h) ? h : c);
    }
    return out;
}

std::u16string MapWide(std::u16string_view s, std::u32string (*map)(const std::u32string&, const Accept&)) {
    // Every mapped character lies in the BMP, so UTF-16 units are mapped one by one and
    // surrogates pass through untouched.
    const std::u32string mapped = map(std::u32string(s.begin(), s.end()), [](char32_t) { return true; });
    return std::u16string(mapped.begin(), mapped.end());
}

// CP932 text as code points; a byte sequence that is not CP932 travels as private code points
// above U+10FF00 (one per byte), which no table maps, and comes back as the same bytes.
constexpr char32_t kRawByte = 0x10FF00;

std::u32string DecodeCp932(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t len = cp932::CharLength(s, pos);
        if (auto cp = cp932::DecodeAt(s, pos)) {
            out.push_back(*cp);
        } else {
            for (std::size_t k = 0; k < len; ++k) out.push_back(kRawByte + static_cast<unsigned char>(s[pos + k]));
        }
        pos += len;
    }
    return out;
}

std::string EncodeCp932(const std::u32string& s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (const char32_t c : s) {
        if (c >= kRawByte) out.push_back(static_cast<char>(c - kRawByte));
        else cp932::AppendCode(out, cp932::EncodeCodePoint(c));
    }
    return out;
}

bool InCp932(char32_t c) { return c == 0 || cp932::EncodeCodePoint(c) != 0; }

}  // namespace

std::u16string ToFullWidth(std::u16string_view s) { return MapWide(s, MapFull); }
std::u16string ToHalfWidth(std::u16string_view s) { return MapWide(s, MapHalf); }

std::string ToFullWidthCp932(std::string_view s) {
    std::u32string text = DecodeCp932(s);
    for (char32_t& c : text)
        if (c == U'\\') c = U'￥';  // the yen key
    return EncodeCp932(MapFull(text, InCp932));
}

std::string FullWidthNumber(int n) {
    std::string out;
    for (char c : std::to_string(n)) {
        if (c < '0' || c > '9') continue;
        out += static_cast<char>(0x82);
        out += static_cast<char>(0x4F + (c - '0'));  // ０ is 0x824F
    }
    return out;
}

std::string ToHalfWidthCp932(std::string_view s) {
    std::u32string text = DecodeCp932(s);
    for (char32_t& c : text)
        if (c == U'￥') c = U'\\';  // ¥ itself is not in CP932; its byte is 0x5C
    return EncodeCp932(MapHalf(text, InCp932));
}

}  // namespace qv::width
