// Backup and restore of a data folder holding a book of 100,000 generated entries, target 2 s each,
// and the check that each of them runs over its copy of the book. Prints its figures beside the
// machine's load; a timed program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/BenchSupport.h"
#include "dataexchange/BkupDat.h"
#include "app/books/DBInfo.h"
#include "dataexchange/RestDat.h"
#include "tools/samplebook/SampleBook.h"
#include "app/settings/Settings.h"
#include "platform/table/Table.h"

namespace fs = std::filesystem;

namespace {

// Times one call on the steady clock, which changes to the system time do not disturb. The
// callable's result is dropped, so callers pass success out through a captured variable.
template <typename F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    std::string tmpl = (fs::temp_directory_path() / "qvbackupbench-XXXXXX").string();
    // mkdtemp replaces the X's inside the string's own buffer, which is why the template is a
    // modifiable string.
    const fs::path root = ::mkdtemp(tmpl.data());
    qv::ProgramGlobals& g = qv::G();
    g.gUserPath = (root / "user").string() + "/";
    g.gTablePassword = qv::kBuiltInTablePassword;
    qv::SetDataPath((root / "data").string() + "/");
    std::printf("writing a book of 100,000 entries ...\n");
    qv::samplebook::SampleBookOptions options;
    options.count = 100000;
    qv::samplebook::WriteSampleBook(fs::path(g.gAdrsPath) / "book", options);
    g.gAdrsFolders = {{"book", "book", qv::kAdrsNormal}};
    const auto size = fs::file_size(fs::path(g.gAdrsPath) / "book" / qv::kAdrsTableName);

    std::vector<double> backups, restores, checks;
    bool whole = true;
    for (int i = 0; i < 3; ++i) {
        // Fresh folders in each round: a backup never lands on an earlier one, and the restore
        // reads the backup just made and writes beside the book, not over it.
        const fs::path dest = root / ("backup" + std::to_string(i));
        fs::create_directories(dest);
        // The call stands before "&& whole" on purpose. The other way round, one failure would
        // skip the later calls and their times would measure nothing.
        backups.push_back(Seconds([&] { whole = qv::AllCopied(qv::RunBackup(dest)) && whole; }));
        const fs::path into = root / ("restored" + std::to_string(i));
        fs::create_directories(into);
        restores.push_back(Seconds([&] {
            qv::TRestorePlan plan;
            whole = qv::AllCopied(qv::RunRestore(dest, into, {"book"}, plan, nullptr).rows) && whole;
        }));
        // Opened outside the timed call, so the figure covers only the integrity check; a book
        // without findings counts as whole.
        qv::table::Table book(fs::path(g.gAdrsPath) / "book" / qv::kAdrsTableName);
        book.Open(qv::kBuiltInTablePassword);
        checks.push_back(Seconds([&] { whole = book.IntegrityFindings().empty() && whole; }));
    }
    std::sort(backups.begin(), backups.end());
    std::sort(restores.begin(), restores.end());
    std::sort(checks.begin(), checks.end());
    std::printf("book table: %.1f MB, machine load %s\n", size / 1048576.0, qv::bench::LoadAverage().c_str());
    // After sorting, index 1 of the three rounds is the median: 1.2, 0.9 and 1.7 s give 1.2.
    std::printf("backup : median %.3f s (target <= 2 s)\n", backups[1]);
    std::printf("restore: median %.3f s (target <= 2 s)\n", restores[1]);
    std::printf("the check alone, on the book: median %.3f s\n", checks[1]);
    if (!whole) std::printf("A BACKUP, RESTORE OR CHECK FAILED: the figures say nothing\n");
    // With an error code the removal reports failure without throwing, so leftover files do not
    // end the run.
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
