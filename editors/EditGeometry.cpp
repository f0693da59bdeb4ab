/*
 * Turns mouse drags and arrow keys into new rectangles for the objects on the card. A drag goes
 * through DragMoveOffset or ResizeOutlines, which work in screen pixels, and ends in ApplyOutline,
 * which divides by the zoom, enforces the smallest size and stores the layout rectangle. A key
 * press goes through KeyStep, which yields layout units, and SteppedRect. Apart from ApplyOutline,
 * which writes to the object, the functions only compute from their arguments.
 */
#include "editors/EditGeometry.h"

#include <algorithm>
#include <cstdlib>

#include "app/shared/AppSubText.h"
#include "printmodel/DrawRect.h"

namespace qv {

namespace {

// Division rounded down, where C++ rounds toward zero, so that grid lines at negative positions
// are found too: -7 / 5 gives -1 with a remainder, and the differing signs make it -2.
int FloorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

// The ratio of two extents; 1 when the old one is empty, so that nothing is divided by zero.
long double Factor(int now, int before) { return before == 0 ? 1.0L : static_cast<long double>(now) / before; }

}  // namespace

int RoundHalf(long double x) { return static_cast<int>(RoundHalfAway(x)); }

TRect Normalized(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

TRect Offset(TRect r, int dx, int dy) { return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

TRect UnionRect(const std::vector<TRect>& rects) {
    if (rects.empty()) return {};
    TRect u = rects.front();
    for (const TRect& r : rects) {
        u.Left = std::min(u.Left, r.Left);
        u.Top = std::min(u.Top, r.Top);
        u.Right = std::max(u.Right, r.Right);
        u.Bottom = std::max(u.Bottom, r.Bottom);
    }
    return u;
}

int SnapToGrid(int v, int pitch) {
    // No grid: the value passes unchanged and the division by pitch is avoided.
    if (pitch <= 0) return v;
    return RoundHalf(static_cast<long double>(v) / pitch) * pitch;
}

EditOffset DragMoveOffset(const TRect& currentScreen, EditOffset d, int pitch, bool axisLock) {
    // The position is snapped, not the offset, so an object lying off the grid lands on it: Left
    // 13, dx 4 and pitch 10 give 17, snapped to 20, hence dx 7.
    if (pitch > 0) {
        d.dx = SnapToGrid(currentScreen.Left + d.dx, pitch) - currentScreen.Left;
        d.dy = SnapToGrid(currentScreen.Top + d.dy, pitch) - currentScreen.Top;
    }
    // Runs after the snapping, so it compares the offsets that would really be applied.
    if (axisLock) {
        if (std::abs(d.dx) <= std::abs(d.dy))
            d.dx = 0;
        else
            d.dy = 0;
    }
    return d;
}

std::vector<TRect> ResizeOutlines(const std::vector<TRect>& screenRects, std::uint16_t hitZone, EditOffset d, int pitch,
                                  bool aspectLock) {
    const std::uint8_t hz = hitZone & 0xFF, vz = hitZone >> 8;
    const TRect b0 = UnionRect(screenRects);
    TRect b = b0;
    auto edge = [pitch](int v) { return pitch > 0 ? SnapToGrid(v, pitch) : v; };
    if (hz == kZoneLeft) b.Left = edge(b0.Left + d.dx);
    if (hz == kZoneRight) b.Right = edge(b0.Right + d.dx);
    if (vz == kZoneTop) b.Top = edge(b0.Top + d.dy);
    if (vz == kZoneBottom) b.Bottom = edge(b0.Bottom + d.dy);

    // A group without width or height has no proportion to keep and would divide by zero.
    if (aspectLock && b0.Width() != 0 && b0.Height() != 0) {
        const bool hEdge = hz == kZoneLeft || hz == kZoneRight, vEdge = vz == kZoneTop || vz == kZoneBottom;
        const long double a = static_cast<long double>(b0.Width()) / b0.Height();
        const long double sx = hEdge ? Factor(b.Width(), b0.Width()) : 0, sy = vEdge ? Factor(b.Height(), b0.Height()) : 0;
        int p = hz == kZoneLeft ? b.Left - b0.Left : hz == kZoneRight ? b.Right - b0.Right : 0;
        int q = vz == kZoneTop ? b.Top - b0.Top : vz == kZoneBottom ? b.Bottom - b0.Bottom : 0;
        // The direction with the larger scale leads and the other follows from the ratio. For a
        // 200 x 100 group with its right edge dragged by 40, sx is 1.2, sy is 0 and q becomes 20.
        if (std::abs(sx) >= std::abs(sy)) {
            q = RoundHalf(p / a);
            // Growth is positive at the right and bottom edges but negative at the left and top,
            // so the derived offset changes sign when the two edges disagree.
            if ((hz == kZoneRight && vz == kZoneTop) || (hz == kZoneLeft && vz != kZoneTop)) q = -q;
        } else {
            p = RoundHalf(q * a);
            if ((vz == kZoneTop && hz != kZoneLeft) || (hz == kZoneLeft && vz == kZoneBottom)) p = -p;
        }
        // Starts again from the old bounds, dropping the dragged position of the direction that
        // follows. An edge handle spreads the derived growth over both sides: q 20 moves the top
        // up 10 and the bottom down 10.
        b = b0;
        if (hz == kZoneLeft) b.Left += p;
        else if (hz == kZoneRight) b.Right += p;
        else {
            b.Left -= p / 2;
            b.Right += p / 2;
        }
        if (vz == kZoneTop) b.Top += q;
        else if (vz == kZoneBottom) b.Bottom += q;
        else {
            b.Top -= q / 2;
            b.Bottom += q / 2;
        }
    }

    const long double fx = Factor(b.Width(), b0.Width()), fy = Factor(b.Height(), b0.Height());
    std::vector<TRect> out;
    out.reserve(screenRects.size());
    for (const TRect& r : screenRects) {
        // Scales each object's distance from the group's corner and its size, so gaps grow with
        // the objects: with fx 1.5, one lying 50 in and 40 wide ends 75 in and 60 wide.
        const int left = b.Left + RoundHalf((r.Left - b0.Left) * fx), top = b.Top + RoundHalf((r.Top - b0.Top) * fy);
        out.push_back({left, top, left + RoundHalf(r.Width() * fx), top + RoundHalf(r.Height() * fy)});
    }
    return out;
}

TRect KeepOnPaper(TRect r, int paperWidth, int paperHeight) {
    // Each axis is handled by itself. On paper 400 wide, an object from 420 to 470 moves by 400 -
    // 470 = -70, to 350 to 400.
    if (r.Right < 0)
        r = Offset(r, -r.Left, 0);
    else if (r.Left > paperWidth)
        r = Offset(r, r.Width() > paperWidth ? -r.Left : paperWidth - r.Right, 0);
    if (r.Bottom < 0)
        r = Offset(r, 0, -r.Top);
    else if (r.Top > paperHeight)
        r = Offset(r, 0, r.Height() > paperHeight ? -r.Top : paperHeight - r.Bottom);
    return r;
}

EditOffset KeyStep(ArrowKey key, bool shift, bool resize, int pitch, const TRect& currentScreen, double zoom) {
    const bool horizontal = key == ArrowKey::Left || key == ArrowKey::Right;
    const bool back = key == ArrowKey::Left || key == ArrowKey::Up;
    // Without a grid the step is already in layout units and the zoom plays no part; with one,
    // shift is ignored.
    if (pitch <= 0) {
        const int step = (shift ? 10 : 1) * (back ? -1 : 1);
        return horizontal ? EditOffset{step, 0} : EditOffset{0, step};
    }
    const int edge = horizontal ? (resize ? currentScreen.Right : currentScreen.Left)
                                : (resize ? currentScreen.Bottom : currentScreen.Top);
    const int screen = back ? pitch * (CeilDiv(edge - 2, pitch) - 1) - edge : pitch * (FloorDiv(edge + 2, pitch) + 1) - edge;
    const int step = zoom != 0 ? RoundHalf(screen / static_cast<long double>(zoom)) : screen;
    return horizontal ? EditOffset{step, 0} : EditOffset{0, step};
}

TRect SteppedRect(TRect r, EditOffset step, bool resize) {
    if (!resize) return Offset(r, step.dx, step.dy);
    r.Right += step.dx;
    r.Bottom += step.dy;
    // Shrinking past the left or top edge swaps the sides, so the size checks below see ordered
    // edges.
    r = Normalized(r);
    if (r.Width() < kMinObjectSize) r.Right = r.Left + kMinObjectSize;
    if (r.Height() < kMinObjectSize) r.Bottom = r.Top + kMinObjectSize;
    return r;
}

TRect ApplyOutline(TDrawRect& object, TRect outline, double zoom, int paperWidth, int paperHeight) {
    outline = Normalized(outline);
    // The smallest size in pixels at this zoom: 5 at zoom 0.5.
    const int minimum = RoundHalf(zoom * kMinObjectSize);
    if (outline.Width() < minimum) outline.Right = outline.Left + minimum;
    if (outline.Height() < minimum) outline.Bottom = outline.Top + minimum;
    const TRect screen = object.GetScreenRect();
    TRect layout;
    // An unchanged pixel size means a pure move: only the offset is divided by the zoom, so the
    // layout size does not drift through rounding.
    if (outline.Width() == screen.Width() && outline.Height() == screen.Height() && zoom != 0) {
        layout = Offset(object.GetLayoutRect(), RoundHalf((outline.Left - screen.Left) / static_cast<long double>(zoom)),
                        RoundHalf((outline.Top - screen.Top) / static_cast<long double>(zoom)));
    } else {
        object.SetScreenRect(outline);
        layout = object.GetLayoutRect();
        // The edges are divided by the zoom one by one; the smallest size holds in layout units.
        if (layout.Width() < kMinObjectSize) layout.Right = layout.Left + kMinObjectSize;
        if (layout.Height() < kMinObjectSize) layout.Bottom = layout.Top + kMinObjectSize;
    }
    object.SetLayoutRect(KeepOnPaper(layout, paperWidth, paperHeight));
    return object.GetLayoutRect();
}

}  // namespace qv
