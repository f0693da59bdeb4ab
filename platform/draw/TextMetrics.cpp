/*
 * Classifies characters for vertical writing and supplies predictable metrics computed from the
 * font height alone. VerticalForm checks the character's CP932 width first, then asks the metrics
 * object about the face, and uses the short dash list only as a fallback. FixedTextMetrics takes
 * its sizes from FixedEm and shares CodePointAt and StandsUpright, so its widths follow the same
 * split as the orientation.
 */
#include "platform/draw/TextMetrics.h"

#include <algorithm>

#include "platform/text/Cp932.h"

namespace qv {

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    const long long half = (c < 0 ? -static_cast<long long>(c) : c) / 2;
    const bool negative = (p < 0) != (c < 0);
    const long long ap = p < 0 ? -p : p, ac = c < 0 ? -static_cast<long long>(c) : c;
    // Adding half the divisor to the magnitude rounds halves away from zero: 5 * 1 / 2 gives (5 +
    // 1) / 2 = 3, and -5 gives -3.
    const long long q = (ap + half) / ac;
    return static_cast<int>(negative ? -q : q);
}

// The caller must keep i below text.size(); advancing by len then never lands inside a valid pair.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& len) {
    len = 1;
    const char16_t u = text[i];
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        len = 2;
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    return u;
}

bool StandsUpright(char32_t c) {
    if (c < 0x80) return false;
    const std::uint16_t code = cp932::EncodeCodePoint(c);
    return code == 0 || code > 0xFF;
}

bool TurnsWithoutVerticalForm(char32_t c) { return c == 0xFF0D || c == 0x2015 || c == 0x2212 || c == 0xFF5E; }

CellForm VerticalForm(ITextMetrics& metrics, const AppFont& font, char32_t c) {
    if (!StandsUpright(c)) return CellForm::Along;
    // The face's own form wins, so a dash is turned only when the face offers nothing for it.
    if (metrics.HasVerticalForm(font, c)) return CellForm::UprightVert;
    return TurnsWithoutVerticalForm(c) ? CellForm::Turned : CellForm::Upright;
}

namespace {

int FixedEm(const AppFont& font) { return font.height < 0 ? -font.height : font.height * 8 / 9; }

constexpr char16_t kFixedVertForms[] =
    u"、。，．ー…‥（）「」『』【】〔〕［］｛｝〈〉《》ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ";

}  // namespace

FontMetricsInfo FixedTextMetrics::Metrics(const AppFont& font) {
    const int em = FixedEm(font);
    return {em, em, em / 8, em / 2};
}

void FixedTextMetrics::Advances(const AppFont& font, std::u16string_view text, std::vector<int>& out) {
    const int em = FixedEm(font);
    // Zero-filling first leaves the low half of each pair at 0, since the loop steps over it.
    out.assign(text.size(), 0);
    std::size_t len = 1;
    for (std::size_t i = 0; i < text.size(); i += len) {
        const char32_t c = CodePointAt(text, i, len);
        out[i] = StandsUpright(c) ? em : em / 2;
    }
}

bool FixedTextMetrics::HasVerticalForm(const AppFont&, char32_t c) {
    const std::u16string_view forms(kFixedVertForms);
    // The range check must precede the narrowing cast, or U+13001 would be cut to U+3001 and match
    // the ideographic comma.
    return c <= 0xFFFF && forms.find(static_cast<char16_t>(c)) != std::u16string_view::npos;
}

}  // namespace qv
