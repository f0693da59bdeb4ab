/*
 * Turns GDI-style drawing calls into operations for a DrawSink, copying the current pen, brush and
 * font into them. Text runs from CharAdvances through LayOut, which places one cell per character,
 * to EmitText; DrawText first splits its input into lines and sends each along that route. State
 * s_ holds what SaveDC and RestoreDC keep, while the pen position and the path lie outside it. A
 * path is gathered between BeginPath and EndPath and is used up by the stroke, fill or region call
 * that follows. Clip changes pass through SetClip, so that the sink and s_ agree.
 */
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <cmath>

#include <QPaintDevice>
#include <QPainter>

namespace qv {
namespace {

// Direction vectors of an escapement: U along the text, V from the text's top towards its bottom.
// Exact for the quarter turns the layouts use.
struct Axes {
    // Device y grows downwards, so at 900 the text runs along (0, -1), up the page, and its bottom
    // lies to the right of its top.
    double ux, uy, vx, vy;
};
Axes AxesOf(int escapement) {
    // Escapement counts tenths of a degree. The remainder keeps the sign of its operand, so -900
    // stays -900 here and the next line makes it 2700, which then meets an exact case.
    int e = escapement % 3600;
    if (e < 0) e += 3600;
    switch (e) {
    case 0: return {1, 0, 0, 1};
    case 900: return {0, -1, 1, 0};
    case 1800: return {-1, 0, 0, -1};
    case 2700: return {0, 1, -1, 0};
    default: {
        // Only odd angles come here: the cosine of a quarter turn is not exactly 0 in floating
        // point, hence the constants above.
        const double a = e * M_PI / 1800.0;
        return {std::cos(a), -std::sin(a), std::sin(a), std::cos(a)};
    }
    }
}

QPoint Map(QPoint ref, const Axes& a, double u, double v) {
    // The offset is rounded before the reference point is added, so a text's cells keep the same
    // spacing wherever it stands.
    return QPoint(ref.x() + int(std::lround(u * a.ux + v * a.vx)), ref.y() + int(std::lround(u * a.uy + v * a.vy)));
}

// The device rectangle of the text-frame rectangle [u0, u1] x [v0, v1].
QRect MapBox(QPoint ref, const Axes& a, int u0, int u1, int v0, int v1) {
    // A turn can make any corner the leftmost or topmost, so all four are mapped; for a slanted
    // line the result is the bounding rectangle. Example: ref (100, 100), escapement 900, u 0 to
    // 30, v 0 to 10 gives x 100 to 110 and y 70 to 100.
    const QPoint c[] = {Map(ref, a, u0, v0), Map(ref, a, u1, v0), Map(ref, a, u0, v1), Map(ref, a, u1, v1)};
    int l = c[0].x(), r = l, t = c[0].y(), b = t;
    for (const QPoint& p : c) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    // The far edges are exclusive but QRect's corner constructor takes the last pixel inside,
    // hence the -1.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

bool IsVerticalRun(const AppFont& font) {
    // On a line at another escapement LayOut gives a vertical face's characters the form Along,
    // like those of other faces.
    return IsVerticalFace(font) && (font.escapement == 2700 || font.escapement == 900);
}

// Takes the corners in either order and leaves out the far edge: 10, 10, 4, 4 covers pixels 4 to 9
// each way.
QRect NormalRect(int l, int t, int r, int b) { return QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1)); }

// Bezier flattening: subdivides until the control points lie within a quarter pixel of the chord.
void Flatten(QPointF p0, QPointF p1, QPointF p2, QPointF p3, std::vector<QPointF>& out, int depth = 0) {
    auto dist = [](QPointF p, QPointF a, QPointF b) {
        const QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        // A curve that ends where it starts has no chord direction; the distance to that point
        // stands in and avoids a division by zero.
        if (len == 0) return std::hypot(p.x() - a.x(), p.y() - a.y());
        return std::abs((p.x() - a.x()) * d.y() - (p.y() - a.y()) * d.x()) / len;
    };
    // The depth limit ends the recursion whatever the coordinates. Only the end of each piece is
    // stored, so the caller must already hold p0.
    if (depth >= 16 || std::max(dist(p1, p0, p3), dist(p2, p0, p3)) <= 0.25) {
        out.push_back(p3);
        return;
    }
    // Halves the curve by midpoints: m lies on it, p0 a d m is the first half and m e c p3 the
    // second. The first half must be flattened first to keep the points in order.
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
    const QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    Flatten(p0, a, d, m, out, depth + 1);
    Flatten(m, e, c, p3, out, depth + 1);
}

}  // namespace

