/*
 * Finds the part of the paper the printer can reach, in layout units of 1/96 inch.
 * UpdatePrintableRect leads the way: it sends the document's paper to the printer, reads the
 * printer's state back, and turns that state into a rectangle, shifted to the first label on a
 * label sheet. The reading must follow the sending, since offsets and page size depend on the
 * paper set.
 */
#include "editors/PrintableRect.h"

#include "app/shared/AppSubText.h"
#include "printdialogs/core/EditorContracts.h"
#include "editors/document/PrintDocument.h"
#include "printmodel/PrtInfo.h"

namespace qv {

namespace {

constexpr std::int16_t kPortrait = 1, kLandscape = 2;
constexpr std::int16_t kJapanesePostcardCode = 43;

// At 600 dpi one layout unit is 6.25 device pixels, so 100 pixels give 16. The dpi must not be
// zero; PrintableRectOn checks it first.
int Layout(long double devicePixels, int dpi) {
    return static_cast<int>(RoundHalfAway(devicePixels / (dpi / 96.0L)));
}

}  // namespace

PrinterPaperRequest PrinterPaperFor(const PrintDocument& doc) {
    if (doc.Kind() == EditorKind::Design) {
        const TDesignPaper& p = doc.DesignPaper;
        const std::int16_t code = p.Kind == kDesignPostcard ? kJapanesePostcardCode : 0;
        // Landscape swaps the sides along with the orientation.
        if (p.Orientation == 1) return {code, kLandscape, p.Height, p.Width};
        return {code, kPortrait, p.Width, p.Height};
    }
    const TPaperFormat& f = doc.PaperFormat;
    const bool grid = f.GridNo != 0;
    const int width = grid ? doc.PaperGrid.SheetWidth : f.Width;
    const int length = grid ? doc.PaperGrid.SheetHeight : f.Height;
    // A label sheet keeps its sides as they are; only the orientation follows the direction.
    if (doc.Kind() == EditorKind::Label) return {0, f.Direction <= 0 ? kPortrait : kLandscape, width, length};
    if (f.Kind == pkEnvelope) {
        // Directions 0 and 1 are upright; from 2 on the envelope lies turned, with its sides
        // swapped.
        if (f.Direction < 2) return {0, kPortrait, f.Width, f.Height};
        return {0, kLandscape, f.Height, f.Width};
    }
    return {0, kPortrait, width, length};
}

PrinterPage PageOf(const TPrinterInfo& info) {
    // What remains between the margins: a width of 4960 with offset and right margin of 100 each
    // leaves 4760.
    return {info.DpiX,
            info.DpiY,
            info.PhysicalOffsetX,
            info.PhysicalOffsetY,
            info.PhysicalWidth - info.RightMargin - info.PhysicalOffsetX,
            info.PhysicalHeight - info.BottomMargin - info.PhysicalOffsetY};
}

TRect PrintableRectOn(const PrinterPage& page) {
    if (page.dpiX <= 0 || page.dpiY <= 0) return {};
    const int left = Layout(page.offsetX, page.dpiX);
    const int top = Layout(page.offsetY, page.dpiY);
    // The size is rounded apart from the offset, so the right edge can differ from a rounded sum:
    // at 192 dpi, offset 1 and width 1 each become 1, which puts the edge at 2.
    return {left, top, left + Layout(page.pageWidth, page.dpiX), top + Layout(page.pageHeight, page.dpiY)};
}

TRect RelativeToFirstLabel(const TRect& rect, const PrintDocument& doc) {
    if (doc.Kind() != EditorKind::Label || doc.PaperFormat.GridNo == 0) return rect;
    const TPaperGrid& g = doc.PaperGrid;
    int dx = 0, dy = 0;  // 0.1 mm
    if (doc.PaperFormat.Direction <= 0) {
        dx = -g.MarginLeft;
        dy = -g.MarginTop;
    } else {
        // The sheet lies turned: its top margin runs across and the labels end at its left margin.
        dx = -g.MarginTop;
        // For a sheet 2100 wide with 2 columns, label height 900, spacing 50 and left margin 100,
        // this is 2100 - 1800 - 50 - 100 = 150, so dy is -150.
        dy = -(g.SheetWidth - g.Columns * doc.PaperFormat.Height - g.SpacingX * (g.Columns - 1) - g.MarginLeft);
    }
    const int x = PieceExtent(dx), y = PieceExtent(dy);
    return {rect.Left + x, rect.Top + y, rect.Right + x, rect.Bottom + y};
}

void UpdatePrintableRect(PrintDocument& doc, IEditorPrinter& printer) {
    if (!doc.PrinterInfo) {
        doc.PrintableRect = {0, 0, doc.PaperPixelWidth, doc.PaperPixelHeight};
        return;
    }
    // The paper goes to the editor's own printer, not to whichever another print function chose.
    doc.PrinterInfo->Select();
    const PrinterPaperRequest paper = PrinterPaperFor(doc);
    printer.SetPrinterPaper(paper.code, paper.orientation, paper.width, paper.length);
    doc.PrinterInfo->ReadCurrentPrinter();
    doc.PrintableRect = RelativeToFirstLabel(PrintableRectOn(PageOf(*doc.PrinterInfo)), doc);
}

}  // namespace qv
