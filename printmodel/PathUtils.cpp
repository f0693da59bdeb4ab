/*
 * Builds outlines on a canvas from lines and Bezier pieces, and strokes polylines with dashes. The
 * arc functions all end in AddArcSegment, which draws at most a quarter turn; the callers cut
 * longer arcs into pieces and pass first for the opening one, and the later pieces go on from the
 * canvas's current point. Dashing works on straight segments: TPath splits a path read from a
 * canvas into figures and hands them one by one to StrokeDashedPolyline.
 */
#include "printmodel/PathUtils.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/draw/Canvas.h"

namespace qv {
namespace {

constexpr double kQuarter = M_PI / 2;
// Quarter pieces are cut while more than a quarter remains; sums of quarters must not leave a
// sliver of rounding error as a piece of its own.
constexpr double kSliver = 1e-9;

// Takes rx, ry, cx, cy, while the arc functions below take ry, rx, cy, cx. All are doubles, so the
// compiler does not notice a swap.
QPoint ArcPoint(double a, double rx, double ry, double cx, double cy) {
    return QPoint(RoundArc(cx + rx * std::cos(a)), RoundArc(cy - ry * std::sin(a)));
}

// Delphi's Round: nearest, ties to even.
int RoundEven(double v) { return int(std::nearbyint(v)); }

}  // namespace

int RoundArc(double v) { return int(std::nearbyint(v - 0.0001)); }

void AddArcSegment(TCanvas& canvas, bool first, double sweep, double start, double ry, double rx, double cy, double cx) {
    // Handled apart because the formula for y1 divides by sin(sweep / 2), which is 0 here.
    if (sweep == 0) {
        const QPoint p = ArcPoint(start, rx, ry, cx, cy);
        if (first) canvas.MoveTo(p.x(), p.y());
        canvas.LineTo(p.x(), p.y());
        return;
    }
    // The piece is first laid symmetrically about angle 0, from +t to -t, with control points that
    // make the curve pass through (1, 0) at its middle. For a quarter turn c and s are 0.7071, x1
    // is 1.0976 and y1 is 0.3166. A negative sweep flips the signs of s and y1, and the piece runs
    // clockwise.
    const double t = sweep / 2, c = std::cos(t), s = std::sin(t);
    const double x1 = (4 - c) / 3, y1 = (1 - c) * (3 - c) / (3 * s);
    const double px[4] = {c, x1, x1, c}, py[4] = {s, y1, -y1, -s};
    // Turning by start + t brings the first point to start and the last to start + sweep. Scaling
    // by the radii and rounding come after the turn, so the unit-circle formula serves any
    // ellipse.
    const double turn = start + t, ct = std::cos(turn), st = std::sin(turn);
    QPoint p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = QPoint(RoundArc(cx + rx * (px[i] * ct + py[i] * st)), RoundArc(cy + ry * (-px[i] * st + py[i] * ct)));
    if (first) canvas.MoveTo(p[0].x(), p[0].y());
    // p[0] is not passed: the Bezier starts at the current point, which must already be there when
    // first is false.
    canvas.PolyBezierTo({p[1], p[2], p[3]});
}

void AddEllipticArc(TCanvas& canvas, QPoint& startPoint, double sweep, double start, double ry, double rx, double cy, double cx) {
    startPoint = ArcPoint(start, rx, ry, cx, cy);
    const double piece = sweep < 0 ? -kQuarter : kQuarter;
    double a = start, rest = sweep;
    bool first = true;
    // A full turn takes three quarters off here and leaves the fourth to the call after the loop,
    // so the last piece is drawn in one place whatever its size.
    while (std::abs(rest) > kQuarter + kSliver) {
        AddArcSegment(canvas, first, piece, a, ry, rx, cy, cx);
        first = false;
        a += piece;
        rest -= piece;
    }
    AddArcSegment(canvas, first, rest, a, ry, rx, cy, cx);
}

void AddArcBetween(TCanvas& canvas, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, QPoint& startPoint) {
    // The right and bottom edges lie outside the box, hence the 1 taken off: a width of 10 gives a
    // radius of 4.5. An empty box would give -0.5 and is held at 0.
    const double rx = std::max(0.0, (std::abs(x1 - x2) - 1) / 2.0), ry = std::max(0.0, (std::abs(y1 - y2) - 1) / 2.0);
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    // This is the ellipse's parameter angle, not the angle seen on the screen. With rx 20 and ry
    // 10, a point 20 right and 10 up gives atan2(200, 200), 45 degrees. Multiplying crosswise by
    // the radii avoids dividing by a radius of 0.
    const double from = std::atan2(-(y3 - cy) * rx, (x3 - cx) * ry);
    const double to = std::atan2(-(y4 - cy) * rx, (x4 - cx) * ry);
    double sweep = to - from;
    // atan2 jumps at the left end of the ellipse: from 170 to -170 degrees is -340, which becomes
    // the intended 20.
    if (sweep < 0) sweep += 2 * M_PI;
    startPoint = ArcPoint(from, rx, ry, cx, cy);
    double a = from;
    bool first = true;
    while (sweep > kQuarter + kSliver) {
        AddArcSegment(canvas, first, kQuarter, a, ry, rx, cy, cx);
        first = false;
        a += kQuarter;
        sweep -= kQuarter;
    }
    AddArcSegment(canvas, first, sweep, a, ry, rx, cy, cx);
}

void AddPiePath(TCanvas& canvas, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    QPoint start;
    AddArcBetween(canvas, x1, y1, x2, y2, x3, y3, x4, y4, start);
    canvas.LineTo(RoundArc((x1 + x2) / 2.0), RoundArc((y1 + y2) / 2.0));
    // Goes back to the rounded point the arc began with, so the outline meets itself exactly.
    canvas.LineTo(start.x(), start.y());
    canvas.CloseFigure();
}

void AddRectanglePath(TCanvas& canvas, int x1, int y1, int x2, int y2) {
    const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    canvas.MoveTo(l, t);
    canvas.LineTo(r - 1, t);
    canvas.LineTo(r - 1, b - 1);
    canvas.LineTo(l, b - 1);
    canvas.CloseFigure();
}

void AddRoundRectPath(TCanvas& canvas, int x1, int y1, int x2, int y2, int ew, int eh) {
    // The corners are put in order before the clamps, since std::clamp needs its lower bound not
    // above the upper one.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    ew = std::clamp(ew, 0, x2 - x1);
    eh = std::clamp(eh, 0, y2 - y1);
    const double rx = std::max(0.0, (ew - 1) / 2.0), ry = std::max(0.0, (eh - 1) / 2.0);
    const double left = x1 + ew / 2.0, right = x2 - ew / 2.0, top = y1 + eh / 2.0, bottom = y2 - eh / 2.0;
    // The outline runs counter-clockwise: top left, bottom left, bottom right, top right. The
    // lines between the arcs draw the left, bottom and right sides, and CloseFigure draws the top.
    AddArcSegment(canvas, true, kQuarter, kQuarter, ry, rx, top, left);
    canvas.LineTo(x1, y2 - eh / 2);
    AddArcSegment(canvas, false, kQuarter, M_PI, ry, rx, bottom, left);
    canvas.LineTo(x2 - ew / 2, y2 - 1);
    AddArcSegment(canvas, false, kQuarter, 3 * kQuarter, ry, rx, bottom, right);
    canvas.LineTo(x2 - 1, y1 + eh / 2);
    AddArcSegment(canvas, false, kQuarter, 0, ry, rx, top, right);
    canvas.CloseFigure();
}

void AddEllipsePath(TCanvas& canvas, int x1, int y1, int x2, int y2) {
    const double rx = std::max(0.0, (std::abs(x2 - x1) - 1) / 2.0), ry = std::max(0.0, (std::abs(y2 - y1) - 1) / 2.0);
    QPoint start;
    AddEllipticArc(canvas, start, 2 * M_PI, 0, ry, rx, (y1 + y2) / 2.0, (x1 + x2) / 2.0);
    canvas.CloseFigure();
}

void StrokePolyline(TCanvas& canvas, const QPoint* points, int high) {
    // high is the last index, not the count, so -1 stands for no points.
    if (high < 0) return;
    canvas.BeginPath();
    canvas.Polyline(std::vector<QPoint>(points, points + high + 1));
    canvas.EndPath();
    canvas.StrokePath();
}

void StrokeDashedPolyline(const QPoint* points, int high, TCanvas& canvas, bool flatCap, const std::vector<double>& pattern,
                          int width, TColor color) {
    // An empty pattern sums to 0 and is refused here too, which keeps the remainder by parts below
    // from dividing by zero. The sum must be positive for s to move on and the loop to end.
    // Written with a negation, the test also refuses NaN.
    if (!(std::accumulate(pattern.begin(), pattern.end(), 0.0) > 0))
        throw std::invalid_argument("StrokeDashedPolyline: the dash pattern's sum must be positive");
    if (high < 0) return;
    const TPen kept = canvas.Pen();
    canvas.Pen() = TPen{color, width, PenStyle::Solid, PenMode::Copy, flatCap ? PenEnds::Flat : PenEnds::Round};

    // Distances of the vertices along the polyline.
    const int n = high + 1;
    std::vector<double> at(n, 0.0);
    for (int i = 1; i < n; ++i)
        at[i] = at[i - 1] + std::hypot(double(points[i].x() - points[i - 1].x()), double(points[i].y() - points[i - 1].y()));
    // A single point, or points that all coincide, give 0, and nothing is stroked.
    const double total = at[n - 1];
    auto pointAt = [&](double d, int segment) {  // segment: the vertex the distance lies after
        const double len = at[segment + 1] - at[segment];
        const double f = len > 0 ? (d - at[segment]) / len : 0;
        const QPoint a = points[segment], b = points[segment + 1];
        return QPoint(RoundEven(a.x() + (b.x() - a.x()) * f), RoundEven(a.y() + (b.y() - a.y()) * f));
    };

    // A pen of width 0 draws one pixel wide: the pattern is measured in that pixel, so that the
    // dashes move on.
    const double unit = std::max(width, 1);
    const std::size_t parts = pattern.size();
    std::size_t k = 0;
    double s = 0;
    int segment = 0;
    std::vector<QPoint> dash;
    // With width 2 and pattern {3, 1}, dashes start at 0, 8 and 16 and are 6 long. A pattern of
    // odd length goes on across its end: {a, b, c} gives the pairs a b, c a, b c.
    while (s < total) {
        const double e = s + unit * pattern[k % parts];
        const double next = e + unit * (parts > 1 ? pattern[(k + 1) % parts] : 0);
        k += 2;
        // A dash of length 0 draws nothing, but its gap still counts.
        if (e > s) {
            while (segment < n - 2 && at[segment + 1] <= s) ++segment;
            dash.clear();
            dash.push_back(s == at[segment] ? points[segment] : pointAt(s, segment));
            // Vertices inside the dash are kept, so that it bends round corners. For (0,0),
            // (10,0), (10,10) with width 1 and pattern {12, 4}, the first dash is (0,0), (10,0),
            // (10,2) and the second (10,6), (10,10), cut off at the end.
            int i = segment + 1;
            for (; i < n && at[i] <= e; ++i)
                if (at[i] > s) dash.push_back(points[i]);
            if (i < n && e > at[i - 1]) dash.push_back(pointAt(e, i - 1));
            if (dash.size() >= 2) StrokePolyline(canvas, dash.data(), int(dash.size()) - 1);
        }
        s = next;
    }
    canvas.Pen() = kept;
}

void TPath::ReadFromCanvas(const TCanvas& canvas) {
    std::vector<QPoint> points;
    std::vector<std::uint8_t> types;
    const int count = canvas.GetPath(&points, &types);
    // A canvas without a path leaves the points read earlier in place.
    if (count <= 0) return;
    count_ = count;
    points_ = std::move(points);
    types_ = std::move(types);
}

void TPath::GetPoint(int index, int& x, int& y, int& kind, bool& closes) const {
    if (index < 0 || index >= count_) throw EPathError("TPath.GetPoint: Index is Out of Range");
    x = points_[index].x();
    y = points_[index].y();
    // The close flag shares the byte with the point type and has to be masked off before
    // comparing.
    const std::uint8_t type = types_[index] & ~gdi::PT_CLOSEFIGURE;
    kind = type == gdi::PT_MOVETO ? MoveTo : type == gdi::PT_BEZIERTO ? BezierTo : LineTo;
    closes = types_[index] & gdi::PT_CLOSEFIGURE;
}

void TPath::Assign(const TPath& source) {
    count_ = source.count_;
    points_ = source.points_;
    types_ = source.types_;
}

void TPath::StrokeDashed(TCanvas& canvas, TColor color, bool flatCap, const std::vector<double>& pattern, int width) const {
    std::vector<QPoint> figure;
    auto stroke = [&] {
        if (figure.size() >= 2) StrokeDashedPolyline(figure.data(), int(figure.size()) - 1, canvas, flatCap, pattern, width, color);
        figure.clear();
    };
    // Points are joined by straight lines whatever their type, so curves must have been flattened
    // before the path was read.
    for (int i = 0; i < count_; ++i) {
        if ((types_[i] & ~gdi::PT_CLOSEFIGURE) == gdi::PT_MOVETO) stroke();
        figure.push_back(points_[i]);
        // Repeating the first point turns the closing side into a real segment: a triangle becomes
        // four points.
        if ((types_[i] & gdi::PT_CLOSEFIGURE) && !figure.empty()) figure.push_back(figure.front());
    }
    // No move follows the last figure, so it is stroked here.
    stroke();
}

}  // namespace qv
