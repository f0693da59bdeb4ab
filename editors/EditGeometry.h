// The geometry of editing objects on the card, free of widgets: grid snapping, the offsets of a
// move drag, the outlines of a group resize, the keyboard steps, the smallest size and keeping
// objects on the paper. Screen values are pixels of the card at the document's zoom; layout values
// are 1/96 inch.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stream/LayoutStream.h"

namespace qv {

class TDrawRect;

// Nothing on the paper is made smaller than this, in layout units.
inline constexpr int kMinObjectSize = 10;

struct EditOffset {
    int dx = 0, dy = 0;
    bool operator==(const EditOffset&) const = default;
};

enum class ArrowKey : std::uint8_t { Left, Up, Right, Down };

int RoundHalf(long double x);
TRect Normalized(TRect r);
TRect Offset(TRect r, int dx, int dy);
TRect UnionRect(const std::vector<TRect>& rects);

// v put on the nearest multiple of pitch (halves away from zero).
int SnapToGrid(int v, int pitch);

// The offset of a move drag: with pitch > 0 the current object's moved top-left corner lands on
// the nearest grid point; with the axis lock the smaller offset goes (the horizontal one when they
// are equal).
EditOffset DragMoveOffset(const TRect& currentScreen, EditOffset d, int pitch, bool axisLock);

// The outlines of a group resize by the handle of hitZone (horizontal zone in the low byte),
// dragged by d; pitch > 0 snaps the moved edges, aspectLock keeps the group's proportions. A group
// with no width (or height) at this zoom keeps its objects' widths (heights).
std::vector<TRect> ResizeOutlines(const std::vector<TRect>& screenRects, std::uint16_t hitZone, EditOffset d, int pitch,
                                  bool aspectLock);

// An object wholly off the paper is brought back to its nearest edge (to the left or top edge when
// it is larger than the paper); one that still touches the paper stays.
TRect KeepOnPaper(TRect r, int paperWidth, int paperHeight);

// The step of an arrow key in layout units. pitch > 0: to the next grid line of the current
// object's screen rectangle (its right and bottom edges with resize), skipping lines within 2
// pixels.
EditOffset KeyStep(ArrowKey key, bool shift, bool resize, int pitch, const TRect& currentScreen, double zoom);

// A layout rectangle moved by a key step, or resized (right and bottom edges) with resize.
TRect SteppedRect(TRect r, EditOffset step, bool resize);

// Gives the object the outline a drag ended with (screen pixels) and returns its new layout
// rectangle: at least the smallest size, a pure move exact in layout units, kept on the paper.
TRect ApplyOutline(TDrawRect& object, TRect outline, double zoom, int paperWidth, int paperHeight);

}  // namespace qv
