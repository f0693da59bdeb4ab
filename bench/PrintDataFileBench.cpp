// Print-data files against their targets on the bench layout (200 objects, no pictures): a save,
// thumbnail included, in <= 150 ms and a load in <= 100 ms. A second layout with three pictures of
// 3000 x 2000 pixels prints its figures without a target. Prints the figures and ends with 1 when
// a target is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>

#include <QImage>

#include "EditorBenchLayout.h"
#include "ImageUtils.h"
#include "MessageBoxService.h"
#include "PrintDataFile.h"
#include "Settings.h"
#include "TempDir.h"

using Clock = std::chrono::steady_clock;
using namespace qv;

namespace {

TPaperFormat Postcard() {
    TPaperFormat paper{};
    paper.Width = 1000;
    paper.Height = 1480;
    paper.AutoAreaCount = 9;
    for (int i = 0; i < 9; ++i) paper.AutoAreas[i] = {20, 20 + 60 * i, 300, 70 + 60 * i};
    return paper;
}

// The shared bench layout on an address-side postcard, with pictures of w x h pixels at the back.
std::unique_ptr<PrintDocument> Layout(int pictures, int w, int h) {
    auto doc = std::make_unique<PrintDocument>(EditorKind::Address);
    doc->PaperFormat = Postcard();
    doc->Loading = true;
    doc->SetManualLayout(0);
    doc->Loading = false;
    doc->InitNewLayout();
    BuildEditorBenchLayout(*doc);
    for (int i = 0; i < pictures; ++i) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) line[x] = qRgb((x + i * 40) & 255, y & 255, (x ^ y) & 255);
        }
        TGraphic g;
        g.bitmap = FromQImage(image);
        auto picture = std::make_unique<TIllustRect>();
        picture->SetGraphic(&g);
        picture->SetLayoutRect({20 + 40 * i, 20 + 60 * i, 170 + 40 * i, 120 + 60 * i});
        doc->ZOrderList.push_back(picture.get());
        doc->IllustList.push_back(std::move(picture));
    }
    return doc;
}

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
        d.PaperFormat = Postcard();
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

    auto plain = Layout(0, 0, 0);
    const Figures f = Measure(*plain, tmp.path() / "bench.gpl", 9);
    const bool saveMet = f.save <= 150, loadMet = f.load <= 100;
    std::printf("bench layout, 200 objects (%zu bytes)   save %8.1f ms  (target <= 150 ms)%s\n", f.bytes, f.save,
                saveMet ? "" : "  MISSED");
    std::printf("bench layout, 200 objects                load %8.1f ms  (target <= 100 ms)%s\n", f.load,
                loadMet ? "" : "  MISSED");

    auto pictures = Layout(3, 3000, 2000);
    const Figures p = Measure(*pictures, tmp.path() / "pictures.gpl", 3);
    std::printf("with 3 pictures of 3000 x 2000 (%zu bytes) save %8.1f ms, load %8.1f ms  (no target)\n", p.bytes,
                p.save, p.load);
    return saveMet && loadMet ? 0 : 1;
}