DeviceCaps CapsOf(const QPaintDevice& device) { return {device.logicalDpiX(), device.logicalDpiY()}; }

TCanvas::TCanvas(DrawSink& sink, ITextMetrics& metrics, DeviceCaps caps) : sink_(sink), metrics_(metrics), caps_(caps) {
    s_.font.font.setFamily(QString::fromUtf8("ＭＳ Ｐゴシック"));
    s_.font.pixelsPerInch = caps_.dpiY;
    // The default is 10 points: at 96 dpi that is a height of -13.
    s_.font.height = -MulDiv(10, caps_.dpiY, 72);
}

// ---- font ----

void TCanvas::SetFont(const AppFont& font) {
    // The canvas's pixels per inch outlives the font change; the value that came with the font is
    // not used.
    const int ppi = s_.font.pixelsPerInch;
    s_.font = font;
    s_.font.pixelsPerInch = ppi;
    if (font.height == 0) {
        // QFont tells -1 for a font sized in pixels, so such a font falls back to 10 points. 12
        // points at 96 pixels per inch become -16.
        const int points = font.font.pointSize() > 0 ? font.font.pointSize() : 10;
        s_.font.height = -MulDiv(points, ppi, 72);
    }
}

void TCanvas::SetFontHeight(int height) { s_.font.height = height; }

int TCanvas::FontSize() const { return -MulDiv(s_.font.height, 72, s_.font.pixelsPerInch); }

void TCanvas::SetFontSize(int points) { s_.font.height = -MulDiv(points, s_.font.pixelsPerInch, 72); }

void TCanvas::SetPixelsPerInch(int ppi) {
    // FontSize divides by this number, so 0 and negative values are ignored. As the height stays,
    // the size in points moves: -16 is 12 points at 96 and 6 at 192.
    if (ppi > 0) s_.font.pixelsPerInch = ppi;
}

FontMetricsInfo TCanvas::FontMetrics() const {
    // A height of 0 is answered here without asking the metrics interface; CharAdvances keeps the
    // same rule.
    if (s_.font.height == 0) return {};
    return metrics_.Metrics(s_.font);
}

double TCanvas::WidthRatio() const {
    if (s_.font.width <= 0) return 1;
    // The guard keeps an average of 0 from being divided by. A font width of 6 with an average of
    // 8 gives 0.75.
    const int average = FontMetrics().aveCharWidth;
    return average > 0 ? double(s_.font.width) / average : 1;
}

void TCanvas::SaveDC() { saved_.push_back(s_); }

void TCanvas::RestoreDC() {
    // A restore without a matching save changes nothing.
    if (saved_.empty()) return;
    State restored = std::move(saved_.back());
    saved_.pop_back();
    // SetClip sends nothing when the new clip equals s_.clip. Were the saved clip put back
    // together with the rest, the two would be equal and the sink would keep the old clip.
    std::optional<QRegion> clip = std::move(restored.clip);
    restored.clip = s_.clip;  // the device still clips as before: SetClip tells it the change
    s_ = std::move(restored);
    SetClip(std::move(clip));
}

// ---- measuring ----

