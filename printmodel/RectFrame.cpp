/*
 * Draws a single or double border with square or round corners over an optional fill, and works
 * out the room inside it and its reach outside. Drawing and the two calculations share the width
 * table but each has its own arithmetic, so a change to line spacing or corners in one must be
 * carried to the others. Changed settings are stored before the owner's event is raised, so a
 * handler sees the new state.
 */
#include "printmodel/RectFrame.h"

#include <algorithm>
#include <cmath>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"

namespace qv {
namespace {


// A negative by grows the rectangle, which OuterRect relies on.
TRect Shrunk(const TRect& r, int by) { return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

void Outline(TCanvas& canvas, const TRect& r, int corner) {
    if (corner > 0) canvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, corner, corner);
    else canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

}  // namespace

// An index of 7 gives the thick width, 10.
int TRectFrame::Width() const { return FrameLineWidths[std::min<int>(s_.LineWidth, 2)]; }

void TRectFrame::Assign(const TRectFrame& source) {
    const TFrameSettings& n = source.s_;
    // The differences must be taken before s_ is overwritten. Both events can follow from one
    // call.
    const bool frame = n.FrameLine != s_.FrameLine || n.LineCount != s_.LineCount || n.Corner != s_.Corner ||
                       n.LineWidth != s_.LineWidth || n.FrameColor != s_.FrameColor;
    const bool back = n.Back != s_.Back || n.BackColor != s_.BackColor;
    s_ = n;
    if (frame) FrameChanged();
    if (back) BackChanged();
}

// Setting an equal value returns early and raises no event.
#define QV_FRAME_SETTER(Name, Field, Type, Event) \
    void TRectFrame::Name(Type value) {            \
        if (s_.Field == value) return;             \
        s_.Field = value;                          \
        Event();                                   \
    }
QV_FRAME_SETTER(SetFrame, FrameLine, std::uint8_t, FrameChanged)
QV_FRAME_SETTER(SetLineCount, LineCount, std::uint8_t, FrameChanged)
QV_FRAME_SETTER(SetCorner, Corner, std::uint8_t, FrameChanged)
QV_FRAME_SETTER(SetLineWidth, LineWidth, std::uint8_t, FrameChanged)
QV_FRAME_SETTER(SetFrameColor, FrameColor, TColor, FrameChanged)
QV_FRAME_SETTER(SetBack, Back, std::uint8_t, BackChanged)
QV_FRAME_SETTER(SetBackColor, BackColor, TColor, BackChanged)
#undef QV_FRAME_SETTER

TFrameSettings TRectFrame::Read(StreamReader& reader) {
    // The stream order is not the order of the fields in TFrameSettings: Back comes second. Write
    // must keep the same sequence.
    TFrameSettings s;
    s.FrameLine = reader.Byte("枠線");
    s.Back = reader.Byte("背景");
    s.LineCount = reader.Byte("枠線の本数");
    s.Corner = reader.Byte("枠の角");
    s.LineWidth = reader.Byte("枠線の太さ");
    s.FrameColor = reader.Color("枠線の色");
    s.BackColor = reader.Color("背景色");
    return s;
}

void TRectFrame::Write(StreamWriter& writer) const {
    writer.Byte(s_.FrameLine);
    writer.Byte(s_.Back);
    writer.Byte(s_.LineCount);
    writer.Byte(s_.Corner);
    writer.Byte(s_.LineWidth);
    writer.Color(s_.FrameColor);
    writer.Color(s_.BackColor);
}

TRect TRectFrame::DrawFrame(TCanvas& canvas, const TRect& rect, double scale) const {
    // The caller's pen and brush stay as they were.
    canvas.SaveDC();
    // Draw has more than one return, so the canvas state is saved and restored around it here.
    const TRect inner = Draw(canvas, rect, scale);
    canvas.RestoreDC();
    return inner;
}

TRect TRectFrame::Draw(TCanvas& canvas, const TRect& rect, double scale) const {
    if (s_.FrameLine != 1) {
        if (s_.Back == 1) {
            canvas.Brush() = TBrush{s_.BackColor, BrushStyle::Solid};
            // A QRect made from two points includes both, hence the 1 taken off: edges 0 and 10
            // cover pixels 0 to 9.
            canvas.FillRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)));
        }
        return rect;
    }
    canvas.Brush() = s_.Back == 1 ? TBrush{s_.BackColor, BrushStyle::Solid} : TBrush{s_.BackColor, BrushStyle::Clear};
    // However small the scale, the border stays visible.
    int a = std::max(1, RoundHalfAwayInt(Width() * (long double)scale));
    TPen& pen = canvas.Pen();
    pen = TPen{};
    pen.color = s_.FrameColor;
    pen.width = a;
    // The pen's whole width falls inside the rectangle, so the border grows inwards and the room
    // left can be counted from the edge.
    pen.style = PenStyle::InsideFrame;
    TRect r = rect;
    const bool round = s_.Corner != 0;
    int corner = round ? RoundHalfAwayInt(std::min(r.Width(), r.Height()) / 5.0L) : 0;
    Outline(canvas, r, corner);
    if (s_.LineCount == 1) {
        // The inner line has half the outer width. At normal width a is 6 and b is 3, so the
        // shrink of 9 leaves a gap of 3; at thin width a is 2 and the shrink of 4 leaves a gap of
        // 2.
        const int b = std::max(1, a / 2);
        pen.width = b;
        r = Shrunk(r, s_.LineWidth != 0 ? a + b : 2 * a);
        if (!r.IsEmpty()) {
            if (round) corner = RoundHalfAwayInt(std::min(r.Width(), r.Height()) / (s_.LineWidth != 0 ? 6.0L : 5.0L));
            Outline(canvas, r, corner);
        }
        // r already starts at the inner line, so only that line's width is still to be taken off.
        a = b;
    }
    // Round corners need extra room. A 100 x 100 single thin border has corner 20 and a 2, so c is
    // 4 and the content starts 6 pixels in.
    const int c = round ? RoundHalfAwayInt(std::fabs(corner / 2.0L - a) / 2) : 0;
    return Shrunk(r, a + c);
}

