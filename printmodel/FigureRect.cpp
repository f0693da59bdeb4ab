/*
 * Draws lines, rectangles, rounded rectangles, ellipses, sectors and rhombuses with an optional
 * frame, solid background or gradation. RenderFigure records outline and solid background once at
 * the printer's resolution, and both screen and printer play that recording back. A gradation is
 * not part of it: it is a separate picture, stretched into the shape's region before the recording
 * is drawn over it. Changes just mark the recording or the gradation as out of date, and Prepare
 * makes them anew at the next drawing. For printing, CalcPrinterRect must come before DrawPrinter,
 * since it makes the printer's gradation, and EndPrint drops that again.
 */
#include "printmodel/FigureRect.h"

#include <algorithm>

#include <QPainterPath>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "printmodel/ImageUtils.h"
#include "printmodel/PathUtils.h"
#include "platform/draw/PrinterMetrics.h"

namespace qv {
namespace {


// The corner ellipse's share of the shorter side per step; a stored step beyond the table takes
// the largest.
double CornerShare(std::uint8_t step) {
    static const double kShares[] = {0.2, 1.0 / 3, 0.5};
    return kShares[std::min<std::uint8_t>(step, 2)];
}

// The result is the full width and height of the corner ellipse, not its radii. Of the four stored
// steps the first two are used: for 200 by 100 with steps 0 and 1 the corner is 20 by 33.
QSize CornerOf(int w, int h, const std::array<std::uint8_t, 4>& diameter) {
    const int shorter = std::min(w, h);
    return QSize(RoundHalfAwayInt(shorter * CornerShare(diameter[0])), RoundHalfAwayInt(shorter * CornerShare(diameter[1])));
}

// A gradation has at most 256 steps a colour: a picture longer than this shows nothing more, and it
// is stretched to the shape anyway. Keeps a figure as large as the paper allows, or zoomed in, from
// holding pictures of tens of megabytes.
constexpr int kMaxGradientSide = 1024;

QSize GradientPictureSize(QSize size) {
    const int side = std::max(size.width(), size.height());
    if (side <= kMaxGradientSide) return size;
    // Both sides shrink by one factor: 4000 by 1000 becomes 1024 by 256. A side that would round
    // to 0 stays 1, so a thin figure still gets a picture.
    const long double scale = static_cast<long double>(kMaxGradientSide) / side;
    return QSize(std::max(1, RoundHalfAwayInt(size.width() * scale)), std::max(1, RoundHalfAwayInt(size.height() * scale)));
}

// The corners go round from the top by way of right, bottom and left; RenderFigure draws its
// dashed outline in this order.
std::vector<QPoint> RhombusCorners(int w, int h) { return {{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}}; }

QRegion RegionOf(const QPainterPath& path) {
    QRegion region;
    for (const QPolygonF& polygon : path.toFillPolygons()) region += QRegion(polygon.toPolygon(), path.fillRule());
    return region;
}

// A stored value outside the known ones draws as the first.
std::uint8_t Known(std::uint8_t v, std::uint8_t count) { return v < count ? v : 0; }

}  // namespace

// The empty first pattern stands for the unbroken line, which is also what an unknown type gets.
// The count 5 here, in SetLineType and in RenderFigure must follow the table when a pattern is
// added.
const std::vector<double>& LineTypePattern(std::uint8_t lineType) {
    static const std::vector<double> kPatterns[] = {{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
    return kPatterns[Known(lineType, 5)];
}

// The first four numbers are the box of an ellipse twice the figure's size, the last four the two
// points between which the pie runs, counterclockwise. The figure shows one quarter of it, with
// the centre in one of its corners: for 100 by 50 and direction 0 the box is 0, 0, 200, 100, the
// centre (100, 50) is at the lower right, and the points are (99, 0) and (0, 49).
std::array<int, 8> SectorGeometry(int w, int h, std::uint8_t dir) {
    switch (Known(dir, 4)) {
        case 1: return {-w, 0, w, 2 * h, w, h - 1, 0, 0};
        case 2: return {0, -h, 2 * w, h, 0, 0, w - 1, h};
        case 3: return {-w, -h, w, h, 0, h, w, 0};
        default: return {0, 0, 2 * w, 2 * h, w - 1, 0, 0, h - 1};
    }
}

// An empty recording from the start, so that the drawing methods can use metafile_ without testing
// it.
TFigureRect::TFigureRect() : metafile_(std::make_unique<TMetafileEx>(0, 0)) {}

TFigureRect::~TFigureRect() = default;

void TFigureRect::Assign(const TDrawRect& source) {
    TDrawRect::Assign(source);
    if (const auto* f = dynamic_cast<const TFigureRect*>(&source)) {
        frameLine_ = f->frameLine_;
        back_ = f->back_;
        gradation_ = f->gradation_;
        figureKind_ = f->figureKind_;
        lineDirs_ = f->lineDirs_;
        lineType_ = f->lineType_;
        diameter_ = f->diameter_;
        sectorDir_ = f->sectorDir_;
        lineWidth_ = f->lineWidth_;
        lineColor_ = f->lineColor_;
        color1_ = f->color1_;
        color2_ = f->color2_;
        angle_ = f->angle_;
        // The fields were copied past the setters, so both flags are cleared by hand. The clip
        // side and position are not taken over.
        valid_ = false;
        gradientValid_ = false;
    }
}

void TFigureRect::SetZoom(double zoom) {
    // The recording is sized from the layout rectangle and the printer, not from the zoom, so it
    // is not marked here; DrawScreen scales it.
    TDrawRect::SetZoom(zoom);
    GradientDirty();
}

void TFigureRect::SetLayoutRect(const TRect& rect) {
    TDrawRect::SetLayoutRect(rect);
    Dirty();
    GradientDirty();
}

void TFigureRect::SetScreenRect(const TRect& rect) {
    TDrawRect::SetScreenRect(rect);
    Dirty();
    GradientDirty();
}

// ---- setters ----

void TFigureRect::SetFigureKind(std::uint8_t kind) {
    if (kind == figureKind_) return;
    figureKind_ = kind;
    // A line consists of its frame alone, and without one the pen would draw nothing. SetFrame
    // therefore refuses changes while the figure is a line; the frame stays on when the kind
    // changes again.
    if (kind == fkLine) frameLine_ = 1;
    Dirty();
}

void TFigureRect::SetLineDirs(std::uint8_t dirs) {
    if (dirs == lineDirs_) return;
    lineDirs_ = dirs;
    Dirty();
}

std::uint8_t TFigureRect::GetDiameter(int axis) const { return axis >= 0 && axis <= 1 ? diameter_[axis] : 0; }

void TFigureRect::SetDiameter(int axis, std::uint8_t step) {
    // An axis other than 0 or 1 is ignored, though the array and the stream hold four steps.
    if (axis < 0 || axis > 1 || diameter_[axis] == step) return;
    diameter_[axis] = step;
    Dirty();
}

void TFigureRect::SetSectorDir(std::uint8_t dir) {
    if (dir == sectorDir_) return;
    sectorDir_ = dir;
    Dirty();
}

void TFigureRect::SetFrame(std::uint8_t frame) {
    if (figureKind_ == fkLine || frame == frameLine_) return;
    frameLine_ = frame;
    Dirty();
}

void TFigureRect::SetBack(std::uint8_t back) {
    if (back == back_) return;
    back_ = back;
    Dirty();
    // With gradation_ off, switching the background changes nothing in the gradation picture, so
    // it stays valid; SetGradation tests back_ in the same way.
    if (gradation_) gradientValid_ = false;
}

void TFigureRect::SetGradation(std::uint8_t gradation) {
    if (gradation == gradation_) return;
    gradation_ = gradation;
    Dirty();
    if (back_) gradientValid_ = false;
}

void TFigureRect::SetLineType(std::uint8_t lineType) {
    // Unknown types are refused here, but one read from a stream is kept, drawn as an unbroken
    // line and written back unchanged.
    if (lineType >= 5 || lineType == lineType_) return;
    lineType_ = lineType;
    Dirty();
}

void TFigureRect::SetLineWidth(int width) {
    if (width == lineWidth_) return;
    lineWidth_ = width;
    Dirty();
}

void TFigureRect::SetLineColor(TColor color) {
    if (color == lineColor_) return;
    lineColor_ = color;
    Dirty();
}

void TFigureRect::SetColor1(TColor color) {
    if (color == color1_) return;
    color1_ = color;
    Dirty();
    GradientDirty();
}

void TFigureRect::SetColor2(TColor color) {
    if (color == color2_) return;
    color2_ = color;
    Dirty();
    GradientDirty();
}

void TFigureRect::SetAngle(int angle) {
    if (angle == angle_) return;
    angle_ = angle;
    Dirty();
    GradientDirty();
}

// ---- drawing ----

std::optional<QRegion> TFigureRect::ShapeRegion(const QRect& r) const {
    // The region lies where r lies, so the same code serves the recording at (0, 0), the screen
    // and the printer. Lines, rectangles and unknown kinds give no region, which the callers take
    // as the whole rectangle.
    const int w = r.width(), h = r.height();
    switch (figureKind_) {
        case fkRoundRect: {
            const QSize corner = CornerOf(w, h, diameter_);
            QPainterPath path;
            // The corner sizes are diameters, while the path wants radii.
            path.addRoundedRect(QRectF(r), corner.width() / 2.0, corner.height() / 2.0);
            return RegionOf(path);
        }
        case fkEllipse: return QRegion(r, QRegion::Ellipse);
        case fkSector: {
            const std::array<int, 8> g = SectorGeometry(w, h, sectorDir_);
            // The box has exclusive right and bottom edges, but a QRect built from two points
            // includes both, hence the - 1. Cutting the large ellipse with r leaves the quarter
            // that shows.
            const QRect ellipse(QPoint(r.left() + g[0], r.top() + g[1]), QPoint(r.left() + g[2] - 1, r.top() + g[3] - 1));
            return QRegion(ellipse, QRegion::Ellipse).intersected(r);
        }
        case fkRhombus: {
            QPolygon polygon;
            for (const QPoint& p : RhombusCorners(w, h)) polygon << p + r.topLeft();
            return QRegion(polygon, Qt::WindingFill);
        }
        default: return std::nullopt;
    }
}

void TFigureRect::RenderFigure() {
    // The old recording goes first, so an empty layout rectangle leaves an empty picture and not
    // the former one. valid_ then stays false, and the next Prepare tries again.
    metafile_ = std::make_unique<TMetafileEx>(0, 0);
    valid_ = false;
    const TRect layout = GetLayoutRect();
    if (layout.IsEmpty()) return;

    const IPrinterMetrics& printer = CurrentPrinterMetrics();
    const long double dpiX = printer.DpiX(), dpiY = printer.DpiY();
    // Must round as TDrawRect::CalcPrinterRect does: DrawPrinter compares the printer rectangle
    // with the recording and records anew when they differ.
    const int w = RoundHalfAwayInt(layout.Width() * dpiX / 96), h = RoundHalfAwayInt(layout.Height() * dpiY / 96);
    // The recording is a square of the longer side. DrawScreen plays it into a square of the
    // longer screen side, so both axes are scaled alike: 96 by 48 at 600 dpi is 600 by 300 inside
    // a 600 square.
    const int side = std::max(w, h);
    metafile_ = std::make_unique<TMetafileEx>(side, side);
    static FixedTextMetrics noText;  // a figure has no text
    TCanvas canvas(metafile_->List(), noText, {printer.DpiX(), printer.DpiY()});

    // Sides 1 to 4 keep what lies left of, above, right of or below the clip position. That
    // position is on the layout while the recording starts at the figure's corner, so the corner
    // is subtracted: with Left 100, position 148 and 600 dpi the edge is at 300.
    switch (ClipSide()) {
        case 1: canvas.IntersectClipRect(0, 0, RoundHalfAwayInt((ClipPos() - layout.Left) * dpiX / 96), side); break;
        case 2: canvas.IntersectClipRect(0, 0, side, RoundHalfAwayInt((ClipPos() - layout.Top) * dpiY / 96)); break;
        case 3: canvas.IntersectClipRect(RoundHalfAwayInt((ClipPos() - layout.Left) * dpiX / 96), 0, side, side); break;
        case 4: canvas.IntersectClipRect(0, RoundHalfAwayInt((ClipPos() - layout.Top) * dpiY / 96), side, side); break;
        default: break;
    }

    // With a gradation the brush stays clear, because the gradation is drawn underneath and must
    // show through the recording.
    const bool solid = back_ && !gradation_;
    canvas.Brush() = {color1_, solid ? BrushStyle::Solid : BrushStyle::Clear};
    // One resolution serves for the width in all directions, so upright and level lines are
    // equally thick. A width of 2 at 600 dpi is 12.5 and becomes 13.
    const int lw = RoundHalfAwayInt(lineWidth_ * dpiY / 96);
    canvas.Pen() = TPen{lineColor_, lw, frameLine_ ? PenStyle::Solid : PenStyle::Clear};
    const QSize corner = CornerOf(w, h, diameter_);
    const std::array<int, 8> sector = SectorGeometry(w, h, sectorDir_);
    const std::vector<QPoint> rhombus = RhombusCorners(w, h);
    const QRect whole(0, 0, w, h);

    auto lines = [&] {
        // In bit order: level, upright, falling and rising diagonal. lineDirs_ 5 has bits 0 and 2
        // set and draws the level line and the diagonal from the upper left.
        const std::pair<QPoint, QPoint> kLines[] = {
            {{0, h / 2}, {w, h / 2}}, {{w / 2, 0}, {w / 2, h}}, {{0, 0}, {w, h}}, {{w, 0}, {0, h}}};
        for (int bit = 0; bit < 4; ++bit) {
            if (!(lineDirs_ & (1 << bit))) continue;
            canvas.MoveTo(kLines[bit].first.x(), kLines[bit].first.y());
            canvas.LineTo(kLines[bit].second.x(), kLines[bit].second.y());
        }
    };
    // The background painted inside the shape only, within the clip in force.
    auto fillInside = [&] {
        const std::optional<QRegion> before = canvas.ClipRegion();
        const QRegion shape = ShapeRegion(whole).value_or(QRegion(whole));
        // The shape is cut with the clip already in force, otherwise the background would run past
        // the clip position set above.
        canvas.SelectClipRgn(before ? before->intersected(shape) : shape);
        canvas.FillRect(whole);
        canvas.SelectClipRgn(before);
    };

    // Unbroken lines are drawn straight with pen and brush. The other types go through a path,
    // whose outline TPath then strokes with the dash pattern.
    if (Known(lineType_, 5) == 0) {
        switch (figureKind_) {
            case fkLine:
                // A line encloses nothing, so its background is the whole rectangle.
                if (solid) canvas.FillRect(whole);
                lines();
                break;
            case fkRectangle: canvas.Rectangle(0, 0, w, h); break;
            case fkRoundRect: canvas.RoundRect(0, 0, w, h, corner.width(), corner.height()); break;
            case fkEllipse: canvas.Ellipse(0, 0, w, h); break;
            case fkSector:
                canvas.BeginPath();
                AddPiePath(canvas, sector[0], sector[1], sector[2], sector[3], sector[4], sector[5], sector[6], sector[7]);
                canvas.EndPath();
                canvas.StrokeAndFillPath();
                break;
            case fkRhombus:
                // Filling the polygon under its outline gives the picture of a flood fill from
                // the centre up to the line.
                if (solid && !frameLine_) fillInside();
                else canvas.Polygon(rhombus);
                break;
            default: break;
        }
    } else {
        if (frameLine_) canvas.BeginPath();
        if (solid) {
            if (figureKind_ == fkLine || figureKind_ == fkRectangle) canvas.FillRect(whole);
            else fillInside();
        }
        if (frameLine_) {
            switch (figureKind_) {
                case fkLine: lines(); break;
                case fkRectangle: AddRectanglePath(canvas, 0, 0, w, h); break;
                case fkRoundRect: AddRoundRectPath(canvas, 0, 0, w, h, corner.width(), corner.height()); break;
                case fkEllipse: AddEllipsePath(canvas, 0, 0, w, h); break;
                case fkSector:
                    AddPiePath(canvas, sector[0], sector[1], sector[2], sector[3], sector[4], sector[5], sector[6], sector[7]);
                    break;
                case fkRhombus:
                    canvas.MoveTo(rhombus[0].x(), rhombus[0].y());
                    for (int i = 1; i < 4; ++i) canvas.LineTo(rhombus[i].x(), rhombus[i].y());
                    canvas.CloseFigure();
                    break;
                default: break;
            }
            canvas.EndPath();
            // Curves become short straight pieces before the path is read, so the dashes are laid
            // along plain segments.
            canvas.FlattenPath();
            TPath path;
            path.ReadFromCanvas(canvas);
            // The outline now lives in path; the canvas's own copy is dropped before the dashes
            // are drawn.
            canvas.AbortPath();
            path.StrokeDashed(canvas, lineColor_, true, LineTypePattern(lineType_), lw);
        }
    }
    canvas.SelectClipRgn(std::nullopt);
    valid_ = true;
}

// The recording and the gradation are made when marked as out of date, the region on every call.
// force renews the recording but not the gradation.
void TFigureRect::Prepare(bool force) {
    if (force || !valid_) RenderFigure();
    const TRect screen = GetScreenRect();
    if (!gradientValid_) {
        screenGradient_.reset();
        if (GradientBack() && !screen.IsEmpty()) {
            const QSize size = GradientPictureSize(QSize(screen.Width(), screen.Height()));
            screenGradient_ = std::make_unique<Dib>(Dib::Make(size.width(), size.height(), 24));
            FillGradient(*screenGradient_, angle_, color1_, color2_);
        }
        // Set also when no picture was needed, so that the question is not asked again until
        // something marks the gradation.
        gradientValid_ = true;
    }
    screenRegion_.reset();
    if (GradientBack()) screenRegion_ = ShapeRegion(QRect(screen.Left, screen.Top, screen.Width(), screen.Height()));
}

namespace {

// Draws a gradation bitmap stretched into dest, within region (moved by dx, dy) when there is one.
void DrawClippedGradient(TCanvas& canvas, const Dib& gradient, const QRect& dest, const std::optional<QRegion>& region, int dx, int dy) {
    const std::optional<QRegion> before = canvas.ClipRegion();
    if (region) {
        // The region was made without the drawing offset, so it moves along with dest.
        const QRegion moved = region->translated(dx, dy);
        canvas.SelectClipRgn(before ? before->intersected(moved) : moved);
    }
    StretchDrawDIB(canvas, gradient, dest);
    // The former clip comes back, so the recording drawn next is not cut to the shape and keeps
    // its outline whole.
    canvas.SelectClipRgn(before);
}

}  // namespace

void TFigureRect::DrawScreen(TCanvas& canvas, int dx, int dy) {
    // The setters leave the work undone, so it has to be caught up with here before anything is
    // drawn.
    Prepare(false);
    const TRect screen = GetScreenRect();
    if (GradientBack() && screenGradient_)
        DrawClippedGradient(canvas, *screenGradient_, QRect(screen.Left + dx, screen.Top + dy, screen.Width(), screen.Height()),
                            screenRegion_, dx, dy);
    const int side = std::max(screen.Width(), screen.Height());
    canvas.DrawList(metafile_->List(), QRect(screen.Left + dx, screen.Top + dy, side, side));
}

// Colours and angle are taken over into the printer's gradation here, so they must be final before
// this call. A side of 600 pixels at 600 dpi gives a picture of 288, one of 200 pixels at 200 dpi
// gives 96.
void TFigureRect::CalcPrinterRect(TPoint offset, bool keepPhysicalOffset) {
    TDrawRect::CalcPrinterRect(offset, keepPhysicalOffset);
    if (!GradientBack()) return;
    const IPrinterMetrics& printer = CurrentPrinterMetrics();
    const TRect r = PrinterRect();
    const long double dpiX = printer.DpiX(), dpiY = printer.DpiY();
    // Up to 200 dpi the gradation is made at the screen's size; above it at 48 % of the printer's
    // pixels, which the printer stretches smoothly enough.
    const QSize size = GradientPictureSize(dpiY <= 200 ? QSize(RoundHalfAwayInt(96 / dpiX * r.Width()), RoundHalfAwayInt(96 / dpiY * r.Height()))
                                                       : QSize(RoundHalfAwayInt(r.Width() * 0.48L), RoundHalfAwayInt(r.Height() * 0.48L)));
    printGradient_.reset();
    if (!size.isEmpty()) {
        printGradient_ = std::make_unique<Dib>(Dib::Make(size.width(), size.height(), 24));
        FillGradient(*printGradient_, angle_, color1_, color2_);
    }
    // In printer coordinates with the offsets already in; dx and dy are added when drawing.
    printRegion_ = ShapeRegion(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TFigureRect::DrawPrinter(TCanvas& canvas, int dx, int dy) {
    // A figure printed before it was ever shown, or recorded for another printer's resolution, is
    // recorded now: the recording is drawn at its own size.
    const TRect r = PrinterRect();
    // Comparing one side is enough because the recording is square. One made at 600 dpi, 600 wide,
    // no longer matches a printer rectangle of 300 and is made again.
    if (!valid_ || metafile_->Width() != std::max(r.Width(), r.Height())) RenderFigure();
    if (GradientBack() && printGradient_)
        DrawClippedGradient(canvas, *printGradient_, QRect(r.Left + dx, r.Top + dy, r.Width(), r.Height()), printRegion_, dx, dy);
    canvas.DrawList(metafile_->List(), QRect(QPoint(r.Left + dx, r.Top + dy), metafile_->List().Size()));
}

// After this a gradation prints again once CalcPrinterRect has been called anew.
void TFigureRect::EndPrint() {
    if (!GradientBack()) return;
    printGradient_.reset();
    printRegion_.reset();
}

// ---- stream ----

void TFigureRect::ReadFields(StreamReader& reader) {
    TDrawRect::ReadFields(reader);
    // All values are read before the first one is stored, so an early end changes none of this
    // class's fields; the base part, stored by then, is put back by LoadFromStream.
    const std::uint8_t frame = reader.Byte("枠線");
    const std::uint8_t back = reader.Byte("背景");
    const std::uint8_t gradation = reader.Byte("グラデーション");
    const std::uint8_t kind = reader.Byte("図形の種類");
    const std::uint8_t dirs = reader.Byte("線の方向");
    std::array<std::uint8_t, 4> diameter;
    reader.Record(diameter.data(), diameter.size(), "角の丸み");
    // Streams before version 300 have no such byte; reading one would shift every field after it.
    // They get direction 0.
    const std::uint8_t sectorDir = LoadedFileVersion >= 300 ? reader.Byte("扇形の向き") : 0;
    const std::uint8_t lineType = reader.Byte("線種");
    const std::int32_t lineWidth = reader.Int32("線の太さ");
    const TColor lineColor = reader.Color("線の色");
    const TColor color1 = reader.Color("背景色");
    const TColor color2 = reader.Color("グラデーションの色");
    const std::int32_t angle = reader.Int32("グラデーションの角度");
    frameLine_ = frame;
    back_ = back;
    gradation_ = gradation;
    figureKind_ = kind;
    lineDirs_ = dirs;
    diameter_ = diameter;
    sectorDir_ = sectorDir;
    lineType_ = lineType;
    lineWidth_ = lineWidth;
    lineColor_ = lineColor;
    color1_ = color1;
    color2_ = color2;
    angle_ = angle;
    // Stored past the setters, so the recording and the gradation are marked here.
    valid_ = false;
    gradientValid_ = false;
}

// The order must match ReadFields for the current version. LoadFromStream also uses this for its
// snapshot, so a field missing here would be lost when a damaged stream is undone.
void TFigureRect::WriteFields(StreamWriter& writer) const {
    TDrawRect::WriteFields(writer);
    writer.Byte(frameLine_);
    writer.Byte(back_);
    writer.Byte(gradation_);
    writer.Byte(figureKind_);
    writer.Byte(lineDirs_);
    writer.Record(diameter_.data(), diameter_.size());
    writer.Byte(sectorDir_);
    writer.Byte(lineType_);
    writer.Int32(lineWidth_);
    writer.Color(lineColor_);
    writer.Color(color1_);
    writer.Color(color2_);
    writer.Int32(angle_);
}

}  // namespace qv
