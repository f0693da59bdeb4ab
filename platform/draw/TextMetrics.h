// How the drawing layer measures text, and how characters stand in vertical writing.
//
// The canvas lays text out from these answers alone, above every backend, so that what the display
// list records (each character's cell, form and advance) is what any device draws. Two answers:
// the installed fonts through Qt (QtTextMetrics), and fixed metrics for tests that check exact
// coordinates without fonts (FixedTextMetrics).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/draw/DrawFont.h"

namespace qv {

struct FontMetricsInfo {
    int em = 0;       // character height in device pixels
    int ascent = 0;   // above the baseline
    int descent = 0;  // below it; text height = ascent + descent
    int aveCharWidth = 0;
};

class ITextMetrics {
public:
    virtual ~ITextMetrics() = default;
    // font.height is in device pixels and not 0.
    virtual FontMetricsInfo Metrics(const AppFont& font) = 0;
    // The advance of each UTF-16 unit of text at the face's own width (the low half of a surrogate
    // pair advances 0, its high half the whole character).
    virtual void Advances(const AppFont& font, std::u16string_view text, std::vector<int>& out) = 0;
    // True when the face has a vertical form ('vert') of character c.
    virtual bool HasVerticalForm(const AppFont& font, char32_t c) = 0;
};

// How a character stands in its cell.
enum class CellForm : std::uint8_t {
    Along,       // drawn along the line, turned with the text (horizontal text; one-byte characters
                 // in vertical writing, lying on their side)
    Upright,     // vertical writing: upright in its em box
    UprightVert, // vertical writing: upright, the face's vertical form
    Turned,      // vertical writing: no vertical form, turned 90 degrees clockwise about its cell's centre
};

// Characters that stand upright in vertical writing: the two-byte characters of CP932 and those
// outside CP932; the one-byte ones lie on their side.
bool StandsUpright(char32_t c);
// The dashes and the wave that are turned when the face has no vertical form of them:
// －(U+FF0D), ―(U+2015), −(U+2212), ～(U+FF5E).
bool TurnsWithoutVerticalForm(char32_t c);
// The form of c in vertical writing with the face of font.
CellForm VerticalForm(ITextMetrics& metrics, const AppFont& font, char32_t c);

// Fixed metrics for tests. em = -Height (a positive Height is the cell: em = Height x 8 / 9);
// ascent em, descent em div 8 (text height em + em div 8); average character width em div 2;
// two-byte CP932 characters and characters outside CP932 advance em, one-byte characters em div 2.
// Vertical forms exist for the small kana, the ideographic comma and full stop, ー, the brackets and
// …‥; not for －―−～, which therefore turn.
class FixedTextMetrics : public ITextMetrics {
public:
    FontMetricsInfo Metrics(const AppFont& font) override;
    void Advances(const AppFont& font, std::u16string_view text, std::vector<int>& out) override;
    bool HasVerticalForm(const AppFont& font, char32_t c) override;
};

// The installed fonts (with Qt's fallback for characters a face lacks); shared, thread-safe.
ITextMetrics& QtMetrics();

// UTF-16 helpers.
inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// The code point at text[i] and its length in units (1 or 2); a lone surrogate is itself.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& len);

}  // namespace qv
