#include <gtest/gtest.h>

#include "printmodel/AddressRect.h"
#include "app/shared/AppSubFont.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"
#include "printmodel/PosRect.h"
#include "platform/draw/PrinterMetrics.h"

namespace {

using namespace qv;

struct TextFixture : ::testing::Test {
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedLayoutGlobals globals{PrintFileVersion, 1480};
};

std::vector<TextOp> Texts(const TMetaRect& r) {
    std::vector<TextOp> out;
    for (const DrawOp& op : r.Metafile().List().Ops())
        if (const auto* t = std::get_if<TextOp>(&op)) out.push_back(*t);
    return out;
}

AppFont Mincho() {
    AppFont f;
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(u"ＭＳ 明朝"), 12, 0);
    return f;
}

std::vector<int> Lefts(const TMetaRect& r) {
    std::vector<int> out;
    for (const TextCell& c : r.Metafile().List().Cells()) out.push_back(c.box.left());
    return out;
}

// ---- postal codes ----

struct PosFixture : TextFixture {
    TPosRect pos;
    void SetUpAt(int dpi, const std::u16string& text) {
        printer.dpiX = printer.dpiY = dpi;
        pos.SetFont(Mincho());
        pos.RecalcFontHeight();  // -24 on a postcard
        pos.SetLayoutRect({0, 0, 96, 24});
        pos.SetPosText(text);
    }
};

TEST_F(PosFixture, SevenBoxesAt600Dpi) {
    SetUpAt(600, u"1234567");
    ScopedPrinterMetrics use(printer);
    pos.Prepare(false);
    // W 600, H 150. Pitches 165 165 180 161 161 161 135 (total 1128), f = 600 / 1128: advances
    // 88 88 96 86 86 86 72. Font -150; the first digit (75 wide) fitted to Round(600 x 39/254 x f)
    // = 49: -98, digits 49 wide, "一" 110 high. x = 0 + (Round(600 x 57/254 x f) = 72 - 49) div 2 = 11,
    // y = (150 - 110) div 2 = 20.
    const auto texts = Texts(pos);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].font.height, -98);
    EXPECT_EQ(Lefts(pos), (std::vector<int>{11, 99, 187, 283, 369, 455, 541}));
    EXPECT_EQ(texts[0].cells[0].box.top(), 20);
}

TEST_F(PosFixture, SevenBoxesAt360Dpi) {
    SetUpAt(360, u"1234567");
    ScopedPrinterMetrics use(printer);
    pos.Prepare(false);
    // W 360, H 90. Pitches 99 99 108 96 96 96 81 (total 675), f = 360 / 675: advances 53 53 58 51
    // 51 51 43. Font -90, the first digit (45) fitted to Round(29.48) = 29: -58, digits 29 wide,
    // "一" 65 high. x = 0 + (43 - 29) div 2 = 7, y = (90 - 65) div 2 = 12.
    const auto texts = Texts(pos);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].font.height, -58);
    EXPECT_EQ(Lefts(pos), (std::vector<int>{7, 60, 113, 171, 222, 273, 324}));
    EXPECT_EQ(texts[0].cells[0].box.top(), 12);
}

TEST_F(PosFixture, ShortAndLongCodesKeepTheSevenBoxGroup) {
    struct Case {
        std::u16string text;
        std::vector<int> lefts;
    } cases[] = {
        {u"12345", {11, 99, 187, 283, 369}},  // the group stays centred as seven boxes
        // the eighth starts after the seventh box; it advances 0, so the ninth overprints it
        {u"123456789", {11, 99, 187, 283, 369, 455, 541, 613, 613}},
    };
    for (const Case& c : cases) {
        TPosRect fresh;
        std::swap(pos, fresh);
        SetUpAt(600, c.text);
        ScopedPrinterMetrics use(printer);
        pos.Prepare(false);
        EXPECT_EQ(Lefts(pos), c.lefts);
    }
}

TEST_F(PosFixture, MarkOrHyphenIsOneCentredText) {
    struct Case {
        std::u16string text;
        int height, x, y;
    } cases[] = {
        // 〒 150 + eight digits 75 = 750 wide into 600: -120 (width 600, "一" 135): x 0, y 7
        {u"〒123-4567", -120, 0, 7},
        // 600 wide fits; "一" 168 high into 150: -133 (width 8 x 66 = 528, "一" 149): x 36, y 0
        {u"123-4567", -133, 36, 0},
    };
    for (const Case& c : cases) {
        TPosRect fresh;
        std::swap(pos, fresh);
        SetUpAt(600, c.text);
        ScopedPrinterMetrics use(printer);
        pos.Prepare(false);
        const auto texts = Texts(pos);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].font.height, c.height);
        EXPECT_EQ(texts[0].cells[0].box.topLeft(), QPoint(c.x, c.y));
    }
}

