// The font command against its target: the all-frames font change on the 200-object layout (every
// fixed frame and 150 texts, with the undo step they make) in <= 100 ms. Prints the figures and
// ends with 1 when the target is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QApplication>

#include "bench/EditorBenchLayout.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/ObjectCommands.h"
#include "editors/document/PrintDocument.h"

using Clock = std::chrono::steady_clock;
using namespace qv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrintDocument doc(EditorKind::Address);
    doc.LayoutReady = true;
    doc.FixedFrames.clear();
    for (auto& f : doc.AutoFrames) doc.FixedFrames.push_back(f.get());
    BuildEditorBenchLayout(doc);
    ScriptedEditorDialogs dialogs;
    dialogs.layoutFont.changeAll = true;
    ObjectCommands commands(doc, dialogs);

    double worst = 0, total = 0;
    const int runs = 10;
    for (int run = 0; run < runs; ++run) {
        AppFont font = doc.WordList.front()->Font();
        font.font.setFamily(QString::fromUtf8(run % 2 ? "ＭＳ 明朝" : "ＭＳ ゴシック"));
        dialogs.layoutFont.chosen = font;
        doc.Selection = {doc.WordList.front().get()};
        doc.SelectionIndex = 0;
        const auto start = Clock::now();
        commands.Font();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        worst = std::max(worst, ms);
        total += ms;
    }
    const TUndoDatas* step = doc.UndoHistory.GetItem(0);
    std::printf("all-frames font, %d texts + %zu frames: %.2f ms average, %.2f ms worst (target 100 ms); "
                "%d items in its undo step\n",
                kBenchTexts, doc.FixedFrames.size(), total / runs, worst, step ? step->GetCount() : 0);
    return worst <= 100 ? 0 : 1;
}
