// Print-data files against their targets on the bench layout (200 objects, no pictures): a save,
// thumbnail included, in <= 150 ms and a load in <= 100 ms. A second layout with three pictures of
// 3000 x 2000 pixels prints its figures without a target. Prints the figures and ends with 1 when
// a target is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>

#include "bench/EditorBenchLayout.h"
#include "platform/MessageBoxService.h"
#include "editors/document/PrintDataFile.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"

using Clock = std::chrono::steady_clock;
using namespace qv;

namespace {

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double save = 0, load = 0;
    std::size_t bytes = 0;
};

Figures Measure(PrintDocument& doc, const std::filesystem::path& file, int rounds) {
    PrintDataIO io([](PrintDocument& d) {
        d.PaperFormat = BenchPostcard();
        return true;
    });
    std::vector<double> saves, loads;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        if (!io.SaveToFile(doc, file, false)) std::printf("save failed\n");
        saves.push_back(Ms(start));
        PrintDocument back(EditorKind::Address);
        start = Clock::now();
        if (!io.LoadFromFile(back, file)) std::printf("load failed\n");
        loads.push_back(Ms(start));
        if (back.FreeObjects().size() != doc.FreeObjects().size()) std::printf("load incomplete\n");
    }
    return {Median(saves), Median(loads), std::filesystem::file_size(file)};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TempDir tmp;
    G().gUserPath = tmp.path().string() + "/";
    G().gExePath = tmp.path().string() + "/";
    SetDataPath((tmp.path() / "data").string());

    auto plain = BenchPostcardLayout(0, 0, 0);
    const Figures f = Measure(*plain, tmp.path() / "bench.gpl", 9);
    const bool saveMet = f.save <= 150, loadMet = f.load <= 100;
    std::printf("bench layout, 200 objects (%zu bytes)   save %8.1f ms  (target <= 150 ms)%s\n", f.bytes, f.save,
                saveMet ? "" : "  MISSED");
    std::printf("bench layout, 200 objects                load %8.1f ms  (target <= 100 ms)%s\n", f.load,
                loadMet ? "" : "  MISSED");

    auto pictures = BenchPostcardLayout(3, 3000, 2000);
    const Figures p = Measure(*pictures, tmp.path() / "pictures.gpl", 3);
    std::printf("with 3 pictures of 3000 x 2000 (%zu bytes) save %8.1f ms, load %8.1f ms  (no target)\n", p.bytes,
                p.save, p.load);
    return saveMet && loadMet ? 0 : 1;
}