std::vector<int> TCanvas::CharAdvances(std::u16string_view text) const {
    std::vector<int> adv;
    if (s_.font.height == 0 || text.empty()) {
        // Callers index the result by text position, so it has one entry per unit even when
        // nothing can be measured.
        adv.assign(text.size(), 0);
        return adv;
    }
    metrics_.Advances(s_.font, text, adv);
    // Each advance is truncated by itself: ten advances of 7 at 0.75 become ten of 5, in all 50
    // and not 52. TextWidth adds up these same numbers, so it agrees with the cells LayOut places.
    const double r = WidthRatio();
    if (r != 1)
        for (int& a : adv) a = int(a * r);
    return adv;
}

int TCanvas::TextWidth(std::u16string_view text) const {
    int w = 0;
    for (int a : CharAdvances(text)) w += a;
    return w;
}

int TCanvas::TextHeight(std::u16string_view) const {
    const FontMetricsInfo m = FontMetrics();
    return m.ascent + m.descent;
}

QSize TCanvas::TextExtent(std::u16string_view text) const { return QSize(TextWidth(text), TextHeight(text)); }

void TCanvas::GetTextExtentExPoint(std::u16string_view text, int maxExtent, int* fit, std::vector<int>* dx, QSize* size) const {
    const std::vector<int> adv = CharAdvances(text);
    int sum = 0, fitted = 0;
    bool stopped = false;
    if (dx) dx->assign(text.size(), 0);
    std::size_t len = 1;
    for (std::size_t i = 0; i < text.size(); i += len) {
        // Called for len alone, so that the two halves of a surrogate pair are added before either
        // is judged.
        CodePointAt(text, i, len);
        for (std::size_t k = 0; k < len; ++k) sum += adv[i + k];
        for (std::size_t k = 0; k < len && dx; ++k) (*dx)[i + k] = sum;
        // Once a character overruns, later ones no longer count, but the loop goes on because dx
        // and size cover the whole text. Advances 5, 5, 5 with maxExtent 12 give a fit of 2, dx 5,
        // 10, 15 and a width of 15.
        if (!stopped && sum <= maxExtent) fitted = int(i + len);
        else stopped = true;
    }
    if (fit) *fit = fitted;
    if (size) *size = QSize(sum, TextHeight(text));
}

// ---- text output ----

TextOp TCanvas::LayOut(int x, int y, std::u16string_view text, const int* dx) const {
    TextOp op;
    op.font = s_.font;
    const FontMetricsInfo m = FontMetrics();
    op.em = m.em;
    op.ascent = m.ascent;
    op.descent = m.descent;
    op.widthRatio = WidthRatio();
    op.bkColor = s_.bkColor;

    std::vector<int> adv;
    // The caller's advances replace the font's as they are, without the width ratio; dx must hold
    // text.size() entries.
    if (dx) adv.assign(dx, dx + text.size());
    else adv = CharAdvances(text);
    int width = 0;
    for (int a : adv) width += a;
    const int height = m.ascent + m.descent;

    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the whole
    // field is masked out and compared for equality; a plain bit test would take centred text for
    // right-aligned.
    const unsigned h = s_.textAlign & gdi::TA_CENTER, v = s_.textAlign & gdi::TA_BASELINE;
    // Start of the text relative to the reference point, along u and then v. With width 50,
    // centred text starts at -25 and right-aligned at -50; with ascent 12 and descent 3, v0 is -12
    // for the baseline and -15 for the bottom.
    const int u0 = h == gdi::TA_CENTER ? -width / 2 : h == gdi::TA_RIGHT ? -width : 0;
    const int v0 = v == gdi::TA_BASELINE ? -m.ascent : v == gdi::TA_BOTTOM ? -height : 0;
    const Axes axes = AxesOf(s_.font.escapement);
    const QPoint ref(x, y);
    const bool vertical = IsVerticalRun(s_.font);

    int offset = u0;
    std::size_t len = 1;
    for (std::size_t i = 0; i < text.size(); i += len) {
        const char32_t c = CodePointAt(text, i, len);
        TextCell cell;
        cell.text.assign(text.substr(i, len));
        cell.advance = adv[i] + (len == 2 ? adv[i + 1] : 0);
        cell.form = vertical ? VerticalForm(metrics_, s_.font, c) : CellForm::Along;
        // An upright character's em box lies against the text's top edge, the column's right side.
        const int across = cell.form == CellForm::Along ? height : m.em;
        cell.box = MapBox(ref, axes, offset, offset + cell.advance, v0, v0 + across);
        // The origin lies on the baseline, one ascent below the text's top.
        cell.origin = Map(ref, axes, offset, v0 + m.ascent);
        op.cells.push_back(std::move(cell));
        offset += op.cells.back().advance;
    }
    if (s_.bkMode == gdi::OPAQUE && width > 0) op.opaque = MapBox(ref, axes, u0, u0 + width, v0, v0 + height);
    return op;
}

