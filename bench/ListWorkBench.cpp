// The list window's long work on a book of 100,000 generated entries, against its targets:
//   delete every entry, and read the list again                       <= 1000 ms
//   delete every other entry of the list, and read the list again     printed (as fast as the table
//     allows; the old way, one FindKey and Delete per row, beside it)
//   word search (F3) over every row for a word that is nowhere:
//     the first after opening the book, once the list has read ahead  <= 150 ms
//     again                                                           <= 150 ms
//   a three-item narrow-down, the first after opening the book        <= 100 ms
//   (the same the moment the list shows, before it reads ahead, and the parts of that reading
//   are printed beside them)
// Prints each figure with its target and ends with 1 when one is missed.
//
//   list_work_bench [BOOK_FOLDER]   a folder holding Adrs.DB (left as it is: the deletes work on
//                                   copies); without it a book is written into a private
//                                   temporary folder (QV_BENCH_ENTRIES sets its size).
//   QV_BENCH_PART=all|half|some|search runs one part alone (for a profiler).
#include <QApplication>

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
#include "app/books/DeleteEntries.h"
#include "platform/LongWork.h"
#include "app/books/RowIndex.h"
#include "bench/BenchBook.h"
#include "app/settings/Settings.h"
#include "platform/table/Table.h"
#include "app/listtools/WordSch.h"

namespace fs = std::filesystem;
using namespace qv::bench;

namespace {

bool Report(const char* what, Figure f, double target) {
    const bool ok = target <= 0 || f.wall <= target;
    if (target > 0)
        std::printf("%-58s %8.1f ms (cpu %8.1f)  target <= %4.0f ms %s\n", what, f.wall, f.cpu, target, ok ? "ok" : "OVER");
    else
        std::printf("%-58s %8.1f ms (cpu %8.1f)\n", what, f.wall, f.cpu);
    return ok;
}

// One open book as the list window holds it: the table, its copy and the shown rows.
struct OpenBook {
    qv::table::Table adrs;
    qv::TBookCopy copy;
    qv::TRowIndex rows;
    qv::TRowQuery query;

    explicit OpenBook(const fs::path& file) : adrs(file) {
        adrs.Open(qv::kBuiltInTablePassword);
        Reload();
    }
    void Reload() {
        copy.Load(adrs);
        rows.Rebuild(copy, query, -1);
    }
};

// A fresh copy of the book to delete from.
fs::path CopyOf(const fs::path& book, const fs::path& scratch) {
    const fs::path folder = scratch / "work";
    fs::create_directories(folder);
    fs::copy_file(book, folder / qv::kAdrsTableName, fs::copy_options::overwrite_existing);
    return folder / qv::kAdrsTableName;
}

struct DeleteFigures {
    Figure remove, reload;
    std::size_t deleted = 0;
    bool progressShown = false;
};

// Deletes the list's rows that pick chooses, as the list window does, then reads the list again.
template <class Pick>
DeleteFigures DeleteRows(const fs::path& book, const fs::path& scratch, Pick pick) {
    OpenBook open(CopyOf(book, scratch));
    std::vector<std::int32_t> chosen;
    for (int row = 0; row < open.rows.GetRecordCount(); ++row)
        if (pick(row)) chosen.push_back(open.rows.GetRecNo(row));
    DeleteFigures f;
    f.remove = Time([&] {
        qv::TLongWork work(nullptr, qv::DeleteWorkOptions());
        f.deleted = qv::DeleteEntries(open.adrs, chosen, qv::StepsOf(work)).Deleted.size();
        f.progressShown = work.Dialog() != nullptr;
    });
    f.reload = Time([&] { open.Reload(); });
    return f;
}

// The old way: one lookup and one delete per row, in one transaction.
template <class Pick>
Figure DeleteRowByRow(const fs::path& book, const fs::path& scratch, Pick pick) {
    OpenBook open(CopyOf(book, scratch));
    std::vector<std::int32_t> chosen;
    for (int row = 0; row < open.rows.GetRecordCount(); ++row)
        if (pick(row)) chosen.push_back(open.rows.GetRecNo(row));
    return Time([&] {
        qv::table::Transaction transaction(open.adrs);
        for (std::int32_t recNo : chosen)
            if (open.adrs.FindKey({recNo})) open.adrs.Delete();
        transaction.Commit();
    });
}

// The list as the word search reads it, with the texts at hand.
class SearchRows final : public qv::IWordSearchList {
public:
    SearchRows(const qv::TRowIndex& rows, const qv::TWordSearchTexts& texts) : rows_(rows), texts_(texts) {}
    int RowCount() const override { return rows_.GetRecordCount(); }
    int FocusedRow() const override { return -1; }
    std::optional<std::vector<std::u16string>> ShownCells(int) override { return std::nullopt; }
    std::optional<bool> RowContains(int row, std::u16string_view word) override {
        return texts_.Contains(rows_.GetRecNo(row), row, word);
    }
    void SelectRow(int) override {}

private:
    const qv::TRowIndex& rows_;
    const qv::TWordSearchTexts& texts_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::ResetGlobals();
    Scratch scratch("qvworkbench");
    const fs::path folder = BenchBookFolder(argc, argv, scratch);
    const fs::path book = folder / qv::kAdrsTableName;
    bool ok = true;
    const char* part = std::getenv("QV_BENCH_PART");
    auto runs = [part](const char* name) { return !part || std::string(part) == name; };

