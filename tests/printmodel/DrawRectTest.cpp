/*
 * Checks the behaviour that drawable layout objects share, through the small FakeDrawRect. The
 * stream tests save an object, load the bytes back under a chosen file version, and demand that a
 * load that throws leaves the target unchanged. The geometry tests follow one layout rectangle to
 * its screen and printer rectangles, and a mouse position to its zone and cursor. The text tests
 * cover blanks in names and cutting text at a pixel width. File version and current printer are
 * shared state, so tests set them through scoped objects before using them.
 */
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"
#include "tests/printmodel/FakeDrawRect.h"
#include "platform/draw/PrinterMetrics.h"

namespace {

using namespace qv;
using qv::testing::FakeDrawRect;

// Two upper-case digits per byte, with a blank between bytes. The loop variable is unsigned so
// that a byte from 0x80 up gives an index from 8 to 15 and not a negative one.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The values compared before and after a load; the defaulted comparison covers every field, so a
// half-finished load shows up whichever part it reached.
struct State {
    TRect layout;
    int visible;
    std::int32_t number;
    std::u16string text;
    bool operator==(const State&) const = default;
};
State StateOf(const FakeDrawRect& r) { return {r.GetLayoutRect(), r.Visible(), r.number, r.text}; }

// The print objects and the editors scale by one paper, whichever name they give it.
static_assert(&PaperScale == &gPaperScale);

TEST(DrawRectStream, BaseStreamAtVersions200And600) {
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);
    FakeDrawRect r;
    r.SetLayoutRect({1, 2, 3, 4});
    r.SetVisible(0);
    TStream s;
    r.SaveToStream(s);
    // 25 bytes, little-endian: four 32-bit coordinates, one visibility byte, then four bytes of
    // number and four zero bytes for the empty text.
    EXPECT_EQ(Hex(s.Bytes()), "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00");

    // Version 200 carries no visibility byte: the object comes back visible.
    TStream old(std::string("\x05\0\0\0\x06\0\0\0\x07\0\0\0\x08\0\0\0\x09\0\0\0\0\0\0\0", 24));
    // The stream carries no version of its own: this global decides whether the visibility byte is
    // expected, so it must be set before each load.
    LoadedFileVersion = 200;
    FakeDrawRect back;
    // Hidden beforehand, so that the 1 expected below can only come from the load.
    back.SetVisible(0);
    back.LoadFromStream(old);
    EXPECT_EQ(back.GetLayoutRect(), (TRect{5, 6, 7, 8}));
    EXPECT_EQ(back.Visible(), 1);
    EXPECT_EQ(back.number, 9);

    LoadedFileVersion = 600;
    // Saving left the position at the end; the load has to start again from the first byte.
    s.SetPosition(0);
    back.LoadFromStream(s);
    EXPECT_EQ(StateOf(back), StateOf(r));
}

TEST(DrawRectStream, ACutOrDamagedStreamLeavesTheObjectAsItWas) {
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);
    FakeDrawRect source;
    source.SetLayoutRect({10, 20, 30, 40});
    source.number = 77;
    source.text = u"山田　太郎";
    TStream whole;
    source.SaveToStream(whole);

    FakeDrawRect target;
    target.SetLayoutRect({1, 1, 2, 2});
    target.number = 5;
    target.text = u"元";
    const State before = StateOf(target);
    // Every proper prefix, the empty one included, must throw. The same target serves all cuts, so
    // a change made by one of them would also fail the later ones.
    for (std::size_t n = 0; n < whole.Size(); ++n) {
        TStream cut(whole.Bytes().substr(0, n));
        try {
            target.LoadFromStream(cut);
            ADD_FAILURE() << "cut at " << n << " was read whole";
        } catch (const LayoutStreamError& e) {
            EXPECT_NE(std::string(e.what()).find("テスト枠"), std::string::npos);
        }
        EXPECT_EQ(StateOf(target), before) << n;
    }
    // Each byte in turn is replaced by three values. Some results are still valid, such as another
    // coordinate, so a load that succeeds is accepted; one that throws LayoutStreamError must
    // leave the object as it was, and any other exception fails the test.
    for (std::size_t i = 0; i < whole.Size(); ++i) {
        for (unsigned char v : {0x00, 0x80, 0xFF}) {
            std::string bytes = whole.Bytes();
            bytes[i] = static_cast<char>(v);
            TStream bad(bytes);
            // A fresh copy for each try, because a successful load changes it.
            FakeDrawRect t = target;
            try {
                t.LoadFromStream(bad);
            } catch (const LayoutStreamError&) {
                EXPECT_EQ(StateOf(t), before);
            }
        }
    }
}