void TCanvas::EmitText(TextOp op, unsigned options, const QRect* rect) {
    // A given rectangle replaces the background LayOut worked out; ETO_OPAQUE without a rectangle
    // leaves no background at all.
    if (rect && (options & gdi::ETO_OPAQUE)) op.opaque = rect->normalized();
    else if (options & gdi::ETO_OPAQUE) op.opaque.reset();
    if (rect && (options & gdi::ETO_CLIPPED)) op.clip = rect->normalized();
    // Empty text still goes out when it has a background, which lets a caller fill a rectangle
    // with no characters.
    if (op.cells.empty() && !op.opaque) return;
    sink_.Draw(std::move(op));
}

void TCanvas::TextOut(int x, int y, std::u16string_view text) { EmitText(LayOut(x, y, text, nullptr), 0, nullptr); }

void TCanvas::ExtTextOut(int x, int y, unsigned options, const QRect* rect, std::u16string_view text, const int* dx) {
    TextOp op = LayOut(x, y, text, dx);
    // With ETO_OPAQUE the rectangle is the background; the text's own box is not filled.
    if (options & gdi::ETO_OPAQUE) op.opaque.reset();
    EmitText(std::move(op), options, rect);
}

namespace {

struct DrawLine {
    std::u16string text;
    int width = 0;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// A line may break after blanks and before or after an upright (two-byte) character, never
// inside a surrogate pair. A word wider than the room stays whole; blanks at a break are dropped.
std::vector<std::u16string> BreakWords(const std::u16string& para, const std::vector<int>& adv, int room) {
    // Fills lines greedily. With every character 5 wide and room 12, "ab cd" overruns at c, goes
    // back to the break before it and gives "ab" and "cd".
    std::vector<std::u16string> pieces;
    std::size_t lineStart = 0;
    while (lineStart < para.size()) {
        int w = 0;
        std::size_t lastBreak = 0, cut = para.size(), len = 1;
        bool prevUpright = false;
        for (std::size_t i = lineStart; i < para.size(); i += len) {
            const bool upright = StandsUpright(CodePointAt(para, i, len));
            // A break lies before character i. None is allowed before a blank, so blanks gather at
            // the line's end, where they are cut off, nor at lineStart, which would give an empty
            // piece.
            const bool canBreak = i > lineStart && !IsBlank(para[i]) && (IsBlank(para[i - 1]) || upright || prevUpright);
            if (canBreak) lastBreak = i;
            prevUpright = upright;
            w += adv[i] + (len == 2 ? adv[i + 1] : 0);
            // A blank may overrun the room, as it will be dropped if the line ends there.
            if (w > room && !IsBlank(para[i])) {
                if (lastBreak > lineStart) {
                    cut = lastBreak;
                    break;
                }
                // the first word is too wide: it ends at the next chance to break
                for (std::size_t k = i + len, lk = 1; k < para.size(); k += lk) {
                    // prevUpright still describes the character at i here, so a break straight
                    // after it is found: upright characters 10 wide in a room of 5 get a line
                    // each.
                    const bool up = StandsUpright(CodePointAt(para, k, lk));
                    if (!IsBlank(para[k]) && (IsBlank(para[k - 1]) || up || prevUpright)) {
                        cut = k;
                        break;
                    }
                    prevUpright = up;
                }
                break;
            }
        }
        std::u16string piece = para.substr(lineStart, cut - lineStart);
        while (!piece.empty() && IsBlank(piece.back())) piece.pop_back();
        pieces.push_back(std::move(piece));
        // Every cut lies beyond lineStart, so the loop moves on. Blanks are skipped only after a
        // cut; those that open the paragraph stay.
        lineStart = cut;
        while (lineStart < para.size() && IsBlank(para[lineStart])) ++lineStart;
    }
    // An empty paragraph still gives one empty line, which keeps its height in the text.
    if (pieces.empty()) pieces.emplace_back();
    return pieces;
}

}  // namespace

int TCanvas::DrawText(std::u16string_view input, QRect& rect, unsigned format) {
    using namespace gdi;
    std::u16string text;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (!(format & DT_NOPREFIX) && input[i] == u'&') {
            if (++i >= input.size()) break;  // "&&" draws one "&"; "&x" draws x
        }
        text.push_back(input[i]);
    }
    const bool single = format & DT_SINGLELINE;
    const int lineHeight = TextHeight(text);
    // QRect's right() is the last pixel inside, so 1 is added to get the width.
    const int room = rect.right() + 1 - rect.left();

