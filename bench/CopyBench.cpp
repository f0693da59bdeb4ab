// Copy to another address book: 10,000 entries into a book of 90,000 with the same-number rule on
// telephone and fax numbers (every checked number must match), target under 2 s. Timed twice: once
// with entries the destination does not hold (each is looked up, then appended), once with entries
// it holds already (each is looked up and kept out). Prints its figures; a timed program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/bookdata/AdrsCopyEngine.h"
#include "app/books/DBInfo.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/table/Table.h"

namespace fs = std::filesystem;
using qv::table::Table;

namespace {

fs::path MakeBook(const fs::path& folder, int count, std::uint32_t seed) {
    qv::samplebook::SampleBookOptions options;
    options.count = count;
    options.seed = seed;
    qv::samplebook::WriteSampleBook(folder, options);
    return folder / qv::kAdrsTableName;
}

double RunOnce(const fs::path& source, const fs::path& destMaster, const fs::path& scratch, qv::TAdrsCopySummary& summary) {
    const fs::path dest = scratch / qv::kAdrsTableName;
    fs::create_directories(scratch);
    fs::copy_file(destMaster, dest, fs::copy_options::overwrite_existing);
    Table src(source);
    src.Open(qv::kBuiltInTablePassword);
    Table dst(dest, true);
    dst.Open(qv::kBuiltInTablePassword);
    std::vector<std::int32_t> recNos;
    for (src.First(); !src.Eof(); src.Next()) recNos.push_back(src.GetInteger("RecNo"));

    qv::TAdrsCopyRules rules;
    rules.numberKinds = {true, true, false, false};
    rules.skipSameNumber = true;
    const auto t0 = std::chrono::steady_clock::now();
    qv::TAdrsCopier copier(src, dst, rules);
    if (copier.Run(recNos, nullptr, summary) != qv::CopyOutcome::Done) {
        std::fprintf(stderr, "the copy failed\n");
        std::exit(1);
    }
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main() {
    std::string tmpl = (fs::temp_directory_path() / "qvcopybench-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    std::printf("writing the books ...\n");
    const fs::path dest = MakeBook(root / "dest", 90000, 1);
    const fs::path fresh = MakeBook(root / "fresh", 10000, 7);
    const fs::path known = MakeBook(root / "known", 10000, 1);  // the destination's first 10,000 entries

    struct Run {
        const char* what;
        fs::path source;
    };
    for (const Run& run : {Run{"10,000 new entries into 90,000", fresh}, Run{"10,000 entries it already holds", known}}) {
        std::vector<double> times;
        qv::TAdrsCopySummary summary;
        for (int i = 0; i < 3; ++i) times.push_back(RunOnce(run.source, dest, root / "scratch", summary));
        std::sort(times.begin(), times.end());
        std::printf("%-34s median %.3f s (target < 2 s)  appended %d, kept out %d\n", run.what, times[1],
                    summary.appended, summary.unprocessed);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
