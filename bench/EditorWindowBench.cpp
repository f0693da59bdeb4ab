// The print editor windows against their target: each editor window opens, settings read and tool
// bars laid out, in <= 300 ms (settings of an earlier close in place). Scripted dialogs answer the
// start menu with Cancel, so the time is the window's own. Prints the figures and ends with 1 when
// one is missed.
#include <chrono>
#include <cstdio>
#include <memory>

#include <QApplication>

#include "editors/DesignForm.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/LabelForm.h"
#include "editors/LayoutForm.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"

using Clock = std::chrono::steady_clock;
using namespace qv;

namespace {

std::unique_ptr<TEditorWindow> Make(int which, const EditorServices& services) {
    if (which == 0) return std::make_unique<TLayoutForm>(services);
    if (which == 3) return std::make_unique<TDesignForm>(services);
    auto label = std::make_unique<TLabelForm>(services);
    label->SetCardMode(which == 2);
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TempDir tmp;
    G().gUserPath = tmp.path().string() + "/";
    G().gExePath = tmp.path().string() + "/";
    SetDataPath((tmp.path() / "data").string());
    ScriptedEditorDialogs dialogs;
    dialogs.printMenu.result = kModalCancel;
    EditorServices services;
    services.dialogs = &dialogs;
    services.hasPrinter = [] { return false; };

    const char* names[] = {"address editor (宛名印刷)", "label editor (ラベル印刷)", "card editor (名刺印刷)",
                           "design editor (文面印刷)"};
    bool ok = true;
    for (int which = 0; which < 4; ++which) {
        double worst = 0;
        for (int round = 0; round < 3; ++round) {
            const auto start = Clock::now();
            auto window = Make(which, services);
            window->show();
            QApplication::processEvents();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            window->close();
        }
        const bool met = worst <= 300;
        std::printf("%-40s opens in %8.1f ms  (target <= 300 ms)%s\n", names[which], worst, met ? "" : "  MISSED");
        ok = ok && met;
    }
    return ok ? 0 : 1;
}