    std::vector<DrawLine> lines;
    auto widthOf = [&](std::u16string_view s) {
        std::u16string_view t = s;
        while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);  // trailing blanks take no room
        return TextWidth(t);
    };
    std::size_t start = 0;
    // The test includes the end, so empty text makes one line and "a\n" makes two, the second one
    // empty.
    while (start <= text.size()) {
        std::size_t end = single ? text.size() : text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string para = text.substr(start, end - start);
        // On a single line the break characters vanish without a space: "a\r\nb" becomes "ab".
        if (single) std::erase_if(para, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        if (!single && (format & DT_WORDBREAK)) {
            for (const std::u16string& piece : BreakWords(para, CharAdvances(para), room)) lines.push_back({piece, widthOf(piece)});
        } else {
            lines.push_back({para, widthOf(para)});
        }
        if (end >= text.size()) break;
        // "\r\n" counts as one break, a lone "\r" or "\n" as one each.
        start = end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
    }

    const int total = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        // With DT_WORDBREAK the lines were already broken to the incoming rectangle's width, so
        // the caller must set it even when only measuring. A widest line of 30 at left 10 gives
        // right 39.
        int widest = 0;
        for (const DrawLine& l : lines) widest = std::max(widest, l.width);
        rect.setRight(rect.left() + widest - 1);
        rect.setBottom(rect.top() + total - 1);
        return total;
    }

    int y = rect.top();
    // Text higher than the rectangle starts above it: heights 10 and 16 give an offset of -3.
    if (single && (format & DT_VCENTER)) y = rect.top() + (rect.height() - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM)) y = rect.bottom() + 1 - lineHeight;

    // x and y below are top left corners of upright lines, so the caller's alignment and
    // escapement are set aside and come back with RestoreDC.
    SaveDC();
    s_.textAlign = TA_LEFT | TA_TOP;
    s_.font.escapement = s_.font.orientation = 0;
    const QRect clip = rect;
    for (const DrawLine& l : lines) {
        int x = rect.left();
        if (format & DT_CENTER) x = rect.left() + (room - l.width) / 2;
        else if (format & DT_RIGHT) x = rect.right() + 1 - l.width;
        // An empty line draws nothing but still moves y down.
        if (!l.text.empty()) ExtTextOut(x, y, (format & DT_NOCLIP) ? 0u : unsigned(ETO_CLIPPED), &clip, l.text, nullptr);
        y += lineHeight;
    }
    RestoreDC();
    return total;
}

bool ExtTextOutWide(TCanvas& canvas, int x, int y, const int* advances, int count, const char16_t* text,
                    const QRect* clipRect, unsigned options) {
    // A negative count is taken as 0; converted to an unsigned size it would be huge. With null
    // advances the font's own are used.
    canvas.ExtTextOut(x, y, options, clipRect, std::u16string_view(text, count > 0 ? std::size_t(count) : 0), advances);
    return true;
}

