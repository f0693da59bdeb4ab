/*
 * Checks how text frames and free text are laid out, recorded and stored. The frame tests draw
 * straight onto a canvas; the text tests set up a TWordRect, let Prepare record it and read the
 * shapes and character boxes back from the recording. Fixed text and printer metrics are in force
 * throughout the text tests, so positions are exact pixel numbers that can be worked out by hand.
 * The stream tests write layouts of several versions byte by byte and load them under the matching
 * version number, which has to be set before loading.
 */
#include <gtest/gtest.h>

#include "app/shared/AppSubFont.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"
#include "platform/draw/PrinterMetrics.h"
#include "printmodel/RectFrame.h"
#include "printmodel/WordRect.h"

namespace {

using namespace qv;

// Keeps the drawing order, so index 0 is the outer line and index 1 the inner one.
std::vector<ShapeOp> Shapes(const DisplayList& list) {
    std::vector<ShapeOp> out;
    for (const DrawOp& op : list.Ops())
        if (const auto* s = std::get_if<ShapeOp>(&op)) out.push_back(*s);
    return out;
}

// A drawn line of text is one operation, so the size of the result is the number of lines on the
// paper.
std::vector<TextOp> Texts(const DisplayList& list) {
    std::vector<TextOp> out;
    for (const DrawOp& op : list.Ops())
        if (const auto* t = std::get_if<TextOp>(&op)) out.push_back(*t);
    return out;
}

// Joins the boxes of the characters, starting from a null rectangle, which adds nothing to the
// union. An operation without characters gives a null rectangle.
QRect Bounds(const TextOp& t) {
    QRect r;
    for (const TextCell& c : t.cells) r = r.united(c.box);
    return r;
}

// QRect's right and bottom are the last pixels inside, while TRect's lie one beyond, hence the +
// 1.
TRect ToTRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// ---- frames ----

struct FrameFixture : ::testing::Test {
    FixedTextMetrics metrics;
    DisplayList list{QSize(400, 400)};
    // The canvas is built from the list and the metrics, so they have to be declared before it.
    TCanvas canvas{list, metrics};
    TRectFrame frame;
};

TEST_F(FrameFixture, ThinLineAtASmallScaleStaysOnePixel) {
    frame.SetFrame(1);
    const TRect inner = frame.DrawFrame(canvas, {0, 0, 100, 50}, 0.1);  // Round(2 x 0.1) = 0
    const auto shapes = Shapes(list);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].kind, ShapeKind::Rectangle);
    EXPECT_EQ(shapes[0].pen.width, 1);
    EXPECT_EQ(shapes[0].pen.style, PenStyle::InsideFrame);
    EXPECT_EQ(shapes[0].brush.style, BrushStyle::Clear);
    // The room left starts inside the one pixel really drawn, not at the computed width of 0.
    EXPECT_EQ(inner, (TRect{1, 1, 99, 49}));
}

TEST_F(FrameFixture, ThickDoubleLineDrawsTheInnerLineOnlyWhereItFits) {
    frame.SetFrame(1);
    frame.SetLineCount(1);
    frame.SetLineWidth(2);  // 10 pixels, the inner line 5, 15 apart
    frame.DrawFrame(canvas, {0, 0, 30, 30}, 1.0);
    // 15 in from both sides leaves 30 - 2 x 15 = 0, so there is no place for the inner line.
    ASSERT_EQ(Shapes(list).size(), 1u);
    EXPECT_EQ(Shapes(list)[0].pen.width, 10);

    list.Clear();
    frame.DrawFrame(canvas, {0, 0, 40, 40}, 1.0);
    const auto shapes = Shapes(list);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[1].pen.width, 5);
    // With 40 the inner line gets the square from 15 to 25.
    EXPECT_EQ(ToTRect(shapes[1].rect), (TRect{15, 15, 25, 25}));
}

