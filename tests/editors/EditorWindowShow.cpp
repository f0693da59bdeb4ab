// Opens one print editor over a temporary data folder, runs its start menu into a new postcard or
// label layout, prints how long the window took to open and writes its picture:
//   editor_window_show layout|label|card|design picture.png
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QTimer>

#include "editors/DesignForm.h"
#include "platform/draw/DrawFont.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/LabelForm.h"
#include "editors/LayoutForm.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"

using namespace qv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    TempDir tmp;
    // The paths are set before a window exists, so that its settings and data stay under tmp,
    // which lives until the event loop has ended.
    G().gUserPath = tmp.path().string() + "/";
    G().gExePath = tmp.path().string() + "/";
    SetDataPath((tmp.path() / "data").string());
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("layout");
    const QString picture = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    ScriptedEditorDialogs dialogs;
    TPaperFormat paper{};
    // label gives 2, card 3, and both layout and design 0.
    paper.Kind = which == "label" ? 2 : which == "card" ? 3 : 0;
    paper.Width = 1000;
    paper.Height = 1480;
    paper.AutoAreaCount = 3;
    dialogs.newLayout.choice.PaperFormat = paper;
    dialogs.newLabel.choice.PaperFormat = paper;
    EditorServices services;
    services.dialogs = &dialogs;
    services.hasPrinter = [] { return false; };

    const auto start = std::chrono::steady_clock::now();
    TEditorWindow* window = nullptr;
    if (which == "layout") window = new TLayoutForm(services);
    if (which == "design") window = new TDesignForm(services);
    if (which == "label" || which == "card") {
        auto* label = new TLabelForm(services);
        // Card mode is set before show, because the first events already run the start menu.
        label->SetCardMode(which == "card");
        window = label;
    }
    // An unknown first argument ends here with exit code 2.
    if (!window) return 2;
    window->show();
    // Runs the queued start menu with its scripted answers, so the printed time includes making
    // the new layout.
    QApplication::processEvents();
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: window opened with its settings and tool bars in %.1f ms\n", qPrintable(which), ms);

    // Fires once app.exec runs, while the captured locals are still alive. Modified is cleared so
    // that close asks nothing, as no scripted message box answers here, and the window is deleted
    // by hand before the application quits.
    QTimer::singleShot(1500, [&] {
        if (!picture.isEmpty()) window->grab().save(picture);
        window->Document().Modified = false;
        window->close();
        delete window;
        app.quit();
    });
    return app.exec();
}