void SetFontWidthRatio(TCanvas& canvas, double ratio) {
    AppFont font = canvas.Font();
    if (ratio == 0 || ratio == 1) {
        font.width = 0;
    } else {
        // The ratio applies to the width set now, so calls add up: from an average of 8, a ratio
        // of 0.5 gives 4 and a second one 2. The lower bound of 1 matters because a width of 0
        // means the face's own.
        const int current = font.width > 0 ? font.width : canvas.FontMetrics().aveCharWidth;
        font.width = std::max(1, int(std::trunc(ratio * current + 0.5)));
    }
    canvas.SetFont(font);
}

// ---- shapes ----

void TCanvas::MoveTo(int x, int y) {
    pos_ = QPoint(x, y);
    // No point is stored yet; the next line or curve records the start, so moves in a row leave no
    // stray points.
    if (inPath_) figureOpen_ = false;
}

void TCanvas::LineTo(int x, int y) {
    const QPoint to(x, y);
    if (inPath_) {
        AddPathPoint(to, gdi::PT_LINETO);
    } else {
        sink_.Draw(LineOp{{pos_, to}, s_.pen});
    }
    pos_ = to;
}

void TCanvas::Polyline(const std::vector<QPoint>& points) {
    if (points.size() < 2) return;
    if (inPath_) {
        // MoveTo begins a new figure, so the polyline is not joined to the line before it.
        MoveTo(points[0].x(), points[0].y());
        for (std::size_t i = 1; i < points.size(); ++i) AddPathPoint(points[i], gdi::PT_LINETO);
        return;
    }
    sink_.Draw(LineOp{points, s_.pen});
}

ShapeOp TCanvas::Shape(ShapeKind kind, const QRect& rect) const {
    ShapeOp op;
    op.kind = kind;
    op.rect = rect;
    op.fillMode = s_.polyFillMode;
    op.pen = s_.pen;
    op.brush = s_.brush;
    return op;
}

void TCanvas::Polygon(const std::vector<QPoint>& points) {
    if (points.size() < 2) return;
    QPolygon poly;
    for (QPoint p : points) poly << p;
    ShapeOp op = Shape(ShapeKind::Polygon, poly.boundingRect());
    op.points = points;
    sink_.Draw(std::move(op));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    sink_.Draw(Shape(ShapeKind::Rectangle, NormalRect(left, top, right, bottom)));
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    ShapeOp op = Shape(ShapeKind::RoundRect, NormalRect(left, top, right, bottom));
    op.corner = QSize(ellipseWidth, ellipseHeight);
    sink_.Draw(std::move(op));
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    sink_.Draw(Shape(ShapeKind::Ellipse, NormalRect(left, top, right, bottom)));
}

void TCanvas::FillRect(const QRect& rect) {
    ShapeOp op = Shape(ShapeKind::FillRect, rect.normalized());
    // Changes the operation's copy only; the canvas keeps its pen.
    op.pen.style = PenStyle::Clear;
    sink_.Draw(std::move(op));
}

void TCanvas::StretchDraw(const QRect& dest, const QImage& image) {
    if (image.isNull() || dest.isEmpty()) return;
    sink_.Draw(ImageOp{dest, image});
}

void TCanvas::DrawList(const DisplayList& list, const QRect& dest) {
    if (list.IsEmpty() || dest.isEmpty()) return;
    // The operation owns a copy, so the caller may change or drop its list afterwards.
    sink_.Draw(ListOp{dest, std::make_shared<const DisplayList>(list)});
}

// ---- clipping ----

void TCanvas::SetClip(std::optional<QRegion> clip) {
    // An unchanged clip sends no operation; an empty optional lifts the clipping.
    if (clip == s_.clip) return;
    s_.clip = std::move(clip);
    sink_.Draw(ClipOp{s_.clip});
}

void TCanvas::SelectClipRgn(const std::optional<QRegion>& region) { SetClip(region); }