TRect TRectFrame::ContentRect(const TRect& rect, double scale) const {
    const int a = RoundHalfAwayInt(Width() * (long double)scale);
    long double w = rect.Width(), h = rect.Height();
    int d, e;
    if (s_.LineCount != 1) {
        d = a;
        e = 10;
    } else if (s_.LineWidth == 0) {
        w -= 2 * a;
        h -= 2 * a;
        d = 5 * (a / 2);
        e = 10;
    } else {
        w -= 3 * (a / 2);
        h -= 3 * (a / 2);
        d = 2 * a;
        e = 12;
    }
    // The divisors 10 and 12 are twice Draw's 5 and 6, since half the corner size is wanted. For
    // the same 100 x 100 thin border this gives (10 - 2) / 2 = 4, and 6 with the line.
    const int f = s_.Corner != 0 ? std::max(0, RoundHalfAwayInt((std::min(w, h) / e - a) * 0.5L)) : 0;
    return Shrunk(rect, d + f);
}

TRect TRectFrame::OuterRect(const TRect& rect) const {
    const int q = Width();
    int g, x;
    if (s_.LineCount != 1) {
        g = q;
        x = 16;
    } else if (s_.LineWidth == 0) {
        g = (q / 2) * 5;
        x = 16;
    } else {
        g = 2 * q;
        x = 20;
    }
    // For a 100 x 60 rectangle with a single thin round border, 62 / 16 - 1 = 2.875 gives 3, so
    // each side moves out by 5.
    const int f = s_.Corner != 0 ? RoundHalfAwayInt((std::min(rect.Width(), rect.Height()) + q) / (long double)x - q / 2.0L) : 0;
    return Shrunk(rect, -(g + f));
}

}  // namespace qv
