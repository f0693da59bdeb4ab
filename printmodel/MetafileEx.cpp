/*
 * Plays a recorded display list into a rectangle and turns its filled figures into a clip region,
 * so that a picture can be cut to the shape of a mask. A mask begins as a file: LoadFromFile
 * parses the bytes, and FromEmf replays the parsed figures on a canvas that records into a new
 * list. FilledRegion later walks that list through FilledFigures and PathOf and scales the
 * outlines to the target. Draw and FilledRegion both go through Grown and must keep doing so, or
 * the cut would no longer match the drawn figure.
 */
#include "printmodel/MetafileEx.h"

#include <fstream>
#include <iterator>

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "platform/draw/Canvas.h"
#include "printmodel/ImageUtils.h"

namespace qv {
namespace {

QRect Grown(const QRect& r) { return QRect(r.topLeft(), r.size() + QSize(1, 1)); }

QRectF Area(const QRect& r) { return QRectF(r.left(), r.top(), r.width(), r.height()); }

QPainterPath PathOf(const std::vector<QPoint>& points, const std::vector<std::uint8_t>& types) {
    QPainterPath path;
    for (std::size_t i = 0; i < points.size() && i < types.size(); ++i) {
        const std::uint8_t type = types[i] & ~gdi::PT_CLOSEFIGURE;
        if (type == gdi::PT_MOVETO) {
            path.moveTo(points[i]);
        } else if (type == gdi::PT_BEZIERTO && i + 2 < points.size()) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            // A curve uses up three points, so the index moves to its last one; the close flag
            // below is then read from that end point.
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        // The curve test above looks at the number of points only, so the index is held within the
        // types here.
        if (types[std::min(i, types.size() - 1)] & gdi::PT_CLOSEFIGURE) path.closeSubpath();
    }
    return path;
}

// Each filled figure of the list as a path with its fill rule.
std::vector<QPainterPath> FilledFigures(const DisplayList& list) {
    std::vector<QPainterPath> figures;
    for (const DrawOp& op : list.Ops()) {
        if (const auto* s = std::get_if<ShapeOp>(&op)) {
            // A clear brush leaves no filled area, so an outline-only shape adds nothing to the
            // mask; FillRect counts whatever the brush style is.
            if (s->brush.style == BrushStyle::Clear && s->kind != ShapeKind::FillRect) continue;
            QPainterPath p;
            switch (s->kind) {
                case ShapeKind::Rectangle:
                case ShapeKind::FillRect: p.addRect(Area(s->rect)); break;
                // The corner holds the full width and height of the corner ellipse, while Qt wants
                // radii: a corner of 20 x 10 gives 10 and 5.
                case ShapeKind::RoundRect: p.addRoundedRect(Area(s->rect), s->corner.width() / 2.0, s->corner.height() / 2.0); break;
                case ShapeKind::Ellipse: p.addEllipse(Area(s->rect)); break;
                case ShapeKind::Polygon:
                    p.addPolygon(QPolygonF(QPolygon(QList<QPoint>(s->points.begin(), s->points.end()))));
                    p.closeSubpath();
                    p.setFillRule(s->fillMode == gdi::WINDING ? Qt::WindingFill : Qt::OddEvenFill);
                    break;
            }
            figures.push_back(p);
        } else if (const auto* path = std::get_if<PathOp>(&op)) {
            if (!path->fill) continue;
            QPainterPath p = PathOf(path->points, path->types);
            p.setFillRule(path->fillMode == gdi::WINDING ? Qt::WindingFill : Qt::OddEvenFill);
            figures.push_back(p);
        }
    }
    return figures;
}

}  // namespace

void TMetafileEx::Draw(QPainter& painter, const QRect& rect) const { list_.Play(painter, Grown(rect)); }

QRegion TMetafileEx::FilledRegion(const QRect& rect) const {
    QRegion region;
    // An empty list covers nothing, and the scale below divides by both sizes.
    if (Width() <= 0 || Height() <= 0) return region;
    const QRect target = Grown(rect);
    QTransform t;
    t.translate(target.left(), target.top());
    // Qt applies the later call first, so points are scaled and then moved. With a list 100 wide
    // and a rect 199 wide at left 50, the grown width is 200, the scale 2, and x = 10 lands at 70.
    t.scale(double(target.width()) / Width(), double(target.height()) / Height());
    for (const QPainterPath& figure : FilledFigures(list_)) {
        const QPainterPath placed = t.map(figure);
        // The polygons are united, so figures that overlap stay covered; the fill rule works only
        // inside one figure and can leave holes there.
        for (const QPolygonF& polygon : placed.toFillPolygons())
            region += QRegion(polygon.toPolygon(), placed.fillRule());
    }
    return region;
}

std::unique_ptr<TMetafileEx> TMetafileEx::FromEmf(const emf::Picture& picture) {
    auto meta = std::make_unique<TMetafileEx>(picture.width, picture.height);
    FixedTextMetrics metrics;
    TCanvas canvas(meta->List(), metrics);
    canvas.Brush() = {kBlack, BrushStyle::Solid};
    // No outline is recorded: the figures count by their filled area, which FilledRegion reads
    // back from this list.
    canvas.Pen().style = PenStyle::Clear;
    auto points = [](const std::vector<emf::Point>& from) {
        std::vector<QPoint> to;
        for (const emf::Point& p : from) to.emplace_back(p.x, p.y);
        return to;
    };
    for (const emf::Figure& f : picture.figures) {
        switch (f.kind) {
            case emf::FigureKind::Polygon:
                canvas.SetPolyFillMode(f.fillMode);
                canvas.Polygon(points(f.points));
                break;
            case emf::FigureKind::Rectangle: canvas.Rectangle(f.left, f.top, f.right, f.bottom); break;
            case emf::FigureKind::RoundRect: canvas.RoundRect(f.left, f.top, f.right, f.bottom, f.cornerWidth, f.cornerHeight); break;
            case emf::FigureKind::Ellipse: canvas.Ellipse(f.left, f.top, f.right, f.bottom); break;
            case emf::FigureKind::Path: {
                canvas.SetPolyFillMode(f.fillMode);
                canvas.BeginPath();
                for (std::size_t i = 0; i < f.points.size(); ++i) {
                    const std::uint8_t type = f.types[i] & ~emf::PT_CLOSEFIGURE;
                    std::size_t last = i;
                    if (type == emf::PT_MOVETO) {
                        canvas.MoveTo(f.points[i].x, f.points[i].y);
                    } else if (type == emf::PT_BEZIERTO && i + 2 < f.points.size()) {
                        canvas.PolyBezierTo({{f.points[i].x, f.points[i].y}, {f.points[i + 1].x, f.points[i + 1].y}, {f.points[i + 2].x, f.points[i + 2].y}});
                        // Both the close flag and the loop index continue from the curve's third
                        // point, so its control points are not taken as lines.
                        last = i + 2;
                    } else {
                        canvas.LineTo(f.points[i].x, f.points[i].y);
                    }
                    if (f.types[last] & emf::PT_CLOSEFIGURE) canvas.CloseFigure();
                    i = last;
                }
                canvas.EndPath();
                canvas.FillPath();
                break;
            }
        }
    }
    return meta;
}

std::unique_ptr<TMetafileEx> TMetafileEx::LoadFromFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;  // a pipe in its place would block
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::optional<emf::Picture> picture = emf::ReadEmf(bytes);
    // A picture without an area is refused here, since FilledRegion could only return an empty
    // region for it.
    if (!picture || picture->width <= 0 || picture->height <= 0) return nullptr;
    return FromEmf(*picture);
}

void DrawMaskedPicture(TCanvas& canvas, const Dib& picture, const TMetafileEx& mask, const QRect& maskRect, const QRect& dest) {
    // The mask's place is given relative to dest: a maskRect at (5, 5) with dest at (100, 40) is
    // cut at (105, 45).
    const QRegion shape = mask.FilledRegion(maskRect.translated(dest.topLeft()));
    canvas.SaveDC();
    const std::optional<QRegion> clip = canvas.ClipRegion();
    // The shape narrows a clip that is already set instead of replacing it, so the picture stays
    // inside the caller's area; RestoreDC then brings the former clip back.
    canvas.SelectClipRgn(clip ? clip->intersected(shape) : shape);
    StretchDrawDIB(canvas, picture, dest);
    canvas.RestoreDC();
}

void DrawMaskedPictureClipped(TCanvas& canvas, const Dib& picture, const TMetafileEx& mask, const QRect& maskRect,
                              const QRect& dest) {
    DrawMaskedPicture(canvas, picture, mask, maskRect, dest);
}

}  // namespace qv