TEST_F(FrameFixture, RoomInsideAndExtentOutsideOfOneFrame) {
    // Double normal line (6 pixels), round corners, 200 x 100 at scale 1. The three computations
    // differ on purpose: drawing, laying out without drawing, and the extent outside.
    frame.SetFrame(1);
    frame.SetLineCount(1);
    frame.SetLineWidth(1);
    frame.SetCorner(1);
    frame.SetBack(1);
    frame.SetBackColor(Rgb(255, 255, 0));
    const TRect rect{0, 0, 200, 100};
    // Outer corner 20; inner line 9 in (182 x 82, corner 14), width 3: c = Round(|7 - 3| / 2) = 2.
    EXPECT_EQ(frame.DrawFrame(canvas, rect, 1.0), (TRect{14, 14, 186, 86}));
    const auto shapes = Shapes(list);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].kind, ShapeKind::RoundRect);
    EXPECT_EQ(shapes[0].corner, QSize(20, 20));
    EXPECT_EQ(shapes[1].corner, QSize(14, 14));
    EXPECT_EQ(shapes[0].brush.style, BrushStyle::Solid);
    EXPECT_EQ(shapes[0].brush.color, Rgb(255, 255, 0));
    // w, h less 9: 191 x 91; d = 12, f = Round((91 / 12 - 6) x 0.5) = 1.
    EXPECT_EQ(frame.ContentRect(rect, 1.0), (TRect{13, 13, 187, 87}));
    // g = 12, f = Round(106 / 20 - 3) = 2.
    EXPECT_EQ(frame.OuterRect(rect), (TRect{-14, -14, 214, 114}));

    // A single thin square line: a plain 2-pixel border; the background alone just fills.
    TRectFrame plain;
    plain.SetFrame(1);
    EXPECT_EQ(plain.ContentRect(rect, 1.0), (TRect{2, 2, 198, 98}));
    EXPECT_EQ(plain.OuterRect(rect), (TRect{-2, -2, 202, 102}));
    TRectFrame back;
    back.SetBack(1);
    list.Clear();
    // Without a line nothing is taken off, and the whole rectangle comes back.
    EXPECT_EQ(back.DrawFrame(canvas, rect, 1.0), rect);
    ASSERT_EQ(Shapes(list).size(), 1u);
    EXPECT_EQ(Shapes(list)[0].kind, ShapeKind::FillRect);
}

TEST(RectFrame, EventsFireOnlyForWhatChanged) {
    TRectFrame frame;
    int border = 0, back = 0;
    frame.OnFrameChange = [&](TRectFrame&) { ++border; };
    frame.OnBackChange = [&](TRectFrame&) { ++back; };
    // Both values are already the defaults, so neither event may fire.
    frame.SetFrame(0);
    frame.SetBackColor(kBlack);
    EXPECT_EQ(border + back, 0);
    // The corner belongs to the border event, the background switch to the other.
    frame.SetCorner(1);
    frame.SetBack(1);
    EXPECT_EQ(border, 1);
    EXPECT_EQ(back, 1);

    TRectFrame source;
    source.SetCorner(1);
    source.SetBack(1);
    source.SetBackColor(Rgb(1, 2, 3));
    // The corner and the background switch now agree in both frames, and the colour is the one
    // difference left.
    frame.Assign(source);  // only the background differs
    EXPECT_EQ(border, 1);
    EXPECT_EQ(back, 2);
    source.SetLineWidth(2);
    frame.Assign(source);
    EXPECT_EQ(border, 2);
    EXPECT_EQ(back, 2);
    EXPECT_EQ(frame.Settings(), source.Settings());
}