TEST(DrawRectGeometry, ZoomScreenAndPrinterRectangles) {
    FakeDrawRect r;
    r.SetZoom(1.5);
    r.SetLayoutRect({1, 1, 3, 3});
    EXPECT_EQ(r.GetScreenRect(), (TRect{2, 2, 5, 5}));  // halves away from zero
    // The way back divides by the zoom: 3 / 1.5 = 2 and 9 / 1.5 = 6.
    r.SetScreenRect({3, 3, 9, 9});
    EXPECT_EQ(r.GetLayoutRect(), (TRect{2, 2, 6, 6}));
    // Setting zoom 0 leaves the screen rectangle alone, but the next layout rectangle is
    // multiplied by it and collapses to zeros.
    r.SetZoom(0);
    EXPECT_EQ(r.GetScreenRect(), (TRect{3, 3, 9, 9}));  // kept
    r.SetLayoutRect({1, 1, 3, 3});
    EXPECT_EQ(r.GetScreenRect(), (TRect{0, 0, 0, 0}));

    // Assign takes the rectangle (the screen follows the target's zoom) and the visibility.
    FakeDrawRect source, target;
    source.SetLayoutRect({10, 20, 30, 40});
    source.SetVisible(0);
    target.SetZoom(2);
    target.Assign(source);
    EXPECT_EQ(target.GetLayoutRect(), (TRect{10, 20, 30, 40}));
    EXPECT_EQ(target.GetScreenRect(), (TRect{20, 40, 60, 80}));
    EXPECT_EQ(target.Visible(), 0);

    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    printer.offsetX = 30;
    printer.offsetY = 20;
    ScopedPrinterMetrics current(printer);
    // The zoom of r is still 0 here, and the printer rectangle comes out full size: it depends on
    // the layout rectangle and the printer only.
    r.SetLayoutRect({96, 48, 192, 144});
    r.CalcPrinterRect({100, 50}, true);
    // Layout units are 1/96 inch and the origin is in tenths of a millimetre: 96 * 600 / 96 = 600,
    // plus 100 * 600 / 254 = 236, gives 836. With false the printer's offset is taken off, 836 -
    // 30 = 806.
    EXPECT_EQ(r.PrinterRect(), (TRect{836, 418, 1436, 1018}));
    r.CalcPrinterRect({100, 50}, false);
    EXPECT_EQ(r.PrinterRect(), (TRect{806, 398, 1406, 998}));

    // The scope refers to this printer object, so the change counts at once. Each axis has its own
    // scale: 96 units give 360 across, 48 units give 90 down.
    printer.dpiX = 360;
    printer.dpiY = 180;
    r.CalcPrinterRect({0, 0}, true);
    EXPECT_EQ(r.PrinterRect(), (TRect{360, 90, 720, 270}));
}

