/*
 * Converts whole texts character by character through the codec's DecodeAt and EncodeCodePoint,
 * replacing what has no counterpart. The two FromWide forms share one loop; the short one discards
 * the count.
 */
#include "platform/text/Cp932Wide.h"

#include "platform/text/Cp932.h"

namespace qv::cp932 {

std::u16string ToWide(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    // Stepping by character length keeps a trail byte from being decoded alone: 83 41 gives one
    // unit, not two.
    for (std::size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) {
        const auto cp = DecodeAt(s, pos);
        out.push_back(cp && *cp < 0x10000 ? static_cast<char16_t>(*cp) : u'\uFFFD');
    }
    return out;
}

std::string FromWide(std::u16string_view s) {
    std::size_t replaced = 0;
    return FromWide(s, replaced);
}

std::string FromWide(std::u16string_view s, std::size_t& replaced) {
    std::string out;
    out.reserve(s.size() * 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A pair stands for one character beyond the BMP, which CP932 lacks: one '?'.
            if (c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
            out.push_back('?');
            ++replaced;
            continue;
        }
        const std::uint16_t code = EncodeCodePoint(c);
        // Code 0 also belongs to U+0000, so a real NUL is written out and not counted as replaced.
        if (code == 0 && c != 0) {
            out.push_back('?');
            ++replaced;
        } else {
            AppendCode(out, code);
        }
    }
    return out;
}

}  // namespace qv::cp932