std::optional<QRect> TCanvas::VisibleRect() const {
    std::optional<QRect> area = sink_.VisibleArea();
    // Uses the clip's bounding rectangle, so for a region of several parts the result may be
    // larger than what really shows.
    if (s_.clip) area = area ? area->intersected(s_.clip->boundingRect()) : s_.clip->boundingRect();
    return area;
}

void TCanvas::IntersectClipRect(int left, int top, int right, int bottom) {
    const QRegion r(NormalRect(left, top, right, bottom));
    SetClip(s_.clip ? s_.clip->intersected(r) : r);
}

// ---- paths ----

void TCanvas::BeginPath() {
    pathPoints_.clear();
    pathTypes_.clear();
    inPath_ = true;
    figureOpen_ = false;
}

// The points stay for the call that strokes, fills or converts the path.
void TCanvas::EndPath() { inPath_ = false; }

void TCanvas::AbortPath() {
    inPath_ = false;
    pathPoints_.clear();
    pathTypes_.clear();
}

void TCanvas::AddPathPoint(QPoint p, std::uint8_t type) {
    // Opens a figure at the pen position when its first line or curve comes: after MoveTo(0, 0),
    // LineTo(10, 0) stores both points. Callers must therefore move pos_ only after this call.
    if (!figureOpen_) {
        pathPoints_.push_back(pos_);
        pathTypes_.push_back(gdi::PT_MOVETO);
        figureStart_ = pos_;
        figureOpen_ = true;
    }
    pathPoints_.push_back(p);
    pathTypes_.push_back(type);
}

void TCanvas::CloseFigure() {
    if (!inPath_ || !figureOpen_ || pathTypes_.empty()) return;
    // Closing adds no point but marks the last one. The pen returns to the figure's start, where a
    // following line would open a new figure.
    pathTypes_.back() |= gdi::PT_CLOSEFIGURE;
    figureOpen_ = false;
    pos_ = figureStart_;
}

void TCanvas::PolyBezierTo(const std::vector<QPoint>& points) {
    // Points beyond the last full group of three are ignored: of 7, 6 are used.
    const std::size_t n = points.size() / 3 * 3;
    if (n == 0) return;
    if (!inPath_) {
        // Outside a path the curve is drawn at once by way of a temporary one, which discards a
        // path ended but not yet used. BeginPath sets inPath_, so the inner call does not come
        // back here.
        BeginPath();
        PolyBezierTo(points);
        EndPath();
        StrokePath();
        return;
    }
    for (std::size_t i = 0; i < n; ++i) AddPathPoint(points[i], gdi::PT_BEZIERTO);
    pos_ = points[n - 1];
}

void TCanvas::FlattenPath() {
    std::vector<QPoint> points;
    std::vector<std::uint8_t> types;
    for (std::size_t i = 0; i < pathPoints_.size(); ++i) {
        const std::uint8_t t = pathTypes_[i] & ~gdi::PT_CLOSEFIGURE;
        if (t == gdi::PT_BEZIERTO && i + 2 < pathPoints_.size() && !points.empty()) {
            std::vector<QPointF> flat;
            Flatten(QPointF(points.back()), QPointF(pathPoints_[i]), QPointF(pathPoints_[i + 1]), QPointF(pathPoints_[i + 2]), flat);
            for (const QPointF& f : flat) {
                const QPoint p(int(std::lround(f.x())), int(std::lround(f.y())));
                // Rounding can repeat a point, which is dropped. One that falls on the figure's
                // start is kept, because the lines after this loop overwrite the last entry and
                // would otherwise turn the PT_MOVETO into a line.
                if (p == points.back() && types.back() != gdi::PT_MOVETO) continue;
                points.push_back(p);
                types.push_back(gdi::PT_LINETO);
            }
            points.back() = pathPoints_[i + 2];
            // The curve's close mark moves to its last line, so a closed figure stays closed.
            types.back() = gdi::PT_LINETO | (pathTypes_[i + 2] & gdi::PT_CLOSEFIGURE);
            i += 2;
        } else {
            points.push_back(pathPoints_[i]);
            types.push_back(pathTypes_[i]);
        }
    }
    pathPoints_ = std::move(points);
    pathTypes_ = std::move(types);
}

