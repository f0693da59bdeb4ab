// The address list's row index on a book of 100,000 generated entries, against its targets:
//   open the book and build the row index with its in-memory copy   <= 400 ms
//   re-sort by any sortable item (either direction)                 <= 100 ms
//   apply a three-item narrow-down                                  <= 100 ms
//   read the cell texts of 100 visible rows (the default columns)   <= 5 ms
// Prints each figure with its target and ends with 1 when one is missed.
//
//   list_bench [BOOK_FOLDER]   a folder holding Adrs.DB; without it a book is written into a
//                              private temporary folder (QV_BENCH_ENTRIES sets its size).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AdrsListDefs.h"
#include "BookCopy.h"
#include "DBInfo.h"
#include "NarrowDown.h"
#include "RecordAccess.h"
#include "RowIndex.h"
#include "SampleBook.h"
#include "Settings.h"
#include "SjisLiteral.h"
#include "Table.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

struct Scratch {
    fs::path path;
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "qvlistbench-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

bool Report(const char* what, double ms, double target) {
    const bool ok = ms <= target;
    std::printf("%-58s %9.2f ms  (target <= %5.0f ms) %s\n", what, ms, target, ok ? "ok" : "OVER");
    return ok;
}

// The worst of a few runs.
template <class F>
double Worst(int runs, F f) {
    double worst = 0;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        f();
        worst = std::max(worst, Ms(t));
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    qv::ResetGlobals();
    Scratch scratch;
    fs::path folder;
    if (argc > 1) {
        folder = argv[1];
    } else {
        folder = scratch.path / "book";
        qv::samplebook::SampleBookOptions options;
        const char* env = std::getenv("QV_BENCH_ENTRIES");
        options.count = env ? std::atoi(env) : qv::kMaxAdrsRecords;
        const auto t = Clock::now();
        qv::samplebook::WriteSampleBook(folder, options);
        std::printf("sample book of %d entries written in %.0f ms\n", options.count, Ms(t));
    }
    const fs::path file = folder / qv::kAdrsTableName;
    bool ok = true;

    qv::table::Table adrs(file);
    qv::TBookCopy copy;
    qv::TRowIndex rows;
    qv::TRowQuery query;
    const double openBuild = Worst(3, [&] {
        adrs.Close();
        adrs.Open(qv::kBuiltInTablePassword);
        copy.Load(adrs);
        rows.Rebuild(copy, query, -1);
    });
    std::printf("%zu entries, %d rows shown\n", copy.Size(), rows.GetRecordCount());
    ok &= Report("open the book, read its copy, build the row index", openBuild, 400);

    double sortWorst = 0;
    int worstType = 0;
    for (int sortType = 1; sortType < qv::kAdrsListSortCount; ++sortType) {
        for (bool ascending : {true, false}) {
            copy.Load(adrs);  // a fresh copy: no order worked out yet
            query.SortType = sortType;
            query.SortDir = ascending;
            const auto t = Clock::now();
            rows.Rebuild(copy, query, rows.CurrentRecNo());
            const double ms = Ms(t);
            if (ms > sortWorst) sortWorst = ms, worstType = sortType;
        }
    }
    std::string what = "re-sort, slowest sort kind (" + std::to_string(worstType) + ")";
    ok &= Report(what.c_str(), sortWorst, 100);

    using qv::text::Sjis;
    qv::TNarrowDownCondition condition;
    qv::TNarrowDownItem tel, address, keyword;
    tel.ItemNo = qv::kFieldTel, tel.Text = "0", tel.Match = qv::kMatchPrefix;
    address.ItemNo = qv::kFieldAddress, address.Text = Sjis("区"), address.Match = qv::kMatchContains;
    keyword.ItemNo = qv::kFieldKeyword1, keyword.Text = Sjis("客"), keyword.Match = qv::kMatchSuffix;
    condition.Items = {tel, address, keyword};
    query.NarrowDown = &condition;
    query.SortType = 5;
    query.SortDir = true;
    rows.Rebuild(copy, query, -1);
    const double narrow = Worst(5, [&] { rows.Rebuild(copy, query, -1); });
    std::printf("three-item narrow-down keeps %d rows\n", rows.GetRecordCount());
    ok &= Report("apply a three-item narrow-down (all must hold)", narrow, 100);
    condition.AndAll = false;
    const double narrowAny = Worst(5, [&] { rows.Rebuild(copy, query, -1); });
    ok &= Report("apply a three-item narrow-down (one suffices)", narrowAny, 100);

    query.NarrowDown = nullptr;
    rows.Rebuild(copy, query, -1);
    const qv::TAdrsListSettings settings = qv::DefaultListSettings(96);
    std::vector<int> ids;
    for (int slot : qv::ShownColumns(settings)) ids.push_back(settings.Columns[static_cast<std::size_t>(slot)].Id);
    std::size_t cells = 0;
    const int top = rows.GetRecordCount() / 2;
    const double visible = Worst(5, [&] {
        for (int r = top; r < top + 100 && r < rows.GetRecordCount(); ++r) {
            const auto row = qv::ReadRowCells(adrs, rows.GetRecNo(r), r, ids);
            cells += row ? row->size() : 0;
        }
    });
    ok &= Report("cell texts of 100 visible rows, default columns", visible, 5);
    return ok ? 0 : 1;
}
