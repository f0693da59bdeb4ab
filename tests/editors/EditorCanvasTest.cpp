/*
 * Tests the editor canvas from its plain calculations up to whole windows: card layout, grid and
 * handles first, then stored view settings, painting, the half turn, the frame list and frame
 * sets, and finally real editor forms. Tests that need a document start from CanvasContext, which
 * puts fixed metrics, scripted message boxes and a temporary folder behind the program-wide
 * values. NewDocument turns a Postcard paper into a laid-out document. The tests then change its
 * flags or lists, run the code and compare the recorded drawing operations, pixels, captions or Z
 * order. Documents own their objects through typed lists, while the Z order and selection hold
 * plain pointers to them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include "platform/draw/Canvas.h"
#include "editors/DesignForm.h"
#include "editors/EditorCanvas.h"
#include "editors/testing/EditorDoubles.h"
#include "printmodel/ImageUtils.h"
#include "platform/IniFile.h"
#include "editors/LayoutForm.h"
#include "printmodel/LimitedScrollBox.h"
#include "printdialogs/core/LytPrtRules.h"
#include "app/widgets/PaintPanel.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "printdialogs/SenderData.h"
#include "platform/text/Cp932.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"
#include "editors/ViewRectList.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

// The program-wide values the objects use while they draw and measure.
struct CanvasContext : ::testing::Test {
    // The members are built before this body runs, so the temporary folder exists when its path
    // goes into the globals and the fixed metrics are already installed.
    CanvasContext() {
        ResetGlobals();
        gDefaultSender = 0;
        G().gExePath = folder.path().string() + "/";
        G().gUserPath = folder.path().string() + "/";
        SetDataPath(folder.path().string());
    }
    // This body runs before the members are destroyed, so the globals are reset while the folder
    // and the metrics still exist. The next test then finds no path or sender from this one.
    ~CanvasContext() override {
        ResetGlobals();
        gDefaultSender = 0;
    }
    // Member order matters from here on: useMetrics and usePrinter hold on to the objects declared
    // just before them. Destruction runs in reverse, so each scope object ends before what it
    // refers to.
    ScopedLayoutGlobals layoutGlobals{0, 0};
    TempDir folder;
    ScriptedMessageBox boxes;
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
};

// A postcard (100 x 148 mm) with three auto areas and the manual areas set, made as the paper
// choice makes it.
TPaperFormat Postcard(std::uint8_t kind = kPaperPostcard) {
    // The value initialisation zeroes the fields that are not set below. Lengths are in tenths of
    // a millimetre, so 100 mm becomes 1000.
    TPaperFormat p{};
    p.Kind = kind;
    p.Width = 1000;
    p.Height = 1480;
    p.AutoAreaCount = 9;
    // Each area lies 10 further right and 40 further down than the one before, so no two are alike
    // and a mixed-up index changes the result. Area 0 is {20, 10, 80, 40}, area 1 is {30, 50, 90,
    // 80}.
    for (int i = 0; i < 13; ++i) p.AutoAreas[i] = {20 + 10 * i, 10 + 40 * i, 80 + 10 * i, 40 + 40 * i};
    p.ManualAreaCount = 22;
    // The manual areas step by 5 and 20 from another start and are 15 high instead of 30, which
    // keeps them distinct from the auto areas: area 1 is {30, 50, 90, 65}.
    for (int i = 0; i < 22; ++i) p.ManualAreas[i] = {25 + 5 * i, 30 + 20 * i, 85 + 5 * i, 45 + 20 * i};
    return p;
}

// Builds a document in a fixed order: the hook and the label frames first, then paper and sides,
// then the frame set. The caller gets the only owner, so plain pointers taken from the document
// last no longer than the returned pointer.
std::unique_ptr<PrintDocument> NewDocument(EditorKind kind, const TPaperFormat& paper, std::uint8_t sides) {
    auto doc = std::make_unique<PrintDocument>(kind);
    // The hook is set before SetManualLayout further down, because that call is what puts the
    // fixed frames into the Z order.
    doc->Hooks.placeFixedFrames = PlaceFixedFrames;
    if (kind == EditorKind::Label) {
        // The label mode is set before the frames are created, so that CreateFixedFrames already
        // finds the mode in place.
        doc->SetLabelMode(kLabelModeLabel);
        doc->CreateFixedFrames();
    }
    doc->PaperFormat = paper;
    if (kind == EditorKind::Design) {
        // A design document has a paper record of its own beside PaperFormat, and the two must
        // agree on the size.
        doc->DesignPaper.Width = paper.Width;
        doc->DesignPaper.Height = paper.Height;
    }
    doc->DisplaySides = sides;
    doc->ClearLayout();
    // Loading brackets the first choice of the auto set and must be cleared again, or the document
    // would go on being treated as one that is still being read.
    doc->Loading = true;
    doc->SetManualLayout(0);
    doc->Loading = false;
    doc->InitNewLayout();
    return doc;
}

// Turns the CP932 captions into UTF-8 so they can be compared with the literals here. A caption
// that cannot be converted becomes "?", which fails the comparison visibly instead of dropping the
// entry.
std::vector<std::string> Captions(const PrintDocument& doc) {
    std::vector<std::string> out;
    for (const auto& e : doc.ViewRectList) out.push_back(cp932::ToUtf8(e.caption).value_or("?"));
    return out;
}

// ---- laying out the card ----

TEST(CardLayout, WholePaperFitsTheBoxKeepingItsProportions) {
    // This is the postcard at 96 pixels per inch: 100 mm gives 377.95, rounded to 378, and 148 mm
    // gives 559.37, rounded to 559.
    const QSize page(378, 559);
    for (QSize box : {QSize(600, 500), QSize(800, 400), QSize(300, 900), QSize(1200, 1400)}) {
        CardLayoutInput in;
        in.box = box;
        in.ratioIndex = 0;
        in.page = page;
        in.hBarHeight = in.vBarWidth = 17;
        const CardLayout l = LayOutCard(in);
        // The box loses 2 pixels on each side to its frame. For 600 x 500 the client is 596 x 496,
        // and with a 20-pixel margin all round the zoom is the smaller of 556 / 378 and 456 / 559,
        // about 0.816. The card is then 308 x 456 and the spacer 348 x 496.
        const int w = box.width() - 4, h = box.height() - 4;
        ASSERT_TRUE(l.shown);
        EXPECT_DOUBLE_EQ(l.zoom, std::min((w - 40) / 378.0, (h - 40) / 559.0)) << box.width();
        EXPECT_FALSE(l.hScroll || l.vScroll) << box.width();
        // One side fills the box within its margins, both stay in it.
        EXPECT_LE(l.spacer.width(), w);
        EXPECT_LE(l.spacer.height(), h);
        // One pixel of slack allows for the rounding of the card size; the side that sets the zoom
        // fills the client to within that.
        EXPECT_TRUE(l.spacer.width() >= w - 1 || l.spacer.height() >= h - 1) << box.width();
        EXPECT_NEAR(double(l.card.width()) / l.card.height(), 378.0 / 559, 0.01);
        // Centring uses integer division and then moves one pixel to the left and up. A spacer 348
        // wide in 596 starts at 123, and one that fills the height starts at -1.
        EXPECT_EQ(l.spacer.left(), (w - l.spacer.width()) / 2 - 1);
        EXPECT_EQ(l.spacer.top(), (h - l.spacer.height()) / 2 - 1);
        EXPECT_EQ(l.card, l.spacer.adjusted(20, 20, -20, -20));
    }
}

// A scroll bar takes 17 pixels from the other direction, so one bar can bring on the second. The
// spacer is the zoomed page plus 40. A page 550 wide needs 590 and fits in 596, but its height of
// 1040 brings the vertical bar, which leaves 579, and so the horizontal bar appears as well.
TEST(CardLayout, ScrollBarsAndCentring) {
    struct Case {
        const char* what;
        QSize page;
        int ratio;
        QPoint scroll;
        bool h, v;
        QRect spacer;
        QSize client;
    };
    // Box 600 x 500: client 596 x 496; scroll bars 17 pixels.
    const Case cases[] = {
        {"200 %: both ways", {378, 559}, 1, {0, 0}, true, true, {0, 0, 796, 1158}, {579, 479}},
        {"200 %, scrolled", {378, 559}, 1, {100, 50}, true, true, {-100, -50, 796, 1158}, {579, 479}},
        {"100 %: fits, centred", {378, 300}, 5, {0, 0}, false, false, {(596 - 418) / 2 - 1, (496 - 340) / 2 - 1, 418, 340}, {596, 496}},
        {"wide: across only, centred down", {1000, 100}, 5, {0, 0}, true, false, {0, (479 - 140) / 2 - 1, 1040, 140}, {596, 479}},
        {"high and then too wide", {550, 1000}, 5, {0, 0}, true, true, {0, 0, 590, 1040}, {579, 479}},
        {"high only", {400, 1000}, 5, {0, 0}, false, true, {(579 - 440) / 2 - 1, 0, 440, 1040}, {579, 496}},
    };
    // Ratio index 1 stands for 200 % and 5 for 100 %. A direction with a scroll bar starts at
    // minus the scroll position, and one without a bar is centred in the client that remains: (479
    // - 140) / 2 - 1 = 168 for the wide page.
    for (const Case& c : cases) {
        CardLayoutInput in;
        in.box = {600, 500};
        in.ratioIndex = c.ratio;
        in.page = c.page;
        in.hBarHeight = in.vBarWidth = 17;
        in.scroll = c.scroll;
        const CardLayout l = LayOutCard(in);
        EXPECT_EQ(l.hScroll, c.h) << c.what;
        EXPECT_EQ(l.vScroll, c.v) << c.what;
        EXPECT_EQ(l.spacer, c.spacer) << c.what;
        EXPECT_EQ(l.client, c.client) << c.what;
        EXPECT_EQ(l.card, c.spacer.adjusted(20, 20, -20, -20)) << c.what;
    }
}

TEST(CardLayout, SameZoomKeepsTheSpacerAndAPaperWithoutSizeShowsNothing) {
    CardLayoutInput in;
    in.box = {600, 500};
    in.ratioIndex = 1;
    // The previous zoom equals the one chosen by index 1, so the given spacer must come back
    // unchanged. Worked out afresh it would be 796 x 1158, which makes a needless recalculation
    // show up.
    in.zoom = 2.0;
    in.page = {378, 559};
    in.spacer = {300, 200};
    const CardLayout same = LayOutCard(in);
    EXPECT_EQ(same.spacer.size(), QSize(300, 200));
    EXPECT_DOUBLE_EQ(same.zoom, 2.0);

    for (QSize page : {QSize(0, 559), QSize(378, 0)}) {
        in.page = page;
        in.ratioIndex = 0;
        EXPECT_FALSE(LayOutCard(in).shown);
    }
    // Halves go to the even neighbour: 189 x 0.5 = 94.5 -> 94, 187 x 0.5 = 93.5 -> 94.
    in.page = {189, 187};
    in.ratioIndex = 7;
    // The input still carries the 300 x 200 spacer. A previous zoom that differs from the chosen
    // 50 % makes LayOutCard compute the size anew.
    in.zoom = 0;
    EXPECT_EQ(LayOutCard(in).card.size(), QSize(94, 94));
}

TEST(CardLayout, StatusTextGridAndPrintableRect) {
    EXPECT_EQ(ZoomStatusText(0.5), "  表示： 50%");
    // The percentage rounds a half upwards: 62.5 reads as 63. Rounding to the even neighbour, as
    // the card size does, would give 62.
    EXPECT_EQ(ZoomStatusText(0.625), "  表示： 63%");
    EXPECT_EQ(ZoomStatusText(2.0), "  表示： 200%");

    // The grid is in card pixels whatever the zoom.
    const GridSteps big = GridFor(3, {189, 280});
    // The counts are whole steps that fit: 189 / 35 gives 5 columns and 280 / 35 gives 8 rows.
    // Kind 0 has a pitch of 0 and means no grid, so a caller must not divide by it.
    EXPECT_EQ(big.pitch, 35);
    EXPECT_EQ(big.columns, 5);
    EXPECT_EQ(big.rows, 8);
    EXPECT_EQ(GridFor(0, {189, 280}).pitch, 0);
    EXPECT_EQ(GridFor(1, {30, 29}).rows, 1);

    // The scaled edges are cut off, not rounded: 545 x 0.75 = 408.75 becomes 408.
    const TRect p = PrintableScreenRect({11, 15, 367, 545}, 0.75);
    EXPECT_EQ(p, (TRect{8, 11, 275, 408}));
    // Printer dots become pixels at 96 per inch, and here the result is rounded: 4960 x 96 / 600 =
    // 793.6 gives 794, and 7016 gives 1122.56, so 1123.
    EXPECT_EQ(PrinterPageSize(4960, 7016, 600, 600), QSize(794, 1123));
}

TEST(Handles, EightPositionsOfTheHandles) {
    // Right and bottom lie one past the last pixel, so the corners are centred on 10 and 50 across
    // and on 20 and 60 down. A 7-pixel handle starts 3 before its centre: 10 - 3 = 7, 30 - 3 = 27,
    // 50 - 3 = 47. The order runs down the left side, then top middle, down the right side, and
    // bottom middle last.
    const std::array<QRect, 8> h = HandleRects({10, 20, 51, 61});
    const QPoint expected[8] = {{7, 17}, {7, 37}, {7, 57}, {27, 17}, {47, 17}, {47, 37}, {47, 57}, {27, 57}};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(h[i].topLeft(), expected[i]) << i;
        EXPECT_EQ(h[i].size(), QSize(7, 7));
    }
    TBarcodeRect barcode;
    TQRCodeRect qr;
    TWordRect word;
    EXPECT_TRUE(HasHollowHandles(EditorKind::Address, barcode));
    EXPECT_TRUE(HasHollowHandles(EditorKind::Label, qr));
    EXPECT_FALSE(HasHollowHandles(EditorKind::Address, word));
    EXPECT_TRUE(HasHollowHandles(EditorKind::Design, qr));
}

// ---- view settings ----

TEST(ViewSettingsKeys, OutOfRangeReadsAsZeroAndTheDesignSharesTheLayoutSection) {
    TempDir dir;
    IniFile ini(dir.path() / "Quvarn215.ini");
    const EditorIdentity address{EditorKind::Address}, design{EditorKind::Design};
    const EditorIdentity card{EditorKind::Label, kLabelModeCard};

    // The ratio list has eight entries, so 9 lies past its end. The print range and snap keys are
    // absent at this point, and the checks below pin their defaults: on and off.
    ini.WriteInteger("LAYOUT", "Ratio", 9);
    ini.WriteInteger("LAYOUT", "Grid", 7);
    ViewSettings s = ReadViewSettings(ini, address);
    EXPECT_EQ(s.ratio, 0);
    EXPECT_EQ(s.grid, 0);
    EXPECT_TRUE(s.printRange);
    EXPECT_FALSE(s.adjustGrid);
    ini.WriteInteger("LAYOUT", "Ratio", -1);
    EXPECT_EQ(ReadViewSettings(ini, address).ratio, 0);

    WriteViewSettings(ini, design, {4, false, 3, true});
    // The default of -5 is a value no test step writes, so a missing key cannot pass for a stored
    // one.
    EXPECT_EQ(ini.ReadInteger("DESIGN", "Ratio", -5), 4);
    EXPECT_EQ(ini.ReadInteger("LAYOUT", "Grid", -5), 3);
    s = ReadViewSettings(ini, address);
    // The design editor wrote its 4 under DESIGN, so LAYOUT still holds the -1 from above, which
    // reads as 0. Grid, print range and snap do come from the shared section.
    EXPECT_EQ(s.ratio, 0);  // its own ratio
    EXPECT_EQ(s.grid, 3);
    EXPECT_FALSE(s.printRange);
    EXPECT_TRUE(s.adjustGrid);

    WriteViewSettings(ini, card, {2, true, 1, false});
    EXPECT_EQ(ini.ReadInteger("CARD", "Grid", -5), 1);
    EXPECT_EQ(ReadViewSettings(ini, card).ratio, 2);
}

// ---- painting ----

template <class T>
std::vector<T> OpsOf(const DisplayList& list) {
    // Picks the operations of one kind out of the recorded list and keeps their drawing order,
    // which the checks on the first and last shape rely on.
    std::vector<T> out;
    for (const DrawOp& op : list.Ops())
        if (const T* t = std::get_if<T>(&op)) out.push_back(*t);
    return out;
}

struct Painting : CanvasContext {
    // An address document of no paper picture with a text and a barcode of its own.
    Painting() {
        // Works at 50 % so that screen and layout coordinates differ, and a mix-up of the two
        // shows.
        doc = NewDocument(EditorKind::Address, Postcard(), 1);
        doc->Zoom = 0.5;
        auto word = std::make_unique<TWordRect>();
        word->SetLayoutRect({40, 60, 120, 100});
        word->SetZoom(0.5);
        // The plain pointer is taken before the list becomes the owner. Moving the unique_ptr does
        // not move the object, so the pointer stays valid as long as the document does.
        text = word.get();
        doc->WordList.push_back(std::move(word));
        doc->ZOrderList.insert(doc->ZOrderList.begin(), text);
        barcode = doc->Barcode(false);
        barcode->SetVisible(1);
        barcode->SetLayoutRect({100, 200, 300, 220});
        barcode->SetZoom(0.5);
        doc->ZOrderList.push_back(barcode);
        // The fixed frames that NewDocument put into the Z order need the zoom too, not just the
        // two objects set up here.
        for (TDrawRect* o : doc->ZOrderList) o->SetZoom(0.5);
    }
    CardPaint Paint() const {
        CardPaint p;
        // The size is the 378 x 559 page at 50 %; 279.5 goes to the even neighbour 280.
        p.card = {189, 280};
        p.grid = GridFor(3, p.card);
        p.printRange = true;
        p.printableScreen = {5, 6, 180, 270};
        return p;
    }
    std::unique_ptr<PrintDocument> doc;
    TWordRect* text = nullptr;
    TBarcodeRect* barcode = nullptr;
};

TEST_F(Painting, BorderGridSelectionAndPrintableRangeInTheirOrder) {
    doc->Selection = {text, barcode};
    doc->SelectionIndex = 0;
    DisplayList list(QSize(189, 280), true);
    // The canvas records operations instead of drawing, so the order, pens and brushes can be
    // checked without pixels.
    TCanvas canvas(list, metrics);
    PaintCard(canvas, *doc, Paint());

    const auto shapes = OpsOf<ShapeOp>(list);
    ASSERT_FALSE(shapes.empty());
    // The border first: black, 1 pixel, not filled.
    EXPECT_EQ(shapes.front().rect, QRect(0, 0, 189, 280));
    EXPECT_EQ(shapes.front().pen.color, kBlack);
    EXPECT_EQ(shapes.front().brush.style, BrushStyle::Clear);
    // The printable range last: silver dotted.
    EXPECT_EQ(shapes.back().rect, QRect(QPoint(5, 6), QPoint(179, 269)));
    EXPECT_EQ(shapes.back().pen.style, PenStyle::Dot);
    EXPECT_EQ(shapes.back().pen.color, Rgb(192, 192, 192));

    // The big grid at 50 %: dots 35 pixels apart, 6 x 9 of them, 3 pixels wide.
    std::vector<QPoint> dots;
    for (const LineOp& l : OpsOf<LineOp>(list))
        if (l.pen.color == Rgb(192, 192, 192) && l.pen.width == 3) dots.push_back(l.points.front());
    // Both edges get dots, so there is one more than the number of steps: 5 columns give x from 0
    // to 175 and 8 rows give y from 0 to 280. The second dot is (0, 35), so the drawing goes down
    // a column before it moves across.
    ASSERT_EQ(dots.size(), 6u * 9u);
    EXPECT_EQ(dots[1], QPoint(0, 35));
    EXPECT_EQ(dots.back(), QPoint(175, 280));

    // The text (current): solid XOR outline, eight black filled handles. The barcode: dotted
    // outline, eight hollow handles.
    const TRect t = text->GetScreenRect();
    int solid = 0, dotted = 0, black = 0, hollow = 0;
    for (const ShapeOp& s : shapes) {
        // XOR mode tells the selection outlines from other rectangles, and the 7 x 7 size below
        // tells the handles from the outlines. Both counts would go wrong if handles were drawn in
        // XOR as well.
        if (s.kind == ShapeKind::Rectangle && s.pen.mode == PenMode::Xor) {
            EXPECT_EQ(s.pen.color, Rgb(255, 255, 0));
            (s.pen.style == PenStyle::Solid ? solid : dotted)++;
        }
        if (s.kind == ShapeKind::FillRect && s.brush.color == kBlack && s.rect.size() == QSize(7, 7)) ++black;
        if (s.kind == ShapeKind::Rectangle && s.brush.style == BrushStyle::Clear && s.rect.size() == QSize(7, 7)) ++hollow;
    }
    EXPECT_EQ(solid, 1);
    EXPECT_EQ(dotted, 1);
    EXPECT_EQ(black, 8);
    EXPECT_EQ(hollow, 8);
    bool textHandle = false;
    for (const ShapeOp& s : shapes)
        if (s.kind == ShapeKind::FillRect && s.rect.topLeft() == QPoint(t.Left - 3, t.Top - 3)) textHandle = true;
    EXPECT_TRUE(textHandle);

    // Without a grid or a printer no dots and no range.
    CardPaint plain = Paint();
    plain.grid = {};
    plain.printRange = false;
    DisplayList bare(QSize(189, 280), true);
    TCanvas bareCanvas(bare, metrics);
    // The selection is emptied as well, because the outline of an object that is not current is
    // dotted and could be taken for the printable range.
    doc->Selection.clear();
    doc->SelectionIndex = -1;
    PaintCard(bareCanvas, *doc, plain);
    for (const ShapeOp& s : OpsOf<ShapeOp>(bare)) EXPECT_NE(s.pen.style, PenStyle::Dot);
    for (const LineOp& l : OpsOf<LineOp>(bare)) EXPECT_NE(l.pen.width, 3);
}

TEST_F(Painting, PixelsOfTheCardAndTheEnvelopeBack) {
    // The picture is far smaller than the card, so green at (150, 150) also shows that it covers
    // more than its own 10 x 10 pixels.
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 0));
    doc->Selection = {text};
    doc->SelectionIndex = 0;
    const TRect t = text->GetScreenRect();
    struct Case {
        const char* what;
        std::uint8_t kind, sides;
        bool picture;
    };
    const Case cases[] = {
        {"postcard shows its picture", kPaperPostcard, 1, true},
        {"envelope front", kPaperEnvelope, 1, true},
        {"envelope back is blank", kPaperEnvelope, 2, false},
    };
    for (const Case& c : cases) {
        doc->PaperFormat.Kind = c.kind;
        doc->DisplaySides = c.sides;
        QImage image(189, 280, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // Painter and canvas live in a block of their own so that painting has ended before
            // the pixels are read.
            QPainter painter(&image);
            PainterCanvas canvas(painter);
            CardPaint p = Paint();
            p.paperPicture = &picture;
            PaintCard(canvas.Canvas(), *doc, p);
        }
        EXPECT_EQ(image.pixelColor(0, 100), QColor(Qt::black)) << c.what;
        EXPECT_EQ(image.pixelColor(100, 0), QColor(Qt::black)) << c.what;
        // Both coordinates are multiples of the pitch of 35, so a grid dot lies here. The point
        // (150, 150) below falls between dots and shows the bare background.
        EXPECT_EQ(image.pixelColor(70, 70), QColor(192, 192, 192)) << c.what;
        EXPECT_EQ(image.pixelColor(150, 150), c.picture ? QColor(0, 128, 0) : QColor(Qt::white)) << c.what;
        // The current object's outline is yellow XOR: blue on white, purple on green... and its
        // handle black.
        const QColor edge = image.pixelColor((t.Left + t.Right) / 2 + 8, t.Top);
        // Yellow has a red part of 255, so XOR flips the red below it: 0 on the green picture
        // becomes 255, and 255 on white becomes 0.
        EXPECT_EQ(edge.red(), 255 ^ (c.picture ? 0 : 255)) << c.what;
        EXPECT_EQ(image.pixelColor(t.Left - 1, t.Top - 1), QColor(Qt::black)) << c.what;
    }
}

// ---- the half turn ----

TEST_F(CanvasContext, TurningTheLayoutTwiceRestoresItAndOnceTurnsEachPart) {
    auto doc = NewDocument(EditorKind::Address, Postcard(), 0);
    auto addFigure = [&](std::uint8_t kind, TRect r) {
        auto f = std::make_unique<TFigureRect>();
        f->SetFigureKind(kind);
        f->SetLayoutRect(r);
        TFigureRect* raw = f.get();
        doc->FigureList.push_back(std::move(f));
        doc->ZOrderList.push_back(raw);
        return raw;
    };
    TFigureRect* line = addFigure(fkLine, {10, 20, 110, 70});
    line->SetLineDirs(ldDiagonalDown);
    std::vector<TFigureRect*> sectors;
    for (std::uint8_t d = 0; d < 4; ++d) {
        sectors.push_back(addFigure(fkSector, {30, 40, 90, 100}));
        // There is one sector for each of the four directions, so the whole mapping of d to 3 - d
        // is covered.
        sectors.back()->SetSectorDir(d);
    }
    TFigureRect* shaded = addFigure(fkRectangle, {5, 5, 50, 50});
    shaded->SetBack(1);
    shaded->SetGradation(1);
    shaded->SetAngle(30);
    TFigureRect* shaded2 = addFigure(fkRectangle, {5, 5, 50, 50});
    shaded2->SetBack(1);
    shaded2->SetGradation(1);
    // An angle above 180 makes the half turn wrap: 200 + 180 = 380, which must come out as 20.
    shaded2->SetAngle(200);
    auto qr = std::make_unique<TQRCodeRect>();
    qr->SetText("QV");
    qr->SetLayoutRect({200, 300, 260, 360});
    // Prepared before the snapshot, so that the size the symbol gives itself is part of the state
    // compared later.
    qr->Prepare(true);  // the symbol sizes itself
    doc->ZOrderList.push_back(qr.get());
    doc->QRCodeList.push_back(std::move(qr));

    TGraphic graphic;
    graphic.bitmap = Dib::Make(3, 2, 24);
    // Rows of three 24-bit pixels are padded to 12 bytes, so two rows hold 24 bytes with values
    // from 0 to 253. No two are equal, and a pixel that lands in the wrong place is noticed.
    for (std::size_t b = 0; b < graphic.bitmap.bits.size(); ++b) graphic.bitmap.bits[b] = std::uint8_t(b * 11);
    auto picture = std::make_unique<TIllustRect>();
    picture->SetGraphic(&graphic);
    picture->SetLayoutRect({50, 60, 80, 80});
    TIllustRect* illust = picture.get();
    doc->ZOrderList.push_back(illust);
    doc->IllustList.push_back(std::move(picture));
    const Dib pictureBefore = illust->GetBitmap();

    struct Snapshot {
        std::vector<TRect> rects;
        std::vector<int> values;
    };
    // Records the rectangle of each object in the Z order, plus the values a turn can change for
    // its type. The values go into one flat list, so two snapshots compare only while the Z order
    // stays the same, which the turn has to respect.
    auto snap = [&] {
        Snapshot s;
        for (TDrawRect* o : doc->ZOrderList) {
            s.rects.push_back(o->GetLayoutRect());
            if (auto* f = dynamic_cast<TFigureRect*>(o)) {
                s.values.push_back(f->LineDirs());
                s.values.push_back(f->SectorDir());
                s.values.push_back(f->Angle());
            } else if (auto* m = dynamic_cast<TMetaRect*>(o)) {
                s.values.push_back(m->UpsideDown());
            } else if (auto* q = dynamic_cast<TQRCodeRect*>(o)) {
                s.values.push_back(q->UpsideDown());
            }
        }
        return s;
    };
    const Snapshot before = snap();
    const int pw = doc->PaperPixelWidth, ph = doc->PaperPixelHeight;

    TurnLayout180(*doc);
    // A turned rectangle swaps its opposite edges: the new left is the paper width less the old
    // right, and the new top is the height less the old bottom.
    EXPECT_EQ(line->GetLayoutRect(), (TRect{pw - 110, ph - 70, pw - 10, ph - 20}));
    EXPECT_EQ(line->LineDirs(), ldDiagonalDown);  // a half turn keeps each diagonal
    for (std::uint8_t d = 0; d < 4; ++d) EXPECT_EQ(sectors[d]->SectorDir(), 3 - d);
    EXPECT_EQ(shaded->Angle(), 210);
    EXPECT_EQ(shaded2->Angle(), 20);
    EXPECT_EQ(doc->QRCodeList[0]->UpsideDown(), 1);
    for (TDrawRect* o : doc->ZOrderList) {
        if (auto* m = dynamic_cast<TMetaRect*>(o)) {
            EXPECT_EQ(m->UpsideDown(), 1);
        }
    }

    EXPECT_NE(illust->GetBitmap(), pictureBefore);
    // Turned pixels run from the opposite corner, so the first pixel of the 3 x 2 picture is the
    // former (2, 1). Together with the exact restoration below, this rules out a plain mirror
    // image.
    EXPECT_EQ(illust->GetBitmap().Rgb(0, 0), pictureBefore.Rgb(2, 1));

    TurnLayout180(*doc);
    EXPECT_EQ(illust->GetBitmap(), pictureBefore);
    const Snapshot after = snap();
    for (std::size_t i = 0; i < after.rects.size(); ++i)
        EXPECT_EQ(after.rects[i], before.rects[i]) << i << " " << after.rects[i].Left << "," << after.rects[i].Top << ","
                                                   << after.rects[i].Right << "," << after.rects[i].Bottom;
    EXPECT_EQ(after.values, before.values);
}

// ---- the frame-choice list and the fixed frames ----

TEST_F(CanvasContext, FrameListOrderOfEachEditor) {
    auto address = NewDocument(EditorKind::Address, Postcard(), 0);
    address->Barcode(false)->SetVisible(1);
    address->WordList.push_back(std::make_unique<TWordRect>());
    address->WordList.push_back(std::make_unique<TWordRect>());
    address->QRCodeList.push_back(std::make_unique<TQRCodeRect>());
    address->IllustList.push_back(std::make_unique<TIllustRect>());
    // The list goes by kind and not by order of creation: the illustration was added last but
    // comes before the texts and the QR code. Numbering starts at 1 within each kind.
    RebuildViewRectList(*address);
    EXPECT_EQ(Captions(*address),
              (std::vector<std::string>{"なし", "郵便番号", "住所", "名前", "バーコード", "差出人郵便番号", "差出人住所",
                                        "差出人名前", "イラスト1", "文章1", "文章2", "QRコード1"}));

    address->SetManualLayout(1);
    // Every manual frame is printed after emptying; take some out.
    for (TDrawRect* f : address->FixedFrames) {
        const std::string c = cp932::ToUtf8(address->FrameCaption(f)).value_or("");
        // Hidden frames are left out of the list, and the remaining ones keep their own captions,
        // so contact item 4 directly follows item 2.
        if (c == "住所３" || c == "役職" || c == "差出人連絡先３" || c == "差出人部署") f->SetVisible(0);
    }
    address->Barcode(true)->SetVisible(0);
    address->WordList.clear();
    address->QRCodeList.clear();
    address->IllustList.clear();
    RebuildViewRectList(*address);
    EXPECT_EQ(Captions(*address),
              (std::vector<std::string>{"なし", "郵便番号", "住所１", "住所２", "名前", "会社", "部署", "差出人郵便番号",
                                        "差出人住所１", "差出人住所２", "差出人住所３", "差出人名前", "差出人会社",
                                        "差出人役職", "差出人連絡先１", "差出人連絡先２", "差出人連絡先４"}));

    auto label = NewDocument(EditorKind::Label, Postcard(kPaperLabel), 1);
    label->Barcode(false)->SetVisible(1);
    for (TDrawRect* f : label->FixedFrames)
        if (cp932::ToUtf8(label->FrameCaption(f)).value_or("") == "追加情報２") f->SetVisible(1);
    RebuildViewRectList(*label);
    EXPECT_EQ(Captions(*label), (std::vector<std::string>{"なし", "郵便番号", "住所", "名前", "追加情報２", "バーコード"}));
    // Side 2 swaps the addressee frames for the sender frames, while the additional item and the
    // barcode stay listed on both sides.
    label->DisplaySides = 2;
    RebuildViewRectList(*label);
    EXPECT_EQ(Captions(*label),
              (std::vector<std::string>{"なし", "差出人郵便番号", "差出人住所", "差出人名前", "追加情報２", "バーコード"}));

    auto design = NewDocument(EditorKind::Design, Postcard(), 0);
    design->FigureList.push_back(std::make_unique<TFigureRect>());
    design->SenderBlock = std::make_unique<TSenderRect>();
    RebuildViewRectList(*design);
    EXPECT_EQ(Captions(*design), (std::vector<std::string>{"なし", "図形1", "差出人"}));
}

TEST_F(CanvasContext, ChoosingFromTheListAndTheObjectCommands) {
    auto doc = NewDocument(EditorKind::Design, Postcard(), 0);
    doc->WordList.push_back(std::make_unique<TWordRect>());
    doc->SenderBlock = std::make_unique<TSenderRect>();
    RebuildViewRectList(*doc);
    TDrawRect* word = doc->WordList[0].get();
    TDrawRect* sender = doc->SenderBlock.get();
    // An unknown action name is reported as a failure. Returning false alone would let a misspelt
    // name pass in the checks that expect a hidden action.
    auto visible = [&](const char* name) {
        for (const ObjectActionState& s : ObjectActionStates(*doc))
            if (std::string(s.name) == name) return s.visible;
        ADD_FAILURE() << name;
        return false;
    };

    EXPECT_EQ(ViewRectIndexOf(*doc), 0);
    EXPECT_FALSE(visible("actWordSet"));
    // Entry 0 means no object, so the text is entry 1 and the sender block entry 2. Choosing an
    // object that is not selected replaces the selection with it.
    EXPECT_TRUE(ChooseViewRect(*doc, 1));
    EXPECT_EQ(doc->Selection, FrameRefs{word});
    EXPECT_EQ(doc->SelectionIndex, 0);
    EXPECT_TRUE(visible("actWordSet"));
    EXPECT_TRUE(visible("actWordEdit"));
    EXPECT_FALSE(visible("actSenderSet"));

    // Already selected: only the current one moves.
    doc->Selection = {word, sender};
    doc->SelectionIndex = 0;
    EXPECT_TRUE(ChooseViewRect(*doc, 2));
    EXPECT_EQ(doc->Selection.size(), 2u);
    EXPECT_EQ(doc->SelectionIndex, 1);
    EXPECT_EQ(ViewRectIndexOf(*doc), 2);
    EXPECT_TRUE(visible("actSenderLayout"));
    EXPECT_FALSE(visible("actWordSet"));

    // An index past the end is refused with false. Entry 0 is a valid choice and clears the
    // selection, leaving the index at -1.
    EXPECT_FALSE(ChooseViewRect(*doc, 9));
    EXPECT_TRUE(ChooseViewRect(*doc, 0));
    EXPECT_TRUE(doc->Selection.empty());
    EXPECT_EQ(doc->SelectionIndex, -1);
}

TEST_F(CanvasContext, SwitchingTheFrameSetPlacesTheShownFramesInFront) {
    auto doc = NewDocument(EditorKind::Address, Postcard(), 1);
    // The figure lives on the stack and is destroyed before the document, so the Z order must let
    // go of it at the end of the test.
    TFigureRect figure;
    doc->ZOrderList.push_back(&figure);
    doc->NoBarcode = 0;
    doc->BarcodeSize = 1;
    TBarcodeRect* autoBarcode = doc->Barcode(false);
    autoBarcode->SetVisible(1);
    // The auto barcode gets size 2 and the document size 1, so the check after the switch shows
    // that the manual barcode takes its size from the document and not from the other set.
    autoBarcode->SetSizeIndex(2);
    doc->SetManualLayout(1);
    // Manual addressee frames, the last put (the barcode) frontmost; the auto set is gone.
    std::vector<std::string> order;
    for (TDrawRect* o : doc->ZOrderList) order.push_back(cp932::ToUtf8(doc->FrameCaption(o)).value_or("?"));
    EXPECT_EQ(order, (std::vector<std::string>{"バーコード", "名前", "役職", "部署", "会社", "住所３", "住所２", "住所１",
                                               "郵便番号", ""}));
    EXPECT_EQ(doc->Barcode(true)->SizeIndex(), 1);

    // A paper without a barcode takes it away.
    doc->NoBarcode = 1;
    doc->SetManualLayout(0);
    // Three auto frames and the figure remain. The switch takes out the frames of the other set
    // but keeps the figure at the back.
    EXPECT_EQ(doc->ZOrderList.size(), 4u);
    EXPECT_EQ(doc->Barcode(false)->Visible(), 0);
    EXPECT_EQ(doc->ZOrderList.back(), &figure);
    doc->ZOrderList.clear();
}

TEST_F(CanvasContext, FramePlacementOfTheSenderSideAndTheLabelEditor) {
    auto names = [](const PrintDocument& doc) {
        std::vector<std::string> out;
        // The Z order starts with the frontmost object, so these names read in reverse order of
        // placing: the frame placed first comes last.
        for (TDrawRect* o : doc.ZOrderList) out.push_back(cp932::ToUtf8(doc.FrameCaption(o)).value_or("?"));
        return out;
    };
    // Envelope back, manual set: printed sender frames, then the printed contact items.
    auto envelope = NewDocument(EditorKind::Address, Postcard(kPaperEnvelope), 2);
    for (auto& f : envelope->ManualFrames) {
        const std::string c = cp932::ToUtf8(envelope->FrameCaption(f.get())).value_or("");
        if (c == "差出人住所２" || c == "差出人住所３" || c == "差出人部署" || c == "差出人役職" ||
            c == "差出人連絡先２" || c == "差出人連絡先３" || c == "差出人連絡先４")
            f->SetVisible(0);
    }
    envelope->SetManualLayout(1);
    EXPECT_EQ(names(*envelope), (std::vector<std::string>{"差出人連絡先１", "差出人名前", "差出人会社", "差出人住所１",
                                                          "差出人郵便番号"}));
    // Back to the auto set: its three sender frames whatever their flags, no contact items.
    for (auto& f : envelope->AutoFrames) f->SetVisible(0);
    envelope->SetManualLayout(0);
    EXPECT_EQ(names(*envelope), (std::vector<std::string>{"差出人名前", "差出人住所", "差出人郵便番号"}));

    // Label paper: one group, the printed additional items, then the barcode.
    auto label = NewDocument(EditorKind::Label, Postcard(kPaperLabel), 1);
    label->Barcode(false)->SetVisible(1);
    for (auto& f : label->AutoFrames)
        if (cp932::ToUtf8(label->FrameCaption(f.get())).value_or("") == "追加情報３") f->SetVisible(1);
    // Going to the manual set and back places the auto frames again, now that the barcode and the
    // additional item are visible.
    label->SetManualLayout(1);
    label->SetManualLayout(0);
    EXPECT_EQ(names(*label), (std::vector<std::string>{"バーコード", "追加情報３", "名前", "住所", "郵便番号"}));
}

// ---- the window ----

struct CanvasWindow : CanvasContext {
    // Supplies what a form would otherwise take from its surroundings: scripted dialogs, a
    // settings file in the temporary folder, a fixed work area and no printer. The dialogs are
    // passed as a pointer into the fixture, which outlives the forms created in the test bodies.
    EditorServices Services() {
        EditorServices s;
        s.dialogs = &dialogs;
        s.settingsFile = folder.path() / "Quvarn215.ini";
        s.workArea = [] { return QRect(0, 0, 1280, 1024); };
        s.hasPrinter = [] { return false; };
        return s;
    }
    CanvasWindow() {
        // NewLayout gets its paper from this prepared choice, so a test can start a new postcard
        // without user input.
        dialogs.newLayout.choice.PaperFormat = Postcard();
        dialogs.newLayout.choice.FormatId = 1;
    }
    ScriptedEditorDialogs dialogs;
};

// The status bar's zoom panel shows its text whole, at the default font and at 16 points, for each
// zoom the list offers.
TEST_F(CanvasWindow, TheZoomPanelShowsItsTextWhole) {
    const QFont was = QApplication::font();
    TLayoutForm form(Services());
    form.resize(700, 600);
    form.show();
    form.NewLayout();
    TEditorCanvas* canvas = CanvasOf(form);
    ASSERT_NE(canvas, nullptr);
    auto* status = form.findChild<QLabel*>("StatusPanel1");
    ASSERT_NE(status, nullptr);
    // The new layout given up as the form goes: not saved, and so discarded.
    boxes.QueueAnswers({IDNO, IDYES});
    for (const int points : {0, 16}) {
        QFont font = was;
        if (points) font.setPointSize(points);
        QApplication::setFont(font);
        // The font change and the new layout it causes arrive as events. They must be handled
        // before the width of the panel is measured.
        QApplication::processEvents();
        for (int choice = 0; choice < 8; ++choice) {
            canvas->ChooseRatio(choice);
            QApplication::processEvents();
            SCOPED_TRACE(std::to_string(points) + " pt, " + status->text().toStdString());
            // Half the width of an "x" is held back because a framed QLabel indents its text by
            // that much when no indent is set.
            EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()),
                      status->contentsRect().width() - status->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2);
        }
    }
    // The font belongs to the whole application and would otherwise carry over into later tests.
    QApplication::setFont(was);
}

TEST_F(CanvasWindow, ZoomChoiceScrollsHomeAndTheCheckedOneChangesNothing) {
    TLayoutForm form(Services());
    form.resize(700, 600);
    form.show();
    form.NewLayout();
    TEditorCanvas* canvas = CanvasOf(form);
    ASSERT_NE(canvas, nullptr);
    auto* card = form.findChild<TPaintPanel*>("pnlCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->parentWidget(), canvas->ScrollBox()->viewport());
    EXPECT_TRUE(card->isVisible());
    auto* ratio = form.findChild<QComboBox*>("cbxRatio");
    ASSERT_EQ(ratio->count(), 8);
    EXPECT_EQ(ratio->itemText(0), QString::fromUtf8("用紙全体"));
    // Whole paper: no scroll bars, the card fits.
    EXPECT_EQ(canvas->ScrollBox()->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(card->geometry().right(), canvas->ScrollBox()->viewport()->width());

    canvas->ChooseRatio(1);
    EXPECT_DOUBLE_EQ(form.Document().Zoom, 2.0);
    // The same rounding to the even neighbour as in LayOutCard; another rule could differ by a
    // pixel when a product ends in a half.
    EXPECT_EQ(card->size(), QSize(int(std::nearbyint(form.Document().PaperPixelWidth * 2.0)),
                                  int(std::nearbyint(form.Document().PaperPixelHeight * 2.0))));
    EXPECT_EQ(form.findChild<QLabel*>("StatusPanel1")->text(), QString::fromUtf8("  表示： 200%"));
    QScrollBar* v = canvas->ScrollBox()->verticalScrollBar();
    // A scroll bar limits its value to the maximum, so the range must reach past 100 for the next
    // step to take full effect.
    ASSERT_GT(v->maximum(), 100);
    v->setValue(100);
    // The card starts 20 pixels inside the spacer, and scrolling by 100 moves it up to -80 in the
    // viewport.
    EXPECT_EQ(card->y(), 20 - 100);
    canvas->ChooseRatio(1);  // the checked one
    // Choosing the ratio already in use leaves the scroll position alone, while a different one
    // sends it back to 0, as the next choice shows.
    EXPECT_EQ(v->value(), 100);
    EXPECT_EQ(card->y(), 20 - 100);
    canvas->ChooseRatio(5);
    EXPECT_EQ(v->value(), 0);
    EXPECT_DOUBLE_EQ(form.Document().Zoom, 1.0);
    EXPECT_TRUE(form.Action("mmi100")->isChecked());
    EXPECT_EQ(ratio->currentIndex(), 5);
    // The print preview's zoom box offers the same choices and follows the choice.
    if (auto* ratio2 = form.findChild<QComboBox*>("cbxRatio2")) {
        EXPECT_EQ(ratio2->count(), 8);
        EXPECT_EQ(ratio2->currentIndex(), 5);
    }
    EXPECT_TRUE(form.Document().Hooks.turnLayout180 != nullptr);

    // The grid at every zoom stays in card pixels; the back buffer shows the dots.
    canvas->ChooseGrid(3);
    EXPECT_TRUE(form.Action("actGrid")->isChecked());
    EXPECT_TRUE(form.Action("actGridBig")->isChecked());
    canvas->ChooseRatio(7);
    EXPECT_EQ(canvas->GridPitch(), 35);
    // Renders the whole card into the back buffer directly, so the pixel checks do not depend on
    // when the window system asks for a repaint.
    canvas->Render(QRegion(QRect(QPoint(0, 0), card->size())));
    EXPECT_EQ(canvas->BackBuffer().pixelColor(35, 35), QColor(192, 192, 192));

    // The frame list selects a frame, and the handles appear.
    auto* list = form.findChild<QComboBox*>("cbxViewRect");
    ASSERT_GE(list->count(), 4);
    EXPECT_EQ(list->itemText(1), QString::fromUtf8("郵便番号"));
    canvas->ViewRectClick(1);
    ASSERT_EQ(form.Document().Selection.size(), 1u);
    const TRect r = form.Document().Selection[0]->GetScreenRect();
    // The selection changes what is drawn around the object, so its area is marked and repainted
    // before the buffer is rendered and read again.
    canvas->InvalidateObject(*form.Document().Selection[0]);
    canvas->RepaintChanged();
    canvas->Render(QRegion(QRect(QPoint(0, 0), card->size())));
    // The corner handle reaches 3 pixels beyond the rectangle, so a point 2 pixels outside lies
    // within it.
    EXPECT_EQ(canvas->BackBuffer().pixelColor(r.Left - 2, r.Top - 2), QColor(Qt::black));
    // No answers are queued in this test, so the document is marked as unchanged to keep the
    // question about saving from coming up on closing.
    form.Document().Modified = false;
    form.close();
}

TEST_F(CanvasWindow, GridSettingsAreSharedByTheDesignEditorAndEachKeepsItsRatio) {
    {
        // The design form gets a block of its own, so it is closed and gone, with its settings on
        // file, before the file is read.
        TDesignForm design(Services());
        CanvasOf(design)->ChooseGrid(2);
        CanvasOf(design)->ChooseRatio(3);
        design.Action("actAdjustGrid")->setChecked(true);
        design.show();
        design.close();
    }
    IniFile ini(folder.path() / "Quvarn215.ini");
    EXPECT_EQ(ini.ReadInteger("LAYOUT", "Grid", -1), 2);
    EXPECT_EQ(ini.ReadInteger("DESIGN", "Ratio", -1), 3);
    TLayoutForm address(Services());
    EXPECT_EQ(CanvasOf(address)->GridKind(), 2);
    EXPECT_TRUE(CanvasOf(address)->SnapToGrid());
    // The ratio of 3 went under DESIGN, so the address editor finds none of its own and starts
    // with the whole paper, although grid and snap came over.
    EXPECT_EQ(CanvasOf(address)->RatioIndex(), 0);
}

}  // namespace
