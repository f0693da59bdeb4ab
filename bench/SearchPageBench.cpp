// A page of カテゴリ検索 on the bench profile's largest business-category folder: the library's own
// calls for the first page (the page and the look-ahead of the next), timed directly, against the
// page shown by the window through its worker, from the click to the rows in the list (target: at
// most the library's calls + 5 ms). Then the next page and back: the way back over a visited page
// should cost no library time.
//
//   search_page_bench [FOLDER]   FOLDER defaults to bench-data beside the program folder
#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/search/NoAreas.h"
#include "bench/BenchSupport.h"
#include "search/CtgrySch.h"
#include "platform/Folders.h"
#include "search/SchCtgryThred.h"
#include "bench/SearchData.h"
#include "app/settings/Settings.h"
#include "dictionaries/Zelmot17.h"
#include "tools/dirgen/Generator.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

std::int32_t Progress(std::int32_t, std::int32_t) { return 1; }

using qv::testing_support::NoAreas;

// The category folder (five digits) holding the most bytes.
int LargestCategory(const fs::path& root) {
    int best = 0;
    std::uintmax_t bestBytes = 0;
    for (const auto& d : fs::directory_iterator(root)) {
        const std::string name = d.path().filename().string();
        if (!d.is_directory() || name.size() != 5 || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::uintmax_t bytes = 0;
        for (const auto& f : fs::recursive_directory_iterator(d.path()))
            if (f.is_regular_file()) bytes += f.file_size();
        if (bytes > bestBytes) {
            bestBytes = bytes;
            best = std::stoi(name);
        }
    }
    return best;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const fs::path folder = argc > 1 ? fs::path(argv[1]) : folders::ProgramFolder().parent_path() / "bench-data";
        const bench::ProfileData data = bench::EnsureProfileData(*dirgen::FindProfile("bench"), folder, false);
        const int object = LargestCategory(data.dataRoot);
        if (object == 0) {
            std::printf("no category folder under %s\n", data.dataRoot.string().c_str());
            return 1;
        }
        ProgramGlobals& g = G();
        g.gHddInstalled = false;
        g.gSearchDrive = data.dataRoot.parent_path().string();
        g.gExePath = data.dicFolder.parent_path().string() + "/";
        constexpr int kPage = 20;

        // The library directly: the first page and the look-ahead of the second.
        if (LoadZelmot17(folders::ProgramFolder().string() + "/") != 0) {
            std::printf("Zelmot17.so did not load\n");
            return 1;
        }
        CategoryConditions c;
        c.categoryObject = object;
        c.telKindMask = 1;
        c.pageSize = kPage;
        CategoryJob job = BuildCategoryJob(c, data.dataRoot.string() + "/", data.dicFolder.string() + "/");
        TSearchNameLists lists{job.include.c_str(), job.exclude.c_str()};
        std::vector<double> direct;
        std::int32_t directRc = 0, directRows = 0;
        for (int run = 0; run < 7; ++run) {
            TAreaSearchRequest r = job.requests.at(0);
            r.NameLists = &lists;
            TAreaSearchCursor cursor{};
            std::vector<TAreaSearchRow> rows(kPage);
            std::int32_t n = 0;
            const auto t = bench::Clock::now();
            r.SearchMode = 0;
            directRc = CorpSearchArea(r, rows.data(), n, cursor, 10000, &Progress);
            directRows = n;
            r.SearchMode = 1;
            CorpSearchArea(r, rows.data(), n, cursor, 10000, &Progress);
            direct.push_back(bench::Ms(t));
        }
        FreeZelmot17();

        // The window through its worker.
        TCategorySearch w(nullptr, std::make_unique<NoAreas>());
        char line[64];
        std::snprintf(line, sizeof line, "%d,%d,M,S\n", object / 1000, object % 1000);
        w.SetCategoryTable(ParseCategoryLines(line));
        w.SetWorker(std::make_unique<TSearchCategoryThread>(folders::ProgramFolder().string() + "/"));
        auto run = [&](QPushButton* b) {
            const auto t = bench::Clock::now();
            b->click();
            while (w.IsSearching()) app.processEvents(QEventLoop::AllEvents, 1);
            return bench::Ms(t);
        };
        std::vector<double> shown, back;
        int rows = 0;
        for (int i = 0; i < 7; ++i) {
            shown.push_back(run(w.bbtnSearch));
            rows = w.GetResultCount();
            if (w.bbtnNext->isEnabled()) {
                run(w.bbtnNext);
                back.push_back(run(w.bbtnPrior));
            }
        }
        const double libMs = Median(direct), pageMs = Median(shown);
        std::printf("category %05d, page of %d rows\n", object, rows);
        std::printf("library calls (page + look-ahead): median %.2f ms (first call rc %d, %d rows)\n", libMs, directRc,
                    directRows);
        std::printf("page shown by the window:           median %.2f ms (target <= %.2f ms)\n", pageMs, libMs + 5);
        std::printf("back to a visited page:             median %.2f ms\n", Median(back));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