TEST_F(PosFixture, EmptyCodeDrawsNothingAndSenderSize) {
    SetUpAt(96, u"");
    pos.Prepare(false);
    EXPECT_TRUE(pos.Metafile().List().IsEmpty());
    pos.SenderFlag = 1;
    pos.RecalcFontHeight();
    EXPECT_EQ(pos.BaseFontHeight(), -19);
    EXPECT_EQ(pos.GetKind(), dkSenderPos);
    pos.InSenderBlock = 1;
    pos.RecalcFontHeight();
    EXPECT_EQ(pos.BaseFontHeight(), -24);
}

// ---- addresses ----

TEST(AddressBlocks, Split) {
    struct Case {
        std::u16string line;
        std::uint8_t vertNumeral;
        std::vector<TAddressBlock> blocks;
    } cases[] = {
        {u"１２番地", 0, {{1, u"12"}, {0, u"番地"}}},
        {u"１２３４５", 0, {{0, u"１２３４５"}}},
        {u"千代田１－２３４５番", 0, {{0, u"千代田"}, {1, u"1"}, {0, u"－"}, {1, u"2345"}, {0, u"番"}}},
        {u"１２番地", 1, {{0, u"１２番地"}}},
        {u"12番地", 0, {{0, u"12番地"}}},  // half-width digits stay as they are
        {u"", 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitAddressBlocks(c.line, c.vertNumeral), c.blocks);
}

struct AddressFixture : TextFixture {
    TAddressRect address;
    // At 96 dpi: margins 4; font -28 ("一": 28 along a column, 31 across it).
    void Lines(const TRect& frame, std::initializer_list<std::u16string> lines) {
        address.SetFont(Mincho());
        address.RecalcFontHeight();
        address.SetLayoutRect(frame);
        int i = 0;
        for (const std::u16string& l : lines) address.SetLine(i++, l);
        address.Prepare(false);
    }
    // The reference point of each vertical run: the column's right edge and its top.
    std::vector<QPoint> Runs() const {
        std::vector<QPoint> out;
        for (const TextOp& t : Texts(address)) out.push_back({t.cells[0].box.right() + 1, t.cells[0].box.top()});
        return out;
    }
};

TEST_F(AddressFixture, OneColumnWithUprightDigits) {
    Lines({0, 0, 100, 200}, {u"１２番地"});
    // S 192, U 92. Blocks "12" (upright: 31 long, 28 thick) and "番地" (56 long, 31 thick).
    // x0 = 4 + (92 - 31) div 2 + 31 = 65. "12" at x0 - 28 div 2 - 28 div 2 = 37, y 4; "番地" at
    // x0, y 4 + 31 = 35.
    const auto texts = Texts(address);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].cells[0].box.topLeft(), QPoint(37, 4));
    EXPECT_EQ(texts[0].cells[1].box.left(), 51);
    EXPECT_EQ(Runs()[1], QPoint(65, 35));
}

TEST_F(AddressFixture, TwoColumns) {
    Lines({0, 0, 100, 300}, {u"東京都千代田区丸の内", u"一丁目二番三号"});
    // S 292, U 92. Lengths 280 and 196: fitted to 292 against 280 + 28: -26 (c 26, t 29, g 2);
    // lengths 260 and 182. x1 = (92 - 29 - 29 - 2) div 2 + 4 = 20, x0 = 29 + 20 + 2 = 51; then
    // x0 = 51 + 29 = 80, x1 = 20 + 29 = 49; y0 = 4, y1 = 4 + 292 - 182 = 114.
    EXPECT_EQ(Runs(), (std::vector<QPoint>{{80, 4}, {49, 114}}));
    EXPECT_EQ(Texts(address)[0].font.height, -26);
}

