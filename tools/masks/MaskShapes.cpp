/*
 * Builds the list of mask pictures from a few figure helpers. Box, Polygon, Regular and Path each
 * fill in one Figure, Of puts one or more figures into a square frame, and MaskShapes returns the
 * frames as a list. The position in that list matters, because WriteMasks numbers its files by it.
 * Shapes such as the cloud and the flower are several overlapping figures in one picture.
 */
#include "tools/masks/MaskShapes.h"

#include <cmath>

namespace qv {
namespace {

using emf::Figure;
using emf::FigureKind;
using emf::Picture;
using emf::Point;

// The coordinates below are literals on this scale, the centre 500 in Regular among them, so a new
// size means new coordinates too.
constexpr int kSize = 1000;

Figure Box(FigureKind kind, int l, int t, int r, int b, int corner = 0) {
    Figure f;
    f.kind = kind;
    f.left = l;
    f.top = t;
    f.right = r;
    f.bottom = b;
    // One value serves both directions, so the corners are as wide as they are high; ellipses
    // leave it at 0.
    f.cornerWidth = f.cornerHeight = corner;
    return f;
}

Figure Polygon(std::vector<Point> points, std::int32_t fillMode = emf::ALTERNATE) {
    Figure f;
    f.kind = FigureKind::Polygon;
    f.points = std::move(points);
    f.fillMode = fillMode;
    return f;
}

// A regular polygon (or a star when inner > 0) around the frame's centre, its first corner at the top.
Figure Regular(int corners, double outer, double inner = 0) {
    std::vector<Point> points;
    // A star needs an inner point between each two corners: 5 corners give 10 steps, even ones on
    // the outer radius and odd ones on the inner.
    const int steps = inner > 0 ? 2 * corners : corners;
    for (int i = 0; i < steps; ++i) {
        const double radius = inner > 0 && i % 2 ? inner : outer;
        // y grows downwards, so -90 degrees is the top and the corners run clockwise. For the
        // hexagon, i = 1 gives -30 degrees and the point (933, 250).
        const double angle = -M_PI / 2 + 2 * M_PI * i / steps;
        points.push_back({std::int32_t(std::lround(500 + radius * std::cos(angle))), std::int32_t(std::lround(500 + radius * std::sin(angle)))});
    }
    return Polygon(std::move(points));
}

// A path from a start point and a list of steps: 1 point a line, 3 points a Bézier curve.
Figure Path(Point start, const std::vector<std::vector<Point>>& steps) {
    Figure f;
    f.kind = FigureKind::Path;
    f.fillMode = emf::WINDING;
    f.points.push_back(start);
    // points and types stay the same length, one type for each point; this first entry also means
    // types.back() exists when steps is empty.
    f.types.push_back(emf::PT_MOVETO);
    for (const auto& step : steps)
        for (const Point& p : step) {
            f.points.push_back(p);
            // The size of the step alone decides, so three straight lines have to be three steps
            // of one point.
            f.types.push_back(step.size() == 3 ? emf::PT_BEZIERTO : emf::PT_LINETO);
        }
    // The flag is added to the last point's type, which stays a line or curve point.
    f.types.back() |= emf::PT_CLOSEFIGURE;
    return f;
}

Picture Of(std::vector<Figure> figures) { return {kSize, kSize, std::move(figures)}; }

}  // namespace

std::vector<emf::Picture> MaskShapes() {
    // A new shape goes at the end, since inserting one renumbers the files after it; kMaskCount
    // has to follow the length.
    return {
        Of({Box(FigureKind::Ellipse, 0, 0, kSize, kSize)}),
        Of({Box(FigureKind::RoundRect, 0, 0, kSize, kSize, 300)}),
        // heart
        Of({Path({500, 220}, {{{430, 60}, {150, 40}, {60, 220}},
                              {{0, 380}, {100, 600}, {500, 960}},
                              {{900, 600}, {1000, 380}, {940, 220}},
                              {{850, 40}, {570, 60}, {500, 220}}})}),
        Of({Regular(5, 500, 200)}),  // star
        // cloud
        Of({Box(FigureKind::Ellipse, 0, 350, 400, 750), Box(FigureKind::Ellipse, 200, 150, 600, 550),
            Box(FigureKind::Ellipse, 450, 200, 850, 600), Box(FigureKind::Ellipse, 600, 400, 1000, 800),
            Box(FigureKind::Ellipse, 250, 450, 750, 850)}),
        Of({Polygon({{500, 0}, {1000, 500}, {500, 1000}, {0, 500}})}),  // diamond
        Of({Regular(6, 500)}),                                          // hexagon
        Of({Polygon({{500, 0}, {1000, 1000}, {0, 1000}})}),             // triangle
        Of({Regular(8, 500)}),                                          // octagon
        // speech balloon
        Of({Box(FigureKind::RoundRect, 0, 0, kSize, 760, 240), Polygon({{220, 700}, {440, 700}, {160, 1000}})}),
        // flower
        Of({Box(FigureKind::Ellipse, 300, 0, 700, 400), Box(FigureKind::Ellipse, 600, 220, 1000, 620),
            Box(FigureKind::Ellipse, 480, 600, 880, 1000), Box(FigureKind::Ellipse, 120, 600, 520, 1000),
            Box(FigureKind::Ellipse, 0, 220, 400, 620), Box(FigureKind::Ellipse, 250, 250, 750, 750)}),
        // cross
        Of({Polygon({{330, 0}, {670, 0}, {670, 330}, {1000, 330}, {1000, 670}, {670, 670}, {670, 1000}, {330, 1000}, {330, 670}, {0, 670}, {0, 330}, {330, 330}})}),
        // arch
        Of({Path({0, 1000}, {{{0, 450}}, {{0, 150}, {220, 0}, {500, 0}}, {{780, 0}, {1000, 150}, {1000, 450}}, {{1000, 1000}}})}),
    };
}

}  // namespace qv
