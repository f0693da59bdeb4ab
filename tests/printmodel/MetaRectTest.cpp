/*
 * Checks how a TMetaRect keeps its drawing as a cached picture and puts it on screen and paper.
 * CountingMeta counts the calls to Render, which shows whether Prepare rebuilt the picture or
 * reused it, and Valid tells whether a setter dropped it. MetaFixture puts fixed text metrics and
 * layout globals in force for each test, while a test that needs a printer resolution sets it and
 * installs the printer itself. The remaining tests cover font heights, which are truncated toward
 * zero, and the clipping side.
 */
#include <gtest/gtest.h>

#include "app/shared/AppSubFont.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"
#include "printmodel/MetaRect.h"
#include "platform/draw/PrinterMetrics.h"

namespace {

using namespace qv;


// Draws one text and counts its rebuilds.
class CountingMeta : public TMetaRect {
public:
    int renders = 0;
    TPoint lastSize;
    std::uint8_t GetKind() const override { return dkWord; }
    void Render(TCanvas& canvas, TPoint size) override {
        ++renders;
        lastSize = size;
        // A single letter leaves one cell in the list, which the drawing test relies on.
        canvas.TextOut(0, 0, u"A");
    }
};

// The order of the members matters: metrics comes before the scoped object that refers to it, so
// it is built first and destroyed last.
struct MetaFixture : ::testing::Test {
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedLayoutGlobals globals{PrintFileVersion, 1480};
};

// 96 layout units are one inch, so the rectangle is 600 x 300 printer pixels. Render gets that
// size, but the picture is a square of the longer side. Prepare(false) reuses a valid picture;
// Prepare(true) always rebuilds it.
TEST_F(MetaFixture, CacheIsSquareAtPrinterResolution) {
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics use(printer);
    CountingMeta m;
    m.SetLayoutRect({0, 0, 96, 48});  // 1 x 0.5 inch
    m.Prepare(false);
    EXPECT_EQ(m.lastSize, (TPoint{600, 300}));
    EXPECT_EQ(m.Metafile().Width(), 600);
    EXPECT_EQ(m.Metafile().Height(), 600);
    EXPECT_TRUE(m.Valid());
    m.Prepare(false);
    EXPECT_EQ(m.renders, 1);
    m.Prepare(true);
    EXPECT_EQ(m.renders, 2);
}

TEST_F(MetaFixture, EmptyRectangleDrawsNothingAndStaysInvalid) {
    CountingMeta m;
    m.Prepare(false);
    EXPECT_EQ(m.renders, 0);
    EXPECT_FALSE(m.Valid());
    EXPECT_TRUE(m.Metafile().List().IsEmpty());
}

TEST_F(MetaFixture, ScaleTruncatesTowardZero) {
    CountingMeta m;
    m.SetBaseFontHeight(-24);
    m.SetScale(1000);  // -24 x 1000 / 1480 = -16.2
    EXPECT_EQ(m.FontHeight(), -16);
    ScopedLayoutGlobals paper(PrintFileVersion, 2100);
    // The height is worked out again from the base of -24 and not from the truncated -16, so
    // rounding does not add up. The page value now in force replaces the 1000 given before.
    m.RecalcFontHeight();  // -24 x 2100 / 1480 = -34.05
    EXPECT_EQ(m.FontHeight(), -34);
}

// The picture depends on the size in layout units, not on the position. Screen coordinates are
// divided by the zoom and rounded edge by edge, so a plain move of a 16-pixel width can give 11
// units or 10. Each drop is followed by Prepare, so that the next check sees only its own change.
TEST_F(MetaFixture, WhatKeepsAndWhatDropsTheCache) {
    CountingMeta m;
    m.SetZoom(1.5);
    m.SetScreenRect({0, 0, 16, 15});  // layout 0..11 (10.67 rounds up), 0..10
    m.Prepare(false);
    ASSERT_TRUE(m.Valid());

    m.SetScreenRect({30, 30, 46, 45});  // layout 20..31: the same size
    EXPECT_TRUE(m.Valid());
    m.SetScreenRect({31, 30, 47, 45});  // layout 21..31 (20.67 and 31.33): one narrower
    EXPECT_FALSE(m.Valid());
    m.Prepare(false);
    m.SetScreenRect({31, 30, 48, 45});  // a resize
    EXPECT_FALSE(m.Valid());
    m.Prepare(false);

    m.SetClipPos(5);  // no clipping side: nothing changes
    EXPECT_TRUE(m.Valid());
    m.SetClipSide(1);
    EXPECT_FALSE(m.Valid());
    m.Prepare(false);
    m.SetClipPos(6);
    EXPECT_FALSE(m.Valid());
    m.Prepare(false);

    // Setting the value already held must not cost a rebuild.
    m.SetHorizontal(0);  // unchanged
    m.SetUpsideDown(0);
    m.SetFontSizeIndex(0);
    EXPECT_TRUE(m.Valid());
    m.SetUpsideDown(1);
    EXPECT_FALSE(m.Valid());
}

// The position is in layout coordinates: 40 less the left edge at 10 leaves 30. The cut spans the
// full height of the square picture, 100, and not the 50 of the rectangle. It must be the first
// operation, or what is drawn before it would stay uncut.
TEST_F(MetaFixture, ClipSideCutsThePicture) {
    CountingMeta m;
    m.SetLayoutRect({10, 20, 110, 70});
    m.SetClipSide(1);
    m.SetClipPos(40);  // 30 pixels from the left
    m.Prepare(false);
    const auto& ops = m.Metafile().List().Ops();
    ASSERT_FALSE(ops.empty());
    const auto* clip = std::get_if<ClipOp>(&ops.front());
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->region);
    EXPECT_EQ(clip->region->boundingRect(), QRect(0, 0, 30, 100));
}

