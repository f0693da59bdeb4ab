// Text layout on the recording backend with the fixed metrics (TextMetrics.h): em = -Height,
// ascent em, descent em div 8; two-byte characters advance em, one-byte em div 2. Every expected
// coordinate below is worked out from those numbers.
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"

namespace {

using namespace qv;
using namespace qv::gdi;

// Canvas drawing on a recording list, with the text read back as cells. The member order matters:
// the canvas is built from the list and the metrics, so both must be declared before it.
struct Fixture {
    FixedTextMetrics metrics;
    DisplayList list{QSize(2000, 2000)};
    TCanvas canvas{list, metrics, {600, 600}};

    // The default height of -40 gives em 40, ascent 40, descent 5, so a text height of 45 and
    // one-byte characters 20 wide. MakeVerticalFont changes the local font and so has to run
    // before SetFont passes it on.
    explicit Fixture(int height = -40, bool vertical = false) {
        AppFont font;
        font.font.setFamily(QString::fromUtf8("ＭＳ 明朝"));
        font.height = height;
        if (vertical) MakeVerticalFont(font);
        canvas.SetFont(font);
        // Keeps a plain TextOut from recording an opaque background; tests that want one ask for
        // it through ETO_OPAQUE or by setting OPAQUE.
        canvas.SetBkMode(TRANSPARENT);
    }
    // Cells pile up over every text drawn on the list, so a test that counts them draws once per
    // fixture.
    std::vector<TextCell> Cells() const { return list.Cells(); }
};

struct CellCase {
    const char16_t* text;
    QRect box;
    CellForm form;
};

// em 40, text height 45, ascent 40. The column's top-right corner is the reference point (1000, 100)
// and the column reaches left to x 955; upright characters fill the em box x 960..999.
TEST(VerticalText, UprightSidewaysAndTurnedCells) {
    // The nine two-byte characters step 40 each, which puts "A" at y 100 + 9 x 40 = 460. The
    // one-byte cells then step 20 and take the whole text height of 45 across the column, hence x
    // 1000 - 45 = 955.
    Fixture f(-40, true);
    f.canvas.TextOut(1000, 100, u"東京都１－２ー、ッAB");
    const CellCase expected[] = {
        {u"東", QRect(960, 100, 40, 40), CellForm::Upright},
        {u"京", QRect(960, 140, 40, 40), CellForm::Upright},
        {u"都", QRect(960, 180, 40, 40), CellForm::Upright},
        {u"１", QRect(960, 220, 40, 40), CellForm::Upright},
        {u"－", QRect(960, 260, 40, 40), CellForm::Turned},       // no vertical form: turned
        {u"２", QRect(960, 300, 40, 40), CellForm::Upright},
        {u"ー", QRect(960, 340, 40, 40), CellForm::UprightVert},  // the face's vertical form
        {u"、", QRect(960, 380, 40, 40), CellForm::UprightVert},  // its form sits at the upper right
        {u"ッ", QRect(960, 420, 40, 40), CellForm::UprightVert},
        {u"A", QRect(955, 460, 45, 20), CellForm::Along},         // one-byte: on its side
        {u"B", QRect(955, 480, 45, 20), CellForm::Along},
    };
    const auto cells = f.Cells();
    // Stops the test on a wrong count, since the loop runs over the cells and would otherwise
    // index past the expected table.
    ASSERT_EQ(cells.size(), std::size(expected));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].text, expected[i].text);
        EXPECT_EQ(cells[i].box, expected[i].box);
        EXPECT_EQ(cells[i].form, expected[i].form);
    }
    // A character on its side has its baseline ascent (40) left of the column's right side.
    EXPECT_EQ(cells[9].origin, QPoint(960, 460));
    EXPECT_EQ(cells[10].origin, QPoint(960, 480));
}

// One alignment and where it puts the first cell. The vertical test leaves firstOrigin empty and
// does not compare it.
struct AlignCase {
    unsigned align;
    QRect firstBox;
    QPoint firstOrigin;
};

