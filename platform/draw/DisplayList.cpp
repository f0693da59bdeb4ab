#include "platform/draw/DisplayList.h"

#include <algorithm>
#include <cmath>

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include "platform/draw/QtFonts.h"

namespace qv {
namespace {

// System pixel (x, y) covers [x, x + 1) x [y, y + 1); lines and outlines run through pixel centres.
QPointF Centre(QPoint p) { return QPointF(p.x() + 0.5, p.y() + 0.5); }

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

int PenWidth(const TPen& pen) { return pen.width > 1 ? pen.width : 1; }

// Styled pens are one pixel wide; wider ones draw solid, as the system's cosmetic pens do.
QPen ToQPen(const TPen& pen) {
    if (pen.style == PenStyle::Clear) return QPen(Qt::NoPen);
    QPen q(ToQColor(pen.color));
    q.setWidth(PenWidth(pen));
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    if (pen.ends != PenEnds::Square) {
        q.setCapStyle(pen.ends == PenEnds::Round ? Qt::RoundCap : Qt::FlatCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    if (PenWidth(pen) == 1) {
        switch (pen.style) {
        case PenStyle::Dash: q.setDashPattern({18, 6}); break;
        case PenStyle::Dot: q.setDashPattern({3, 3}); break;
        case PenStyle::DashDot: q.setDashPattern({9, 6, 3, 6}); break;
        case PenStyle::DashDotDot: q.setDashPattern({9, 3, 3, 3, 3, 3}); break;
        default: break;
        }
    }
    return q;
}

QBrush ToQBrush(const TBrush& brush) {
    return brush.style == BrushStyle::Clear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush.color));
}

// The outline rectangle of a closed shape: through the centres of its outer pixels, or for an
// inside-frame pen moved in so that the whole line lies inside.
QRectF OutlineRect(const QRect& r, const TPen& pen) {
    QRectF f(r.left() + 0.5, r.top() + 0.5, r.width() - 1.0, r.height() - 1.0);
    if (pen.style == PenStyle::InsideFrame && PenWidth(pen) > 1) {
        const double in = (PenWidth(pen) - 1) / 2.0;
        f.adjust(in, in, -in, -in);
    }
    return f;
}

QPainterPath ToPainterPath(const std::vector<QPoint>& points, const std::vector<std::uint8_t>& types, int fillMode) {
    QPainterPath path;
    path.setFillRule(fillMode == gdi::WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    for (std::size_t i = 0; i < points.size() && i < types.size(); ++i) {
        const std::uint8_t t = types[i] & ~gdi::PT_CLOSEFIGURE;
        if (t == gdi::PT_MOVETO) {
            path.moveTo(Centre(points[i]));
        } else if (t == gdi::PT_BEZIERTO && i + 2 < points.size()) {
            path.cubicTo(Centre(points[i]), Centre(points[i + 1]), Centre(points[i + 2]));
            i += 2;
        } else {
            path.lineTo(Centre(points[i]));
        }
        if (types[std::min(i, types.size() - 1)] & gdi::PT_CLOSEFIGURE) path.closeSubpath();
    }
    return path;
}

char32_t FirstCodePoint(const std::u16string& s) {
    std::size_t len = 0;
    return s.empty() ? 0 : CodePointAt(s, 0, len);
}

// Qt draws a glyph up to 64 x 64 pixels in area from a FreeType bitmap and larger ones as outlines.
// A glyph squashed one way (a face a pixel or two wide, a picture stretched along one side only)
// is small in area and may still be hundreds of pixels long; FreeType gives up on rows that
// crowded and Qt then copies from the bitmap that was never made. Such a glyph is filled as an
// outline here, as Qt fills the large ones; any other glyph is Qt's to draw.
bool LongThinGlyph(const QTransform& device, double em) {
    constexpr double kCachedArea = 64.0 * 64.0, kLongestBitmap = 256;
    const double sum = device.m11() * device.m11() + device.m12() * device.m12() + device.m21() * device.m21() +
                       device.m22() * device.m22();
    const double det = std::abs(device.m11() * device.m22() - device.m12() * device.m21());
    // The most the transform stretches a unit length: its largest singular value.
    const double longest = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
    return em * em * det <= kCachedArea && em * longest > kLongestBitmap;
}

// Consecutive characters of one face drawn with one turn and scale go out as one glyph run.
class GlyphBatch {
public:
    explicit GlyphBatch(QPainter& p) : p_(p) {}
    ~GlyphBatch() { Flush(); }

    // pos is the glyph origin in the frame of turn (device pixels mapped back through turn).
    void Add(const QRawFont& raw, const QTransform& turn, quint32 glyph, QPointF pos, bool underline, bool strikeOut) {
        if (!raw.isValid()) return;
        if (!glyphs_.isEmpty() && (raw != raw_ || turn != turn_ || underline != underline_ || strikeOut != strikeOut_)) Flush();
        raw_ = raw;
        turn_ = turn;
        underline_ = underline;
        strikeOut_ = strikeOut;
        glyphs_.push_back(glyph);
        positions_.push_back(pos);
    }
    void Flush() {
        if (glyphs_.isEmpty()) return;
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(glyphs_);
        run.setPositions(positions_);
        run.setUnderline(underline_);
        run.setStrikeOut(strikeOut_);
        p_.save();
        p_.setTransform(turn_, true);
        if (LongThinGlyph(p_.combinedTransform(), raw_.pixelSize())) FillOutlines();
        else p_.drawGlyphRun(QPointF(0, 0), run);
        p_.restore();
        glyphs_.clear();
        positions_.clear();
    }

private:
    // Antialiased as Qt fills the outlines of large glyphs; the run's underline and strike-out are
    // left out.
    void FillOutlines() {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (qsizetype i = 0; i < glyphs_.size(); ++i) path.addPath(raw_.pathForGlyph(glyphs_[i]).translated(positions_[i]));
        p_.setRenderHint(QPainter::Antialiasing, p_.testRenderHint(QPainter::TextAntialiasing));
        p_.fillPath(path, p_.pen().color());
    }

    QPainter& p_;
    QRawFont raw_;
    QTransform turn_;
    bool underline_ = false, strikeOut_ = false;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
};

QTransform Turn(double degrees, double sx, double sy) {
    QTransform t;
    t.rotate(degrees);
    t.scale(sx, sy);
    return t;
}

void DrawText(QPainter& p, const TextOp& t) {
    if (t.opaque) p.fillRect(*t.opaque, ToQColor(t.bkColor));
    p.save();
    if (t.clip) p.setClipRect(*t.clip, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p.setPen(ToQColor(t.font.color));
    const double angle = -t.font.escapement / 10.0;
    const int cellHeight = t.ascent + t.descent;
    // Upright characters stand in their em box with the baseline where the face puts it; the
    // column may run upward (a vertical face turned by 180 degrees).
    const double emBaseline = cellHeight > 0 ? double(t.em) * t.ascent / cellHeight : t.em;
    const double r = t.widthRatio;
    const QTransform along = Turn(angle, r, 1), upright = Turn(angle + 270, 1, r), turned = Turn(angle + 360, r, 1);
    const QTransform alongBack = along.inverted(), uprightBack = upright.inverted(), turnedBack = turned.inverted();
    std::vector<char32_t> chars;
    chars.reserve(t.cells.size());
    for (const TextCell& c : t.cells) chars.push_back(FirstCodePoint(c.text));
    const std::vector<GlyphInfo> glyphs = QtGlyphs(t.font, t.em, chars);
    GlyphBatch batch(p);
    for (std::size_t i = 0; i < t.cells.size(); ++i) {
        const TextCell& c = t.cells[i];
        const GlyphInfo& g = glyphs[i];
        const QPointF centre = QRectF(c.box).center();
        switch (c.form) {
        case CellForm::Along:
            batch.Add(g.raw, along, g.glyph, alongBack.map(QPointF(c.origin)), t.font.font.underline(), t.font.font.strikeOut());
            break;
        case CellForm::Upright:
        case CellForm::UprightVert: {
            const bool vert = c.form == CellForm::UprightVert;
            const QPointF local(-t.em / 2.0 + (t.em - g.advance) / 2.0, -t.em / 2.0 + emBaseline);
            // The vertical face draws the same outline and keeps the character in a PDF.
            const QRawFont face = vert ? QtVerticalFace(t.font, t.em, g) : QRawFont();
            batch.Add(face.isValid() ? face : g.raw, upright, vert ? g.vertGlyph : g.glyph,
                      uprightBack.map(centre) + local, false, false);
            break;
        }
        case CellForm::Turned:
            batch.Add(g.raw, turned, g.glyph, turnedBack.map(centre) + QPointF(-g.advance / 2.0, -t.em / 2.0 + emBaseline), false, false);
            break;
        }
    }
    batch.Flush();
    p.restore();
}

}  // namespace

bool IsRasterDevice(const QPaintDevice& device) {
    const int type = device.devType();
    return type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
}

PainterSink::PainterSink(QPainter& painter, bool raster) : painter_(painter), raster_(raster) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    hasBaseClip_ = painter_.hasClipping();
    if (hasBaseClip_) baseClip_ = painter_.clipRegion();
}

PainterSink::~PainterSink() { painter_.restore(); }

std::optional<QRect> PainterSink::VisibleArea() const {
    const QPaintDevice* device = painter_.device();
    const QTransform transform = painter_.combinedTransform();
    if (!device || !transform.isInvertible()) return std::nullopt;
    QRectF area = transform.inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (painter_.hasClipping()) area = area.intersected(painter_.clipBoundingRect());
    QRect visible = area.toAlignedRect();
    // A scaled or turned painter may smooth a pixel with its neighbour: one more on every side.
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::trunc(transform.dx()) ||
        transform.dy() != std::trunc(transform.dy()))
        visible.adjust(-1, -1, 1, 1);
    return visible;
}

void PainterSink::Draw(DrawOp op) { Execute(op); }

void PainterSink::Execute(const DrawOp& op) {
    QPainter& p = painter_;
    auto xorMode = [&](const TPen& pen) {
        if (pen.mode != PenMode::Xor) return true;
        if (!raster_) return false;  // a printed page cannot be read back: nothing to invert
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        return true;
    };
    auto copyMode = [&] { p.setCompositionMode(QPainter::CompositionMode_SourceOver); };
    std::visit(Overload{
                   [&](const ClipOp& c) {
                       if (c.region) p.setClipRegion(hasBaseClip_ ? baseClip_.intersected(*c.region) : *c.region);
                       else if (hasBaseClip_) p.setClipRegion(baseClip_);
                       // setClipping(false) would leave a later non-rectangular clip region
                       // without effect on the raster engine; NoClip lifts the clip cleanly.
                       else p.setClipRegion(QRegion(), Qt::NoClip);
                   },
                   [&](const LineOp& l) {
                       if (l.points.size() < 2 || !xorMode(l.pen)) return;
                       p.setPen(ToQPen(l.pen));
                       p.setBrush(Qt::NoBrush);
                       QPolygonF poly;
                       for (QPoint pt : l.points) poly << Centre(pt);
                       // The last pixel of a line is left out.
                       const QPointF a = poly[poly.size() - 2], b = poly.back();
                       const QPointF d = b - a;
                       const double len = std::hypot(d.x(), d.y());
                       if (len > 0) poly.back() = b - d / len * 0.5;
                       p.drawPolyline(poly);
                       copyMode();
                   },
                   [&](const ShapeOp& s) {
                       if (!xorMode(s.pen)) return;
                       p.setPen(ToQPen(s.pen));
                       p.setBrush(ToQBrush(s.brush));
                       const QRectF r = OutlineRect(s.rect, s.pen);
                       switch (s.kind) {
                       case ShapeKind::Rectangle: p.drawRect(r); break;
                       case ShapeKind::RoundRect: p.drawRoundedRect(r, s.corner.width() / 2.0, s.corner.height() / 2.0); break;
                       case ShapeKind::Ellipse: p.drawEllipse(r); break;
                       case ShapeKind::Polygon: {
                           QPolygonF poly;
                           for (QPoint pt : s.points) poly << Centre(pt);
                           p.drawPolygon(poly, s.fillMode == gdi::WINDING ? Qt::WindingFill : Qt::OddEvenFill);
                           break;
                       }
                       case ShapeKind::FillRect:
                           if (s.brush.style != BrushStyle::Clear) p.fillRect(s.rect, ToQColor(s.brush.color));
                           break;
                       }
                       copyMode();
                   },
                   [&](const PathOp& o) {
                       if (!xorMode(o.pen)) return;
                       const QPainterPath path = ToPainterPath(o.points, o.types, o.fillMode);
                       if (o.fill) p.fillPath(path, ToQBrush(o.brush));
                       if (o.stroke) p.strokePath(path, ToQPen(o.pen));
                       copyMode();
                   },
                   [&](const ImageOp& i) { p.drawImage(QRectF(i.dest), i.image); },
                   [&](const TextOp& t) { DrawText(p, t); },
                   [&](const ListOp& l) {
                       if (l.list) l.list->Play(p, l.dest);
                   },
               },
               op);
}

void DisplayList::Play(QPainter& painter, QPoint at) const { Play(painter, QRect(at, size_)); }

void DisplayList::Play(QPainter& painter, const QRect& dest) const {
    painter.save();
    const QTransform before = painter.transform();
    QTransform t;
    t.translate(dest.left(), dest.top());
    if (size_.width() > 0 && size_.height() > 0 && dest.size() != size_)
        t.scale(double(dest.width()) / size_.width(), double(dest.height()) / size_.height());
    painter.setTransform(t * before);
    {
        PainterSink sink(painter, IsRasterDevice(*painter.device()));
        for (const DrawOp& op : ops_) sink.Execute(op);
    }
    painter.restore();
}

std::vector<TextCell> DisplayList::Cells() const {
    std::vector<TextCell> cells;
    for (const DrawOp& op : ops_)
        if (const auto* t = std::get_if<TextOp>(&op)) cells.insert(cells.end(), t->cells.begin(), t->cells.end());
    return cells;
}

}  // namespace qv