int TCanvas::GetPath(std::vector<QPoint>* points, std::vector<std::uint8_t>* types) const {
    // Either pointer may be null; the count is returned even when both are.
    if (points) *points = pathPoints_;
    if (types) *types = pathTypes_;
    return int(pathPoints_.size());
}

void TCanvas::EndPathUse() {
    // Every use of the path by stroke, fill or region ends here, so a path serves once; to do
    // both, StrokeAndFillPath sends them in one operation.
    pathPoints_.clear();
    pathTypes_.clear();
}

void TCanvas::StrokePath() {
    if (!pathPoints_.empty()) {
        sink_.Draw(PathOp{pathPoints_, pathTypes_, true, false, s_.polyFillMode, s_.pen, s_.brush});
    }
    EndPathUse();
}

void TCanvas::FillPath() {
    if (!pathPoints_.empty()) {
        sink_.Draw(PathOp{pathPoints_, pathTypes_, false, true, s_.polyFillMode, s_.pen, s_.brush});
    }
    EndPathUse();
}

void TCanvas::StrokeAndFillPath() {
    if (!pathPoints_.empty()) {
        sink_.Draw(PathOp{pathPoints_, pathTypes_, true, true, s_.polyFillMode, s_.pen, s_.brush});
    }
    EndPathUse();
}

QPainterPath TCanvas::CurrentPath() const {
    // Regions cover whole pixels: the path runs along pixel edges here.
    QPainterPath path;
    path.setFillRule(s_.polyFillMode == gdi::WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    for (std::size_t i = 0; i < pathPoints_.size(); ++i) {
        const std::uint8_t t = pathTypes_[i] & ~gdi::PT_CLOSEFIGURE;
        if (t == gdi::PT_MOVETO) path.moveTo(pathPoints_[i]);
        else if (t == gdi::PT_BEZIERTO && i + 2 < pathPoints_.size()) {
            path.cubicTo(pathPoints_[i], pathPoints_[i + 1], pathPoints_[i + 2]);
            i += 2;
        } else path.lineTo(pathPoints_[i]);
        // After a curve i stands on its third point, the one CloseFigure marks.
        if (pathTypes_[i] & gdi::PT_CLOSEFIGURE) path.closeSubpath();
    }
    return path;
}

QRegion TCanvas::PathToRegion() {
    QRegion region;
    const QPainterPath path = CurrentPath();
    // Qt puts subpaths that overlap into one polygon, so the fill rule can still cut holes between
    // them; the separate polygons are then united.
    for (const QPolygonF& poly : path.toFillPolygons())
        region = region.united(QRegion(poly.toPolygon(), path.fillRule()));
    EndPathUse();
    return region;
}

void TCanvas::SelectClipPath(int mode) {
    // Taken before the mode is looked at, so the path is used up in every case.
    const QRegion path = PathToRegion();
    using namespace gdi;
    if (mode == RGN_COPY || !s_.clip) {
        SetClip(mode == RGN_DIFF ? std::optional<QRegion>() : std::optional<QRegion>(path));
        return;
    }
    // c refers to the clip inside s_; each case builds its new region completely before SetClip
    // replaces that clip.
    const QRegion& c = *s_.clip;
    switch (mode) {
    case RGN_AND: SetClip(c.intersected(path)); break;
    case RGN_OR: SetClip(c.united(path)); break;
    case RGN_XOR: SetClip(c.xored(path)); break;
    case RGN_DIFF: SetClip(c.subtracted(path)); break;
    default: break;
    }
}

// The painter must be active, as its device is dereferenced here. canvas_ keeps a reference to
// sink_, so sink_ must stay declared first in the class.
PainterCanvas::PainterCanvas(QPainter& painter)
    : sink_(painter, IsRasterDevice(*painter.device())), canvas_(sink_, QtMetrics(), CapsOf(*painter.device())) {}

}  // namespace qv