// Horizontal flags move the text left by 0, 20 or 40 (none, half or all of the width), vertical
// flags move it up by 0, 40 or 45. TA_CENTER | TA_BASELINE thus starts at 100 - 20 = 80 and 200 -
// 40 = 160; the origin stays 40 below the box's top in every case.
TEST(TextReference, EveryReferencePointHorizontal) {
    // "AB" at (100, 200): width 40, height 45, ascent 40.
    const AlignCase cases[] = {
        {TA_LEFT | TA_TOP, QRect(100, 200, 20, 45), QPoint(100, 240)},
        {TA_CENTER | TA_TOP, QRect(80, 200, 20, 45), QPoint(80, 240)},
        {TA_RIGHT | TA_TOP, QRect(60, 200, 20, 45), QPoint(60, 240)},
        {TA_LEFT | TA_BASELINE, QRect(100, 160, 20, 45), QPoint(100, 200)},
        {TA_CENTER | TA_BASELINE, QRect(80, 160, 20, 45), QPoint(80, 200)},
        {TA_RIGHT | TA_BASELINE, QRect(60, 160, 20, 45), QPoint(60, 200)},
        {TA_LEFT | TA_BOTTOM, QRect(100, 155, 20, 45), QPoint(100, 195)},
        {TA_CENTER | TA_BOTTOM, QRect(80, 155, 20, 45), QPoint(80, 195)},
        {TA_RIGHT | TA_BOTTOM, QRect(60, 155, 20, 45), QPoint(60, 195)},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.align);
        // A new list for each case, so that cells[0] and cells[1] belong to this alignment.
        Fixture f;
        f.canvas.SetTextAlign(c.align);
        f.canvas.TextOut(100, 200, u"AB");
        const auto cells = f.Cells();
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0].box, c.firstBox);
        EXPECT_EQ(cells[0].origin, c.firstOrigin);
        EXPECT_EQ(cells[1].box, c.firstBox.translated(20, 0));
    }
}

// In a column the flags change axes: left, centre and right move the text up by 0, 40 or 80, while
// top, baseline and bottom move it right by 0, 40 or 45. TA_RIGHT | TA_BOTTOM gives x 960 + 45 =
// 1005 and y 100 - 80 = 20.
TEST(TextReference, EveryReferencePointVertical) {
    // "東京" at (1000, 100) in the vertical face: length 80 down the column, thickness 45.
    const AlignCase cases[] = {
        {TA_LEFT | TA_TOP, QRect(960, 100, 40, 40), {}},
        {TA_CENTER | TA_TOP, QRect(960, 60, 40, 40), {}},
        {TA_RIGHT | TA_TOP, QRect(960, 20, 40, 40), {}},
        {TA_LEFT | TA_BASELINE, QRect(1000, 100, 40, 40), {}},  // the top edge lies ascent to the right
        {TA_CENTER | TA_BASELINE, QRect(1000, 60, 40, 40), {}},
        {TA_RIGHT | TA_BASELINE, QRect(1000, 20, 40, 40), {}},
        {TA_LEFT | TA_BOTTOM, QRect(1005, 100, 40, 40), {}},
        {TA_CENTER | TA_BOTTOM, QRect(1005, 60, 40, 40), {}},
        {TA_RIGHT | TA_BOTTOM, QRect(1005, 20, 40, 40), {}},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.align);
        Fixture f(-40, true);
        f.canvas.SetTextAlign(c.align);
        f.canvas.TextOut(1000, 100, u"東京");
        const auto cells = f.Cells();
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0].box, c.firstBox);
        EXPECT_EQ(cells[1].box, c.firstBox.translated(0, 40));
    }
}

