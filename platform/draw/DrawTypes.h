// The values the drawing layer shares with its callers: colours as the layouts store them, pens,
// brushes and the Windows numbers of the text and drawing flags that stored settings and the
// layout rules speak in.
#pragma once

#include <cstdint>

#include <QColor>

namespace qv {

// A colour as stored: 0x00BBGGRR. It stays in this form until it reaches Qt.
using TColor = std::uint32_t;
constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor Rgb(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline QColor ToQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// a x b / c rounded half away from zero, 64-bit in between; -1 for c = 0, as the system's MulDiv.
int MulDiv(int a, int b, int c);

enum class PenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
enum class PenMode : std::uint8_t { Copy, Xor };
// How a pen's lines end and join: Square is the layer's own (flat ends, mitred corners); Flat and
// Round are the system's geometric pens, whose corners are round.
enum class PenEnds : std::uint8_t { Square, Flat, Round };
struct TPen {
    TColor color = kBlack;
    int width = 1;  // device pixels; 0 draws as 1
    PenStyle style = PenStyle::Solid;
    PenMode mode = PenMode::Copy;
    PenEnds ends = PenEnds::Square;
    bool operator==(const TPen&) const = default;
};

enum class BrushStyle : std::uint8_t { Solid, Clear };
struct TBrush {
    TColor color = kWhite;
    BrushStyle style = BrushStyle::Solid;
    bool operator==(const TBrush&) const = default;
};

namespace gdi {

// Text alignment (SetTextAlign).
enum : unsigned {
    TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
    TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
};
// Background mode.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// ExtTextOut options.
enum : unsigned { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
// DrawText formats.
enum : unsigned {
    DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
    DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
};
// Path point types (GetPath).
enum : std::uint8_t { PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6 };
// Polygon fill modes.
enum : int { ALTERNATE = 1, WINDING = 2 };
// Clip combination modes (SelectClipPath).
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

}  // namespace gdi

}  // namespace qv
