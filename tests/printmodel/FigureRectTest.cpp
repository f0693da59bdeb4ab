// The figure object: its defaults and setters, the recording of each kind and line type, the
// gradation on screen and printer, its stream, and the same figures in a PDF as on the screen.
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"
#include "printmodel/FigureRect.h"
#include "platform/testing/InkBoxes.h"
#include "printmodel/PathUtils.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

// The same resolution both ways, everything else at its default. Callers keep the result in a
// local declared before the ScopedPrinterMetrics that uses it.
FixedPrinterMetrics Printer(int dpi) {
    FixedPrinterMetrics m;
    m.dpiX = m.dpiY = dpi;
    return m;
}

// Picks the operations of one type out of the recording, in drawing order. They are copies, so
// they stay usable after the figure is recorded again.
template <class Op>
std::vector<Op> OpsOf(const DisplayList& list) {
    std::vector<Op> ops;
    for (const DrawOp& op : list.Ops())
        if (const auto* o = std::get_if<Op>(&op)) ops.push_back(*o);
    return ops;
}

// The image starts white, so a white pixel in a test means that nothing was painted there, and the
// recording plays at its own size without scaling.
QImage Played(const DisplayList& list) {
    QImage image(list.Size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    list.Play(painter, QPoint(0, 0));
    return image;
}

TEST(FigureRect, TheDefaultIsASolidHorizontalBlackLineFiveWide) {
    // At 96 dpi one layout unit is one pixel, so the numbers below can be read straight from the
    // rectangle.
    const FixedPrinterMetrics printer = Printer(96);
    ScopedPrinterMetrics scope(printer);
    TFigureRect f;
    EXPECT_EQ(f.GetKind(), dkFigure);
    EXPECT_EQ(f.FigureKind(), fkLine);
    EXPECT_EQ(f.LineDirs(), ldHorizontal);
    EXPECT_EQ(f.LineType(), 0);
    EXPECT_EQ(f.LineWidth(), 5);
    EXPECT_EQ(f.LineColor(), kBlack);
    EXPECT_EQ(f.Frame(), 1);
    EXPECT_EQ(f.Back(), 0);
    f.SetLayoutRect({10, 10, 110, 30});
    f.Prepare(false);
    ASSERT_TRUE(f.Valid());
    // The recording is a square whose side is the longer side of the rectangle: 100 x 20 gives 100
    // x 100.
    EXPECT_EQ(f.Metafile().List().Size(), QSize(100, 100));
    const auto lines = OpsOf<LineOp>(f.Metafile().List());
    ASSERT_EQ(lines.size(), 1u);
    // The line runs at half the rectangle's height, 20 / 2 = 10, not at the middle of the square.
    EXPECT_EQ(lines[0].points, (std::vector<QPoint>{{0, 10}, {100, 10}}));
    EXPECT_EQ(lines[0].pen, (TPen{kBlack, 5, PenStyle::Solid}));
    EXPECT_EQ(f.Metafile().List().Ops().size(), 1u);

    // At 600 dpi the same line is recorded in the printer's pixels.
    const FixedPrinterMetrics fine = Printer(600);
    ScopedPrinterMetrics fineScope(fine);
    f.Prepare(true);
    // 100 x 600 / 96 = 625, and for the pen 5 x 600 / 96 = 31.25, which becomes 31.
    EXPECT_EQ(f.Metafile().List().Size(), QSize(625, 625));
    EXPECT_EQ(OpsOf<LineOp>(f.Metafile().List())[0].pen.width, 31);
}

TEST(FigureRect, PrintingRecordsAgainForAnotherResolution) {
    TFigureRect f;
    f.SetLayoutRect({96, 0, 192, 48});
    f.Prepare(false);  // shown at the default 96 dpi
    const FixedPrinterMetrics printer = Printer(600);
    ScopedPrinterMetrics scope(printer);
    // The printer rectangle has to be worked out before DrawPrinter, which places the figure by
    // it: 96 to 192 becomes 600 to 1200 at 600 dpi.
    f.CalcPrinterRect({0, 0}, true);
    DisplayList page(QSize(1500, 1000));
    FixedTextMetrics metrics;
    TCanvas canvas(page, metrics, {600, 600});
    f.DrawPrinter(canvas, 10, 20);
    const auto lists = OpsOf<ListOp>(page);
    ASSERT_EQ(lists.size(), 1u);
    // Left is 600 plus the offset 10, top 0 plus 20. The destination is the whole square, although
    // the figure is only 300 pixels high.
    EXPECT_EQ(lists[0].dest, QRect(610, 20, 600, 600));  // at its own size
    // The first recording was 96 wide; 600 shows that printing made a new one instead of
    // stretching it.
    EXPECT_EQ(f.Metafile().Width(), 600);
}

TEST(FigureRect, SettersMarkTheRecordingOnlyWhenTheyChangeSomething) {
    TFigureRect f;
    f.SetLayoutRect({0, 0, 50, 50});
    // Brings the recording up to date and tells whether that worked, so each step below starts
    // from a valid state.
    auto fresh = [&] {
        f.Prepare(false);
        return f.Valid();
    };
    ASSERT_TRUE(fresh());
    f.SetFrame(0);  // a straight line keeps its line
    EXPECT_EQ(f.Frame(), 1);
    EXPECT_TRUE(f.Valid());
    // The line types run from 0 to 4; the setter ignores 5 and keeps the old value.
    f.SetLineType(5);
    EXPECT_EQ(f.LineType(), 0);
    EXPECT_TRUE(f.Valid());
    // Both values are already the current ones, so nothing has to be drawn again.
    f.SetLineWidth(5);
    f.SetLineDirs(ldHorizontal);
    EXPECT_TRUE(f.Valid());
    f.SetLineType(4);
    EXPECT_EQ(f.LineType(), 4);
    EXPECT_FALSE(f.Valid());

    ASSERT_TRUE(fresh());
    f.SetFigureKind(fkEllipse);
    f.SetFrame(0);
    EXPECT_EQ(f.Frame(), 0);
    f.SetFigureKind(fkLine);  // back to a line: the line is drawn again
    EXPECT_EQ(f.Frame(), 1);
    f.SetDiameter(2, 1);  // only the two corner axes are set
    EXPECT_EQ(f.GetDiameter(2), 0);

    // The gradation follows only its own settings, and only while it is shown.
    ASSERT_TRUE(fresh());
    // There is no background yet, so the second colour cannot be seen and the gradation stays
    // valid.
    f.SetColor2(Rgb(0, 0, 255));
    EXPECT_TRUE(f.GradientValid());
    f.SetBack(1);
    f.SetGradation(1);
    EXPECT_FALSE(f.GradientValid());
    ASSERT_TRUE(fresh());
    EXPECT_TRUE(f.GradientValid());
    ASSERT_NE(f.ScreenGradient(), nullptr);
    f.SetAngle(45);
    EXPECT_FALSE(f.GradientValid());
    // Makes the gradation valid again, or the check after SetZoom would pass on what SetAngle left
    // behind.
    fresh();
    f.SetZoom(2);
    EXPECT_FALSE(f.GradientValid());
    EXPECT_TRUE(f.Valid());  // the recording is at the printer's resolution, whatever the zoom
}

TEST(FigureRect, NothingIsRecordedForNoDirectionsOrNoRectangle) {
    TFigureRect f;
    f.SetLayoutRect({0, 0, 50, 20});
    f.SetLineDirs(0);
    f.Prepare(false);
    // An empty recording still counts as done: with no directions there is nothing to draw, and
    // the figure is up to date.
    EXPECT_TRUE(f.Valid());
    EXPECT_TRUE(f.Metafile().List().IsEmpty());

    TFigureRect empty;
    empty.SetLayoutRect({10, 10, 10, 40});
    empty.Prepare(false);
    // Left equals right, so the width is 0. Here no recording is made and the figure stays
    // invalid, unlike the case above.
    EXPECT_FALSE(empty.Valid());
    EXPECT_TRUE(empty.Metafile().List().IsEmpty());
}

TEST(FigureRect, ASolidRhombusWithAnOutlineIsFilledInsideOnly) {
    TFigureRect f;
    f.SetLayoutRect({0, 0, 300, 100});
    f.SetFigureKind(fkRhombus);
    f.SetLineWidth(1);
    f.SetBack(1);
    f.SetColor1(Rgb(255, 0, 0));
    // Once with the outline and once without, since the fill must keep to the shape in both.
    for (std::uint8_t frame : {1, 0}) {
        f.SetFrame(frame);
        f.Prepare(false);
        const QImage image = Played(f.Metafile().List());
        EXPECT_EQ(image.pixel(150, 50), qRgb(255, 0, 0)) << int(frame);
        // At x = 60 the rhombus reaches 50 x 60 / 150 = 20 above and below the middle, from y = 30
        // to 70. So (60, 55) is inside, and (60, 10) in the list below is outside.
        EXPECT_EQ(image.pixel(60, 55), qRgb(255, 0, 0)) << int(frame);
        for (QPoint outside : {QPoint(2, 2), QPoint(297, 2), QPoint(2, 97), QPoint(297, 97), QPoint(60, 10)})
            EXPECT_EQ(image.pixel(outside), qRgb(255, 255, 255)) << int(frame) << " " << outside.x() << "," << outside.y();
        // The top corner is black from the outline, so it is checked only in the round that has
        // one.
        if (frame) { EXPECT_EQ(image.pixel(150, 0), qRgb(0, 0, 0)); }
    }
}

TEST(FigureRect, LineTypesAreDashedInLineWidthsAndTheBackgroundStaysInTheShape) {
    TFigureRect f;
    f.SetLayoutRect({0, 0, 200, 100});
    f.SetFigureKind(fkRectangle);
    f.SetLineWidth(2);
    f.SetLineType(1);
    f.Prepare(false);
    const auto dashes = OpsOf<PathOp>(f.Metafile().List());
    ASSERT_FALSE(dashes.empty());
    // The first dash is 18 line widths long: 18 x 2 = 36. Each dash is a path of its own with a
    // solid, flat-ended pen, as other ends would lengthen it into the gap.
    EXPECT_EQ(dashes[0].points, (std::vector<QPoint>{{0, 0}, {36, 0}}));
    EXPECT_EQ(dashes[0].pen, (TPen{kBlack, 2, PenStyle::Solid, PenMode::Copy, PenEnds::Flat}));

    // An empty pattern stands for a solid line. The others alternate dash and gap, so each has an
    // even number of entries.
    EXPECT_EQ(LineTypePattern(0), std::vector<double>{});
    EXPECT_EQ(LineTypePattern(2), (std::vector<double>{3, 3}));
    EXPECT_EQ(LineTypePattern(3), (std::vector<double>{9, 6, 3, 6}));
    EXPECT_EQ(LineTypePattern(4), (std::vector<double>{9, 3, 3, 3, 3, 3}));

    // A dotted ellipse's background is painted within the ellipse, and the clip is lifted after.
    f.SetFigureKind(fkEllipse);
    f.SetLineType(2);
    f.SetBack(1);
    f.SetColor1(Rgb(0, 255, 0));
    f.Prepare(false);
    const QImage image = Played(f.Metafile().List());
    EXPECT_EQ(image.pixel(100, 50), qRgb(0, 255, 0));
    // Inside the rectangle but outside the ellipse, so a background painted without the clip would
    // show here.
    EXPECT_EQ(image.pixel(3, 3), qRgb(255, 255, 255));
    const auto clips = OpsOf<ClipOp>(f.Metafile().List());
    // At least one clip to set the shape and one to lift it. The last has no region; a clip left
    // in force would cut whatever is drawn next.
    ASSERT_GE(clips.size(), 2u);
    EXPECT_FALSE(clips.back().region.has_value());

    // A tall sector paints nothing beside its own rectangle in the square recording.
    f.SetLayoutRect({0, 0, 50, 100});
    f.SetFigureKind(fkSector);
    f.SetFrame(0);
    f.Prepare(false);
    const QImage tall = Played(f.Metafile().List());
    // The apex is at the bottom right, (50, 100), with radii 50 and 100. For (40, 60) the sum is
    // 0.04 + 0.16, inside the curve; for (5, 5) it is 0.81 + 0.90, outside. (60, 90) lies right of
    // the 50 wide rectangle but within the 100 x 100 recording.
    EXPECT_EQ(tall.pixel(40, 60), qRgb(0, 255, 0));
    EXPECT_EQ(tall.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(tall.pixel(60, 90), qRgb(255, 255, 255));
}

TEST(FigureRect, ClippedSideCutsTheRecording) {
    TFigureRect f;
    f.SetLayoutRect({100, 0, 200, 40});
    f.SetClipSide(1);
    // The position is a layout coordinate, not a distance: 160 - 100 leaves the left 60 pixels.
    // The region is 100 high because it covers the square recording, not the 40 of the rectangle.
    f.SetClipPos(160);
    f.Prepare(false);
    const auto clips = OpsOf<ClipOp>(f.Metafile().List());
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips.front().region, QRegion(0, 0, 60, 100));
}

TEST(FigureRect, TheGradationIsPrintedFromAPictureSizedForThePrinter) {
    // At 600 dpi 48 % of 625 x 313 is 300 x 150. At 180 dpi the same share would be about 90 x 45,
    // less than the screen shows, so the picture keeps 100 x 50. At 200 dpi both ways round to 100
    // x 50.
    const struct {
        int dpi;
        QSize rect, picture;
    } cases[] = {
        {600, {625, 313}, {300, 150}},  // 48 % of the printer's pixels
        {180, {188, 94}, {100, 50}},    // the screen's size
        {200, {208, 104}, {100, 50}},
    };
    for (const auto& c : cases) {
        const FixedPrinterMetrics printer = Printer(c.dpi);
        ScopedPrinterMetrics scope(printer);
        TFigureRect f;
        f.SetLayoutRect({0, 0, 100, 50});
        f.SetFigureKind(fkEllipse);
        f.SetBack(1);
        f.SetGradation(1);
        // This call also makes the picture and the region for printing, which then last until
        // EndPrint.
        f.CalcPrinterRect({0, 0}, true);
        EXPECT_EQ(QSize(f.PrinterRect().Width(), f.PrinterRect().Height()), c.rect) << c.dpi;
        ASSERT_NE(f.PrintGradient(), nullptr);
        EXPECT_EQ(QSize(f.PrintGradient()->width, f.PrintGradient()->height), c.picture) << c.dpi;
        ASSERT_TRUE(f.PrintRegion().has_value());
        // The region starts at the origin, not at the figure's place on the page.
        EXPECT_EQ(f.PrintRegion()->boundingRect(), QRect(QPoint(0, 0), c.rect));
        f.EndPrint();
        EXPECT_EQ(f.PrintGradient(), nullptr);
        EXPECT_FALSE(f.PrintRegion().has_value());
    }
}

// A gradation has at most 256 steps a colour, so a larger picture shows nothing more; a figure as
// large as the paper allows, or zoomed in, would otherwise keep pictures of tens of megabytes.
TEST(FigureRect, TheGradationPicturesStayWithinTheirLargestSide) {
    // The longer side is brought down to 1024 and the other in proportion: 3000 x 1500 gives 1024
    // x 512. At zoom 4, 1000 x 250 would be 4000 x 1000 on screen and becomes 1024 x 256, while
    // its print stays as it is. For 4000 x 1 the short side would be 0.26, and is kept at 1.
    const struct {
        double zoom;
        int dpi;
        QSize rect, screen, print;
    } cases[] = {
        {1, 96, {2245, 2245}, {1024, 1024}, {1024, 1024}},
        {1, 600, {3000, 1500}, {1024, 512}, {1024, 512}},  // printed from 9000 x 4500 before
        {4, 96, {1000, 250}, {1024, 256}, {1000, 250}},
        {1, 96, {1024, 3}, {1024, 3}, {1024, 3}},
        {1, 96, {4000, 1}, {1024, 1}, {1024, 1}},
    };
    for (const auto& c : cases) {
        const FixedPrinterMetrics printer = Printer(c.dpi);
        ScopedPrinterMetrics scope(printer);
        TFigureRect f;
        f.SetLayoutRect({0, 0, c.rect.width(), c.rect.height()});
        f.SetFigureKind(fkRectangle);
        f.SetBack(1);
        f.SetGradation(1);
        f.SetZoom(c.zoom);
        // Prepare makes the screen's picture, CalcPrinterRect further down the printer's; the two
        // are limited separately.
        f.Prepare(true);
        ASSERT_NE(f.ScreenGradient(), nullptr);
        EXPECT_EQ(QSize(f.ScreenGradient()->width, f.ScreenGradient()->height), c.screen) << c.rect.width() << " " << c.zoom;
        f.CalcPrinterRect({0, 0}, true);
        ASSERT_NE(f.PrintGradient(), nullptr);
        EXPECT_EQ(QSize(f.PrintGradient()->width, f.PrintGradient()->height), c.print) << c.rect.width() << " " << c.dpi;
    }
}

TEST(FigureRect, TheScreenShowsTheGradationInsideTheShape) {
    TFigureRect f;
    f.SetLayoutRect({10, 10, 110, 60});
    f.SetZoom(1);
    f.SetFigureKind(fkEllipse);
    f.SetFrame(0);
    f.SetBack(1);
    f.SetGradation(1);
    f.SetColor1(Rgb(255, 0, 0));
    // Both ends have the same colour, so the gradation is pure red at every point whatever its
    // steps or angle, and a single pixel can be compared exactly.
    f.SetColor2(Rgb(255, 0, 0));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter has to end before the pixels are read, hence the block.
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        f.DrawScreen(canvas.Canvas(), 5, 5);
    }
    // The offset (5, 5) moves the rectangle to 15 to 115 across and 15 to 65 down, so (65, 40) is
    // its centre and x = 120 is beyond its right edge.
    EXPECT_EQ(image.pixel(65, 40), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(17, 17), qRgb(255, 255, 255));  // inside the rectangle, outside the ellipse
    EXPECT_EQ(image.pixel(120, 40), qRgb(255, 255, 255));
    ASSERT_TRUE(f.ScreenRegion().has_value());
    const QRect shape = f.ScreenRegion()->boundingRect();  // moved back after drawing
    EXPECT_EQ(shape.left(), 10);
    EXPECT_TRUE(QRect(10, 10, 100, 50).contains(shape));
}