TEST_F(AddressFixture, ShortLinesJoin) {
    struct Case {
        std::u16string first, second;
        std::size_t cells;
    } cases[] = {
        {u"東京", u"千代田区", 6},        // a first line under 5 bytes joins the second
        {u"東京都千代田", u"丸の内", 9},  // 168 + 84 - 28 < 292: one column
    };
    for (const Case& c : cases) {
        TAddressRect fresh;
        std::swap(address, fresh);
        Lines({0, 0, 100, 300}, {c.first, c.second});
        const auto runs = Runs();
        ASSERT_FALSE(runs.empty());
        for (const QPoint& p : runs) EXPECT_EQ(p.x(), 65) << "one column";
        EXPECT_EQ(address.Metafile().List().Cells().size(), c.cells);
    }
}

TEST_F(AddressFixture, ThreeColumnsWithTheClamps) {
    struct Case {
        int height;
        std::u16string l0, l1, l2;
        std::vector<QPoint> runs;
    } cases[] = {
        // S 292, U 142; lengths 168, 154 ("A" 14), 112; nothing shrinks. x2 = (142 - 99) div 2 + 4
        // = 25, x1 = 59, x0 = 93, then + 31 each: 124, 90, 56. y1 = 4 + 292 - 154 - 28 = 114,
        // beyond L0 - 2c = 112: 112. y2 = 4 + 292 - 112 = 184.
        {300, u"東京都千代田", u"丸の内一丁A", u"二番三号", {{124, 4}, {90, 112}, {56, 184}}},
        // S 294; lengths 140, 238, 28. y1 = 4 + 294 - 238 - 28 = 32 (= c + my, kept); y2 = 4 + 294 -
        // 28 = 270, beyond L1 + y1 - c = 242: 242.
        {302, u"東京都千代", u"丸の内一丁目二番A", u"様", {{124, 4}, {90, 32}, {56, 242}}},
    };
    for (const Case& c : cases) {
        TAddressRect fresh;
        std::swap(address, fresh);
        Lines({0, 0, 150, c.height}, {c.l0, c.l1, c.l2});
        EXPECT_EQ(Runs(), c.runs) << c.height;
    }
}

TEST_F(AddressFixture, FrameTooSmallDrawsNothing) {
    for (int width : {8, 9}) {  // no room, and room that shrinks the font to nothing
        TAddressRect fresh;
        std::swap(address, fresh);
        Lines({0, 0, width, 200}, {u"一"});
        EXPECT_TRUE(address.Metafile().List().IsEmpty()) << width;
        EXPECT_TRUE(address.Valid());
    }
}

TEST_F(AddressFixture, UpsideDownMirrorsEveryRun) {
    Lines({0, 0, 100, 300}, {u"東京都千代田区丸の内", u"１２番地"});
    const auto upright = address.Metafile().List().Cells();
    address.SetUpsideDown(1);
    address.Prepare(false);
    const auto turned = address.Metafile().List().Cells();
    ASSERT_EQ(turned.size(), upright.size());
    for (std::size_t i = 0; i < upright.size(); ++i) {
        const QRect& b = upright[i].box;
        const QRect mirrored(QPoint(100 - b.right() - 1, 300 - b.bottom() - 1), b.size());
        EXPECT_EQ(turned[i].box, mirrored) << i;
    }
}

TEST_F(AddressFixture, HorizontalLines) {
    address.SetHorizontal(1);
    struct Case {
        int width;
        std::u16string l0, l1;
        std::vector<QPoint> at;
    } cases[] = {
        // a first line of four characters joins: one line at (4, (92 - 31) div 2 + 4 = 34)
        {400, u"東京都港", u"芝公園一丁目", {{4, 34}}},
        // 11 characters less one fit 392: one line
        {400, u"東京都港区", u"芝公園一丁目", {{4, 34}}},
        // Wd 192 against 7 x 28: -27 (h 30, g 3); L0 at (4, 46 + 4 - 3 - 30 = 17), L1 right-aligned
        // at (4 + 192 - 162 = 34, 50)
        {200, u"東京都港区", u"芝公園一丁目", {{4, 17}, {34, 50}}},
    };
    for (const Case& c : cases) {
        TAddressRect fresh;
        std::swap(address, fresh);
        address.SetHorizontal(1);
        Lines({0, 0, c.width, 100}, {c.l0, c.l1});
        std::vector<QPoint> at;
        for (const TextOp& t : Texts(address)) at.push_back(t.cells[0].box.topLeft());
        EXPECT_EQ(at, c.at) << c.width;
    }
}