TEST(TextReference, TurnedBy180MirrorsAboutTheReferencePoint) {
    Fixture f;
    // This is a copy, so the rotation reaches the canvas only through the SetFont that follows.
    AppFont font = f.canvas.Font();
    RotateFont180(font);
    f.canvas.SetFont(font);
    f.canvas.TextOut(100, 200, u"AB");
    const auto cells = f.Cells();
    ASSERT_EQ(cells.size(), 2u);
    // Upright the first cell would be (100, 200)-(119, 244) with its baseline at y 240.
    EXPECT_EQ(cells[0].box, QRect(80, 155, 20, 45));
    // Mirroring (100, 240) about (100, 200) gives (100, 160). The origin lies on the cell's right
    // edge because the turned text runs to the left.
    EXPECT_EQ(cells[0].origin, QPoint(100, 160));
    EXPECT_EQ(cells[1].box, QRect(60, 155, 20, 45));
    EXPECT_EQ(cells[1].origin, QPoint(80, 160));

    // The vertical face turned: the column runs up from the reference point, to its right.
    Fixture v(-40, true);
    font = v.canvas.Font();
    RotateFont180(font);
    v.canvas.SetFont(font);
    v.canvas.TextOut(1000, 100, u"東A");
    const auto vc = v.Cells();
    ASSERT_EQ(vc.size(), 2u);
    // Unturned, the cell spans x 960 to 1000 and y 100 to 140; mirrored about (1000, 100) it spans
    // x 1000 to 1040 and y 60 to 100. The "A" after it goes from y 140 to 160 to y 40 to 60, so it
    // lies above.
    EXPECT_EQ(vc[0].box, QRect(1000, 60, 40, 40));
    EXPECT_EQ(vc[0].form, CellForm::Upright);
    EXPECT_EQ(vc[1].box, QRect(1000, 40, 45, 20));
}

// Each pitch is converted by 600 / 25.4 and rounded: 7.0 mm gives 165, 7.6 mm gives 180. A digit's
// left edge is the start plus the advances before it, 50 + 165 + 165 + 180 = 560 for the fourth.
// The last advance moves no digit but is still recorded in its cell.
TEST(TextAdvances, PostalCodeAdvancesPlaceEachDigit) {
    // The seven box pitches of a postcard at 600 dpi: 70, 70, 76, 68, 68, 68, 57 (0.1 mm).
    const int advances[] = {165, 165, 180, 161, 161, 161, 135};
    Fixture f;
    const std::u16string code = u"1234567";
    ASSERT_TRUE(ExtTextOutWide(f.canvas, 50, 10, advances, 7, code.data(), nullptr, 0));
    const auto cells = f.Cells();
    ASSERT_EQ(cells.size(), 7u);
    const int lefts[] = {50, 215, 380, 560, 721, 882, 1043};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cells[i].box.left(), lefts[i]) << i;
        EXPECT_EQ(cells[i].advance, advances[i]) << i;
        EXPECT_EQ(cells[i].origin, QPoint(lefts[i], 50)) << i;
    }
    // In vertical writing the same advances step down the column.
    Fixture v(-40, true);
    const std::u16string kanji = u"一二三";
    // Takes only the first three advances of the array; the tops are 100, 265 and 430.
    ExtTextOutWide(v.canvas, 1000, 100, advances, 3, kanji.data(), nullptr, 0);
    const auto vc = v.Cells();
    ASSERT_EQ(vc.size(), 3u);
    EXPECT_EQ(vc[1].box.top(), 265);
    EXPECT_EQ(vc[2].box.top(), 430);
}

TEST(TextAdvances, OpaqueAndClippedRectangles) {
    Fixture f;
    const QRect rect(10, 10, 50, 30);
    f.canvas.SetBkColor(Rgb(255, 0, 0));
    // The fixture's mode is TRANSPARENT, so the recorded background comes from ETO_OPAQUE alone.
    // Both flags use the same rectangle, although the text starts inside it.
    f.canvas.ExtTextOut(20, 20, ETO_OPAQUE | ETO_CLIPPED, &rect, u"AB", nullptr);
    ASSERT_EQ(f.list.Ops().size(), 1u);
    const auto& op = std::get<TextOp>(f.list.Ops()[0]);
    EXPECT_EQ(op.opaque, rect);
    EXPECT_EQ(op.clip, rect);
    EXPECT_EQ(op.bkColor, Rgb(255, 0, 0));

    // An opaque background without a rectangle covers the text's box.
    Fixture o;
    o.canvas.SetBkMode(OPAQUE);
    o.canvas.TextOut(100, 200, u"AB");
    EXPECT_EQ(std::get<TextOp>(o.list.Ops()[0]).opaque, QRect(100, 200, 40, 45));
}