TEST(RectFrame, ThirteenByteStream) {
    TRectFrame frame;
    frame.SetFrame(1);
    frame.SetBack(1);
    frame.SetLineCount(1);
    frame.SetCorner(1);
    frame.SetLineWidth(2);
    frame.SetFrameColor(Rgb(0x11, 0x22, 0x33));
    frame.SetBackColor(Rgb(0x44, 0x55, 0x66));
    TStream stream;
    StreamWriter writer(stream);
    frame.Write(writer);
    // Five single bytes followed by two colours of four bytes each.
    EXPECT_EQ(stream.Bytes(), std::string("\x01\x01\x01\x01\x02\x11\x22\x33\x00\x44\x55\x66\x00", 13));
    stream.SetPosition(0);
    StreamReader reader(stream, "枠");
    // Read hands back the settings instead of filling a frame, so they are compared with
    // Settings().
    EXPECT_EQ(TRectFrame::Read(reader), frame.Settings());
}

// ---- free text ----

AppFont FreeTextMincho() {
    AppFont f;
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(u"ＭＳ 明朝"), 12, 0);
    return f;
}

struct WordFixture : ::testing::Test {
    // The order matters: each scope refers to the metrics above it, and the word comes last so
    // that it is destroyed while they are still in force.
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;  // 96 dpi: margins 4, frame scale 1
    ScopedPrinterMetrics usePrinter{printer};
    ScopedLayoutGlobals globals{PrintFileVersion, 1480};
    TWordRect word;

    // Every test starts from this font and horizontal text and sets just what it is about.
    void SetUp() override {
        word.SetFont(FreeTextMincho());
        word.SetHorizontal(1);
    }
    void Lines(std::initializer_list<std::u16string> lines) {
        // The count comes first, as SetLine fills lines that already exist.
        word.SetLineCount(int(lines.size()));
        int i = 0;
        for (const auto& l : lines) word.SetLine(i++, l);
    }
    std::vector<TextOp> Drawn() {
        // Positions are read from the recording, which at 96 dpi has one pixel for each layout
        // unit.
        word.Prepare(true);
        return Texts(word.Metafile().List());
    }
};

TEST_F(WordFixture, NineAlignmentsPlaceTheTextOnThePaper) {
    // 200 x 100: along 192, across 92. 12 pt = 16 pixels, text height 18; "一二" is 32 wide.
    word.SetLayoutRect({0, 0, 200, 100});
    word.SetFontSizeIndex(6);
    word.SetLineSpace(1);
    Lines({u"一二"});
    // Indexed by the align value, which counts from the right: 0 is top right and 2 top left.
    // Across, right is 4 + 192 - 32 = 164 and centre 4 + (192 - 32) / 2 = 84.
    const QPoint expected[9] = {
        {164, 4},  {84, 4},  {4, 4},   // top: right, centre, left
        {164, 41}, {84, 41}, {4, 41},  // middle: 4 + 46 - 9
        {164, 78}, {84, 78}, {4, 78},  // bottom: 96 - 18
    };
    for (int align = 0; align < 9; ++align) {
        word.SetAlign(align);
        const auto texts = Drawn();
        ASSERT_EQ(texts.size(), 1u) << align;
        // A negative height is the size of the characters without the room around them: 12 x 96 /
        // 72 = 16, against a box of 18.
        EXPECT_EQ(texts[0].font.height, -16);
        EXPECT_EQ(Bounds(texts[0]).topLeft(), expected[align]) << align;
        EXPECT_EQ(Bounds(texts[0]).size(), QSize(32, 18)) << align;
    }
    // Upside down, top left lands bottom right.
    word.SetAlign(2);
    word.SetUpsideDown(1);
    const auto turned = Drawn();
    ASSERT_EQ(turned.size(), 1u);
    // The box from (4, 4) to (36, 22) is turned about the middle of 200 x 100 and ends at (196,
    // 96), whose last pixel is (195, 95).
    EXPECT_EQ(Bounds(turned[0]).bottomRight(), QPoint(195, 95));
}