TEST(DrawRectGeometry, HitZonesAndCursors) {
    // Where zones overlap on the narrow object, left goes before middle and middle before right: x
    // 104 gives the middle, 106 the right. Zones reach a little outside the rectangle, so a
    // middle-middle hit shows the move cursor only when the point is inside.
    const struct {
        TRect screen;
        int x, y;
        std::uint8_t h, v;
        Qt::CursorShape cursor;
    } cases[] = {
        // 4 pixels wide: within 3 pixels of the left edge is always the left edge
        {{100, 100, 104, 200}, 97, 150, kZoneLeft, kZoneMiddle, Qt::SizeHorCursor},
        {{100, 100, 104, 200}, 103, 150, kZoneLeft, kZoneMiddle, Qt::SizeHorCursor},
        {{100, 100, 104, 200}, 104, 150, kZoneMiddle, kZoneMiddle, Qt::ArrowCursor},  // just outside
        {{100, 100, 104, 200}, 106, 150, kZoneRight, kZoneMiddle, Qt::SizeHorCursor},
        {{100, 100, 104, 200}, 107, 150, kZoneElsewhere, kZoneMiddle, Qt::ArrowCursor},
        {{100, 100, 104, 200}, 96, 150, kZoneElsewhere, kZoneMiddle, Qt::ArrowCursor},
        {{100, 100, 104, 200}, 100, 100, kZoneLeft, kZoneTop, Qt::SizeFDiagCursor},
        {{100, 100, 104, 200}, 103, 199, kZoneLeft, kZoneBottom, Qt::SizeBDiagCursor},
        // a wide object: edges, middles, inside and just outside
        {{0, 0, 100, 100}, 99, 50, kZoneRight, kZoneMiddle, Qt::SizeHorCursor},
        {{0, 0, 100, 100}, 50, 0, kZoneMiddle, kZoneTop, Qt::SizeVerCursor},
        {{0, 0, 100, 100}, 50, 101, kZoneMiddle, kZoneBottom, Qt::SizeVerCursor},
        {{0, 0, 100, 100}, 99, 0, kZoneRight, kZoneTop, Qt::SizeBDiagCursor},
        {{0, 0, 100, 100}, 99, 99, kZoneRight, kZoneBottom, Qt::SizeFDiagCursor},
        {{0, 0, 100, 100}, 50, 50, kZoneMiddle, kZoneMiddle, Qt::SizeAllCursor},
        {{0, 0, 100, 100}, 30, 30, kZoneElsewhere, kZoneElsewhere, Qt::SizeAllCursor},
        {{0, 0, 100, 100}, 104, 50, kZoneElsewhere, kZoneMiddle, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        FakeDrawRect r;
        r.SetScreenRect(c.screen);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The horizontal zone sits in the low byte and the vertical zone in the next one.
        EXPECT_EQ(r.GetHitZone(c.x, c.y), c.h | (c.v << 8));
        EXPECT_EQ(r.GetCursor(c.x, c.y), c.cursor);
    }
}

TEST(DrawRectText, NormalizeNameBlank) {
    // The first run of blanks, of either width, shrinks to one half-width blank and later ones
    // stay. A name without a blank gets one in front; an empty name stays empty.
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"山田　太郎", u"山田 太郎"}, {u"山田 　太郎", u"山田 太郎"}, {u"山田太郎", u" 山田太郎"},
        {u"", u""}, {u"A　B　C", u"A B　C"}, {u"A  　 B", u"A B"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeNameBlank(c.in), c.out);
}

TEST(DrawRectText, SplitTextAtWidthKeepsSurrogatePairsWhole) {
    FixedTextMetrics metrics;
    DisplayList list;
    TCanvas canvas(list, metrics);
    canvas.SetFontHeight(-20);  // two-byte characters 20, one-byte 10
    // The middle character is two UTF-16 units but one character 20 wide. At 29 it does not fit
    // after the 10 of "a", so both units move to the rest; at 30 it fits exactly.
    const struct {
        int max;
        std::u16string head, rest;
    } cases[] = {
        {0, u"", u"a\U00020BB7b"}, {10, u"a", u"\U00020BB7b"}, {29, u"a", u"\U00020BB7b"},
        {30, u"a\U00020BB7", u"b"}, {40, u"a\U00020BB7b", u""},
    };
    for (const auto& c : cases) {
        // The text is cut in place and the remainder replaces rest, whose "x" must vanish even
        // when nothing is left over.
        std::u16string text = u"a\U00020BB7b", rest = u"x";
        SplitTextAtWidth(canvas, text, c.max, rest);
        EXPECT_EQ(text, c.head) << c.max;
        EXPECT_EQ(rest, c.rest) << c.max;
    }
    std::u16string empty, rest = u"x";
    SplitTextAtWidth(canvas, empty, 100, rest);
    EXPECT_EQ(rest, u"");
    EXPECT_EQ(WideTextWidth(canvas, u""), 0);
    EXPECT_EQ(WideTextWidth(canvas, u"一a"), 30);
}

}  // namespace