TEST_F(AddressFixture, SizeStepRowsAndAssign) {
    address.SizeStep = 5;
    address.SenderFlag = 1;
    address.RecalcFontHeight();
    EXPECT_EQ(address.BaseFontHeight(), -30);
    address.InSenderBlock = 1;
    address.RecalcFontHeight();
    EXPECT_EQ(address.BaseFontHeight(), -40);

    address.SetLine(0, u"東京");
    address.SetVertNumeral(1);
    TAddressRect copy;
    copy.Assign(address);
    EXPECT_EQ(copy.SizeStep, 5);
    EXPECT_EQ(copy.SenderFlag, 0);
    EXPECT_EQ(copy.VertNumeral(), 0);
    EXPECT_TRUE(copy.GetLine(0).empty());
}

// ---- streams ----

std::string TextHex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string TextFromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

// Rectangle (1, 2, 3, 4), visible, Shift-JIS "ＭＳ 明朝" 12 pt bold, colour 0x123456.
const char* kRect = "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00";
const char* kFont = "80 00 00 00 09 00 00 00 7D 93 7D 8D DF 69 41 6D 56 0C 00 00 00 01 00 00 00 56 34 12 00";

TEST_F(TextFixture, AddressWritesEveryField) {
    TAddressRect a;
    AppFont f = Mincho();
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(u"ＭＳ 明朝"), 12, kFontBold);
    f.color = 0x123456;
    a.SetFont(f);
    a.SetLayoutRect({1, 2, 3, 4});
    a.SetHorizontal(1);
    a.SetUpsideDown(1);
    a.SizeStep = 4;
    TStream s;
    a.SaveToStream(s);
    EXPECT_EQ(TextHex(s.Bytes()), std::string(kRect) + " 01 " + kFont + " 00 00 00 00 01 01 04 00 00 00");
}

TEST_F(TextFixture, StreamsOfEveryVersion) {
    struct Case {
        int version;
        const char* tail;  // after the rectangle
        int sizeIndex, upsideDown, sizeStep;
        bool address;
    } cases[] = {
        {199, "?? 01", 0, 0, 3, false},                       // no visible byte, no upside-down byte
        {200, "?? 01 01", 0, 1, 3, false},                    // the upside-down byte
        {400, "01 ?? 01 01", 0, 1, 3, false},                 // the visible byte
        {500, "01 ?? 01 01", 0, 1, 3, false},
        {600, "01 ?? 07 00 00 00 01 01", 7, 1, 3, false},     // the size number
        {400, "01 ?? 01 01", 0, 1, 3, true},                  // no size step: 3
        {500, "01 ?? 01 01 02 00 00 00", 0, 1, 2, true},
        {600, "01 ?? 07 00 00 00 01 01 05 00 00 00", 0, 1, 5, true},  // the size number reset to 0
    };
    for (const Case& c : cases) {
        std::string tail = c.tail;
        tail.replace(tail.find("??"), 2, kFont);
        TStream s(TextFromHex(std::string(kRect) + " " + tail));
        ScopedLayoutGlobals version(c.version, 1480);
        TPosRect pos;
        TAddressRect address;
        TMetaRect& r = c.address ? static_cast<TMetaRect&>(address) : pos;
        r.LoadFromStream(s);
        EXPECT_EQ(s.Left(), 0u) << c.version;
        EXPECT_EQ(r.FontSizeIndex(), c.sizeIndex) << c.version;
        EXPECT_EQ(r.UpsideDown(), c.upsideDown) << c.version;
        EXPECT_EQ(r.Horizontal(), 1) << c.version;
        EXPECT_EQ(FaceName(r.Font()), cp932::FromWide(u"ＭＳ 明朝"));
        EXPECT_EQ(r.Font().font.pointSize(), 12);
        EXPECT_TRUE(r.Font().font.bold());
        EXPECT_EQ(r.Font().color, 0x123456u);
        EXPECT_EQ(r.GetLayoutRect(), (TRect{1, 2, 3, 4}));
        if (c.address) { EXPECT_EQ(address.SizeStep, c.sizeStep) << c.version; }
    }
}

TEST_F(TextFixture, ShortStreamChangesNothing) {
    TAddressRect a;
    a.SizeStep = 2;
    TStream s(TextFromHex(std::string(kRect) + " 01 " + kFont + " 00 00 00 00 01 01 04 00"));
    EXPECT_THROW(a.LoadFromStream(s), LayoutStreamError);
    EXPECT_EQ(a.SizeStep, 2);
    EXPECT_EQ(a.GetLayoutRect(), TRect{});
}

}  // namespace
