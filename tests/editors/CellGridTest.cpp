/*
 * Checks how a walk over label sheets hands out cells to entries and how a paper grid in 0.1 mm
 * becomes device pixels. Walk runs the walk with callbacks that note every drawn cell under the
 * current page number, so the expected lists fix the order as well as the places. CellWalkPages is
 * held against the last page in that list; the preview starts and the device grids are held
 * against worked figures.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editors/document/CellGrid.h"
#include "printdialogs/paper/PaperRecords.h"

namespace {

using namespace qv;

struct Placed {
    int page, cell, entry;  // cell 1-based on its sheet, entry 1-based
    bool operator==(const Placed&) const = default;
};

std::vector<Placed> Walk(const CellWalk& w) {
    std::vector<Placed> out;
    int page = 1;
    CellSteps steps;
    // Column and row arrive counted from 0, and cells are numbered along the row: with 2 columns,
    // column 1 of row 1 is 1 x 2 + 1 + 1 = cell 4.
    steps.drawCell = [&](int entry, int, int column, int row) { out.push_back({page, row * w.columns + column + 1, entry + 1}); };
    steps.newPage = [&] { ++page; };
    RunCellWalk(w, steps);
    return out;
}

TEST(CellWalkTest, FillsCellsFromTheStartCellAndStartsPagesOnlyWhenNeeded) {
    struct Case {
        const char* name;
        CellWalk walk;
        std::vector<Placed> cells;
    } cases[] = {
        {"2 x 5, start 4, 3 entries x 2",
         {2, 5, 4, 3, 2},
         {{1, 4, 1}, {1, 5, 1}, {1, 6, 2}, {1, 7, 2}, {1, 8, 3}, {1, 9, 3}}},
        {"the same with 4 entries",
         {2, 5, 4, 4, 2},
         {{1, 4, 1}, {1, 5, 1}, {1, 6, 2}, {1, 7, 2}, {1, 8, 3}, {1, 9, 3}, {1, 10, 4}, {2, 1, 4}}},
        {"one postcard, 3 entries x 2",
         {1, 1, 1, 3, 2},
         {{1, 1, 1}, {2, 1, 1}, {3, 1, 2}, {4, 1, 2}, {5, 1, 3}, {6, 1, 3}}},
        {"a full sheet leaves no blank page", {2, 2, 1, 2, 2}, {{1, 1, 1}, {1, 2, 1}, {1, 3, 2}, {1, 4, 2}}},
        {"the start cell applies to the first sheet only",
         {2, 1, 2, 2, 1},
         {{1, 2, 1}, {2, 1, 2}}},
        {"a start cell beyond the sheet is its last cell", {2, 1, 9, 1, 1}, {{1, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Placed> cells = Walk(c.walk);
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(CellWalkPages(c.walk), cells.empty() ? 0 : cells.back().page);
    }
}

TEST(CellWalkTest, PreviewPagesStartWhereTheEarlierPagesEnded) {
    // 2 x 5, start 4, 2 prints each: page 1 holds 7 prints, so it starts with entry index 3, of
    // which one print is already shown.
    const CellWalk w{2, 5, 4, 4, 2};
    EXPECT_EQ(PreviewPageStart(w, 0), (PageStart{0, 0}));
    EXPECT_EQ(PreviewPageStart(w, 1), (PageStart{3, 1}));
    // Two full sheets from cell 1 hold 20 prints; at 3 prints each that is 6 whole entries and 2
    // prints of the next, so entry index 6 with 2 shown.
    EXPECT_EQ(PreviewPageStart(CellWalk{2, 5, 1, 30, 3}, 2), (PageStart{6, 2}));
}

TEST(GridToDeviceTest, TurnedSheetsSwapRowsAndColumnsAndMeasureFromTheFarEdge) {
    TPaperFormat paper{};
    paper.Width = 910;
    paper.Height = 550;
    // Sheet 210 x 297 mm, 2 columns, 5 rows, margins 14.0 / 11.0 mm, gaps 2.0 / 5.0 mm.
    const TPaperGrid sheet{2100, 2970, 2, 5, 140, 110, 20, 50};
    // Each length is value x dpi / 254, rounded: 910 gives 343.9, so 344, and the margin 140 gives
    // 52.9, so 53.
    EXPECT_EQ(GridToDevice(paper, sheet, false, 96, 96), (TCellGrid{344, 208, 2, 5, 53, 42, 8, 19}));
    // Turned: left from the top margin; top = 2100 - 550 x 2 - 20 - 140 = 840 (0.1 mm) = 317.48 px.
    EXPECT_EQ(GridToDevice(paper, sheet, true, 96, 96), (TCellGrid{344, 208, 5, 2, 42, 317, 19, 8}));
    // Unequal resolutions round each axis on its own.
    EXPECT_EQ(GridToDevice(paper, sheet, false, 600, 300), (TCellGrid{2150, 650, 2, 5, 331, 130, 47, 59}));
    // The step from cell to cell is size plus gap: 344 + 8 = 352 across, 208 + 19 = 227 down.
    EXPECT_EQ(CellOrigin(TCellGrid{344, 208, 2, 5, 53, 42, 8, 19}, 1, 2), QPoint(53 + 352, 42 + 2 * 227));
}

}  // namespace
