// The cells of a multi-up sheet and the order the prints fill them, free of widgets and printers:
// the sheet grid at a resolution (turned for label and card papers fed sideways), where a cell
// starts, and the walk over entries x prints per entry from a start cell that both the print job
// and the preview follow.
#pragma once

#include <cstdint>
#include <functional>

#include <QPoint>

namespace qv {

struct TPaperFormat;
struct TPaperGrid;

// The sheet grid in pixels of one resolution.
struct TCellGrid {
    int CellWidth = 0, CellHeight = 0;
    int Columns = 0, Rows = 0;
    int Left = 0, Top = 0;
    int GapX = 0, GapY = 0;
    bool operator==(const TCellGrid&) const = default;
};

// The grid of paper on sheet at dpiX x dpiY (every length rounded half away from zero). turned:
// a label or card paper with the horizontal-writing flag, whose sheet is fed turned.
TCellGrid GridToDevice(const TPaperFormat& paper, const TPaperGrid& sheet, bool turned, int dpiX, int dpiY);

// Where the cell at column and row starts.
inline QPoint CellOrigin(const TCellGrid& g, int column, int row) {
    return {(g.CellWidth + g.GapX) * column + g.Left, (g.CellHeight + g.GapY) * row + g.Top};
}

// The walk of a job over its cells. Without a grid every print fills a page (columns = rows = 1).
// A new page starts only when another print follows a full one, so there is never a blank last
// page; the start cell (1-based, taken into 1..columns x rows) applies to the first sheet only.
struct CellWalk {
    int columns = 1, rows = 1;
    int startCell = 1;
    int entries = 1;         // entries printed (1 for a layout without address-book data)
    int printsPerEntry = 1;  // prints of each entry (at least 1)
};

struct CellSteps {
    // Before the prints of entry (0-based).
    std::function<void(int entry)> beginEntry;
    // One print of entry in the cell at column and row.
    std::function<void(int entry, int print, int column, int row)> drawCell;
    std::function<void()> newPage;
};

void RunCellWalk(const CellWalk& walk, const CellSteps& steps);

// The pages a walk fills.
int CellWalkPages(const CellWalk& walk);

// Where a preview page starts: the entry and the prints of it shown on earlier pages.
struct PageStart {
    int entry = 0;
    int shown = 0;
    bool operator==(const PageStart&) const = default;
};
PageStart PreviewPageStart(const CellWalk& walk, int page);

}  // namespace qv