// The fit counts UTF-16 units and never ends inside the pair: the first half carries the whole
// advance of 40 and the second 0, so the count jumps from 1 at 59 to 3 at 60.
TEST(TextMeasure, WidthHeightAndFitOverASurrogatePair) {
    Fixture f;
    EXPECT_EQ(f.canvas.TextWidth(u"一A"), 60);
    EXPECT_EQ(f.canvas.TextHeight(u"一"), 45);
    // "a", U+20BB7 (outside CP932, a surrogate pair), "b": 20, 40 + 0, 20.
    const std::u16string text = u"a\U00020BB7b";
    ASSERT_EQ(text.size(), 4u);
    const struct {
        int max, fit;
    } cases[] = {{19, 0}, {20, 1}, {59, 1}, {60, 3}, {79, 3}, {80, 4}, {1000, 4}};
    for (const auto& c : cases) {
        // Starts at a value no count can have, so that a fit left unwritten is not mistaken for 0.
        int fit = -1;
        std::vector<int> dx;
        QSize size;
        f.canvas.GetTextExtentExPoint(text, c.max, &fit, &dx, &size);
        EXPECT_EQ(fit, c.fit) << c.max;
        // The running widths and the size cover the whole text whatever the limit is, even at 19
        // where nothing fits.
        EXPECT_EQ(dx, (std::vector<int>{20, 60, 60, 80}));
        EXPECT_EQ(size, QSize(80, 45));
    }
    // Drawn, the pair is one cell.
    f.canvas.TextOut(0, 0, text);
    const auto cells = f.Cells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1].text, u"\U00020BB7");
    EXPECT_EQ(cells[1].box, QRect(20, 0, 40, 45));
}

// Height is -(points x pixels per inch / 72), rounded: 10 points at 600 give 83.3, so -83, and
// reading the size back rounds 9.96 to 10.
TEST(TextMeasure, FontSizesAndWidthRatio) {
    Fixture f;
    f.canvas.SetFontSize(10);  // at 600 pixels per inch
    EXPECT_EQ(f.canvas.FontHeight(), -83);
    EXPECT_EQ(f.canvas.FontSize(), 10);
    AppFont points;
    points.font.setPointSize(12);
    f.canvas.SetFont(points);
    EXPECT_EQ(f.canvas.FontHeight(), -100);
    // The resolution has to be set before the size, which is converted with the value in force: 12
    // points give 16 pixels at 96 but 100 at 600.
    f.canvas.SetPixelsPerInch(96);
    f.canvas.SetFontSize(12);
    EXPECT_EQ(f.canvas.FontHeight(), -16);

    // Width ratio 0.75 of the average width (em div 2 = 20) gives width 15: advances x 0.75.
    Fixture v(-40, true);
    SetFontWidthRatio(v.canvas, 0.75);
    EXPECT_EQ(v.canvas.Font().width, 15);
    EXPECT_EQ(v.canvas.TextWidth(u"東A"), 30 + 15);
    v.canvas.TextOut(1000, 100, u"東京");
    const auto cells = v.Cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].box, QRect(960, 100, 40, 30));  // the character's height scales, not its width
    EXPECT_EQ(cells[1].box, QRect(960, 130, 40, 30));
    // A ratio of 1 stores width 0, the face's own width, rather than the average width of 20.
    SetFontWidthRatio(v.canvas, 1);
    EXPECT_EQ(v.canvas.Font().width, 0);
    EXPECT_EQ(v.canvas.TextWidth(u"東"), 40);
}

// One DrawText call, the lines it must record and the height it must return, which is 22 for each
// line.
struct DrawTextCase {
    const char* name;
    const char16_t* text;
    QRect rect;
    unsigned format;
    std::vector<std::pair<std::u16string, QPoint>> lines;  // text and top-left of each drawn line
    int height;
};