TEST_F(WordFixture, VerticalColumnsRunFromTheRight) {
    // 100 x 200 vertical: along (down) 192, across 92; two columns of 18 at a pitch of 18.
    word.SetHorizontal(0);
    word.SetLayoutRect({0, 0, 100, 200});
    word.SetFontSizeIndex(6);
    word.SetLineSpace(1);
    Lines({u"一二", u"三"});
    struct Case {
        int align;
        int firstRight, secondRight, top;
    } cases[] = {
        {0, 96, 78, 4},    // right, top
        {4, 68, 50, 84},   // centred: 18 + 46 + 4 = 68; along 4 + 96 - 16
        {8, 40, 22, 164},  // left: the last column's far side at 4; bottom: ends at 196
    };
    for (const Case& c : cases) {
        word.SetAlign(c.align);
        const auto texts = Drawn();
        ASSERT_EQ(texts.size(), 2u) << c.align;
        EXPECT_EQ(Bounds(texts[0]).right() + 1, c.firstRight) << c.align;
        EXPECT_EQ(Bounds(texts[1]).right() + 1, c.secondRight) << c.align;
        // Only the first column is compared: the second has one character, so centred or at the
        // bottom it starts lower.
        EXPECT_EQ(Bounds(texts[0]).top(), c.top) << c.align;
    }
}

TEST_F(WordFixture, FiveLineSpacingsAndTheAutomaticSpread) {
    word.SetLayoutRect({0, 0, 200, 200});  // across 192
    word.SetFontSizeIndex(6);             // text height 18
    word.SetAlign(2);
    Lines({u"一", u"二", u"三"});
    // Tops of the second and third line; the first stays at 4. Spacing 0 gives 4 + 18 + 69 = 91
    // and the same step again to 178. Spacings 1 to 5 have a pitch of 18, 22, 24, 27 and 36
    // pixels.
    struct Case {
        std::uint8_t space;
        int second, third;
    } cases[] = {
        {0, 91, 178},  // (192 - 54) div 2 = 69 between
        {1, 22, 40}, {2, 26, 48}, {3, 28, 52}, {4, 31, 58}, {5, 40, 76},
    };
    for (const Case& c : cases) {
        word.SetLineSpace(c.space);
        const auto texts = Drawn();
        ASSERT_EQ(texts.size(), 3u) << int(c.space);
        EXPECT_EQ(Bounds(texts[0]).top(), 4);
        EXPECT_EQ(Bounds(texts[1]).top(), c.second) << int(c.space);
        EXPECT_EQ(Bounds(texts[2]).top(), c.third) << int(c.space);
    }
}

TEST_F(WordFixture, FixedSizeTooLargeDrawsTheFrameOnly) {
    word.SetLayoutRect({0, 0, 100, 20});
    word.SetFontSizeIndex(27);  // 72 pt
    word.Frame().SetFrame(1);
    Lines({u"一"});
    // 72 pt is 96 pixels, but 20 less two margins of 4 leaves 12. A fixed size is not shrunk to
    // fit; the text is left out.
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(Shapes(word.Metafile().List()).size(), 1u);
}

TEST_F(WordFixture, NoLinesDrawsTheFrameOnly) {
    word.SetLayoutRect({0, 0, 100, 60});
    word.Frame().SetFrame(1);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(Shapes(word.Metafile().List()).size(), 1u);
}

TEST_F(WordFixture, FittedShortLineGrowsToTheRoomThenToTheWidth) {
    // No size index is set here, so the text is fitted to the rectangle.
    word.SetLayoutRect({0, 0, 200, 60});  // along 192, across 52
    Lines({u"一"});
    auto texts = Drawn();
    ASSERT_EQ(texts.size(), 1u);
    // -4096 (height 4608) to 52: -46 (height 51).
    EXPECT_EQ(texts[0].font.height, -46);
    Lines({u"一二三四五六七八"});  // 8 x 46 = 368 wide: shrinks to 192 / 368
    texts = Drawn();
    ASSERT_EQ(texts.size(), 1u);
    // 46 x 192 / 368 = 24 exactly, so the eight characters fill the 192 completely.
    EXPECT_EQ(texts[0].font.height, -24);
    EXPECT_LE(Bounds(texts[0]).width(), 192);
}

