/*
 * Draws an object by recording it once and replaying the recording. Prepare lets Render draw at
 * the printer's resolution into a display list; DrawScreen and DrawPrinter replay that list
 * through PlayListOn, scaled for the screen and at its own size for the printer. valid_ ties them
 * together: changes that affect the drawing clear it, and Prepare(false) records again only then.
 * DrawScreen prepares by itself, but DrawPrinter does not, so Prepare must have run before
 * printing. The text helpers work in the device pixels of the canvas and size that Render
 * receives.
 */
#include "printmodel/MetaRect.h"

#include <algorithm>
#include <cmath>

#include <QTransform>

#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/PrinterMetrics.h"

namespace qv {
namespace {


// Not owned; null means Qt's own metrics. ScopedMetaRectMetrics sets and restores it.
ITextMetrics* g_metrics = nullptr;

// Step 1..5 of each row; the postal-code rows repeat their one value.
constexpr int kDefaultHeights[7][5] = {
    {-24, -24, -24, -24, -24}, {-19, -19, -19, -19, -19}, {-18, -23, -28, -34, -40}, {-15, -18, -21, -25, -30},
    {-20, -30, -40, -47, -55}, {-18, -23, -29, -35, -40}, {-14, -17, -21, -25, -28},
};

// Goes through QRectF so that the width is scaled rather than the last pixel's position: 10 pixels
// at 0, doubled, become 20.
QRect Mapped(const QTransform& t, const QRect& r) { return t.mapRect(QRectF(r)).toRect(); }

// One recorded operation placed and scaled onto another device.
DrawOp Transformed(const DrawOp& op, const QTransform& t, double sx, double sy) {
    auto point = [&](const QPoint& p) { return t.map(QPointF(p)).toPoint(); };
    auto points = [&](std::vector<QPoint> ps) {
        for (QPoint& p : ps) p = point(p);
        return ps;
    };
    return std::visit(
        [&](const auto& o) -> DrawOp {
            using T = std::decay_t<decltype(o)>;
            // Works on a copy, so the recording can be replayed at another scale. Kinds of
            // operation without a branch below pass through unchanged.
            T c = o;
            if constexpr (std::is_same_v<T, ClipOp>) {
                if (c.region) c.region = t.map(*c.region);
            } else if constexpr (std::is_same_v<T, LineOp>) {
                c.points = points(c.points);
                // A visible pen stays at least one pixel wide: 3 at a scale of 0.1 rounds to 0 and
                // is raised to 1, while a width of 0 stays 0.
                c.pen.width = std::max(c.pen.width > 0 ? 1 : 0, int(std::lround(c.pen.width * sx)));
            } else if constexpr (std::is_same_v<T, ShapeOp>) {
                c.rect = Mapped(t, c.rect);
                c.corner = QSize(int(std::lround(c.corner.width() * sx)), int(std::lround(c.corner.height() * sy)));
                c.points = points(c.points);
                c.pen.width = std::max(c.pen.width > 0 ? 1 : 0, int(std::lround(c.pen.width * sx)));
            } else if constexpr (std::is_same_v<T, PathOp>) {
                c.points = points(c.points);
                c.pen.width = std::max(c.pen.width > 0 ? 1 : 0, int(std::lround(c.pen.width * sx)));
            } else if constexpr (std::is_same_v<T, ImageOp>) {
                c.dest = Mapped(t, c.dest);
            } else if constexpr (std::is_same_v<T, TextOp>) {
                c.font.height = int(std::lround(c.font.height * sy));
                // A small scale must not turn the height into 0, which has another meaning. The
                // sign is kept: -4 at 0.1 becomes -1.
                if (c.font.height == 0) c.font.height = o.font.height < 0 ? -1 : 1;
                c.font.width = int(std::lround(c.font.width * sx));
                c.em = int(std::lround(c.em * sy));
                c.ascent = int(std::lround(c.ascent * sy));
                c.descent = int(std::lround(c.descent * sy));
                if (c.opaque) c.opaque = Mapped(t, *c.opaque);
                if (c.clip) c.clip = Mapped(t, *c.clip);
                // Each character is placed from its own recorded position instead of being laid
                // out anew, so rounding errors do not add up along the line.
                for (TextCell& cell : c.cells) {
                    cell.box = Mapped(t, cell.box);
                    cell.origin = point(cell.origin);
                    cell.advance = int(std::lround(cell.advance * sx));
                }
            }
            return c;
        },
        op);
}

}  // namespace

// Steps outside 1 to 5 take the nearest end, so 0 reads the first column and 9 the fifth. The row
// is not checked and must be one of the seven.
int DefaultFontHeight(FontRow row, int step) { return kDefaultHeights[int(row)][std::clamp(step, 1, 5) - 1]; }

ITextMetrics& MetaRectMetrics() { return g_metrics ? *g_metrics : QtMetrics(); }
// The previous metrics are remembered so that scopes can nest; they must end in reverse order, and
// metrics must outlive its scope.
ScopedMetaRectMetrics::ScopedMetaRectMetrics(ITextMetrics& metrics) : previous_(g_metrics) { g_metrics = &metrics; }
ScopedMetaRectMetrics::~ScopedMetaRectMetrics() { g_metrics = previous_; }

void PlayListOn(TCanvas& canvas, const DisplayList& list, const QRect& dest) {
    const QSize size = list.Size();
    // Prepare leaves a size of 0 for an empty rectangle; stopping here avoids dividing by it.
    if (size.width() <= 0 || size.height() <= 0 || list.IsEmpty()) return;
    const double sx = double(dest.width()) / size.width(), sy = double(dest.height()) / size.height();
    QTransform t;
    // QTransform applies the later call first, so points are scaled and then moved: x = 100 at
    // scale 0.5 with left = 50 lands on 100.
    t.translate(dest.left(), dest.top());
    t.scale(sx, sy);
    const std::optional<QRegion> outer = canvas.ClipRegion();
    bool clipped = false;
    for (const DrawOp& op : list.Ops()) {
        DrawOp placed = Transformed(op, t, sx, sy);
        // The recorded region is already in the canvas's coordinates here, as outer is, so the two
        // can be intersected. A recorded end of clipping goes back to outer rather than to no
        // clip.
        if (auto* clip = std::get_if<ClipOp>(&placed)) {
            // The picture's own clipping lies within the canvas's.
            if (clip->region && outer) clip->region = clip->region->intersected(*outer);
            else if (!clip->region) clip->region = outer;
            clipped = true;
        }
        canvas.Sink().Draw(std::move(placed));
    }
    // Otherwise the last recorded clip would stay in force for whatever is drawn next.
    if (clipped) canvas.Sink().Draw(ClipOp{outer});
}

TMetaRect::TMetaRect() = default;

void TMetaRect::Assign(const TDrawRect& source) {
    TDrawRect::Assign(source);
    if (const auto* meta = dynamic_cast<const TMetaRect*>(&source)) {
        font_ = meta->font_;
        baseFontHeight_ = meta->baseFontHeight_;
        fontHeight_ = meta->fontHeight_;
        horizontal_ = meta->horizontal_;
        upsideDown_ = meta->upsideDown_;
    }
    // The recording itself is not copied, so it has to be made again from the new fields.
    valid_ = 0;
}

void TMetaRect::SetLayoutRect(const TRect& rect) {
    TDrawRect::SetLayoutRect(rect);
    valid_ = 0;
}

void TMetaRect::SetScreenRect(const TRect& rect) {
    const TRect before = GetLayoutRect();
    TDrawRect::SetScreenRect(rect);
    const TRect after = GetLayoutRect();
    // The recording starts at the object's own top-left corner, so a mere move can reuse it; only
    // a new size needs another.
    if (after.Width() != before.Width() || after.Height() != before.Height()) valid_ = 0;
}

void TMetaRect::SetClipSide(std::uint8_t side) {
    TDrawRect::SetClipSide(side);
    valid_ = 0;
}

void TMetaRect::SetClipPos(int pos) {
    TDrawRect::SetClipPos(pos);
    // Without a clip side the position does not enter the recording.
    if (ClipSide() != 0) valid_ = 0;
}

void TMetaRect::Prepare(bool force) {
    if (!force && valid_) return;
    DisplayList& list = metafile_.List();
    list.Clear();
    list.SetSize(QSize(0, 0));
    const TRect r = GetLayoutRect();
    if (r.IsEmpty()) return;
    const IPrinterMetrics& printer = CurrentPrinterMetrics();
    const int dpiX = printer.DpiX(), dpiY = printer.DpiY();
    const TPoint size{RoundHalfAwayInt((long double)r.Width() * dpiX / 96), RoundHalfAwayInt((long double)r.Height() * dpiY / 96)};
    // The list is a square on the longer side, and DrawScreen stretches it onto a square by the
    // same rule, so both directions scale alike. A layout of 300 by 100 at 600 dpi is 1875 by 625
    // and is recorded in 1875 by 1875.
    const int side = std::max(size.X, size.Y);
    list.SetSize(QSize(side, side));

    TCanvas canvas(list, MetaRectMetrics(), {dpiX, dpiY});
    canvas.SetPixelsPerInch(dpiY);
    if (ClipSide() != 0) {
        // The clip position is in layout coordinates, so it is made relative to the object and
        // then scaled to printer pixels. Sides 1 to 4 keep the part left of, above, right of and
        // below it. With cx = 400, side 1 ends at 399 and side 3 starts at 400, so two halves meet
        // without gap or overlap.
        const int cx = RoundHalfAwayInt((long double)(ClipPos() - r.Left) * dpiX / 96);
        const int cy = RoundHalfAwayInt((long double)(ClipPos() - r.Top) * dpiY / 96);
        QRect clip;
        switch (ClipSide()) {
            case 1: clip = QRect(QPoint(0, 0), QPoint(cx - 1, side - 1)); break;
            case 2: clip = QRect(QPoint(0, 0), QPoint(side - 1, cy - 1)); break;
            case 3: clip = QRect(QPoint(cx, 0), QPoint(side - 1, side - 1)); break;
            case 4: clip = QRect(QPoint(0, cy), QPoint(side - 1, side - 1)); break;
            default: clip = QRect(0, 0, side, side); break;
        }
        canvas.SelectClipRgn(QRegion(clip.normalized()));
    }
    try {
        Render(canvas, size);
    } catch (...) {
        if (ClipSide() != 0) canvas.SelectClipRgn(std::nullopt);
        throw;
    }
    if (ClipSide() != 0) canvas.SelectClipRgn(std::nullopt);
    // Reached only when Render has returned normally; after an exception a recording that was out
    // of date still counts as such.
    valid_ = 1;
}

void TMetaRect::DrawScreen(TCanvas& canvas, int dx, int dy) {
    Prepare(false);
    const TRect s = GetScreenRect();
    const int side = std::max(s.Width(), s.Height());
    PlayListOn(canvas, metafile_.List(), QRect(s.Left + dx, s.Top + dy, side, side));
}

void TMetaRect::DrawPrinter(TCanvas& canvas, int dx, int dy) {
    const TRect p = PrinterRect();
    // Taking the list's own size makes the scale 1, so PrinterRect gives only the position. The
    // size is right only for the resolution that Prepare recorded with.
    const QSize size = metafile_.List().Size();
    PlayListOn(canvas, metafile_.List(), QRect(QPoint(p.Left + dx, p.Top + dy), size));
}

void TMetaRect::SetFont(const AppFont& font) {
    font_ = font;
    valid_ = 0;
}

void TMetaRect::SetHorizontal(std::uint8_t horizontal) {
    if (horizontal_ != horizontal) valid_ = 0;
    horizontal_ = horizontal;
}

void TMetaRect::SetScale(int scale) {
    // Computed from the unchanged base height, so repeated calls do not compound; a scale of 1480
    // gives the base itself and 740 turns -24 into -12. The product is taken in 64 bits so that it
    // cannot overflow.
    fontHeight_ = static_cast<int>(static_cast<long long>(baseFontHeight_) * scale / 1480);
    valid_ = 0;
}

void TMetaRect::ClearContents() {
    // An empty list draws nothing, so the printer gets nothing until Prepare has run again.
    metafile_.List().Clear();
    valid_ = 0;
}

// fontHeight_ does not follow gPaperScale by itself; this must be called after it changes.
void TMetaRect::RecalcFontHeight() { SetScale(gPaperScale); }

void TMetaRect::SetFontSizeIndex(int index) {
    if (fontSizeIndex_ != index) valid_ = 0;
    fontSizeIndex_ = index;
}

void TMetaRect::SetUpsideDown(std::uint8_t upsideDown) {
    if (upsideDown_ != upsideDown) valid_ = 0;
    upsideDown_ = upsideDown;
}

bool TMetaRect::FitFont(TCanvas& canvas, int available, int needed, bool allowGrow) {
    // Nothing to fit: dividing by it would grow the font without bound.
    if (needed == 0) return true;
    const double ratio = double(available) / needed;
    // A negative ratio means the margins exceed the object, and the font is then left alone. So is
    // text that already fits, unless growing is allowed.
    if (ratio < 0 || (!allowGrow && ratio >= 1)) return true;
    const int height = static_cast<int>(canvas.FontHeight() * ratio);
    // Heights are negative here: -40 with 300 available and 400 needed becomes -30. If truncation
    // reaches 0 the text cannot be fitted, and the font stays as it was.
    if (height >= 0) return false;
    canvas.SetFontHeight(height);
    return true;
}

TMetaRect::TTextFrame TMetaRect::TextFrame(const TCanvas& canvas, TPoint size) const {
    TTextFrame f{Horizontal() == 1, Font(), MarginX(canvas), MarginY(canvas), 0, 0};
    if (f.horizontal) MakeHorizontalFont(f.font);
    else MakeVerticalFont(f.font);
    // along is the room in the direction the text runs, across the room for its lines. For
    // horizontal text in 1200 by 600 at 600 dpi the margins are 25, leaving 1150 and 550; an
    // object smaller than its margins gives negative values.
    f.along = f.horizontal ? size.X - 2 * f.mx : size.Y - 2 * f.my;
    f.across = f.horizontal ? size.Y - 2 * f.my : size.X - 2 * f.mx;
    return f;
}

void TMetaRect::TakeDeviceFont(TCanvas& canvas, const AppFont& font) const {
    AppFont f = font;
    // fontHeight_ counts in 96ths of an inch: -18 at 600 dpi becomes -112.
    f.height = static_cast<int>(static_cast<long long>(fontHeight_) * canvas.Caps().dpiY / 96);
    if (f.height == 0) f.height = -1;  // a height of 0 would mean the point size instead
    canvas.SetFont(f);
}

void TMetaRect::DrawTextAt(TCanvas& canvas, TPoint size, int x, int y, std::u16string_view text, const int* advances) const {
    if (!upsideDown_) {
        ExtTextOutWide(canvas, x, y, advances, int(text.size()), text.data(), nullptr, 0);
        return;
    }
    const AppFont before = canvas.Font();
    AppFont turned = before;
    RotateFont180(turned);
    canvas.SetFont(turned);
    // The start point is mirrored through the centre and the turned font runs back from there:
    // (25, 25) in 1200 by 600 becomes (1175, 575). The font is then restored so that later calls
    // do not turn it twice.
    ExtTextOutWide(canvas, size.X - x, size.Y - y, advances, int(text.size()), text.data(), nullptr, 0);
    canvas.SetFont(before);
}

int TMetaRect::MarginX(const TCanvas& canvas) { return RoundHalfAwayInt(4.0L * canvas.Caps().dpiX / 96); }
int TMetaRect::MarginY(const TCanvas& canvas) { return RoundHalfAwayInt(4.0L * canvas.Caps().dpiY / 96); }

void TMetaRect::ReadFields(StreamReader& reader) {
    TDrawRect::ReadFields(reader);
    const int charset = reader.Int32("文字セット");
    const std::string face = reader.InvertedString("書体名");
    const int points = reader.Int32("文字サイズ");
    const int style = reader.Int32("文字スタイル");
    const TColor color = reader.Color("文字色");
    // Older files lack this field, and the flag below before version 200. They must be skipped
    // without reading, or every later field would be taken from the wrong place.
    const int sizeIndex = LoadedFileVersion >= 600 ? reader.Int32("サイズ番号") : 0;
    const std::uint8_t horizontal = reader.Byte("横書き");
    const std::uint8_t upsideDown = LoadedFileVersion >= 200 ? reader.Byte("上下反転") : 0;
    // The members are set only after all the fields have been read, so a read that throws leaves
    // this class's own values as they were.
    SetFontAttrs(&font_, charset & 0xFF, face, points, static_cast<unsigned>(style));
    font_.color = color;
    fontSizeIndex_ = sizeIndex;
    horizontal_ = horizontal;
    upsideDown_ = upsideDown;
    valid_ = 0;
}

// The order must match ReadFields. All fields are written, which is the layout ReadFields expects
// from version 600 on.
void TMetaRect::WriteFields(StreamWriter& writer) const {
    TDrawRect::WriteFields(writer);
    writer.Int32(font_.charset & 0xFF);
    writer.InvertedString(FaceName(font_));
    writer.Int32(font_.font.pointSize());
    writer.Int32(static_cast<std::int32_t>(GetFontStyleBits(font_.font)));
    writer.Color(font_.color);
    writer.Int32(fontSizeIndex_);
    writer.Byte(horizontal_);
    writer.Byte(upsideDown_);
}

}  // namespace qv