// The new height is the old one times available / needed, truncated. When that gives 0 the result
// is false and the font stays as it was.
TEST_F(MetaFixture, FitFontCases) {
    struct Case {
        int available, needed;
        bool grow;
        bool result;
        int height;  // from -100
    } cases[] = {
        {50, 100, false, true, -50},   // shrinks in proportion
        {200, 100, false, true, -100}, // room enough: kept
        {200, 100, true, true, -200},  // grows in proportion
        {1, 200, false, false, -100},  // -0.5 truncates to 0: the text would vanish
        {0, 100, false, false, -100},
        {-10, 100, false, true, -100}, // negative ratio: kept
        {100, 0, true, true, -100},    // nothing to fit: kept, also when growing is allowed
        {100, 0, false, true, -100},
        {99, 70, true, true, -141},    // -141.43 truncated
    };
    for (const Case& c : cases) {
        DisplayList list(QSize(10, 10));
        TCanvas canvas(list, metrics);
        AppFont f;
        f.height = -100;
        canvas.SetFont(f);
        EXPECT_EQ(TMetaRect::FitFont(canvas, c.available, c.needed, c.grow), c.result) << c.available << "/" << c.needed;
        EXPECT_EQ(canvas.FontHeight(), c.height) << c.available << "/" << c.needed;
    }
}

TEST_F(MetaFixture, DrawsStretchedOnScreenAndUnscaledOnPrinter) {
    printer.dpiX = printer.dpiY = 192;
    ScopedPrinterMetrics use(printer);
    CountingMeta m;
    m.SetZoom(1);
    m.SetLayoutRect({10, 10, 60, 35});  // 100 x 50 at 192 dpi, picture 100 x 100
    DisplayList screen(QSize(200, 200));
    TCanvas onScreen(screen, metrics);
    m.DrawScreen(onScreen, 5, 0);  // into 50 x 50 at (15, 10)
    // Prepare is not called here, as DrawScreen builds the missing picture itself.
    ASSERT_EQ(screen.Cells().size(), 1u);
    const QRect recorded = m.Metafile().List().Cells()[0].box;
    EXPECT_EQ(screen.Cells()[0].box.topLeft(), QPoint(15 + recorded.left() / 2, 10 + recorded.top() / 2));
    // Half an odd width is no whole pixel, hence the tolerance.
    EXPECT_NEAR(screen.Cells()[0].box.width(), recorded.width() / 2.0, 0.5);

    // The printer rectangle has to be worked out before DrawPrinter, which adds its offsets of 1
    // and 2 to it.
    m.CalcPrinterRect({0, 0}, true);
    DisplayList paper(QSize(400, 400));
    TCanvas onPaper(paper, metrics);
    m.DrawPrinter(onPaper, 1, 2);
    ASSERT_EQ(paper.Cells().size(), 1u);
    EXPECT_EQ(paper.Cells()[0].box, recorded.translated(m.PrinterRect().Left + 1, m.PrinterRect().Top + 2));
}

}  // namespace
