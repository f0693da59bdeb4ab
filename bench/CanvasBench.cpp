// The editor canvas against its targets, on the address editor with a postcard: opening the bench
// layout (200 objects) and painting it at 100 % <= 400 ms; the same with three 3000 x 2000
// pictures (figure only); repainting after one object moved <= 16 ms (only the changed rectangles);
// a zoom change <= 50 ms. Prints the figures and ends with 1 when one is missed.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>

#include "bench/BenchSupport.h"
#include "bench/EditorBenchLayout.h"
#include "editors/EditorCanvas.h"
#include "editors/testing/EditorDoubles.h"
#include "printmodel/ImageUtils.h"
#include "editors/LayoutForm.h"
#include "app/widgets/PaintPanel.h"
#include "app/settings/Settings.h"

using namespace qv;
using namespace qv::bench;

namespace {

bool Report(const char* what, double ms, double target) {
    const bool met = target <= 0 || ms <= target;
    if (target > 0)
        std::printf("%-52s %8.1f ms  (target <= %.0f ms)%s\n", what, ms, target, met ? "" : "  MISSED");
    else
        std::printf("%-52s %8.1f ms  (no target)\n", what, ms);
    return met;
}

// Pictures of 3000 x 2000 over the paper, in front of the rest.
void AddPictures(PrintDocument& doc, int count) {
    for (int i = 0; i < count; ++i) {
        TGraphic graphic;
        graphic.bitmap = Dib::Make(3000, 2000, 24);
        for (std::size_t b = 0; b < graphic.bitmap.bits.size(); ++b) graphic.bitmap.bits[b] = std::uint8_t(b * 7 + i);
        auto picture = std::make_unique<TIllustRect>();
        picture->SetGraphic(&graphic);
        const int w = doc.PaperPixelWidth / 2, h = doc.PaperPixelHeight / 2;
        picture->SetLayoutRect({(i % 2) * w + 4, (i / 2) * h + 4, (i % 2) * w + w - 4, (i / 2) * h + h - 4});
        doc.ZOrderList.insert(doc.ZOrderList.begin(), picture.get());
        doc.IllustList.push_back(std::move(picture));
    }
}

// Opens the layout in a new document and paints the whole card at 100 %.
double OpenAndPaint(TLayoutForm& form, int pictures) {
    TEditorCanvas& canvas = *CanvasOf(form);
    form.Document().Modified = false;
    form.NewLayout();
    canvas.ChooseRatio(0);
    QApplication::processEvents();
    const auto start = Clock::now();
    BuildEditorBenchLayout(form.Document());
    AddPictures(form.Document(), pictures);
    canvas.ChooseRatio(5);
    canvas.Render(QRegion(QRect(QPoint(0, 0), canvas.Card()->size())));
    return Ms(start);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Scratch tmp("canvas-bench");
    G().gUserPath = tmp.path.string() + "/";
    G().gExePath = tmp.path.string() + "/";
    SetDataPath((tmp.path / "data").string());
    ScriptedEditorDialogs dialogs;
    dialogs.printMenu.result = kModalCancel;
    TPaperFormat postcard{};
    postcard.Kind = 0;
    postcard.Width = 1000;
    postcard.Height = 1480;
    postcard.AutoAreaCount = 3;
    for (int i = 0; i < 3; ++i) postcard.AutoAreas[i] = {40 + 60 * i, 40, 90 + 60 * i, 400};
    dialogs.newLayout.choice.PaperFormat = postcard;
    dialogs.newLayout.choice.FormatId = 1;
    EditorServices services;
    services.dialogs = &dialogs;
    services.settingsFile = tmp.path / "Quvarn215.ini";
    services.hasPrinter = [] { return false; };

    TLayoutForm form(services);
    form.resize(900, 900);
    form.show();
    QApplication::processEvents();
    TEditorCanvas& canvas = *CanvasOf(form);
    bool ok = true;

    double open = 0;
    for (int round = 0; round < 3; ++round) open = std::max(open, OpenAndPaint(form, 0));
    ok &= Report("open the 200-object layout and paint it at 100 % (worst of 3)", open, 400);
    if (argc > 1) canvas.BackBuffer().save(QString::fromLocal8Bit(argv[1]));

    // One object moved: its old and new rectangles are repainted, nothing else.
    std::vector<double> moves;
    PrintDocument& doc = form.Document();
    TDrawRect* moved = doc.WordList[75].get();
    doc.Selection = {moved};
    doc.SelectionIndex = 0;
    canvas.InvalidateCard();
    QApplication::processEvents();
    for (int i = 0; i < 40; ++i) {
        const auto start = Clock::now();
        canvas.InvalidateObject(*moved);
        TRect r = moved->GetLayoutRect();
        const int d = i % 2 ? -6 : 6;
        moved->SetLayoutRect({r.Left + d, r.Top + d, r.Right + d, r.Bottom + d});
        moved->SetZoom(doc.Zoom);
        moved->Prepare(false);
        canvas.InvalidateObject(*moved);
        canvas.RepaintChanged();
        moves.push_back(Ms(start));
    }
    std::sort(moves.begin(), moves.end());
    ok &= Report("repaint after one object moved (median of 40)", moves[moves.size() / 2], 16);

    std::vector<double> zooms;
    for (int i = 0; i < 6; ++i) {
        const auto start = Clock::now();
        canvas.ChooseRatio(i % 2 ? 5 : 6);
        QApplication::processEvents();
        zooms.push_back(Ms(start));
    }
    std::sort(zooms.begin(), zooms.end());
    ok &= Report("zoom change 100 % <-> 75 % (median of 6)", zooms[zooms.size() / 2], 50);

    const double pictures = OpenAndPaint(form, 3);
    Report("the same with three 3000 x 2000 pictures", pictures, 0);

    doc.Modified = false;
    form.close();
    return ok ? 0 : 1;
}
