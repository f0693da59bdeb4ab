// The address-book table on a book of 100,000 generated entries, against the figures the list
// window and the editors need:
//   bulk fill, indexes built after the fill      <= 5 s
//   append 1,000 rows to the full, indexed book  <= 1 s
//   open                                         <= 100 ms
//   the list's default columns of every row in CorpKana order  <= 300 ms (a walk, and a bulk read)
//   FindKey on RecNo and reading the row's fields <= 20 us
// Each benchmark's label repeats its target. The book is written once into a private temporary
// folder (QV_BENCH_ENTRIES overrides the number of entries).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/books/DBInfo.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/table/Table.h"

namespace fs = std::filesystem;
using qv::table::Table;

namespace {

// Gives 100,000 unless QV_BENCH_ENTRIES is set. Both the bulk fill and Book() ask here, so the
// book that is filled and the book that is read have the same size.
int Entries() {
    const char* env = std::getenv("QV_BENCH_ENTRIES");
    return env ? std::atoi(env) : 100000;
}

// A private folder for as long as the object lives. mkdtemp writes the unique ending over the six
// X's in the string's own buffer, which is why the template is a changeable string and not a
// constant.
struct Folder {
    fs::path path;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "qvbench-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Folder() {
        // The error code form is used because a throwing remove in a destructor would end the
        // process; what cannot be deleted stays behind.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The folder is made on the first call and removed when the statics are destroyed at exit, so
// every benchmark of one run shares it and must use a subfolder name of its own.
Folder& Scratch() {
    static Folder folder;
    return folder;
}

// The full book, written on first use.
const fs::path& Book() {
    // The initializer runs once, so the cost of writing falls on whichever caller comes first. The
    // benchmarks share this one file: one that changes rows has to work on a copy, as the append
    // benchmark does.
    static const fs::path book = [] {
        const fs::path folder = Scratch().path / "full";
        qv::samplebook::SampleBookOptions options;
        options.count = Entries();
        qv::samplebook::WriteSampleBook(folder, options);
        return folder / qv::kAdrsTableName;
    }();
    return book;
}

void BM_BulkFillThenIndex(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        // Each iteration fills a folder of its own (fill0, fill1 and so on), so none writes over
        // an earlier book. The removal is kept out of the measured time.
        const fs::path folder = Scratch().path / ("fill" + std::to_string(run++));
        qv::samplebook::SampleBookOptions options;
        options.count = Entries();
        qv::samplebook::WriteSampleBook(folder, options);
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetLabel("target <= 5 s");
}

void BM_AppendThousandToFullBook(benchmark::State& state) {
    const fs::path copy = Scratch().path / "append" / qv::kAdrsTableName;
    // The generator lives outside the loop: a second iteration appends the next thousand entries,
    // not the first thousand again.
    qv::samplebook::SampleEntries entries(99, {});
    for (auto _ : state) {
        state.PauseTiming();
        fs::create_directories(copy.parent_path());
        // A fresh copy for each iteration, so that rows appended earlier do not make the book
        // grow. Book() is first needed while the clock is paused, so writing the full book is not
        // counted either.
        fs::copy_file(Book(), copy, fs::copy_options::overwrite_existing);
        Table t(copy);
        t.Open(qv::kBuiltInTablePassword);
        state.ResumeTiming();
        {
            // The block ends the transaction before the clock is paused again, so the commit and
            // the transaction's own end belong to the measured second; closing the table does not.
            qv::table::Transaction tx(t);
            for (int i = 0; i < 1000; ++i) entries.AppendNext(t);
            tx.Commit();
        }
        state.PauseTiming();
        t.Close();
        state.ResumeTiming();
    }
    state.SetLabel("target <= 1 s");
}

void BM_Open(benchmark::State& state) {
    // Writes the book before the loop if no earlier benchmark has; otherwise the first iteration
    // would measure the writing as well.
    Book();
    for (auto _ : state) {
        Table t(Book());
        t.Open(qv::kBuiltInTablePassword);
        // Reading a field of the row the table stands on is part of the figure, and DoNotOptimize
        // keeps the compiler from dropping the value.
        benchmark::DoNotOptimize(t.GetInteger("RecNo"));
        state.PauseTiming();
        t.Close();
        state.ResumeTiming();
    }
    state.SetLabel("target <= 100 ms");
}

void BM_ListColumnsInCorpKanaOrder(benchmark::State& state) {
    Table t(Book());
    t.Open(qv::kBuiltInTablePassword);
    // The field numbers are looked up once, outside the clock. Positions 0, 1 and 3 of this array
    // are read as integers and the rest as text, so the loop below must change with its order.
    const int fields[] = {t.FieldNo("RecNo"), t.FieldNo("Group"),  t.FieldNo("Tel"),       t.FieldNo("TelDiv"),
                          t.FieldNo("Tdfkn"), t.FieldNo("Adrs1"),  t.FieldNo("Adrs2"),     t.FieldNo("Adrs3"),
                          t.FieldNo("MyNumber"), t.FieldNo("CorpKanji"), t.FieldNo("NameKanji")};
    std::size_t rows = 0;
    for (auto _ : state) {
        t.SetIndexName("CorpKana");
        std::size_t bytes = 0;
        // Set back for each pass, so that the counter reports the rows of one pass and not the sum
        // of all iterations.
        rows = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            bytes += static_cast<std::size_t>(t.GetInteger(fields[0]) + t.GetInteger(fields[1]) + t.GetInteger(fields[3]));
            for (int f : {fields[2], fields[4], fields[5], fields[6], fields[7], fields[8], fields[9], fields[10]})
                bytes += t.GetString(f).size();
            ++rows;
        }
        benchmark::DoNotOptimize(bytes);
        state.PauseTiming();
        // Takes the CorpKana order off again outside the clock, so that the next iteration has to
        // select it anew and pays for that too.
        t.SetIndexName("");
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel("target <= 300 ms");
}

// The same columns in one bulk read of the index, as the address list's copy of the book reads them.
void BM_ListColumnsInCorpKanaOrderInOneRead(benchmark::State& state) {
    Table t(Book());
    t.Open(qv::kBuiltInTablePassword);
    // Unlike the walk above, the three integer columns come first here: the callback reads
    // positions 0 to 2 as integers and everything from 3 on as text. These are positions in this
    // list, not field numbers of the table.
    std::vector<int> fields;
    for (const char* name : {"RecNo", "Group", "TelDiv", "Tel", "Tdfkn", "Adrs1", "Adrs2", "Adrs3", "MyNumber",
                             "CorpKanji", "NameKanji"})
        fields.push_back(t.FieldNo(name));
    std::size_t rows = 0;
    for (auto _ : state) {
        std::size_t bytes = 0;
        rows = 0;
        t.ReadColumns(fields, "CorpKana", [&](const Table::ColumnRow& row) {
            bytes += static_cast<std::size_t>(row.Integer(0) + row.Integer(1) + row.Integer(2));
            for (std::size_t k = 3; k < fields.size(); ++k) bytes += row.Text(k).size();
            ++rows;
            return true;
        });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel("target <= 300 ms");
}

void BM_FindKeyOnRecNoWithFields(benchmark::State& state) {
    Table t(Book());
    t.Open(qv::kBuiltInTablePassword);
    const int count = t.RecordCount();
    const int fieldCount = static_cast<int>(t.Definition().fields.size());
    std::mt19937 rng(7);
    for (auto _ : state) {
        // Draws a RecNo from 1 to count: with 100,000 rows a draw of 250,000 leaves 50,000 and
        // gives RecNo 50,001. This needs a book numbered without gaps from 1, and a number that is
        // not found is reported as an error. The fixed seed repeats the same sequence of keys in
        // each run.
        const int recNo = 1 + static_cast<int>(rng() % static_cast<unsigned>(count));
        if (!t.FindKey({recNo})) state.SkipWithError("RecNo not found");
        std::size_t bytes = 0;
        for (int f = 0; f < fieldCount; ++f) bytes += t.GetString(f).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel("target <= 20 us");
}

}  // namespace

// Wall time is used because waiting for the disk is part of the figure. The slow benchmarks have
// fixed iteration counts; only the FindKey one leaves the number to the library, since a single
// lookup is too short to time alone.
BENCHMARK(BM_BulkFillThenIndex)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_AppendThousandToFullBook)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListColumnsInCorpKanaOrder)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListColumnsInCorpKanaOrderInOneRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindKeyOnRecNoWithFields)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
