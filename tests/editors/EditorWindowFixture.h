// What the tests of an editor window set up before the window opens: fresh program-wide values with a
// temporary user and data folder, fixed text and printer metrics, and scripted message boxes and
// dialogs. Tests derive their suite from it (TEST_F) and use its members by name.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "printmodel/DrawRect.h"
#include "editors/testing/EditorDoubles.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"

namespace qv::editortest {

struct EditorWindowContext : ::testing::Test {
    // The globals are reset before anything below takes a value from them.
    struct Fresh {
        Fresh() { ResetGlobals(); }
    };
    struct UserFolder {
        explicit UserFolder(const TempDir& folder) {
            SetDataPath(folder.path().string());
            G().gUserPath = G().gExePath = folder.path().string() + "/";
        }
    };

    // The new-layout dialog answers with a plain postcard of nine automatic areas.
    void ChoosePostcard() {
        TPaperFormat paper{};
        paper.Width = 1000;
        paper.Height = 1480;
        paper.AutoAreaCount = 9;
        dialogs.newLayout.choice.PaperFormat = paper;
        dialogs.newLayout.choice.FormatId = 1;
    }

    Fresh fresh;
    TempDir folder;
    UserFolder userFolder{folder};
    ScopedLayoutGlobals layoutGlobals{0, 0};
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    ScriptedMessageBox boxes;
    ScriptedEditorDialogs dialogs;
};

}  // namespace qv::editortest
