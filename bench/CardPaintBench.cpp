// The card editor with a card file whose picture of 4 x 3 pixels stands in a frame about 590 mm
// across, far larger than the card (tests/data/repro/printdata-slow-within-limit.gpd), against
// its targets: opened and painted at 100 % in <= 50 ms, repainted in <= 50 ms, and its memory
// peak growing with the card on the screen, not with the frame (<= 16 bytes a pixel of the card
// in view, and 8 MB besides). Beside it the same card with the picture in an ordinary frame, and
// both at 200 % (figures only). Prints the figures and ends with 1 when a target is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>

#include "app/settings/Settings.h"
#include "app/widgets/PaintPanel.h"
#include "bench/BenchSupport.h"
#include "editors/EditorCanvas.h"
#include "editors/LabelForm.h"
#include "editors/document/PrintDataFile.h"
#include "editors/testing/EditorDoubles.h"
#include "printmodel/IllustRect.h"

using namespace qv;
using namespace qv::bench;
namespace fs = std::filesystem;

namespace {

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* name) {
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(name) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key)) return std::atol(line.c_str() + key.size());
    return -1;
}

// The peak of the resident memory starts again from what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Figures {
    double open = 0;     // open and first paint, worst of the rounds (ms)
    double repaint = 0;  // median (ms)
    double cpu = 0;      // processor time of open and first paint, worst of the rounds (ms)
    long growKb = 0;     // peak over what was resident before the first open
    long cardPixels = 0;
};

Figures Measure(TLabelForm& form, const char* title, int zoomIndex) {
    TEditorCanvas& canvas = *CanvasOf(form);
    Figures f;
    form.CloseLayout();
    QApplication::processEvents();
    ResetPeak();
    const long before = StatusKb("VmRSS");
    for (int round = 0; round < 5; ++round) {
        form.CloseLayout();
        QApplication::processEvents();
        const Figure open = Time([&] {
            form.OpenTitle(title);
            canvas.ChooseRatio(zoomIndex);
            canvas.Card()->repaint();
        });
        f.open = std::max(f.open, open.wall);
        f.cpu = std::max(f.cpu, open.cpu);
    }
    std::vector<double> repaints;
    for (int i = 0; i < 21; ++i) repaints.push_back(Time([&] { canvas.Card()->repaint(); }).wall);
    std::sort(repaints.begin(), repaints.end());
    f.repaint = repaints[repaints.size() / 2];
    f.growKb = StatusKb("VmHWM") - before;
    const QRect shown = canvas.Card()->visibleRegion().boundingRect();
    f.cardPixels = long(shown.width()) * shown.height();
    return f;
}

bool Report(const char* what, const Figures& f, bool targets) {
    const long budgetKb = (f.cardPixels * 16 + 8 * 1024 * 1024) / 1024;
    const bool openMet = !targets || f.open <= 50, repaintMet = !targets || f.repaint <= 50,
               memoryMet = !targets || f.growKb <= budgetKb;
    std::printf("%-44s open and paint %7.1f ms (processor %7.1f ms)%s%s\n", what, f.open, f.cpu,
                targets ? "  (target <= 50 ms)" : "", openMet ? "" : "  MISSED");
    std::printf("%-44s repaint        %7.1f ms%s%s\n", "", f.repaint, targets ? "  (target <= 50 ms)" : "",
                repaintMet ? "" : "  MISSED");
    std::printf("%-44s memory peak    %+7.1f MB, card in view %.2f Mpixels", "", f.growKb / 1024.0,
                f.cardPixels / 1e6);
    if (targets) std::printf("  (target <= %.1f MB)%s", budgetKb / 1024.0, memoryMet ? "" : "  MISSED");
    std::printf("\n");
    return openMet && repaintMet && memoryMet;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Scratch tmp("card-paint-bench");
    ::setenv("QUVARN_EXEDIR", QV_BIN_DIR, 1);
    ::setenv("QUVARN_APPDATA", tmp.path.c_str(), 1);
    G().gUserPath = tmp.path.string() + "/";
    G().gExePath = std::string(QV_BIN_DIR) + "/";
    SetDataPath(tmp.path.string());
    fs::create_directories(G().gCardPath);
    fs::copy_file(fs::path(QV_REPRO_DIR) / "printdata-slow-within-limit.gpd", fs::path(G().gCardPath) / "huge.gpc");

    ScriptedEditorDialogs dialogs;
    dialogs.printMenu.result = kModalCancel;
    EditorServices services;
    services.dialogs = &dialogs;
    services.files = std::make_shared<PrintDataIO>();
    services.settingsFile = tmp.path / "Quvarn215.ini";
    services.hasPrinter = [] { return false; };

    TLabelForm form(services);
    form.SetCardMode(true);
    form.resize(1000, 800);
    form.show();
    QApplication::processEvents();

    // The reference: the same card with its picture in the frame of an ordinary picture.
    form.OpenTitle("huge");
    PrintDocument& doc = form.Document();
    if (doc.IllustList.size() != 1) {
        std::printf("the card file did not open with its picture\n");
        return 1;
    }
    const TRect huge = doc.IllustList.front()->GetLayoutRect();
    doc.IllustList.front()->SetLayoutRect({10, 10, 60, 50});
    if (!services.files->SaveToFile(doc, fs::path(G().gCardPath) / "ordinary.gpc", false)) {
        std::printf("the ordinary card could not be saved\n");
        return 1;
    }
    doc.Modified = false;
    std::printf("machine load %s; the picture's frame %d x %d layout units (%.0f mm across)\n", LoadAverage().c_str(),
                huge.Width(), huge.Height(), huge.Width() * 25.4 / 96);

    bool ok = true;
    Report("ordinary frame at 100 %", Measure(form, "ordinary", 5), false);
    ok &= Report("frame of 590 mm at 100 %", Measure(form, "huge", 5), true);
    Report("ordinary frame at 200 %", Measure(form, "ordinary", 1), false);
    Report("frame of 590 mm at 200 %", Measure(form, "huge", 1), false);
    if (argc > 1) CanvasOf(form)->BackBuffer().save(QString::fromLocal8Bit(argv[1]));
    form.Document().Modified = false;
    form.close();
    return ok ? 0 : 1;
}