TEST(FigureRectStream, ThirtyOneBytesAfterTheBaseAndNoSectorCornerBeforeVersion300) {
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);
    TFigureRect f;
    f.SetLayoutRect({1, 2, 301, 202});
    f.SetFigureKind(fkSector);
    f.SetSectorDir(3);
    f.SetDiameter(0, 2);
    f.SetDiameter(1, 1);
    f.SetLineType(3);
    f.SetLineWidth(7);
    f.SetLineColor(0x112233);
    f.SetBack(1);
    f.SetGradation(1);
    f.SetColor1(0x445566);
    f.SetColor2(0x778899);
    f.SetAngle(135);
    TStream s;
    f.SaveToStream(s);
    // The base is 17 bytes: 16 for the rectangle and one for the visibility.
    ASSERT_EQ(s.Size(), 17u + 31u);
    EXPECT_EQ(s.Bytes().substr(17, 10), std::string("\x01\x01\x01\x04\x01\x02\x01\x00\x00\x03", 10));

    s.SetPosition(0);
    TFigureRect back;
    back.LoadFromStream(s);
    // Loading makes neither the recording nor the gradation; both are left for the next Prepare.
    EXPECT_FALSE(back.Valid());
    EXPECT_FALSE(back.GradientValid());
    TStream again;
    back.SaveToStream(again);
    // Comparing the two streams covers every stored field at once, including those without a check
    // of their own.
    EXPECT_EQ(again.Bytes(), s.Bytes());

    // Version 200: no visibility, no sector corner; the apex is bottom-right.
    std::string old = s.Bytes();
    old.erase(16, 1);       // visibility
    // Removing the visibility moved the figure's fields from 17 to 16, so the two erases cannot
    // change places without new offsets.
    old.erase(16 + 9, 1);  // the sector corner
    // The loader goes by this global, not by anything in the stream.
    LoadedFileVersion = 200;
    TStream oldStream(old);
    TFigureRect sector;
    sector.LoadFromStream(oldStream);
    // The stream no longer holds the corner 3 that was set above, so the old default 0 applies.
    EXPECT_EQ(sector.SectorDir(), 0);
    EXPECT_EQ(sector.LineType(), 3);
    EXPECT_EQ(sector.Angle(), 135);
    EXPECT_EQ(sector.GetDiameter(0), 2);
    // A dashed outline would be recorded in many pieces; a solid one gives the single path
    // examined here.
    sector.SetLineType(0);
    sector.Prepare(false);
    const auto pie = OpsOf<PathOp>(sector.Metafile().List());
    ASSERT_EQ(pie.size(), 1u);
    // The last point closes the path, so the apex is the one before it: 301 - 1 by 202 - 2, the
    // bottom right of the rectangle.
    EXPECT_EQ(pie[0].points[pie[0].points.size() - 2], QPoint(300, 200));  // the apex

    // Stored values beyond the known ones draw as the nearest known figure, never out of a table.
    std::string odd = s.Bytes();
    odd[17 + 5] = 9;   // corner step
    odd[17 + 9] = 7;   // sector corner
    odd[17 + 10] = 6;  // line type
    LoadedFileVersion = PrintFileVersion;
    // The round rectangle uses the odd corner step, the sector the odd corner, and 9 is no kind at
    // all.
    for (char kind : {char(fkRoundRect), char(fkSector), char(9)}) {
        odd[17 + 3] = kind;
        TStream oddStream(odd);
        TFigureRect strange;
        strange.LoadFromStream(oddStream);
        strange.Prepare(false);
        EXPECT_TRUE(strange.Valid());
        // SetLineType refuses an unknown type, but loading keeps it; drawing has to cope with the
        // value.
        EXPECT_EQ(strange.LineType(), 6);  // kept as stored
    }

    // A cut stream leaves the object as it was.
    LoadedFileVersion = PrintFileVersion;
    // 40 of the 48 bytes, so the stream ends in the middle of the figure's fields.
    TStream cut(s.Bytes().substr(0, 40));
    EXPECT_THROW(sector.LoadFromStream(cut), LayoutStreamError);
    EXPECT_EQ(sector.Angle(), 135);
    // The cut stream still holds line type 3, at byte 27, ahead of the cut. Staying 0 shows that
    // the values read before the failure were not taken over.
    EXPECT_EQ(sector.LineType(), 0);
}

