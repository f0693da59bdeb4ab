#include "WidthConvert.h"

#include <array>
#include <functional>
#include <unordered_map>

#include "Cp932.h"

namespace qv::width {
namespace {

// Full-width counterparts of U+FF61-U+FF9F, in code order.
constexpr std::array<char16_t, 0xFF9F - 0xFF61 + 1> kKana = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ',                                      // FF61-FF66
    u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',          // FF67-FF70
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',          // FF71-FF7A
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト',          // FF7B-FF84
    u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ',          // FF85-FF8E
    u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ',                        // FF8F-FF96
    u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜',                 // FF97-FF9F
};
constexpr char32_t kVoicedMark = 0xFF9E;
constexpr char32_t kSemiVoicedMark = 0xFF9F;

// The half-width signs of Latin-1 and their full-width forms.
constexpr std::array<std::pair<char32_t, char32_t>, 7> kSigns = {{
    {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}, {0x00AF, 0xFFE3},
    {0x00A6, 0xFFE4}, {0x00A5, 0xFFE5}, {0x20A9, 0xFFE6},
}};

// One full-width character → its half-width spelling (one character, or base and mark).
struct Half {
    char32_t base = 0;
    char32_t mark = 0;
};

struct Tables {
    std::unordered_map<char32_t, char32_t> full;                           // single half → full
    std::unordered_map<char32_t, std::pair<char32_t, char32_t>> voiced;    // half base → (+ﾞ, +ﾟ)
    std::unordered_map<char32_t, Half> half;                               // full → half

    Tables() {
        for (char32_t c = 0x21; c <= 0x7E; ++c) Pair(c, c - 0x21 + 0xFF01);
        Pair(0x20, 0x3000);
        for (char32_t c = 0xFF61; c <= 0xFF9F; ++c) Pair(c, kKana[c - 0xFF61]);
        for (auto [h, f] : kSigns) Pair(h, f);
        // Voiced forms: the full-width code right after the plain kana (ガ = カ + 1), and for
        // ハ-ホ the semi-voiced one after that (パ = ハ + 2); ヴ stands apart.
        for (char32_t c : std::u32string_view(U"ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ")) {
            const char32_t f = full.at(c);
            const bool semi = f >= u'ハ' && f <= u'ホ';
            voiced[c] = {f + 1, semi ? f + 2 : 0};
        }
        voiced[U'ｳ'] = {U'ヴ', 0};
        for (auto& [h, v] : voiced) {
            half[v.first] = {h, kVoicedMark};
            if (v.second) half[v.second] = {h, kSemiVoicedMark};
        }
    }
    void Pair(char32_t h, char32_t f) {
        full[h] = f;
        half[f] = {h, 0};
    }
};

const Tables& T() {
    static const Tables t;
    return t;
}

using Accept = std::function<bool(char32_t)>;

// Both directions work on a sequence of code points; accept says whether the target text can hold
// a character (CP932 text cannot hold every counterpart), and a character whose counterpart it
// cannot hold is kept.
std::u32string MapFull(const std::u32string& in, const Accept& accept) {
    const Tables& t = T();
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char32_t c = in[i];
        if (i + 1 < in.size() && (in[i + 1] == kVoicedMark || in[i + 1] == kSemiVoicedMark)) {
            if (auto v = t.voiced.find(c); v != t.voiced.end()) {
                const char32_t joined = in[i + 1] == kVoicedMark ? v->second.first : v->second.second;
                if (joined && accept(joined)) {
                    out.push_back(joined);
                    ++i;
                    continue;
                }
            }
        }
        const auto f = t.full.find(c);
        out.push_back(f != t.full.end() && accept(f->second) ? f->second : c);
    }
    return out;
}

std::u32string MapHalf(const std::u32string& in, const Accept& accept) {
    const Tables& t = T();
    std::u32string out;
    out.reserve(in.size() * 2);
    for (const char32_t c : in) {
        const auto h = t.half.find(c);
        if (h == t.half.end() || !accept(h->second.base) || (h->second.mark && !accept(h->second.mark))) {
            out.push_back(c);
            continue;
        }
        out.push_back(h->second.base);
        if (h->second.mark) out.push_back(h->second.mark);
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

std::string ToHalfWidthCp932(std::string_view s) {
    std::u32string text = DecodeCp932(s);
    for (char32_t& c : text)
        if (c == U'￥') c = U'\\';  // ¥ itself is not in CP932; its byte is 0x5C
    return EncodeCp932(MapHalf(text, InCp932));
}

}  // namespace qv::width
