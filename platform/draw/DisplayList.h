// What the canvas hands to a device: drawing operations in device pixels, each carrying the pen,
// brush and font it is drawn with, and text already laid out into cells. A display list records
// them (the program's metafile: recorded once at the printer's resolution, played back unscaled
// on the printer or stretched on the screen); the QPainter backend draws them on any paint device.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include "platform/draw/DrawFont.h"
#include "platform/draw/TextMetrics.h"

class QPainter;
class QPaintDevice;

namespace qv {

// One character of a text run.
struct TextCell {
    std::u16string text;  // one character: one UTF-16 unit or a surrogate pair
    QRect box;            // its cell on the device (along the line: its advance; across: the text
                          // height, or the em box of an upright character)
    QPoint origin;        // where an Along character's baseline starts
    CellForm form = CellForm::Along;
    int advance = 0;      // along the line
    bool operator==(const TextCell&) const = default;
};

struct TextOp {
    AppFont font;  // height in device pixels
    int em = 0, ascent = 0, descent = 0;
    double widthRatio = 1;  // of the face's own character width
    std::optional<QRect> opaque;  // filled with bkColor before the text
    TColor bkColor = kWhite;
    std::optional<QRect> clip;
    std::vector<TextCell> cells;
};

// The clipping region of what follows; none = the whole device.
struct ClipOp {
    std::optional<QRegion> region;
};

// A polyline, each segment without its last pixel, as the system draws lines.
struct LineOp {
    std::vector<QPoint> points;
    TPen pen;
};

enum class ShapeKind : std::uint8_t { Rectangle, RoundRect, Ellipse, Polygon, FillRect };
// Closed shapes: outlined with the pen, filled with the brush. Rectangles run from left-top to
// right-bottom exclusive; a RoundRect's corner is the size of its corner ellipse.
struct ShapeOp {
    ShapeKind kind = ShapeKind::Rectangle;
    QRect rect;
    QSize corner;
    std::vector<QPoint> points;  // Polygon
    int fillMode = gdi::ALTERNATE;
    TPen pen;
    TBrush brush;
};

// A path (points with the system's point types) stroked and/or filled.
struct PathOp {
    std::vector<QPoint> points;
    std::vector<std::uint8_t> types;
    bool stroke = false, fill = false;
    int fillMode = gdi::ALTERNATE;
    TPen pen;
    TBrush brush;
};

struct ImageOp {
    QRect dest;
    QImage image;
};

class DisplayList;
// A recorded list (a metafile) drawn into dest: unscaled when dest has the list's size, else
// stretched; its own clips lie within the clip in force.
struct ListOp {
    QRect dest;
    std::shared_ptr<const DisplayList> list;
};

using DrawOp = std::variant<ClipOp, LineOp, ShapeOp, PathOp, ImageOp, TextOp, ListOp>;

// A device the canvas draws on.
class DrawSink {
public:
    virtual ~DrawSink() = default;
    virtual void Draw(DrawOp op) = 0;
    // XOR drawing and anything else that reads the pixels below needs a raster device.
    virtual bool IsRaster() const = 0;
    // The rectangle, in the canvas's coordinates, outside which nothing drawn can show; none when
    // anything may (a recording is played back at any place and size).
    virtual std::optional<QRect> VisibleArea() const { return std::nullopt; }
};

// The recording backend.
class DisplayList : public DrawSink {
public:
    DisplayList() = default;
    explicit DisplayList(QSize size, bool raster = false) : size_(size), raster_(raster) {}

    void Draw(DrawOp op) override { ops_.push_back(std::move(op)); }
    bool IsRaster() const override { return raster_; }

    const std::vector<DrawOp>& Ops() const { return ops_; }
    void Clear() { ops_.clear(); }
    bool IsEmpty() const { return ops_.empty(); }
    QSize Size() const { return size_; }
    void SetSize(QSize size) { size_ = size; }

    // Draws the list with its (0, 0) at dest's top-left: unscaled when dest has the list's size
    // (or is given as a point), else stretched to dest.
    void Play(QPainter& painter, QPoint at) const;
    void Play(QPainter& painter, const QRect& dest) const;
    // Every text cell, in order (tests and the ink comparison).
    std::vector<TextCell> Cells() const;

private:
    QSize size_;
    bool raster_ = false;
    std::vector<DrawOp> ops_;
};

// Draws on a QPainter whose device is in device pixels (its transform, if any, scales them).
class PainterSink : public DrawSink {
public:
    PainterSink(QPainter& painter, bool raster);
    ~PainterSink() override;
    void Draw(DrawOp op) override;
    bool IsRaster() const override { return raster_; }
    // The device, and the painter's clip, taken back through the painter's transform.
    std::optional<QRect> VisibleArea() const override;
    void Execute(const DrawOp& op);

private:
    QPainter& painter_;
    bool raster_;
    bool hasBaseClip_ = false;
    QRegion baseClip_;  // the painter's own clip: the list's clips lie within it
};

// True for devices whose pixels can be read back (images, pixmaps, widgets).
bool IsRasterDevice(const QPaintDevice& device);

}  // namespace qv
