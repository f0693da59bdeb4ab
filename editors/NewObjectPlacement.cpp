/*
 * Gives a new object its first rectangle in two stages: the layout rectangle is fitted to the
 * paper, then the screen rectangle is aligned to the grid. The zoom is set between the two because
 * the grid pitch counts screen pixels. Texts and figures may grow to reach the grid lines, while a
 * QR code is only moved, so its size stays.
 */
#include "editors/NewObjectPlacement.h"

#include <algorithm>

#include "app/shared/AppSubText.h"
#include "printmodel/BarRect.h"
#include "printmodel/DrawRect.h"

namespace qv {

namespace {

// Integer division truncates toward zero, so a negative value off the grid needs one more step
// down: -3 with pitch 8 gives -8, not 0.
int FloorTo(int value, int pitch) {
    int q = value / pitch;
    if (value % pitch != 0 && value < 0) --q;
    return q * pitch;
}

int CeilTo(int value, int pitch) {
    int q = value / pitch;
    if (value % pitch != 0 && value > 0) ++q;
    return q * pitch;
}

}  // namespace

TRect FitNewRect(const TRect& start, int paperWidth, int paperHeight) {
    TRect r = start;
    const int w = r.Width(), h = r.Height();
    if (w > 0 && h > 0 && (paperWidth < w || paperHeight < h)) {
        // A 250 by 150 rectangle at 50,50 on a 200 by 400 paper gets ratio 0.8 and becomes
        // 40,40,240,160; the shift below then makes it 0,40,200,160.
        const long double ratio =
            std::min(static_cast<long double>(paperWidth) / w, static_cast<long double>(paperHeight) / h);
        r.Left = static_cast<std::int32_t>(RoundHalfAway(r.Left * ratio));
        r.Top = static_cast<std::int32_t>(RoundHalfAway(r.Top * ratio));
        r.Right = static_cast<std::int32_t>(RoundHalfAway(r.Right * ratio));
        r.Bottom = static_cast<std::int32_t>(RoundHalfAway(r.Bottom * ratio));
    }
    if (r.Right > paperWidth) {
        const int dx = r.Right - paperWidth;
        r.Left -= dx;
        r.Right -= dx;
    }
    if (r.Bottom > paperHeight) {
        const int dy = r.Bottom - paperHeight;
        r.Top -= dy;
        r.Bottom -= dy;
    }
    return r;
}

TRect SnapOutward(const TRect& screen, int pitch) {
    if (pitch <= 0) return screen;
    return {FloorTo(screen.Left, pitch), FloorTo(screen.Top, pitch), CeilTo(screen.Right, pitch),
            CeilTo(screen.Bottom, pitch)};
}

void PlaceNewObject(TDrawRect& object, const TRect& start, int paperWidth, int paperHeight, double zoom,
                    const GridSnap& grid) {
    object.SetLayoutRect(FitNewRect(start, paperWidth, paperHeight));
    object.SetZoom(zoom);
    if (grid.Active()) object.SetScreenRect(SnapOutward(object.GetScreenRect(), grid.pitch));
}

void PlaceNewQRCode(TQRCodeRect& code, int paperWidth, int paperHeight, double zoom, const GridSnap& grid) {
    const TRect current = code.GetLayoutRect();
    code.SetLayoutRect({kNewQRCodeOrigin.X, kNewQRCodeOrigin.Y, kNewQRCodeOrigin.X + current.Width(),
                        kNewQRCodeOrigin.Y + current.Height()});
    code.Prepare(false);
    // Prepare may change the size, so the rectangle is read again before it is tested against the
    // paper.
    TRect r = code.GetLayoutRect();
    if (r.Right > paperWidth || r.Bottom > paperHeight) code.SetLayoutRect({0, 0, r.Width(), r.Height()});
    code.SetZoom(zoom);
    if (grid.Active()) {
        const TRect s = code.GetScreenRect();
        const int left = FloorTo(s.Left, grid.pitch), top = FloorTo(s.Top, grid.pitch);
        code.SetScreenRect({left, top, left + s.Width(), top + s.Height()});
    }
}

}  // namespace qv
