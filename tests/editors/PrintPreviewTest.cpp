/*
 * Tests the print preview through the document it works on. A test sets entries, start cell and
 * copies, calls StartPreview, which already draws a page, and reads the shapes back from
 * PreviewMetafile; RenderPreviewPage then draws a chosen page. EndPreview drops the metafile and
 * puts the document's paper size back. Hooks that count or record their calls show when the
 * preview fills frames or turns the layout.
 */
#include "tests/editors/PrintJobFixture.h"
#include "editors/PrintPreview.h"

namespace {

using namespace qv;
using namespace qv::printtest;

using PrintPreview = PrintFixture;

struct PageShapes {
    std::vector<QRect> boxes, outlines;
};

// Needs a PreviewMetafile, so call it after StartPreview and before EndPreview. Both lists keep
// drawing order.
PageShapes Shapes(const PrintDocument& doc) {
    PageShapes s;
    for (const DrawOp& op : doc.PreviewMetafile->List().Ops()) {
        const auto* shape = std::get_if<ShapeOp>(&op);
        if (!shape) continue;
        // An outline must match in both brush and pen colour; any other shape counts as a box and
        // so upsets the box counts.
        if (shape->brush.style == BrushStyle::Clear && shape->pen.color == kCellOutlineColor) s.outlines.push_back(shape->rect);
        else s.boxes.push_back(shape->rect);
    }
    return s;
}

TEST_F(PrintPreview, PagesShowThePrintsOfTheirCellsAndOutlineEveryCell) {
    // Cells count from 1, so starting at 4 leaves 7 of the 10 on the first page. Three entries x 2
    // make 6 prints, which fit; four make 8, so the eighth, the second print of entry 14, lands
    // alone on page 2.
    struct Case {
        const char* name;
        std::vector<std::int32_t> recNos;
        int pages;
        int page;
        std::vector<std::int32_t> filled;  // the entries poured in while rendering page
        std::size_t boxes;
    } cases[] = {
        {"3 entries x 2 from cell 4", {11, 12, 13}, 1, 0, {11, 12, 13}, 6},
        {"4 entries: page 2 starts with the second print of entry 4", {11, 12, 13, 14}, 2, 1, {14}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeFigure* probe = nullptr;
        auto doc = LabelSheet(probe);
        std::vector<std::int32_t> filled;
        // Replaces the hook LabelSheet installed. An entry is filled once for both its prints on a
        // page, hence three fills for six boxes.
        doc->Hooks.fillAddressFrames = [&](PrintDocument&, std::int32_t recNo) { filled.push_back(recNo); };
        doc->PrintRecNos = c.recNos;
        doc->StartCell = 4;
        doc->CopiesPerRecord = 2;
        // Any zoom but 1.0 will do: the check below shows that StartPreview resets it.
        probe->SetZoom(1.5);
        StartPreview(*doc);
        ASSERT_TRUE(doc->PreviewMetafile);
        EXPECT_EQ(doc->PreviewPageCount, c.pages);
        // The sheet at 96 dpi is the page.
        EXPECT_EQ(doc->PreviewMetafile->Width(), 794);
        EXPECT_EQ(doc->PreviewMetafile->Height(), 1123);
        EXPECT_EQ(doc->PaperPixelWidth, 794);
        EXPECT_EQ(probe->Zoom(), 1.0);
        EXPECT_EQ(PreviewHelpContext(*doc), 94);
        // Drops the fills StartPreview made, leaving those of RenderPreviewPage.
        filled.clear();
        RenderPreviewPage(*doc, c.page);
        EXPECT_EQ(filled, c.filled);
        EXPECT_EQ(doc->PreviewPage, c.page);
        const PageShapes s = Shapes(*doc);
        EXPECT_EQ(s.outlines.size(), 10u);
        EXPECT_EQ(s.boxes.size(), c.boxes);
        EXPECT_EQ(PreviewNextEnabled(*doc), c.page < c.pages - 1);
        EXPECT_EQ(PreviewPriorEnabled(*doc), c.page > 0);
    }
}

TEST_F(PrintPreview, EmptyCellsAreOutlinedAndPrintsSitInTheirCells) {
    ProbeFigure* probe = nullptr;
    auto doc = LabelSheet(probe);
    doc->PrintRecNos = {11};
    doc->StartCell = 4;
    doc->CopiesPerRecord = 1;
    doc->PrintOffset = {10, -10};  // 1.0 mm: 3.78 px
    StartPreview(*doc);
    const PageShapes s = Shapes(*doc);
    // Cells of 344 x 208 at (53, 42) with gaps 8 / 19, in sheet order.
    ASSERT_EQ(s.outlines.size(), 10u);
    EXPECT_EQ(s.outlines[0].topLeft(), QPoint(53, 42));
    // Cells run across before down: index 3 is the second column of the second row, 344 + 8 = 352
    // across and 208 + 19 = 227 down.
    EXPECT_EQ(s.outlines[3].topLeft(), QPoint(53 + 352, 42 + 227));
    EXPECT_EQ(s.outlines[9].topLeft(), QPoint(53 + 352, 42 + 4 * 227));
    ASSERT_EQ(s.boxes.size(), 1u);
    // Cell corner, plus the probe's layout position (96, 48), plus the offset rounded to 4 px:
    // (505, 313).
    EXPECT_EQ(s.boxes[0].topLeft(), QPoint(53 + 352 + 96 + 4, 42 + 227 + 48 - 4));
}

TEST_F(PrintPreview, SenderFramesFollowEachEntryAtThePreviewsZoom) {
    ProbeFigure* probe = nullptr;
    auto doc = LabelSheet(probe);
    // The address editor on the same sheet, both sides printed.
    auto address = std::make_unique<PrintDocument>(EditorKind::Address);
    address->PaperFormat = doc->PaperFormat;
    // The copied format keeps GridNo 1, so this postcard is laid out on the sheet's grid.
    address->PaperFormat.Kind = pkPostcard;
    address->PaperGrid = doc->PaperGrid;
    address->DisplaySides = 0;
    Place(*address, {96, 48, 192, 96});
    ProbeFigure* placed = nullptr;
    int senderFills = 0;
    address->Hooks.fillSenderFrames = [&](PrintDocument& d) {
        ++senderFills;
        // The hook runs for both entries but places its object on the first call only; a second
        // object would break the count of 4 boxes.
        if (placed) return false;
        placed = &Place(d, {10, 10, 20, 20});
        placed->SetZoom(2.0);
        return true;  // frames placed: the undo history no longer fits
    };
    address->UndoHistory.Add(std::make_unique<TUndoDatas>(1));
    address->PrintRecNos = {1, 2};
    address->StartCell = 1;
    address->CopiesPerRecord = 1;
    StartPreview(*address);
    EXPECT_EQ(senderFills, 2);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->Zoom(), 1.0);
    EXPECT_EQ(address->UndoHistory.GetCount(), 0);
    EXPECT_EQ(Shapes(*address).boxes.size(), 4u);  // both objects in both cells
    EXPECT_EQ(PreviewHelpContext(*address), 81);
}

// A postcard or envelope has no grid record: the page is the paper, with the layout on it.
TEST_F(PrintPreview, ASinglePaperIsItsOwnSheet) {
    for (const std::uint8_t kind : {pkPostcard, pkEnvelope}) {
        SCOPED_TRACE(int(kind));
        ProbeFigure* probe = nullptr;
        auto doc = Single(kind, probe);
        doc->PrintRecNos = {1};
        doc->CopiesPerRecord = 1;
        StartPreview(*doc);
        ASSERT_TRUE(doc->PreviewMetafile);
        // 100 x 148 mm at 96 dpi.
        EXPECT_EQ(doc->PreviewMetafile->Width(), 378);
        EXPECT_EQ(doc->PreviewMetafile->Height(), 559);
        EXPECT_EQ(doc->PaperPixelWidth, 378);
        EXPECT_EQ(doc->PaperPixelHeight, 559);
        const PageShapes shapes = Shapes(*doc);
        ASSERT_EQ(shapes.boxes.size(), 1u);
        EXPECT_EQ(shapes.boxes[0].topLeft(), QPoint(96, 48));
    }
}

TEST_F(PrintPreview, ClosingPutsTheEditorBackAndAsksForTheWizard) {
    ProbeFigure* probe = nullptr;
    auto doc = LabelSheet(probe);
    int refills = 0;
    doc->Hooks.fillFrames = [&](PrintDocument&) { ++refills; };
    doc->PrintRecNos = {11};
    doc->CopiesPerRecord = 1;
    doc->StartCell = 1;
    doc->PrintableRect = {1, 2, 300, 400};
    StartPreview(*doc);
    EndPreview(*doc);
    EXPECT_FALSE(doc->PreviewMetafile);
    EXPECT_EQ(refills, 1);
    EXPECT_TRUE(doc->ReopenPrintWizard);
    // From the sheet's size back to one label: 91 x 55 mm is 343.9 x 207.9 px, rounded.
    EXPECT_EQ(doc->PaperPixelWidth, 344);
    EXPECT_EQ(doc->PaperPixelHeight, 208);
    EXPECT_EQ(doc->Zoom, 0);
    // Without printer information the sheet's area stays, moved by the grid margins.
    EXPECT_EQ(doc->PrintableRect, (TRect{1 - 53, 2 - 42, 300 - 53, 400 - 42}));

    // An upside-down envelope is shown turned and turned back on closing; no flap in the preview.
    ProbeFigure* envelopeProbe = nullptr;
    auto envelope = Single(pkEnvelope, envelopeProbe);
    envelope->PaperFormat.GridNo = 1;
    // One cell without margins starts at the page corner, so the box is expected at its plain
    // layout position.
    envelope->PaperGrid = {1000, 1480, 1, 1, 0, 0, 0, 0};
    envelope->PrintUpsideDown = true;
    envelope->FlapLength = 150;
    envelope->CopiesPerRecord = 1;
    int turns = 0;
    // Only counts, moving nothing: one call is due on opening and a second on closing.
    envelope->Hooks.turnLayout180 = [&](PrintDocument&) { ++turns; };
    StartPreview(*envelope);
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(Shapes(*envelope).boxes.at(0).topLeft(), QPoint(96, 48));
    EndPreview(*envelope);
    EXPECT_EQ(turns, 2);
}

}  // namespace
