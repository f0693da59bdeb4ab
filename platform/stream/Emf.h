// Enhanced metafiles of the subset the picture masks use: filled polygons, rectangles, rounded
// rectangles, ellipses, and paths of lines and Bézier curves, with the fill mode. The writer makes
// the masks; the reader takes them back and refuses everything else (another record, a count or
// size that does not fit its record or the file), so a file outside the subset gives no mask.
//
// Qt-free: built in both build folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::emf {

struct Point {
    std::int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// Path point types as the system keeps them.
enum : std::uint8_t { PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6 };
enum : std::int32_t { ALTERNATE = 1, WINDING = 2 };

enum class FigureKind : std::uint8_t { Polygon, Rectangle, RoundRect, Ellipse, Path };

struct Figure {
    FigureKind kind = FigureKind::Polygon;
    std::vector<Point> points;          // Polygon and Path
    std::vector<std::uint8_t> types;    // Path: one per point
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // Rectangle, RoundRect, Ellipse (right, bottom exclusive)
    std::int32_t cornerWidth = 0, cornerHeight = 0;         // RoundRect
    std::int32_t fillMode = ALTERNATE;
    bool operator==(const Figure&) const = default;
};

struct Picture {
    // The picture's frame in its own units, right and bottom exclusive; figures lie within it.
    std::int32_t width = 0, height = 0;
    std::vector<Figure> figures;  // each filled black
    bool operator==(const Picture&) const = default;
};

// Coordinates are 16-bit in the records: the writer refuses (throws std::invalid_argument) a
// figure beyond that range.
std::string WriteEmf(const Picture& picture);
std::optional<Picture> ReadEmf(std::string_view file);

}  // namespace qv::emf