TEST_F(WordFixture, WrapBreaksALongLineRatherThanShrinkingIt) {
    word.SetLayoutRect({0, 0, 100, 400});  // along 92, across 392
    const std::u16string line(20, u'一');
    Lines({line});
    const auto unwrapped = Drawn();
    ASSERT_EQ(unwrapped.size(), 1u);
    const int small = -unwrapped[0].font.height;
    // Twenty characters on one line of 92 pixels can be 4 pixels wide at most.
    EXPECT_LE(small * 20, 92);

    word.SetWrap(1);
    const auto texts = Drawn();
    ASSERT_GT(texts.size(), 1u);
    std::u16string joined;
    for (const TextOp& t : texts) {
        EXPECT_LE(Bounds(t).width(), 92);
        EXPECT_LE(Bounds(t).bottom(), 396);
        for (const TextCell& c : t.cells) joined += c.text;
    }
    // Joining the pieces gives back the text, so no character is lost or doubled at a break.
    EXPECT_EQ(joined, line);
    EXPECT_GT(-texts[0].font.height, 3 * small);
}

TEST_F(WordFixture, WidthRatioNarrowsTheCharacters) {
    word.SetLayoutRect({0, 0, 200, 100});
    word.SetFontSizeIndex(6);
    word.SetVHRatio(50);
    Lines({u"一二"});
    const auto texts = Drawn();
    ASSERT_EQ(texts.size(), 1u);
    // Half of the 32 pixels the same text takes at ratio 100.
    EXPECT_EQ(Bounds(texts[0]).width(), 16);
}

// The free-text part of a version-500 or -501 stream after the text settings: one line "あ",
// size index 6, ratio 80, align 4, wrap, line spacing 2, no frame.
std::string Stream(int version, const std::string& lines) {
    TStream s;
    StreamWriter w(s);
    w.Rect({1, 2, 101, 52});
    w.Byte(1);
    w.Int32(kShiftJisCharset);
    w.InvertedString(cp932::FromWide(u"ＭＳ 明朝"));
    w.Int32(12);
    w.Int32(0);
    w.Color(kBlack);
    w.Byte(1);  // horizontal
    w.Byte(0);  // upside down
    (void)version;
    // The lines go in as given, since their form is the one thing that differs between the two
    // versions.
    w.Bytes(lines);
    w.Int32(6);
    w.Int32(80);
    w.Int32(4);
    w.Byte(1);
    w.Byte(2);
    // The frame's 13 bytes, here with everything switched off.
    w.Bytes(std::string(13, '\0'));
    return s.Bytes();
}

TEST_F(WordFixture, Version500LinesAreAnsiAndLaterOnesWide) {
    // "あ" is 82 A0 in CP932 and U+3042 in UTF-16, each complemented.
    const std::string ansi("\x01\x00\x00\x00\x02\x00\x00\x00\x7D\x5F", 10);
    const std::string wide("\x01\x00\x00\x00\x01\x00\x00\x00\xBD\xCF", 10);
    for (auto [version, lines] : {std::pair{500, ansi}, std::pair{501, wide}}) {
        // Takes the place of the fixture's version for one round of the loop.
        ScopedLayoutGlobals v(version, 1480);
        TWordRect loaded;
        TStream s(Stream(version, lines));
        loaded.LoadFromStream(s);
        // Nothing may be left over: a field too many or too few for the version would show here.
        EXPECT_EQ(s.Left(), 0u) << version;
        ASSERT_EQ(loaded.GetLineCount(), 1) << version;
        EXPECT_EQ(loaded.GetLine(0), u"あ");
        EXPECT_EQ(loaded.FontSizeIndex(), 6);
        EXPECT_EQ(loaded.VHRatio(), 80);
        EXPECT_EQ(loaded.Align(), 4);
        EXPECT_EQ(loaded.Wrap(), 1);
        EXPECT_EQ(loaded.LineSpace(), 2);
    }
    // The program writes the current layout: wide lines, the size index with the text settings.
    Lines({u"あ"});
    word.SetFontSizeIndex(6);
    TStream out;
    word.SaveToStream(out);
    // 0x64 is 100, the width ratio. It follows the lines directly, which shows that the size index
    // no longer stands between them.
    EXPECT_NE(out.Bytes().find(wide + std::string("\x64\x00\x00\x00", 4)), std::string::npos);
}

