// The output of all hits of a directory search, as the search worker runs it but without a form:
// the bench profile's largest city (by its entries) written to a new file, once with the items a
// result row carries (target: at least 100,000 lines a second from the first library call to the
// last line written) and once with items of the full record (one telephone lookup a line). Opening
// the file and putting it in place are reported apart.
//
//   result_output_bench [FOLDER]   FOLDER defaults to bench-data beside the program folder
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>

#include "bench/BenchSupport.h"
#include "platform/Folders.h"
#include "search/SchOutput.h"
#include "bench/SearchData.h"
#include "dictionaries/Zelmot17.h"
#include "tools/dirgen/Generator.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

std::atomic<bool> gStop{false};
std::int32_t Progress(std::int32_t, std::int32_t) { return gStop ? 0 : 1; }

template <std::size_t N>
void Set(char (&field)[N], const std::string& s) {
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

// The city (prefecture and city, 5 characters of the address code) with the most entries.
std::pair<std::string, std::size_t> LargestCity(const dirgen::Profile& profile) {
    std::map<std::string, std::size_t> counts;
    for (const auto& e : dirgen::Generate(profile).entries) ++counts[e.areaCode.substr(0, 5)];
    std::pair<std::string, std::size_t> best;
    for (const auto& [code, n] : counts)
        if (n > best.second) best = {code, n};
    return best;
}

void RunOnce(const char* what, const TOutputItems& items, const bench::ProfileData& data, const std::string& city,
             const fs::path& folder) {
    std::vector<TAreaSearchRequest> requests(1);
    TAreaSearchRequest& r = requests[0];
    Set(r.AreaCode, city);
    r.Marker = 1;
    r.AddAffix = 1;
    const char* page = std::getenv("QV_BENCH_PAGE");
    r.MaxCount = page ? std::atoi(page) : 200;
    Set(r.DataPath, data.dataRoot.string() + "/");
    Set(r.DicPath, data.dicFolder.string() + "/");
    TSearchNameLists lists{"", ""};
    r.NameLists = &lists;

    const fs::path file = folder / "out.csv";
    TSearchResultFileOutput output({OutputFileChoice::New, file}, items,
                                   LibraryRecordFetch(r.DataPath, r.DicPath, data.dicFolder.string() + "/"));
    std::int32_t found = 0, lines = 0, replaced = 0;
    TSearchOutputJob job{requests, &Progress, gStop, found, lines, replaced};
    auto t = bench::Clock::now();
    if (!output.Open()) {
        std::printf("%s: the file did not open\n", what);
        return;
    }
    const double openMs = bench::Ms(t);
    t = bench::Clock::now();
    const double cpu0 = bench::CpuMs();
    const std::int32_t rc = output.WriteHits(job);
    const double writeMs = bench::Ms(t), writeCpu = bench::CpuMs() - cpu0;
    t = bench::Clock::now();
    const std::int32_t final = output.Finish(rc);
    const double finishMs = bench::Ms(t);
    const double perSecond = lines / (writeMs / 1000.0);
    std::printf("%-22s rc %d, %d lines, %.1f MB: %.0f ms (cpu %.0f ms) = %.0f lines/s; open %.2f ms, rename %.1f ms\n",
                what, final, lines, static_cast<double>(fs::file_size(file)) / 1e6, writeMs, writeCpu, perSecond,
                openMs, finishMs);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const fs::path folder = argc > 1 ? fs::path(argv[1]) : folders::ProgramFolder().parent_path() / "bench-data";
        const dirgen::Profile& profile = *dirgen::FindProfile("bench");
        const bench::ProfileData data = bench::EnsureProfileData(profile, folder, false);
        const auto [city, entries] = LargestCity(profile);
        std::printf("bench profile, largest city %s: %zu entries\n", city.c_str(), entries);
        if (LoadZelmot17(folders::ProgramFolder().string()) != 0) {
            std::printf("Zelmot17.so did not load\n");
            return 1;
        }
        bench::Scratch scratch("result-output");
        // Items of the row alone: telephone, main number, FAX, prefecture and publication month.
        TOutputItems rowItems, fullItems;
        for (int i : {0, 1, 2, 5, 14}) rowItems.push_back({i, i, true});
        for (int i = 0; i < 15; ++i) fullItems.push_back({i, i, true});
        for (int run = 0; run < 2; ++run) RunOnce("row items", rowItems, data, city, scratch.path);
        RunOnce("full-record items", fullItems, data, city, scratch.path);
        std::printf("target: row items at least 100000 lines/s\n");
        FreeZelmot17();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
