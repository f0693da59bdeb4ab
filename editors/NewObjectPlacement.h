// Where a new text, figure or QR code lands on the paper: its start rectangle scaled down to fit a
// small paper, moved back onto the paper, and widened to the grid when the grid is used.
#pragma once

#include "platform/stream/LayoutStream.h"

namespace qv {

class TDrawRect;
class TQRCodeRect;

// The start rectangles of new objects, in layout units.
inline constexpr TRect kNewHorizontalWordRect{50, 50, 300, 200};
inline constexpr TRect kNewVerticalWordRect{50, 50, 200, 300};
inline constexpr TRect kNewFigureRect{50, 50, 300, 300};
inline constexpr TPoint kNewQRCodeOrigin{50, 50};

// The grid as the canvas shows it: pitch in screen pixels; snapping only while it is shown and
// the adjust command is checked.
struct GridSnap {
    int kind = 0;  // 0 = no grid shown
    int pitch = 0;
    bool adjust = false;
    bool Active() const { return kind != 0 && adjust && pitch > 0; }
};

// The start rectangle scaled by the tighter of paper / rectangle when it does not fit, then
// moved left and up by what still reaches past the right and bottom edges.
TRect FitNewRect(const TRect& start, int paperWidth, int paperHeight);

// Screen rectangle widened outward to the grid lines (left/top down, right/bottom up).
TRect SnapOutward(const TRect& screen, int pitch);

// Places a new text or figure: fitted rectangle, zoom, then the outward grid snap.
void PlaceNewObject(TDrawRect& object, const TRect& start, int paperWidth, int paperHeight, double zoom,
                    const GridSnap& grid);

// Places a new QR code: at 50,50 rendered to its own size, at 0,0 when that reaches past the
// paper; zoom; its top-left corner down to the grid line (size kept).
void PlaceNewQRCode(TQRCodeRect& code, int paperWidth, int paperHeight, double zoom, const GridSnap& grid);

}  // namespace qv
