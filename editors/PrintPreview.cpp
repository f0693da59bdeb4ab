/*
 * Renders a document's print result into a metafile, one sheet at a time, so that the window only
 * has to show it. A cell walk made from the grid, start cell, entries and copies gives the page
 * count and tells where each page begins; rendering then fills the cells along each row.
 * StartPreview must come first, as it converts the grid to pixels and creates the metafile.
 * Rendering puts the entries' data into the document's own frames, so EndPreview has to fill them
 * again.
 */
#include "editors/PrintPreview.h"

#include <cmath>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "printmodel/IllustRect.h"
#include "editors/LayoutPrintJob.h"
#include "printmodel/MetaRect.h"
#include "printdialogs/paper/PaperRecords.h"
#include "printmodel/PrtInfo.h"
#include "editors/document/UndoReplay.h"

namespace qv {

namespace {

// The one source for both page count and page start, so the two cannot disagree. Columns and rows
// are at least 1, and without address data there is a single entry that is repeated for its
// copies.
CellWalk PreviewWalk(const PrintDocument& doc) {
    CellWalk w;
    w.columns = std::max(1, doc.PrintGrid.Columns);
    w.rows = std::max(1, doc.PrintGrid.Rows);
    w.startCell = doc.StartCell;
    w.entries = PrintsAddressBookData(doc) ? int(doc.PrintRecNos.size()) : 1;
    w.printsPerEntry = doc.CopiesPerRecord;
    return w;
}

void SetSmooth(PrintDocument& doc, std::uint8_t smooth) {
    for (auto& i : doc.IllustList) i->SetSmooth(smooth);
}

void ZoomOne(PrintDocument& doc) {
    for (TDrawRect* o : doc.ZOrderList)
        if (o->Zoom() != 1.0) o->SetZoom(1.0);
}

void MoveRect(TRect& r, int dx, int dy) {
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}

}  // namespace

int PreviewPageCountOf(const PrintDocument& doc) { return CellWalkPages(PreviewWalk(doc)); }

int PreviewHelpContext(const PrintDocument& doc) {
    if (doc.Kind() != EditorKind::Label) return 81;
    return doc.LabelMode == kLabelModeCard ? 102 : 94;
}

void StartPreview(PrintDocument& doc) {
    // Turned before the first page is rendered, because objects are drawn where they stand in the
    // layout.
    if (doc.PrintUpsideDown && doc.Hooks.turnLayout180) doc.Hooks.turnLayout180(doc);
    DocumentGridToDevice(doc, doc.PrintGrid, 96, 96);
    // A paper without a grid record (postcards, envelopes) is a sheet of its own.
    const bool grid = HasPaperGrid(doc);
    const int width = PieceExtent(grid ? doc.PaperGrid.SheetWidth : doc.PaperFormat.Width);
    const int height = PieceExtent(grid ? doc.PaperGrid.SheetHeight : doc.PaperFormat.Height);
    // Must exist before RenderPreviewPage is called below, which returns at once without it.
    doc.PreviewMetafile = std::make_unique<TMetafileEx>(width, height);
    doc.PaperPixelWidth = width;
    doc.PaperPixelHeight = height;
    doc.PreviewPageCount = PreviewPageCountOf(doc);
    ZoomOne(doc);
    SetSmooth(doc, 1);
    RenderPreviewPage(doc, 0);
    doc.Zoom = 0;
    if (doc.Kind() == EditorKind::Label && doc.PrinterInfo) {
        const TPrinterInfo& p = *doc.PrinterInfo;
        // A scale of zero or less gives 0 instead of a division by zero; otherwise 120 at scale
        // 6.25 is 19.2 and becomes 19.
        const auto scaled = [](int v, double scale) { return int(RoundHalfAway(scale > 0 ? v / scale : 0)); };
        const int left = scaled(p.PhysicalOffsetX, p.ScaleX), top = scaled(p.PhysicalOffsetY, p.ScaleY);
        const QPoint page = p.GetScreenPageSize();
        doc.PrintableRect = {left, top, left + page.x(), top + page.y()};
    }
}

void RenderPreviewPage(PrintDocument& doc, int page) {
    if (!doc.PreviewMetafile) return;
    const bool data = PrintsAddressBookData(doc);
    const CellWalk walk = PreviewWalk(doc);
    const TCellGrid& g = doc.PrintGrid;
    // Halves go to the even neighbour here, as the page renderer always rounded them.
    const int offsetX = int(std::nearbyint(doc.PrintOffset.X / 254.0 * 96));
    const int offsetY = int(std::nearbyint(doc.PrintOffset.Y / 254.0 * 96));
    // Tells which entry opens this page and how many of its prints earlier pages have already
    // shown.
    const PageStart start = PreviewPageStart(walk, page);

    DisplayList& list = doc.PreviewMetafile->List();
    list.Clear();
    TCanvas canvas(list, MetaRectMetrics());
    int column = 0, row = 0;
    const int cells = walk.columns * walk.rows;
    int outlined = 0;
    // Outlines the cell at the counters and moves them on; true when the sheet is full.
    auto outline = [&]() {
        const QPoint at = CellOrigin(g, column, row);
        canvas.Pen() = TPen{kCellOutlineColor, 1, PenStyle::Solid, PenMode::Copy};
        canvas.Brush().style = BrushStyle::Clear;
        canvas.Rectangle(at.x(), at.y(), at.x() + g.CellWidth, at.y() + g.CellHeight);
        ++outlined;
        if (++column < walk.columns) return false;
        column = 0;
        if (++row < walk.rows) return false;
        row = 0;
        return true;
    };
    // Cells before the start cell are outlined but left empty, on the first page only. On a 2 by 5
    // grid, start cell 3 skips two cells and drawing begins in the second row. The clamp leaves at
    // least one cell free, so this loop never fills the sheet.
    if (page == 0)
        for (int i = 1; i < std::clamp(doc.StartCell, 1, cells); ++i) outline();

    bool full = false;
    int shown = start.shown;
    for (int entry = start.entry; !full; ++entry) {
        if (data) {
            if (entry >= int(doc.PrintRecNos.size())) break;
            if (doc.Hooks.fillAddressFrames) doc.Hooks.fillAddressFrames(doc, doc.PrintRecNos[std::size_t(entry)]);
            // The sender frames follow the entry as they do in print; a frame the fill places
            // is shown at the preview's zoom, and an undo history it invalidates is dropped.
            if (doc.Kind() == EditorKind::Address && doc.Hooks.fillSenderFrames && doc.Hooks.fillSenderFrames(doc))
                ClearUndoHistory(doc);
            ZoomOne(doc);
            for (TDrawRect* f : doc.FixedFrames) f->Prepare(false);
        }
        for (int print = shown; print < walk.printsPerEntry && !full; ++print) {
            const QPoint at = CellOrigin(g, column, row);
            // Drawn from the end of the list, so the object at its front is painted last and lies
            // on top.
            for (auto it = doc.ZOrderList.rbegin(); it != doc.ZOrderList.rend(); ++it)
                (*it)->DrawScreen(canvas, at.x() + offsetX, at.y() + offsetY);
            // Outlined after the objects, as the call also moves the counters on to the next cell.
            full = outline();
        }
        // Only the first entry can be continued from an earlier page: with 5 copies and 3 already
        // shown it prints 2 here, and the next entry prints all 5.
        shown = 0;
        // Without address data the copies loop has already drawn the single entry as often as
        // needed.
        if (!data) break;
    }
    while (!full && outlined < cells) full = outline();
    doc.PreviewPage = page;
}

void EndPreview(PrintDocument& doc) {
    doc.PreviewMetafile.reset();
    // The frames still hold the last previewed entry; the hook fills them again for editing.
    if (PrintsAddressBookData(doc) && doc.Hooks.fillFrames) doc.Hooks.fillFrames(doc);
    SetSmooth(doc, 0);
    // From the whole sheet back to the size of the paper format.
    doc.PaperPixelWidth = PieceExtent(doc.PaperFormat.Width);
    doc.PaperPixelHeight = PieceExtent(doc.PaperFormat.Height);
    TCellGrid g;
    // During the preview the area was measured from the sheet's corner; subtracting the grid's
    // origin measures it from the first label.
    if (doc.Kind() == EditorKind::Label && DocumentGridToDevice(doc, g, 96, 96)) MoveRect(doc.PrintableRect, -g.Left, -g.Top);
    if (doc.Kind() == EditorKind::Address && doc.PrintUpsideDown && doc.Hooks.turnLayout180) doc.Hooks.turnLayout180(doc);
    doc.Zoom = 0;
    doc.ReopenPrintWizard = true;
}

}  // namespace qv
