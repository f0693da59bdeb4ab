// Editing on the 200-object bench layout against its targets: one step of a drag of one object
// (outlines and, at the end, the recorded move) and equal spacing of all 200 objects with its undo
// item, each <= 16 ms. The repaint that follows is the canvas's and is measured with it. Prints
// the figures and ends with 1 when one is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QApplication>

#include "Arrange.h"
#include "CanvasInput.h"
#include "EditorBenchLayout.h"
#include "UndoReplay.h"

using Clock = std::chrono::steady_clock;
using namespace qv;

namespace {

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

bool Report(const char* what, double worst) {
    const bool met = worst <= 16;
    std::printf("%-52s %8.3f ms  (target <= 16 ms)%s\n", what, worst, met ? "" : "  MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrintDocument doc(EditorKind::Design);
    BuildEditorBenchLayout(doc);
    InstallUndoReplay(doc);
    CanvasInput input(doc, {});

    // The backmost object is found last by the pick.
    const TRect last = doc.ZOrderList.back()->GetLayoutRect();
    const TPoint from{last.Left + 5, last.Top + 5};
    double dragStep = 0, dragEnd = 0;
    for (int round = 0; round < 20; ++round) {
        input.MouseDown(Qt::LeftButton, from, {});
        for (int step = 1; step <= 30; ++step) {
            const auto start = Clock::now();
            input.MouseMove(Qt::LeftButton, {from.X + step, from.Y + step / 2}, {});
            dragStep = std::max(dragStep, Ms(start));
        }
        const auto start = Clock::now();
        input.MouseUp(Qt::LeftButton, {from.X + 30, from.Y + 15}, {});
        dragEnd = std::max(dragEnd, Ms(start));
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

    bool ok = Report("drag of one object: one step (200 objects)", dragStep);
    ok = Report("drag of one object: release, move recorded", dragEnd) && ok;
    ok = Report("equal spacing of 200 objects with its undo item", spacing) && ok;
    ok = Report("undo of that spacing", undo) && ok;
    return ok ? 0 : 1;
}
