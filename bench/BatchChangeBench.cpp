// Batch change on a generated book of 100,000 entries: a run over 10,000 selected entries (every
// tenth row) with four items checked (target 2 s), and the same run with the municipal codes
// fetched for every entry through a lookup that answers at once, so that the figure is the run's
// own cost without the dictionary's. Each run lands in its one transaction. Prints its figures;
// a timed program.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "entry/BatchChg.h"
#include "app/books/DBInfo.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"

namespace fs = std::filesystem;
using qv::table::Table;

namespace {

constexpr int kBookSize = 100000;
constexpr int kStep = 10;

double RunSeconds(Table& t, bool codes, int round) {
    qv::TBatchSelection s;
    s.GetSelectedIndex = [] { return 0; };
    s.GetLastSelectedIndex = [] { return kBookSize - kStep; };
    s.IsSelected = [](int i) { return i % kStep == 0; };
    s.GetRecNo = [](int i) { return i + 1; };
    s.CurrentIndex = [] { return -1; };
    qv::TBatchValues v;
    v.Flags[qv::kBatchGroup] = true;
    v.Flags[qv::kBatchPrivCorp] = true;
    v.Flags[qv::kBatchKeyword1] = true;
    v.Flags[qv::kBatchSymbolMark] = true;
    v.Flags[qv::kBatchCodes] = codes;
    v.Rec.Group = 1 + round;
    v.Rec.PrivCorp = round % 2 == 0;
    v.Rec.Keyword[0] = "batch" + std::to_string(round);
    v.Rec.SymbolMark = qv::text::Sjis("★");
    const auto lookup = [](const std::string&, std::string& jis, std::string& kajo) {
        jis = "13101";
        kajo = "131016";
        return 0;
    };
    const auto t0 = std::chrono::steady_clock::now();
    const qv::TBatchOutcome out = qv::RunBatchChange(t, s, v, lookup, [] { return 46000.5; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (out.status != qv::TBatchOutcome::Done || out.changed.size() != kBookSize / kStep) {
        std::fprintf(stderr, "the run failed or changed %zu entries\n", out.changed.size());
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main() {
    std::string tmpl = (fs::temp_directory_path() / "qvbatchbench-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    std::printf("writing a book of %d entries ...\n", kBookSize);
    qv::samplebook::SampleBookOptions options;
    options.count = kBookSize;
    qv::samplebook::WriteSampleBook(root, options);
    Table t(root / qv::kAdrsTableName);
    t.Open(qv::kBuiltInTablePassword);
    const double plain = RunSeconds(t, false, 0);
    const double withCodes = RunSeconds(t, true, 1);
    t.Close();
    fs::remove_all(root);
    std::printf("10,000 of 100,000 entries, four items:          %.3f s (target <= 2 s)\n", plain);
    std::printf("the same with the municipal codes (no dictionary): %.3f s\n", withCodes);
    return plain <= 2.0 ? 0 : 1;
}
