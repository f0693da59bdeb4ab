// Outlines the system's drawing calls do not hand out as paths (arcs as cubic Bezier pieces,
// pies, rectangles, rounded rectangles, ellipses), a path read back from a canvas, and the
// stroking of a polyline with a dash pattern measured in line widths and a pen of any width.
//
// Angles are radians, counter-clockwise on the screen (0 right, pi/2 up): the point at angle a on
// the ellipse around (cx, cy) with radii (rx, ry) is (cx + rx cos a, cy - ry sin a).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <QPoint>

#include "platform/draw/DrawTypes.h"

namespace qv {

class TCanvas;

// Arc coordinates: rounded to the nearest integer, ties to even, after taking off 0.0001 (so that
// a point half a pixel inside the right or bottom edge lands on the last pixel).
int RoundArc(double v);

// One elliptic piece of at most a quarter turn from start over sweep, added as one Bezier segment
// (after a move to its start point when first); a sweep of 0 is a line to the point at start.
void AddArcSegment(TCanvas& canvas, bool first, double sweep, double start, double ry, double rx, double cy, double cx);
// An arc of any sweep (negative: clockwise) in quarter-turn pieces and the rest, the first with a
// move; startPoint is the rounded point at start.
void AddEllipticArc(TCanvas& canvas, QPoint& startPoint, double sweep, double start, double ry, double rx, double cy, double cx);
// The arc of the ellipse inscribed in (x1, y1, x2, y2) counter-clockwise from the direction of
// (x3, y3) to that of (x4, y4), as the system's arc call draws it.
void AddArcBetween(TCanvas& canvas, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, QPoint& startPoint);
// The system's pie outline: the arc, a line to the centre and back to the arc's start, closed.
void AddPiePath(TCanvas& canvas, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
// The outline of the pixels min x .. max x - 1 by min y .. max y - 1, closed.
void AddRectanglePath(TCanvas& canvas, int x1, int y1, int x2, int y2);
// A rounded rectangle whose corners are quarters of an ew x eh ellipse, closed.
void AddRoundRectPath(TCanvas& canvas, int x1, int y1, int x2, int y2, int ew, int eh);
// The ellipse inscribed in (x1, y1, x2, y2), closed.
void AddEllipsePath(TCanvas& canvas, int x1, int y1, int x2, int y2);

// Strokes the polyline points[0..high] as one path with the canvas's pen.
void StrokePolyline(TCanvas& canvas, const QPoint* points, int high);
// Strokes points[0..high] dashed: the pattern is read in pairs (dash, gap) in units of width,
// starting with the first dash at the first point. Throws std::invalid_argument for a pattern
// whose sum is not positive. The canvas's pen is the same afterwards.
void StrokeDashedPolyline(const QPoint* points, int high, TCanvas& canvas, bool flatCap, const std::vector<double>& pattern,
                          int width, TColor color);

class EPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A canvas's (flattened) path, read back.
class TPath {
public:
    enum Kind { MoveTo = 0, LineTo = 1, BezierTo = 2 };

    void ReadFromCanvas(const TCanvas& canvas);
    // Throws EPathError for an index outside 0 .. count - 1.
    void GetPoint(int index, int& x, int& y, int& kind, bool& closes) const;
    int GetCount() const { return count_; }
    void Assign(const TPath& source);
    // Strokes every figure dashed, each starting with the pattern's first dash; a closed figure
    // runs on through its closing segment.
    void StrokeDashed(TCanvas& canvas, TColor color, bool flatCap, const std::vector<double>& pattern, int width) const;

private:
    int count_ = 0;
    std::vector<QPoint> points_;
    std::vector<std::uint8_t> types_;
};

}  // namespace qv
