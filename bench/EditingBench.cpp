// Editing on the 200-object bench layout against its targets: one step of a drag of one object
// (outlines and, at the end, the recorded move) and equal spacing of all 200 objects with its undo
// item, each <= 16 ms; an undo and a redo, here of deleting every object, <= 50 ms. The repaint
// that follows is the canvas's and is measured with it. Prints the figures and ends with 1 when
// one is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QApplication>

#include "editors/Arrange.h"
#include "editors/CanvasInput.h"
#include "editors/EditorClipboard.h"
#include "bench/EditorBenchLayout.h"
#include "editors/document/UndoReplay.h"

using Clock = std::chrono::steady_clock;
using namespace qv;

namespace {

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

bool Report(const char* what, double worst, double target = 16) {
    const bool met = worst <= target;
    std::printf("%-52s %8.3f ms  (target <= %.0f ms)%s\n", what, worst, target, met ? "" : "  MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrintDocument doc(EditorKind::Design);
    doc.LayoutReady = true;
    BuildEditorBenchLayout(doc);
    InstallUndoReplay(doc);
    CanvasInput input(doc, {});

    // The first figure: the pick walks past the QR codes and the later figures in front of it.
    TDrawRect* dragged = doc.FigureList.front().get();
    const TRect last = dragged->GetLayoutRect();
    double dragStep = 0, dragEnd = 0;
    for (int round = 0; round < 20; ++round) {
        // Back and forth, always from the object's own place.
        const TRect now = dragged->GetLayoutRect();
        const TPoint from{now.Left + 5, now.Top + 5};
        const int dir = round % 2 ? -1 : 1;
        input.MouseDown(Qt::LeftButton, from, {});
        for (int step = 1; step <= 30; ++step) {
            const auto start = Clock::now();
            input.MouseMove(Qt::LeftButton, {from.X + dir * step, from.Y + dir * (step / 2)}, {});
            dragStep = std::max(dragStep, Ms(start));
        }
        const auto start = Clock::now();
        input.MouseUp(Qt::LeftButton, {from.X + dir * 30, from.Y + dir * 15}, {});
        dragEnd = std::max(dragEnd, Ms(start));
    }

    if (doc.UndoHistory.GetCount() != 5 || dragged->GetLayoutRect() != last) {  // 20 moves, back where it was
        std::printf("the drag moved nothing\n");
        return 1;
    }
    doc.Selection.assign(doc.ZOrderList.begin(), doc.ZOrderList.end());
    doc.SelectionIndex = 0;
    double spacing = 0, undo = 0;
    for (int round = 0; round < 20; ++round) {
        auto start = Clock::now();
        SpaceEqually(doc, round % 2 ? EqualSpacing::PaperV : EqualSpacing::EndsH);
        spacing = std::max(spacing, Ms(start));
        start = Clock::now();
        UndoExecute(doc, false);
        undo = std::max(undo, Ms(start));
    }

    double undoAll = 0, redoAll = 0;
    for (int round = 0; round < 10; ++round) {
        doc.Selection.assign(doc.ZOrderList.begin(), doc.ZOrderList.end());
        doc.SelectionIndex = 0;
        DeleteObjects(doc);
        auto start = Clock::now();
        UndoExecute(doc, false);
        undoAll = std::max(undoAll, Ms(start));
        start = Clock::now();
        UndoExecute(doc, true);
        redoAll = std::max(redoAll, Ms(start));
        UndoExecute(doc, false);
    }

    bool ok = Report("drag of one object: one step (200 objects)", dragStep);
    ok = Report("drag of one object: release, move recorded", dragEnd) && ok;
    ok = Report("equal spacing of 200 objects with its undo item", spacing) && ok;
    ok = Report("undo of that spacing", undo) && ok;
    ok = Report("undo of deleting all 200 objects", undoAll, 50) && ok;
    ok = Report("redo of deleting all 200 objects", redoAll, 50) && ok;
    return ok ? 0 : 1;
}