TEST_F(WordFixture, OldFilesGetTheDefaultsOfTheirTime) {
    // Version 150: no visibility byte, no upside down, no size index, ratio or line spacing.
    TStream s;
    StreamWriter w(s);
    w.Rect({0, 0, 50, 50});
    w.Int32(kShiftJisCharset);
    w.InvertedString("A");
    w.Int32(12);
    w.Int32(0);
    w.Color(kBlack);
    w.Byte(1);
    w.Int32(1);
    w.InvertedString("x");
    w.Int32(5);
    w.Byte(0);
    w.Bytes(std::string(13, '\0'));
    // Writing left the position at the end of the stream.
    s.SetPosition(0);
    ScopedLayoutGlobals v(150, 1480);
    // Set to something else first, so that 100 below has to come from loading and not from the
    // object's own default.
    word.SetVHRatio(70);
    word.LoadFromStream(s);
    EXPECT_EQ(word.GetLine(0), u"x");
    EXPECT_EQ(word.VHRatio(), 100);
    EXPECT_EQ(word.LineSpace(), 3);
    EXPECT_EQ(word.Align(), 5);
}

TEST_F(WordFixture, DamagedLineCountIsRefusedAndChangesNothing) {
    Lines({u"元"});
    TStream good;
    word.SaveToStream(good);
    // The line count sits right after the text settings; make it huge.
    std::string bytes = good.Bytes();
    // One line of one character: the count 1 followed by the length 1.
    const std::size_t at = bytes.find(std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8));
    ASSERT_NE(at, std::string::npos);
    // This is the highest byte of the count, which becomes 0x7F000001. The loader has to refuse it
    // before making room for that many lines.
    bytes[at + 3] = '\x7F';
    TStream bad(bytes);
    EXPECT_THROW(word.LoadFromStream(bad), LayoutStreamError);
    // The old text is still there, so the lines are not replaced until reading has succeeded.
    EXPECT_EQ(word.GetLine(0), u"元");
}

TEST_F(WordFixture, AssignCopiesTextSettingsAndFrame) {
    TWordRect source;
    source.SetLineCount(2);
    source.SetLine(1, u"二");
    source.SetAlign(7);
    source.SetWrap(1);
    source.SetVHRatio(120);
    source.SetLineSpace(4);
    source.SetFontSizeIndex(3);
    source.Frame().SetFrame(1);
    // Makes the word valid first; otherwise the check after Assign would prove nothing.
    word.Prepare(true);
    word.Assign(source);
    EXPECT_FALSE(word.Valid());
    EXPECT_EQ(word.GetLineCount(), 2);
    EXPECT_EQ(word.GetLine(1), u"二");
    EXPECT_EQ(word.Align(), 7);
    EXPECT_EQ(word.Wrap(), 1);
    EXPECT_EQ(word.VHRatio(), 120);
    EXPECT_EQ(word.LineSpace(), 4);
    EXPECT_EQ(word.FontSizeIndex(), 3);
    EXPECT_EQ(word.Frame().FrameLine(), 1);
    // A frame change invalidates the cached picture.
    word.Prepare(true);
    // The change is made on the frame itself, so the word has to learn of it from the frame.
    word.Frame().SetBack(1);
    EXPECT_FALSE(word.Valid());
}

}  // namespace
