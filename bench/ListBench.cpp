// The address list's row index on a book of 100,000 generated entries, against its targets:
//   open the book and build the row index with its in-memory copy   <= 60 ms
//     (28-53 ms when the copy was first made on the first table layer, which read the same
//     group index)
//   the rows read after the open in parts, as the list window does once it shows   printed
//   re-sort by any sortable item (either direction)                 <= 100 ms
//   apply a three-item narrow-down                                  <= 100 ms
//     (first: the copy reads the condition's fields; again: they are at hand)
//   read the cell texts of 100 visible rows (the default columns)   <= 5 ms
// Prints each figure with its target and ends with 1 when one is missed.
//
//   list_bench [BOOK_FOLDER]   a folder holding Adrs.DB; without it a book is written into a
//                              private temporary folder (QV_BENCH_ENTRIES sets its size).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/books/AdrsListDefs.h"
#include "app/books/BookCopy.h"
#include "app/books/DBInfo.h"
#include "app/books/NarrowDown.h"
#include "app/books/RecordAccess.h"
#include "app/books/RowIndex.h"
#include "bench/BenchBook.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"

namespace fs = std::filesystem;
using namespace qv::bench;

namespace {

bool Report(const char* what, Figure f, double target) {
    const bool ok = f.wall <= target;
    std::printf("%-52s %8.2f ms (cpu %8.2f)  target <= %4.0f ms %s\n", what, f.wall, f.cpu, target, ok ? "ok" : "OVER");
    return ok;
}

// The worst of a few runs.
template <class F>
Figure Worst(int runs, F f) {
    Figure worst;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        const double c = CpuMs();
        f();
        worst.wall = std::max(worst.wall, Ms(t));
        worst.cpu = std::max(worst.cpu, CpuMs() - c);
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    qv::ResetGlobals();
    Scratch scratch("qvlistbench");
    const fs::path folder = BenchBookFolder(argc, argv, scratch);
    const fs::path file = folder / qv::kAdrsTableName;
    bool ok = true;

    qv::table::Table adrs(file);
    qv::TBookCopy copy;
    qv::TRowIndex rows;
    qv::TRowQuery query;
    const Figure openBuild = Worst(3, [&] {
        adrs.Close();
        adrs.Open(qv::kBuiltInTablePassword);
        copy.Load(adrs);
        rows.Rebuild(copy, query, -1);
    });
    std::printf("load: %s\n", LoadAverage().c_str());
    std::printf("%zu entries, %d rows shown\n", copy.Size(), rows.GetRecordCount());
    ok &= Report("open the book, read its copy, build the row index", openBuild, 60);
    const Figure rowReading = Time([&] {
        while (!copy.ReadRows(4000)) {
        }
    });
    std::printf("%-52s %8.2f ms (cpu %8.2f)\n", "the rows read after the open, 4,000 at a time", rowReading.wall, rowReading.cpu);

    Figure sortWorst;
    int worstType = 0;
    for (int sortType = 1; sortType < qv::kAdrsListSortCount; ++sortType) {
        for (bool ascending : {true, false}) {
            copy.Load(adrs);  // a fresh copy: no order worked out yet
            query.SortType = sortType;
            query.SortDir = ascending;
            const Figure f = Worst(1, [&] { rows.Rebuild(copy, query, rows.CurrentRecNo()); });
            if (f.wall > sortWorst.wall) sortWorst = f, worstType = sortType;
        }
    }
    std::string what = "re-sort, slowest sort kind (" + std::to_string(worstType) + ")";
    ok &= Report(what.c_str(), sortWorst, 100);

    qv::TNarrowDownCondition condition = ThreeItemCondition();
    query.NarrowDown = &condition;
    query.SortType = 5;
    query.SortDir = true;
    copy.Load(adrs);  // none of the condition's fields read yet; the list already in its order
    copy.Order(query.SortType);
    const Figure narrowFirst = Worst(1, [&] { rows.Rebuild(copy, query, -1); });
    std::printf("three-item narrow-down keeps %d rows\n", rows.GetRecordCount());
    ok &= Report("three-item narrow-down, first (reads 6 fields)", narrowFirst, 100);
    const Figure narrow = Worst(5, [&] { rows.Rebuild(copy, query, -1); });
    ok &= Report("three-item narrow-down, again (all must hold)", narrow, 100);
    condition.AndAll = false;
    const Figure narrowAny = Worst(5, [&] { rows.Rebuild(copy, query, -1); });
    ok &= Report("three-item narrow-down, again (one suffices)", narrowAny, 100);

    query.NarrowDown = nullptr;
    rows.Rebuild(copy, query, -1);
    const qv::TAdrsListSettings settings = qv::DefaultListSettings(96);
    std::vector<int> ids;
    for (int slot : qv::ShownColumns(settings)) ids.push_back(settings.Columns[static_cast<std::size_t>(slot)].Id);
    std::size_t cells = 0;
    const int top = rows.GetRecordCount() / 2;
    const Figure visible = Worst(5, [&] {
        for (int r = top; r < top + 100 && r < rows.GetRecordCount(); ++r) {
            const auto row = qv::ReadRowCells(adrs, rows.GetRecNo(r), r, ids);
            cells += row ? row->size() : 0;
        }
    });
    ok &= Report("cell texts of 100 visible rows, default columns", visible, 5);
    std::printf("load: %s\n", LoadAverage().c_str());
    return ok ? 0 : 1;
}
