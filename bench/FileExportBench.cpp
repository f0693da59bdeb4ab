// The text export of a full book: 100,000 entries with 20 items, in the list's order, to a new
// file (target: at most 1 s). The fields are read in one pass over the table and the lines written
// in the list's order; the open, the pass and the writing are reported apart.
//
//   file_export_bench [BOOK FOLDER]   without a folder a generated sample book of 100,000 entries
#include <algorithm>
#include <cstdio>
#include <random>

#include "bench/BenchBook.h"
#include "dataexchange/textmodel/FExportModel.h"
#include "platform/LineFile.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"

int main(int argc, char** argv) {
    using namespace qv;
    bench::Scratch scratch("file-export");
    const std::filesystem::path folder = bench::BenchBookFolder(argc, argv, scratch);
    table::Table adrs(folder / kAdrsTableName);
    adrs.Open(kBuiltInTablePassword);
    // The list's order: the entries shuffled, as a sort by name would give them.
    std::vector<std::int32_t> recNos;
    adrs.ReadColumns({adrs.FieldNo("RecNo")}, "", [&](const table::Table::ColumnRow& r) {
        recNos.push_back(r.Integer(0));
        return true;
    });
    std::shuffle(recNos.begin(), recNos.end(), std::mt19937(7));

    TExportItemRows rows;
    for (int item : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 16, 18, 20, 23, 24, 54, 62}) rows.Set(rows.Count(), item);
    rows.Join(14, 21);  // 20 items in 19 columns: the post joined to the department
    TExportOptions options;
    options.editHyphen = false;  // the hyphenation library is not part of the benchmark
    options.bindDblQuote = true;
    TExportContext context;
    for (int g = 1; g <= 10; ++g) context.groupNames[static_cast<std::size_t>(g)] = text::Sjis("グループ");
    std::array<std::string, 8> keywords;
    std::array<std::string, 10> memos;
    const auto captions = FileExportCaptions(keywords, memos);

    for (int run = 0; run < 3; ++run) {
        const auto file = scratch.path / "out.csv";
        std::filesystem::remove(file);
        auto t = bench::Clock::now();
        const double cpu0 = bench::CpuMs();
        TLineFile f;
        if (!f.Open(file, TLineFile::Mode::Create)) return 1;
        const double openMs = bench::Ms(t);
        const auto result = WriteAddressTextFile(f, adrs, recNos, rows, options, context, captions);
        const double totalMs = bench::Ms(t), cpu = bench::CpuMs() - cpu0;
        std::printf("%zu entries, %d items: %d lines, %.1f MB in %.0f ms (cpu %.0f ms; open %.2f ms)%s\n",
                    recNos.size(), rows.Count(), result.lines,
                    static_cast<double>(std::filesystem::file_size(file)) / 1e6, totalMs, cpu, openMs,
                    result.status == TExportWriteResult::Written ? "" : " FAILED");
    }
    std::printf("target: 100000 entries with 20 items to a new file in at most 1000 ms\n");
    return 0;
}