    // The worst of three runs for the target; every run on a fresh copy.
    auto worstOf = [&](auto pick) {
        DeleteFigures worst;
        for (int run = 0; run < 3; ++run) {
            const DeleteFigures f = DeleteRows(book, scratch.path, pick);
            if (f.remove.wall + f.reload.wall > worst.remove.wall + worst.reload.wall) worst = f;
        }
        return worst;
    };
    if (runs("all")) {
    const DeleteFigures all = worstOf([](int) { return true; });
    std::printf("delete every entry: %zu deleted, progress dialog %s\n", all.deleted, all.progressShown ? "shown" : "not shown");
    Report("  delete every entry", all.remove, 0);
    Report("  read the list again", all.reload, 0);
    ok &= Report("delete every entry, and read the list again", {all.remove.wall + all.reload.wall, all.remove.cpu + all.reload.cpu}, 1000);

    }
    if (runs("half")) {
    const DeleteFigures half = worstOf([](int row) { return row % 2 == 0; });
    std::printf("delete every other entry: %zu deleted, progress dialog %s\n", half.deleted, half.progressShown ? "shown" : "not shown");
    Report("  delete every other entry", half.remove, 0);
    Report("  read the list again", half.reload, 0);
    Report("delete every other entry, and read the list again", {half.remove.wall + half.reload.wall, half.remove.cpu + half.reload.cpu}, 0);
    Report("  the same, one FindKey and Delete per row (the old way)", DeleteRowByRow(book, scratch.path, [](int row) { return row % 2 == 0; }), 0);

    }
    if (runs("some")) {
    const DeleteFigures some = worstOf([](int row) { return row % 100 == 0; });
    std::printf("delete every hundredth entry: %zu deleted\n", some.deleted);
    Report("delete every hundredth entry, and read the list again", {some.remove.wall + some.reload.wall, some.remove.cpu + some.reload.cpu}, 0);

    }
    if (!runs("search")) return ok ? 0 : 1;

    // The word search with the list's default columns, for a word that no row holds: every row
    // visited; the narrow-down of three items over six fields, in the order of sort kind 5.
    const qv::TAdrsListSettings settings = qv::DefaultListSettings(96);
    const std::vector<int> columns = qv::WordSearchColumns(settings, qv::ShownColumns(settings));
    const std::u16string nowhere = u"見当たらない語";
    const qv::TNarrowDownCondition condition = ThreeItemCondition();
    std::printf("load: %s\n", LoadAverage().c_str());
    auto search = [&](OpenBook& open, qv::TWordSearchTexts& texts) {
        SearchRows rows(open.rows, texts);
        int start = -1;
        bool found = true;
        const Figure f = Time([&] {
            texts.Prepare(open.adrs, columns);
            found = qv::FindWord(rows, nowhere, start, nullptr);
        });
        if (found) std::printf("the word was found: the figures do not visit every row\n");
        return f;
    };
    auto narrowDown = [&](OpenBook& open) {
        open.query.SortType = 5;
        open.rows.Rebuild(open.copy, open.query, -1);  // the list as it shows, before the condition
        open.query.NarrowDown = &condition;
        return Time([&] { open.rows.Rebuild(open.copy, open.query, -1); });
    };
    auto worse = [](Figure& worst, Figure f) {
        if (f.wall > worst.wall) worst = f;
    };
    Figure searchAtOpen, narrowAtOpen, ahead, longest, first, again, narrowFirst;
    int shown = 0, kept = 0;
    std::size_t parts = 0;
    for (int run = 0; run < 3; ++run) {
        {
            OpenBook open(book);
            qv::TWordSearchTexts texts;
            worse(searchAtOpen, search(open, texts));
        }
        {
            OpenBook open(book);
            worse(narrowAtOpen, narrowDown(open));
        }
        OpenBook open(book);
        shown = open.rows.GetRecordCount();
        qv::TWordSearchTexts texts;
        // What the list window reads between its events once it shows, a longest at a time.
        Figure total;
        parts = 0;
        for (bool done = false; !done; ++parts) {
            const Figure f = Time([&] { done = qv::ReadListAhead(open.copy, texts, open.adrs, columns, 4000); });
            worse(longest, f);
            total.wall += f.wall, total.cpu += f.cpu;
        }
        worse(ahead, total);
        worse(first, search(open, texts));
        for (int i = 0; i < 5; ++i) worse(again, search(open, texts));
        worse(narrowFirst, narrowDown(open));
        kept = open.rows.GetRecordCount();
    }
    std::printf("word search over %d rows, %zu default columns; the narrow-down keeps %d rows\n", shown, columns.size(), kept);
    Report("word search the moment the list shows (reads the texts)", searchAtOpen, 0);
    Report("narrow-down the moment the list shows (reads 6 fields)", narrowAtOpen, 0);
    std::printf("read ahead once the list shows: %zu parts of 4,000 rows\n", parts);
    Report("  all parts", ahead, 0);
    Report("  the longest part (the window waits that long at most)", longest, 0);
    ok &= Report("word search, first after opening the book", first, 150);
    ok &= Report("word search, again (F3)", again, 150);
    ok &= Report("narrow-down, first after opening the book", narrowFirst, 100);
    std::printf("load: %s\n", LoadAverage().c_str());
    return ok ? 0 : 1;
}