TEST(FigureRectPrint, EveryKindAndLineTypePrintsAsItShows) {
    constexpr int dpi = 150;
    const FixedPrinterMetrics printer = Printer(dpi);
    ScopedPrinterMetrics scope(printer);
    // One cell for each figure: 96 units are 150 pixels at 150 dpi, and 70 units are 109.4,
    // rounded up to 110.
    DisplayList page(QSize(6 * 150, 5 * 110));
    FixedTextMetrics metrics;
    TCanvas canvas(page, metrics, {dpi, dpi});
    std::vector<QRect> areas;
    std::vector<std::unique_ptr<TFigureRect>> figures;
    for (int type = 0; type < 5; ++type)
        for (int kind = 0; kind < 6; ++kind) {
            auto f = std::make_unique<TFigureRect>();
            // 80 x 50 layout units, 96 apart: 125 x 78 printer pixels at 150 dpi.
            f->SetLayoutRect({kind * 96 + 8, type * 70 + 8, kind * 96 + 88, type * 70 + 58});
            f->SetFigureKind(std::uint8_t(kind));
            f->SetLineDirs(ldHorizontal | ldDiagonalDown | ldDiagonalUp);
            f->SetLineType(std::uint8_t(type));
            f->SetLineWidth(2);
            f->SetSectorDir(std::uint8_t(type % 4));
            // Kind 0 is the line, which has no inside to fill; the odd line types get a gradation
            // and the even ones a plain colour.
            f->SetBack(kind > 0);
            f->SetGradation(type % 2);
            f->SetColor1(Rgb(255, 255, 200));
            f->SetColor2(Rgb(200, 230, 255));
            f->SetAngle(type * 70);
            f->CalcPrinterRect({0, 0}, true);
            f->DrawPrinter(canvas, 0, 0);
            const TRect r = f->PrinterRect();
            // Six pixels more on each side take in the half of the outline that lies outside the
            // rectangle, and rounding.
            areas.push_back(QRect(r.Left - 6, r.Top - 6, r.Width() + 12, r.Height() + 12));
            // The figures, and the pictures they made for printing, are kept until the page has
            // been rendered.
            figures.push_back(std::move(f));
        }
    TempDir dir;
    const InkRendering rendering = RenderInk(page, dpi, dir.path());
    ASSERT_TRUE(rendering.error.empty()) << rendering.error;
    for (const std::string& fault : CompareInk(rendering, areas, 2)) ADD_FAILURE() << fault;
    // A figure missing from both renderings would compare as equal, so each area must also hold
    // some ink.
    for (const QRect& area : areas) EXPECT_TRUE(InkBox(rendering.pdf, ToInkPixels(rendering, area)).has_value());
}

}  // namespace
