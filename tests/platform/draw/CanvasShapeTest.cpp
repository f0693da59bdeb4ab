// Pens, brushes, shapes, clipping and paths: what the canvas records, and how the QPainter backend
// puts it on pixels (the system's conventions: a line leaves out its last pixel, a rectangle's
// right and bottom edges are exclusive).
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"
#include "platform/testing/InkBoxes.h"

namespace {

using namespace qv;
using namespace qv::gdi;

// A new QImage holds undefined pixels, so the fill has to come before any drawing or measuring.
// White counts as no ink in the checks below.
QImage White(int w = 100, int h = 100) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Searches the whole image, after a conversion to 8-bit grey, for the box that encloses the drawn
// pixels. The result is in image coordinates and is empty when the image is still blank, so
// callers test has_value() before they read an edge.
std::optional<QRect> Ink(const QImage& image) {
    return InkBox(image.convertToFormat(QImage::Format_Grayscale8), QRect(0, 0, image.width(), image.height()));
}

// Each drawing call is checked through the operation it leaves in the list, without any painter.
// The pen and brush are changed between calls, so an operation has to carry the state it was drawn
// with.
TEST(Shapes, RecordedWithTheirPenAndBrush) {
    FixedTextMetrics metrics;
    DisplayList list;
    TCanvas canvas(list, metrics);
    canvas.Pen() = TPen{Rgb(0, 0, 255), 3, PenStyle::InsideFrame};
    canvas.Brush() = TBrush{Rgb(0, 255, 0), BrushStyle::Solid};
    canvas.Rectangle(30, 40, 10, 20);  // corners in any order
    canvas.Brush().style = BrushStyle::Clear;
    canvas.RoundRect(0, 0, 50, 40, 8, 6);
    canvas.Ellipse(5, 5, 15, 25);
    canvas.MoveTo(1, 2);
    canvas.LineTo(11, 2);
    // Five calls follow the first brush setup, but MoveTo moves the pen position without recording
    // anything, which leaves four operations. The assertion stops the test here because the lines
    // below index into the list.
    ASSERT_EQ(list.Ops().size(), 4u);
    const auto& rect = std::get<ShapeOp>(list.Ops()[0]);
    EXPECT_EQ(rect.kind, ShapeKind::Rectangle);
    // The corners (30, 40) and (10, 20) are sorted first: left 10, top 20, then 30 - 10 = 20 wide
    // and 40 - 20 = 20 high.
    EXPECT_EQ(rect.rect, QRect(10, 20, 20, 20));
    EXPECT_EQ(rect.pen, (TPen{Rgb(0, 0, 255), 3, PenStyle::InsideFrame}));
    EXPECT_EQ(rect.brush.color, Rgb(0, 255, 0));
    const auto& round = std::get<ShapeOp>(list.Ops()[1]);
    EXPECT_EQ(round.corner, QSize(8, 6));
    EXPECT_EQ(round.brush.style, BrushStyle::Clear);
    EXPECT_EQ(std::get<ShapeOp>(list.Ops()[2]).rect, QRect(5, 5, 10, 20));
    EXPECT_EQ(std::get<LineOp>(list.Ops()[3]).points, (std::vector<QPoint>{{1, 2}, {11, 2}}));
    EXPECT_EQ(canvas.PenPos(), QPoint(11, 2));
}

// One drawing and the box its ink should fill. The drawing is a plain function pointer, so the
// lambdas in the table cannot capture anything.
struct PixelCase {
    const char* name;
    void (*draw)(TCanvas&);
    QRect ink;
};

// Each drawing goes through a PainterCanvas onto its own white image, and the box around the ink
// is compared edge by edge with the table. The boxes are given as left, top, width and height,
// while Rectangle and Ellipse take two corners: 10, 10, 20, 30 becomes a box 10 wide and 20 high.
TEST(Shapes, PixelsFollowTheSystemsConventions) {
    const PixelCase cases[] = {
        {"line leaves out its last pixel", [](TCanvas& c) { c.MoveTo(10, 5); c.LineTo(30, 5); }, QRect(10, 5, 20, 1)},
        {"vertical line", [](TCanvas& c) { c.MoveTo(7, 10); c.LineTo(7, 40); }, QRect(7, 10, 1, 30)},
        {"rectangle outline", [](TCanvas& c) { c.Brush().style = BrushStyle::Clear; c.Rectangle(10, 10, 20, 30); }, QRect(10, 10, 10, 20)},
        {"filled rectangle", [](TCanvas& c) { c.Pen().style = PenStyle::Clear; c.Brush().color = kBlack; c.FillRect(QRect(5, 6, 7, 8)); }, QRect(5, 6, 7, 8)},
        {"inside-frame pen stays inside", [](TCanvas& c) {
             c.Brush().style = BrushStyle::Clear;
             // A pen 5 wide centred on the edge would reach about 2 pixels outside the rectangle,
             // more than the one pixel allowed below. The inside-frame style has to keep the ink
             // within 60 - 20 = 40 by 50 - 20 = 30.
             c.Pen() = TPen{kBlack, 5, PenStyle::InsideFrame};
             c.Rectangle(20, 20, 60, 50);
         }, QRect(20, 20, 40, 30)},
        {"ellipse", [](TCanvas& c) { c.Brush().style = BrushStyle::Clear; c.Ellipse(10, 10, 50, 30); }, QRect(10, 10, 40, 20)},
        {"stretched image", [](TCanvas& c) {
             QImage black(2, 3, QImage::Format_RGB32);
             black.fill(Qt::black);
             c.StretchDraw(QRect(20, 30, 40, 30), black);
         }, QRect(20, 30, 40, 30)},
        {"dotted line spans its length", [](TCanvas& c) {
             c.Pen().style = PenStyle::Dot;
             c.MoveTo(10, 5);
             // The line covers 43 - 10 = 33 pixels: five pairs of dot and gap take 30, and the
             // remaining 3 are a full dot. A length that stopped in a gap would give a shorter ink
             // box.
             c.LineTo(43, 5);  // 3 on, 3 off: the last dot ends the line
         }, QRect(10, 5, 33, 1)},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = White();
        {
            // The inner block ends the painter before the image is read. The canvas is declared
            // after the painter it draws with, so it is destroyed first.
            QPainter painter(&image);
            PainterCanvas pc(painter);
            c.draw(pc.Canvas());
        }
        const auto ink = Ink(image);
        ASSERT_TRUE(ink.has_value());
        // QRect::right() is left + width - 1, so the first line, 20 pixels from x = 10, is
        // expected to end at 29. Each edge may be off by one pixel to allow for rasterising.
        EXPECT_NEAR(ink->left(), c.ink.left(), 1);
        EXPECT_NEAR(ink->top(), c.ink.top(), 1);
        EXPECT_NEAR(ink->right(), c.ink.right(), 1);
        EXPECT_NEAR(ink->bottom(), c.ink.bottom(), 1);
    }
}

// Counts the dark pixels of a 60-pixel line. Dash repeats every 24 pixels: two rounds give 36, and
// the 12 left over are all drawn, making 48. DashDot also repeats every 24, with 12 drawn: two
// rounds give 24, and the last 12 pixels add a dash of 9, making 33.
TEST(Shapes, StyledPensLeaveGaps) {
    const struct {
        PenStyle style;
        int inkOf60;  // pixels of a 60-pixel line that are drawn
    } cases[] = {  // 3 on 3 off; 18 on 6 off; 9 on, 6 off, 3 on, 6 off
        {PenStyle::Solid, 60}, {PenStyle::Dot, 30}, {PenStyle::Dash, 48}, {PenStyle::DashDot, 33}};
    for (const auto& c : cases) {
        QImage image = White();
        {
            QPainter painter(&image);
            PainterCanvas pc(painter);
            pc.Canvas().Pen().style = c.style;
            pc.Canvas().MoveTo(0, 10);
            pc.Canvas().LineTo(60, 10);
        }
        int ink = 0;
        // The line lies on row 10, so one row is enough. Each comparison adds 1 for a pixel darker
        // than mid-grey and 0 otherwise.
        for (int x = 0; x < 100; ++x) ink += qGray(image.pixel(x, 10)) < 128;
        EXPECT_NEAR(ink, c.inkOf60, 2) << int(c.style);
    }
}

// The same recording is played twice onto one image: the second pass has to undo the first
// exactly, since XOR with the same colour restores what was there.
TEST(Shapes, XorOnRasterDevicesOnly) {
    FixedTextMetrics metrics;
    DisplayList list;
    TCanvas canvas(list, metrics);
    canvas.Pen().mode = PenMode::Xor;
    canvas.Pen().color = kWhite;  // white XOR white paper = black
    canvas.Brush().style = BrushStyle::Clear;
    canvas.Rectangle(10, 10, 40, 40);

    QImage image = White();
    {
        QPainter painter(&image);
        list.Play(painter, QPoint(0, 0));
    }
    EXPECT_TRUE(Ink(image).has_value());  // drawn once: visible
    {
        QPainter painter(&image);
        list.Play(painter, QPoint(0, 0));
    }
    EXPECT_FALSE(Ink(image).has_value());  // drawn again: gone

    QImage other = White();
    {
        QPainter painter(&other);
        // The list is fed to the sink one operation at a time, so that the flag can be passed as
        // false. XOR needs the pixels already on the device, and here no ink may appear.
        PainterSink printer(painter, false);  // a device that cannot be read back
        for (const DrawOp& op : list.Ops()) printer.Execute(op);
    }
    EXPECT_FALSE(Ink(other).has_value());
}

TEST(Clipping, RegionsIntersectAndRestore) {
    FixedTextMetrics metrics;
    DisplayList list;
    TCanvas canvas(list, metrics);
    canvas.IntersectClipRect(0, 0, 50, 50);
    canvas.SaveDC();
    canvas.IntersectClipRect(25, 25, 100, 100);
    // The clip calls take edges, while QRegion takes a position and a size: 0 to 50 cut by 25 to
    // 100 leaves 25 to 50, which is 25 wide and 25 high.
    EXPECT_EQ(canvas.ClipRegion(), QRegion(25, 25, 25, 25));
    canvas.RestoreDC();
    EXPECT_EQ(canvas.ClipRegion(), QRegion(0, 0, 50, 50));
    canvas.SelectClipRgn(std::nullopt);
    // SaveDC records nothing. The two intersections, the restore and the lifting of the clip each
    // leave one ClipOp, and each holds the complete resulting region, not the change.
    ASSERT_EQ(list.Ops().size(), 4u);
    EXPECT_EQ(std::get<ClipOp>(list.Ops()[1]).region, QRegion(25, 25, 25, 25));
    EXPECT_EQ(std::get<ClipOp>(list.Ops()[2]).region, QRegion(0, 0, 50, 50));
    EXPECT_FALSE(std::get<ClipOp>(list.Ops()[3]).region.has_value());

    // Restoring a state without clipping lifts the clip on the device too.
    canvas.SaveDC();
    canvas.IntersectClipRect(1, 1, 2, 2);
    canvas.RestoreDC();
    // The intersection is the fifth operation and the restore the sixth. The restore must be
    // recorded even though there is no region to go back to; otherwise playback would keep the
    // small clip.
    ASSERT_EQ(list.Ops().size(), 6u);
    EXPECT_FALSE(std::get<ClipOp>(list.Ops()[5]).region.has_value());

    // Played back, a fill is cut to the clip.
    canvas.IntersectClipRect(10, 10, 20, 20);
    canvas.Brush().color = kBlack;
    canvas.FillRect(QRect(0, 0, 100, 100));
    QImage image = White();
    {
        QPainter painter(&image);
        list.Play(painter, QPoint(0, 0));
    }
    EXPECT_EQ(Ink(image), QRect(10, 10, 10, 10));

    // A shaped clip after the clip was lifted still cuts (a picture mask drawn twice).
    DisplayList shaped;
    TCanvas twice(shaped, metrics);
    twice.Brush().color = kBlack;
    for (int x : {0, 50}) {
        // Each round selects its ellipse with no clip in force, so the second circle is not cut by
        // the first.
        twice.SelectClipRgn(QRegion(x, 0, 40, 40, QRegion::Ellipse));
        twice.FillRect(QRect(x, 0, 40, 40));
        twice.SelectClipRgn(std::nullopt);
    }
    image = White();
    {
        QPainter painter(&image);
        shaped.Play(painter, QPoint(0, 0));
    }
    for (int x : {0, 50}) {
        EXPECT_EQ(qGray(image.pixel(x + 20, 20)), 0) << x;
        // The pixel lies 19 left of and 19 above the centre, about 27 away, and so outside the
        // radius of 20.
        EXPECT_EQ(qGray(image.pixel(x + 1, 1)), 255) << x;  // a corner outside the ellipse
    }
}

// What a canvas can still change on its device: a recording without a clip may be played
// anywhere; a painter's device and clip count in the canvas's coordinates, through its transform.
TEST(Clipping, VisibleRectOfTheDeviceAndTheClips) {
    FixedTextMetrics metrics;
    DisplayList list(QSize(100, 100));
    TCanvas recording(list, metrics);
    // The list has a size of 100 by 100, yet that does not count as a limit: without a clip there
    // is no visible rectangle to report.
    EXPECT_FALSE(recording.VisibleRect().has_value());
    recording.IntersectClipRect(10, 20, 60, 50);
    EXPECT_EQ(recording.VisibleRect(), QRect(10, 20, 50, 30));

    struct Case {
        const char* name;
        QTransform transform;
        std::optional<QRect> painterClip;  // in the painter's coordinates after its transform
        std::optional<QRect> canvasClip;
        QRect visible;
    };
    const Case cases[] = {
        {"the device", QTransform(), std::nullopt, std::nullopt, QRect(0, 0, 200, 100)},
        {"the painter's clip", QTransform(), QRect(30, 40, 50, 20), std::nullopt, QRect(30, 40, 50, 20)},
        {"both clips", QTransform(), QRect(30, 40, 50, 20), QRect(0, 0, 60, 100), QRect(30, 40, 30, 20)},
        {"moved", QTransform::fromTranslate(-500, 25), std::nullopt, std::nullopt, QRect(500, -25, 200, 100)},
        // Halved: twice as much of the canvas fits, and one more pixel on each side.
        {"scaled", QTransform::fromScale(0.5, 0.5), std::nullopt, std::nullopt, QRect(-1, -1, 402, 202)},
        {"scaled and clipped", QTransform::fromScale(2, 2), QRect(10, 10, 20, 10), std::nullopt, QRect(9, 9, 22, 12)},
    };
    // Device and clip are taken back through the transform into canvas coordinates. Moved by
    // (-500, 25), device x = 0 is canvas x = 500 and y = 0 is -25. At half scale 200 by 100
    // becomes 400 by 200, and the extra pixel on each side makes it 402 by 202.
    for (const Case& c : cases) {
        QImage image = White(200, 100);
        QPainter painter(&image);
        // setClipRect reads its rectangle in the transform then in force, so the transform has to
        // be set first.
        painter.setTransform(c.transform);
        if (c.painterClip) painter.setClipRect(*c.painterClip);
        PainterCanvas canvas(painter);
        // The right and bottom edges are exclusive here, hence left + width. QRect::right() would
        // be one less and make the clip a pixel too narrow.
        if (c.canvasClip) canvas.Canvas().IntersectClipRect(c.canvasClip->left(), c.canvasClip->top(),
                                                            c.canvasClip->left() + c.canvasClip->width(),
                                                            c.canvasClip->top() + c.canvasClip->height());
        EXPECT_EQ(canvas.Canvas().VisibleRect(), c.visible) << c.name;
    }
}

TEST(Paths, PointTypesCloseBitAndFlattening) {
    FixedTextMetrics metrics;
    DisplayList list;
    TCanvas canvas(list, metrics);
    canvas.BeginPath();
    canvas.MoveTo(0, 0);
    canvas.LineTo(10, 0);
    canvas.LineTo(10, 10);
    canvas.CloseFigure();
    canvas.MoveTo(20, 20);
    canvas.PolyBezierTo({{30, 0}, {40, 40}, {50, 20}});
    canvas.EndPath();
    EXPECT_TRUE(list.IsEmpty());  // nothing is drawn while a path is open

    std::vector<QPoint> points;
    std::vector<std::uint8_t> types;
    // Three points from the first figure, one from the second MoveTo and three from the curve make
    // seven. CloseFigure adds no point.
    ASSERT_EQ(canvas.GetPath(&points, &types), 7);
    EXPECT_EQ(points, (std::vector<QPoint>{{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 0}, {40, 40}, {50, 20}}));
    // 6 is PT_MOVETO, 2 PT_LINETO and 4 PT_BEZIERTO. Closing the figure sets the bit 1 on its last
    // point, giving 2 | 1 = 3.
    EXPECT_EQ(types, (std::vector<std::uint8_t>{6, 2, 2 | 1, 6, 4, 4, 4}));

    canvas.FlattenPath();
    canvas.GetPath(&points, &types);
    // The three curve points are replaced by a larger number of line points ending at the same
    // place. The first four points stay as they were, so the loop starts at index 4 and the close
    // bit at index 2 survives.
    ASSERT_GT(points.size(), 7u);
    EXPECT_EQ(points.back(), QPoint(50, 20));
    for (std::size_t i = 4; i < types.size(); ++i) EXPECT_EQ(types[i], PT_LINETO);
    EXPECT_EQ(types[2], 3);

    canvas.StrokePath();
    ASSERT_EQ(list.Ops().size(), 1u);
    EXPECT_TRUE(std::get<PathOp>(list.Ops()[0]).stroke);
    EXPECT_EQ(canvas.GetPath(nullptr, nullptr), 0);  // used up
}

TEST(Paths, RegionsAndClipFromAPath) {
    FixedTextMetrics metrics;
    DisplayList list;
    TCanvas canvas(list, metrics);
    canvas.BeginPath();
    canvas.MoveTo(10, 10);
    canvas.LineTo(30, 10);
    canvas.LineTo(30, 20);
    canvas.LineTo(10, 20);
    canvas.CloseFigure();
    canvas.EndPath();
    EXPECT_EQ(canvas.PathToRegion(), QRegion(10, 10, 20, 10));

    canvas.IntersectClipRect(0, 0, 20, 100);
    canvas.BeginPath();
    canvas.MoveTo(10, 10);
    canvas.LineTo(30, 10);
    canvas.LineTo(30, 20);
    canvas.LineTo(10, 20);
    canvas.CloseFigure();
    canvas.EndPath();
    // The path spans x 10 to 30 and y 10 to 20. Combined by RGN_AND with the clip, which ends at x
    // = 20, it leaves a square of 10 by 10.
    canvas.SelectClipPath(RGN_AND);
    EXPECT_EQ(canvas.ClipRegion(), QRegion(10, 10, 10, 10));
}

TEST(Playback, StretchedIntoAnotherSize) {
    FixedTextMetrics metrics;
    DisplayList list(QSize(100, 100));
    TCanvas canvas(list, metrics);
    canvas.Pen().style = PenStyle::Clear;
    canvas.Brush().color = kBlack;
    canvas.FillRect(QRect(10, 20, 30, 40));
    QImage image = White(200, 200);
    {
        QPainter painter(&image);
        // A target rectangle scales the list's own size to fit: 100 into 50 halves everything, so
        // the fill at (10, 20), 30 by 40, lands at (5, 10), 15 by 20. A target point just shifts
        // it, to (110, 120). The two results lie in separate quarters of the image and are
        // measured separately.
        list.Play(painter, QRect(0, 0, 50, 50));  // half size
        list.Play(painter, QPoint(100, 100));     // unscaled
    }
    EXPECT_EQ(InkBox(image.convertToFormat(QImage::Format_Grayscale8), QRect(0, 0, 100, 100)), QRect(5, 10, 15, 20));
    EXPECT_EQ(InkBox(image.convertToFormat(QImage::Format_Grayscale8), QRect(100, 100, 100, 100)), QRect(110, 120, 30, 40));
}

TEST(Playback, AListInsideAnotherIsPlacedStretchedAndClipped) {
    FixedTextMetrics metrics;
    DisplayList inner(QSize(100, 100));
    {
        TCanvas canvas(inner, metrics);
        canvas.Pen().style = PenStyle::Clear;
        canvas.Brush().color = kBlack;
        canvas.IntersectClipRect(0, 0, 100, 50);  // its own clip lies within the outer one
        canvas.FillRect(QRect(0, 0, 100, 100));
        canvas.SelectClipRgn(std::nullopt);
    }
    DisplayList outer(QSize(200, 200));
    TCanvas canvas(outer, metrics);
    canvas.IntersectClipRect(0, 0, 30, 200);
    canvas.DrawList(inner, QRect(10, 10, 50, 50));  // half size
    canvas.SelectClipRgn(std::nullopt);
    canvas.DrawList(inner, QRect(100, 100, 100, 100));  // unscaled
    canvas.DrawList(DisplayList(QSize(5, 5)), QRect(0, 0, 5, 5));  // nothing recorded: nothing kept
    // Two clip changes and two placed lists are kept; the empty list adds nothing.
    EXPECT_EQ(outer.Ops().size(), 4u);
    QImage image = White(220, 220);
    {
        QPainter painter(&image);
        outer.Play(painter, QPoint(0, 0));
    }
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The inner clip keeps the upper 50 of 100 rows, which is 25 at half size. The list starts at
    // x = 10 and the outer clip ends at 30, so 20 of its 50 columns remain.
    EXPECT_EQ(InkBox(grey, QRect(0, 0, 100, 100)), QRect(10, 10, 20, 25));
    EXPECT_EQ(InkBox(grey, QRect(100, 100, 100, 100)), QRect(100, 100, 100, 50));
}

// The same line from x = 20 to 80 is stroked as a path with a pen 10 wide. Flat ends stop at the
// end points, giving 60 pixels; round ends add half the width on each side, 5 + 60 + 5 = 70. That
// difference of 5 is well beyond the one pixel allowed.
TEST(Pens, GeometricEndsFlatOrRound) {
    FixedTextMetrics metrics;
    const struct {
        PenEnds ends;
        QRect ink;
    } cases[] = {
        {PenEnds::Flat, QRect(20, 45, 60, 10)},
        {PenEnds::Round, QRect(15, 45, 70, 10)},
    };
    for (const auto& c : cases) {
        DisplayList list(QSize(100, 100));
        TCanvas canvas(list, metrics);
        canvas.Pen() = TPen{kBlack, 10, PenStyle::Solid, PenMode::Copy, c.ends};
        canvas.BeginPath();
        canvas.MoveTo(20, 50);
        canvas.LineTo(80, 50);
        canvas.EndPath();
        canvas.StrokePath();
        QImage image = White();
        {
            QPainter painter(&image);
            list.Play(painter, QPoint(0, 0));
        }
        const std::optional<QRect> ink = Ink(image);
        ASSERT_TRUE(ink.has_value());
        EXPECT_NEAR(ink->left(), c.ink.left(), 1) << int(c.ends);
        EXPECT_NEAR(ink->right(), c.ink.right(), 1) << int(c.ends);
        EXPECT_NEAR(ink->height(), c.ink.height(), 1) << int(c.ends);
    }
}

}  // namespace
