// Backup and restore of a data folder holding a book of 100,000 generated entries, target 2 s each.
// Prints its figures; a timed program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "dataexchange/BkupDat.h"
#include "app/books/DBInfo.h"
#include "dataexchange/RestDat.h"
#include "tools/samplebook/SampleBook.h"
#include "app/settings/Settings.h"

namespace fs = std::filesystem;

namespace {

template <typename F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    std::string tmpl = (fs::temp_directory_path() / "qvbackupbench-XXXXXX").string();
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

    std::vector<double> backups, restores;
    for (int i = 0; i < 3; ++i) {
        const fs::path dest = root / ("backup" + std::to_string(i));
        fs::create_directories(dest);
        backups.push_back(Seconds([&] { qv::RunBackup(dest); }));
        const fs::path into = root / ("restored" + std::to_string(i));
        fs::create_directories(into);
        restores.push_back(Seconds([&] {
            qv::TRestorePlan plan;
            qv::RunRestore(dest, into, {"book"}, plan, nullptr);
        }));
    }
    std::sort(backups.begin(), backups.end());
    std::sort(restores.begin(), restores.end());
    std::printf("book table: %.1f MB\n", size / 1048576.0);
    std::printf("backup : median %.3f s (target <= 2 s)\n", backups[1]);
    std::printf("restore: median %.3f s (target <= 2 s)\n", restores[1]);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
