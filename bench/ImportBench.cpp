// The text import: 100,000 lines of a CSV (no customer code, nothing to complete) into an empty
// book, target 8 s. Prints the parts: reading and splitting the lines, converting the values, the
// run itself (conversion, inserts and the one commit), and the safety copy of the filled book.
// With the program's dictionaries (a program folder as the argument, else the folder of this
// program), 10,000 lines are imported again with the completion from the address dictionary, and
// the dictionary's share is printed. A timed program.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ConAdrsDicClass.h"
#include "DBInfo.h"
#include "Folders.h"
#include "ImportRun.h"
#include "SjisLiteral.h"
#include "Table.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLines = 100000;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = fs::temp_directory_path() / ("import_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path csv = dir / "in.csv";
    {
        std::ofstream out(csv, std::ios::binary);
        const std::string name = qv::text::Sjis("\"山田, 太郎\"");
        const std::string adrs = qv::text::Sjis("東京都千代田区丸の内一丁目");
        for (int i = 0; i < kLines; ++i)
            out << name << i << ",03-" << (1000 + i % 9000) << "-" << (1000 + i / 9) << "," << adrs << i
                << ",1000001,13101,\"memo \"\"" << i << "\"\"\"\r\n";
    }
    qv::ImportAssignment assign;
    assign.LoadColumns({"name", "tel", "adrs", "pos", "jis", "note"});
    for (auto [item, column] : {std::pair{24, 0}, {3, 1}, {10, 2}, {9, 3}, {14, 4}, {63, 5}}) {
        assign.SelectItem(item);
        assign.SetOrAdd(column);
    }
    qv::TImportJob job;
    job.assign = &assign;
    job.ctx.now = qv::NowDateTime();
    job.ctx.options.notAutoSupplement = true;
    job.errorFile = dir / "InError.txt";

    auto t0 = Clock::now();
    std::size_t fields = 0;
    {
        qv::ImportLineReader reader(csv);
        std::string line;
        while (reader.Next(line)) fields += qv::SplitImportLine(line)->size();
    }
    const double parse = Seconds(t0);

    t0 = Clock::now();
    {
        qv::TImportValues v;
        qv::TAdrsRecord r;
        for (int i = 0; i < kLines; ++i) {
            v[24] = qv::text::Sjis("山田, 太郎") + std::to_string(i);
            v[3] = "03-1234-5678";
            v[10] = qv::text::Sjis("東京都千代田区丸の内一丁目") + std::to_string(i);
            v[9] = "1000001";
            v[14] = "13101";
            v[63] = "memo";
            qv::BuildEntry(v, job.ctx, r);
        }
    }
    const double convert = Seconds(t0);

    const fs::path book = dir / "Adrs.DB";
    qv::table::Table::Create(book, qv::AdrsTableDef(), qv::kBuiltInTablePassword);
    double run = 0;
    int done = 0;
    {
        qv::table::Table adrs(book);
        adrs.Open(qv::kBuiltInTablePassword);
        qv::ImportLineReader reader(csv);
        t0 = Clock::now();
        const qv::TImportOutcome out = qv::RunImport(reader, adrs, job);
        run = Seconds(t0);
        done = out.doneCount;
    }
    t0 = Clock::now();
    qv::table::Table::CopyFile(book, dir / "copy.DB", qv::kBuiltInTablePassword);
    const double copy = Seconds(t0);

    std::printf("import of %d lines (%zu fields), entries added %d\n", kLines, fields, done);
    std::printf("  read and split the lines : %7.3f s\n", parse);
    std::printf("  convert the values       : %7.3f s\n", convert);
    std::printf("  whole run (read, convert, insert, commit): %7.3f s  (target <= 8 s)\n", run);
    std::printf("  insert and commit (run less the two above): %7.3f s\n", run - parse - convert);
    std::printf("  safety copy of the filled book: %7.3f s\n", copy);

    // The completion: the postal and JIS codes left to the address dictionary.
    const std::string bin = argc > 1 ? std::string(argv[1]) + "/" : qv::folders::ProgramFolder().string() + "/";
    try {
        qv::TContinualAdrsSearch search(bin, bin + "Dic/");
        constexpr int kCompleted = 10000;
        {
            std::ofstream out(csv, std::ios::binary);
            const std::string adrs = qv::text::Sjis("東京都千代田区丸の内一丁目");
            for (int i = 0; i < kCompleted; ++i) out << "n" << i << "," << adrs << "\r\n";
        }
        qv::ImportAssignment plain;
        plain.LoadColumns({"name", "adrs"});
        plain.SelectItem(24);
        plain.SetOrAdd(0);
        plain.SelectItem(10);
        plain.SetOrAdd(1);
        job.assign = &plain;
        job.ctx.options.notAutoSupplement = false;
        double dictionary = 0;
        int found = 0;
        job.ctx.lookupAddress = [&](const std::string& address) -> std::optional<qv::TConAdrsResult> {
            const auto at = Clock::now();
            std::optional<qv::TConAdrsResult> r;
            try {
                if (search.Search(address) == 0)
                    if (const qv::TConAdrsResult* got = search.GetResult(true)) r = *got;
            } catch (const std::exception&) {
            }
            dictionary += Seconds(at);
            if (r) ++found;
            return r;
        };
        const fs::path book2 = dir / "Adrs2.DB";
        qv::table::Table::Create(book2, qv::AdrsTableDef(), qv::kBuiltInTablePassword);
        qv::table::Table adrs(book2);
        adrs.Open(qv::kBuiltInTablePassword);
        qv::ImportLineReader reader(csv);
        t0 = Clock::now();
        qv::RunImport(reader, adrs, job);
        const double completed = Seconds(t0);
        std::printf("  with completion, %d lines (%d addresses found): %7.3f s, of which the dictionary %7.3f s (%.0f%%)\n",
                    kCompleted, found, completed, dictionary, completed > 0 ? 100.0 * dictionary / completed : 0.0);
    } catch (const std::exception&) {
        std::printf("  with completion: not measured, the address dictionary cannot be loaded from %s\n", bin.c_str());
    }
    fs::remove_all(dir);
    return run <= 8.0 ? 0 : 1;
}
