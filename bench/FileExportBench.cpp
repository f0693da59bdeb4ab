// The text export of a full book: 100,000 entries with 20 items, in the list's order, to a new
// file (target: at most 1 s). The fields are read in one pass over the table and the lines written
// in the list's order; the open, the pass and the writing are reported apart.
//
// Then the append of 1,000 lines to a file of 100 MB, as an output appends them (in place, noted,
// synced at the end), beside the shell's ">>" of the same lines (not synced): the cost of an
// append is the lines appended, not the file.
//
//   file_export_bench [BOOK FOLDER]   without a folder a generated sample book of 100,000 entries
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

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

    const auto big = scratch.path / "big.csv";
    const auto lines = scratch.path / "lines.csv";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string line = text::Sjis("株式会社前からの行,03-0000-0000,東京都千代田区丸の内一丁目\r\n");
        for (std::size_t written = 0; written < 100'000'000; written += line.size()) out << line;
    }
    std::vector<std::string> added;
    {
        std::ofstream out(lines, std::ios::binary);
        for (int i = 0; i < 1000; ++i) {
            added.push_back(text::Sjis("株式会社追加") + std::to_string(i) + ",03-1234-" + std::to_string(1000 + i));
            out << added.back() << "\r\n";
        }
    }
    TLineFile::SetRunNotes(scratch.path / "notes");  // as the program runs
    const std::string shell = "cat '" + lines.string() + "' >> '" + big.string() + "'";
    for (int run = 0; run < 3; ++run) {
        auto t = bench::Clock::now();
        TLineFile f;
        bool ok = f.Open(big, TLineFile::Mode::Append);
        for (const std::string& line : added) ok = ok && f.WriteLine(line);
        ok = ok && f.Commit();
        const double appendMs = bench::Ms(t);
        t = bench::Clock::now();
        const int rc = std::system(shell.c_str());
        const double shellMs = bench::Ms(t);
        std::printf("append of 1000 lines to a %.0f MB file: line file %.2f ms (synced), shell's >> %.2f ms%s\n",
                    static_cast<double>(std::filesystem::file_size(big)) / 1e6, appendMs, shellMs,
                    ok && rc == 0 ? "" : " FAILED");
    }
    return 0;
}
