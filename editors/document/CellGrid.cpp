/*
 * Turns paper measurements into a pixel grid and spreads the prints of a job over its cells.
 * RunCellWalk makes the walk through callbacks, while CellWalkPages and PreviewPageStart reach the
 * same page breaks by arithmetic. All three must therefore keep the same limits on columns, rows,
 * prints and start cell.
 */
#include "editors/document/CellGrid.h"

#include <algorithm>

#include "app/shared/AppSubText.h"
#include "printdialogs/paper/PaperRecords.h"

namespace qv {

namespace {

// Lengths are in 0.1 mm and an inch is 254 of them: 2100 at 300 dpi is 2480.3, so 2480 pixels.
int ToPixels(int tenthMm, int dpi) { return int(RoundHalfAway(static_cast<long double>(tenthMm) / 254 * dpi)); }

int CellsPerSheet(const CellWalk& w) { return std::max(1, w.columns) * std::max(1, w.rows); }

int StartIndex(const CellWalk& w) { return std::clamp(w.startCell, 1, CellsPerSheet(w)) - 1; }

}  // namespace

TCellGrid GridToDevice(const TPaperFormat& paper, const TPaperGrid& sheet, bool turned, int dpiX, int dpiY) {
    TCellGrid g;
    g.CellWidth = ToPixels(paper.Width, dpiX);
    g.CellHeight = ToPixels(paper.Height, dpiY);
    if (!turned) {
        g.Columns = sheet.Columns;
        g.Rows = sheet.Rows;
        g.Left = ToPixels(sheet.MarginLeft, dpiX);
        g.Top = ToPixels(sheet.MarginTop, dpiY);
        g.GapX = ToPixels(sheet.SpacingX, dpiX);
        g.GapY = ToPixels(sheet.SpacingY, dpiY);
        return g;
    }
    // The sheet goes through the printer turned: its rows become the printed columns, and what
    // was its left margin is measured from the far edge.
    g.Columns = sheet.Rows;
    g.Rows = sheet.Columns;
    g.Left = ToPixels(sheet.MarginTop, dpiX);
    // The far margin is what the cells, gaps and left margin leave of the sheet width: 2100 - 910
    // * 2 - 1 * 20 - 100 = 160. It is rounded once, after the subtraction.
    const int top = sheet.SheetWidth - paper.Height * sheet.Columns - (sheet.Columns - 1) * sheet.SpacingX - sheet.MarginLeft;
    g.Top = ToPixels(top, dpiY);
    g.GapX = ToPixels(sheet.SpacingY, dpiX);
    g.GapY = ToPixels(sheet.SpacingX, dpiY);
    return g;
}

void RunCellWalk(const CellWalk& walk, const CellSteps& steps) {
    const int columns = std::max(1, walk.columns), rows = std::max(1, walk.rows);
    const int prints = std::max(1, walk.printsPerEntry);
    const int start = StartIndex(walk);
    int column = start % columns, row = start / columns;
    bool pageFull = false;
    for (int entry = 0; entry < walk.entries; ++entry) {
        // The page turns before beginEntry, so an entry begins on the page it is drawn on; the
        // check in the inner loop serves an entry whose prints run past a full page.
        if (pageFull) {
            if (steps.newPage) steps.newPage();
            pageFull = false;
        }
        if (steps.beginEntry) steps.beginEntry(entry);
        for (int print = 0; print < prints; ++print) {
            if (pageFull) {
                if (steps.newPage) steps.newPage();
                pageFull = false;
            }
            if (steps.drawCell) steps.drawCell(entry, print, column, row);
            if (++column >= columns) {
                column = 0;
                if (++row >= rows) {
                    row = 0;
                    pageFull = true;
                }
            }
        }
    }
}

int CellWalkPages(const CellWalk& walk) {
    const long long n = static_cast<long long>(std::max(0, walk.entries)) * std::max(1, walk.printsPerEntry);
    if (n == 0) return 0;
    const long long cells = CellsPerSheet(walk);
    // Cells skipped on the first sheet count as used. Ten cells, start cell 4 and 8 prints give (8
    // + 3 + 9) / 10 = 2 pages.
    return int((n + StartIndex(walk) + cells - 1) / cells);
}

PageStart PreviewPageStart(const CellWalk& walk, int page) {
    if (page <= 0) return {};
    const int prints = std::max(1, walk.printsPerEntry);
    // Prints made before this 0-based page: ten cells, start cell 4, page 1 give 10 - 3 = 7, which
    // at 3 prints per entry is entry 2 with 1 already shown.
    const long long d = static_cast<long long>(CellsPerSheet(walk)) * page - StartIndex(walk);
    return {int(d / prints), int(d % prints)};
}

}  // namespace qv