// em 20: text height 22, two-byte characters 20 wide, one-byte 10.
TEST(DrawText, BreaksAlignsAndClips) {
    // Five kanji fill the room of 100 exactly, so a line may be as wide as the rectangle. "ab cd"
    // needs 50 of 45 and breaks, and the blank at the break is not drawn. Centring two characters
    // in 200 x 100 gives x (200 - 40) / 2 = 80 and y (100 - 22) / 2 = 39. A single & is dropped
    // and && draws one.
    const DrawTextCase cases[] = {
        {"kanji break at the room", u"あいうえおかきくけこさ", QRect(0, 0, 100, 200), DT_WORDBREAK,
         {{u"あいうえお", {0, 0}}, {u"かきくけこ", {0, 22}}, {u"さ", {0, 44}}}, 66},
        {"words break at blanks", u"ab cd efgh", QRect(0, 0, 45, 200), DT_WORDBREAK,
         {{u"ab", {0, 0}}, {u"cd", {0, 22}}, {u"efgh", {0, 44}}}, 66},
        {"a long word stays whole", u"abcdefghij xy", QRect(0, 0, 45, 200), DT_WORDBREAK,
         {{u"abcdefghij", {0, 0}}, {u"xy", {0, 22}}}, 44},
        {"line breaks", u"ab\r\ncd\nef", QRect(0, 0, 100, 200), DT_WORDBREAK,
         {{u"ab", {0, 0}}, {u"cd", {0, 22}}, {u"ef", {0, 44}}}, 66},
        {"centred lines", u"あいう\r\nあ", QRect(0, 0, 100, 200), DT_WORDBREAK | DT_CENTER,
         {{u"あいう", {20, 0}}, {u"あ", {40, 22}}}, 44},
        {"single line centred both ways", u"あい", QRect(0, 0, 200, 100), DT_SINGLELINE | DT_VCENTER | DT_CENTER,
         {{u"あい", {80, 39}}}, 22},
        {"single line right and bottom", u"あい", QRect(0, 0, 200, 100), DT_SINGLELINE | DT_BOTTOM | DT_RIGHT,
         {{u"あい", {160, 78}}}, 22},
        {"prefix characters", u"&a&&b", QRect(0, 0, 200, 100), DT_SINGLELINE, {{u"a&b", {0, 0}}}, 22},
        {"no prefix", u"&a", QRect(0, 0, 200, 100), DT_SINGLELINE | DT_NOPREFIX, {{u"&a", {0, 0}}}, 22},
    };
    for (const DrawTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(-20);
        // DrawText takes the rectangle by reference and may change it, so it gets a copy and the
        // clip is compared with the untouched original.
        QRect rect = c.rect;
        EXPECT_EQ(f.canvas.DrawText(c.text, rect, c.format), c.height);
        // Each drawn line is one operation; the check also keeps the indexing below within the
        // list.
        ASSERT_EQ(f.list.Ops().size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const auto& op = std::get<TextOp>(f.list.Ops()[i]);
            std::u16string text;
            for (const TextCell& cell : op.cells) text += cell.text;
            EXPECT_EQ(text, c.lines[i].first);
            EXPECT_EQ(op.cells.front().box.topLeft(), c.lines[i].second);
            EXPECT_EQ(op.clip, c.rect);  // clipped to the rectangle
        }
    }
}

// DT_CALCRECT grows the rectangle's height from 1 to the three lines' 66, keeps its corner and
// width, and draws nothing. DT_NOCLIP is tried with a text of 40 x 22 in a rectangle of 10 x 10,
// where a clip would cut it.
TEST(DrawText, CalcRectAndNoClip) {
    Fixture f(-20);
    QRect rect(10, 10, 100, 1);
    EXPECT_EQ(f.canvas.DrawText(u"あいうえおかきくけこさ", rect, DT_WORDBREAK | DT_CALCRECT), 66);
    EXPECT_EQ(rect, QRect(10, 10, 100, 66));
    EXPECT_TRUE(f.list.IsEmpty());
    QRect small(0, 0, 10, 10);
    f.canvas.DrawText(u"あい", small, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_FALSE(std::get<TextOp>(f.list.Ops()[0]).clip.has_value());
}

// A leading @ does not change the face drawn, a Gothic name in either script leads to a Gothic
// face, the brush-script name ends at IPAMincho, and an IPA name stays as it is.
TEST(Fonts, FaceNamesMapToInstalledFaces) {
    const struct {
        const char* stored;
        const char* drawn;
    } cases[] = {
        {"ＭＳ 明朝", "IPAMincho"}, {"@ＭＳ 明朝", "IPAMincho"}, {"ＭＳ ゴシック", "IPAGothic"},
        {"@ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＨＧ丸ゴシックM-PRO", "IPAGothic"}, {"Arial Gothic", "IPAGothic"},
        {"ＨＧ行書体", "IPAMincho"}, {"IPAPMincho", "IPAPMincho"},
    };
    for (const auto& c : cases) EXPECT_EQ(DrawFamily(QString::fromUtf8(c.stored)).toStdString(), c.drawn) << c.stored;
}

}  // namespace
