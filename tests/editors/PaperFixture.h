// What the paper tests share: the program-wide values a document touches, the shipped paper
// files written by the paper tools into a temporary program folder, and documents set up on a
// paper as New leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tools/designpapers/DesignPaperTable.h"
#include "editors/document/PaperLoad.h"
#include "tools/paperformats/PaperFormatTable.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"

namespace qv::papertest {

struct PaperContext : ::testing::Test {
    PaperContext() {
        ResetGlobals();
        G().gExePath = folder.path().string();
        papertable::WriteShippedPapers(folder.path() / "Common");
        designpapers::WriteShippedDesignPapers(folder.path() / "Common");
        files = {folder.path() / "Common" / kShippedPaperFile, folder.path() / kCustomPaperFile,
                 folder.path() / "Common" / kDesignPaperFile};
    }
    ~PaperContext() override { ResetGlobals(); }

    ScopedLayoutGlobals layoutGlobals{0, 0};
    TempDir folder;
    EditorPaperFiles files;
    ScriptedMessageBox boxes;
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
};

// A paper record with distinct areas: auto area i at (20 + 30i, 10 + 40i), manual area i at
// (25 + 15i, 300 + 12i), each 60 x 30.
inline TPaperFormat Paper(std::uint8_t kind, int width, int height, int autoCount = 9, int manualCount = 21, int direction = 0) {
    TPaperFormat p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.Kind = kind;
    p.Width = width;
    p.Height = height;
    p.Direction = direction;
    p.AutoAreaCount = autoCount;
    for (int i = 0; i < 13; ++i) p.AutoAreas[i] = {20 + 30 * i, 10 + 40 * i, 80 + 30 * i, 40 + 40 * i};
    p.ManualAreaCount = manualCount;
    for (int i = 0; i < 22; ++i) p.ManualAreas[i] = {25 + 15 * i, 300 + 12 * i, 85 + 15 * i, 330 + 12 * i};
    return p;
}

// A document set up on paper as New leaves it (paper id id).
inline std::unique_ptr<PrintDocument> NewDocument(EditorKind kind, const TPaperFormat& paper, std::int32_t id = 0,
                                                  bool senderSide = false, std::uint8_t labelMode = kLabelModeLabel) {
    auto doc = std::make_unique<PrintDocument>(kind);
    if (kind == EditorKind::Label) {
        doc->SetLabelMode(labelMode);
        doc->CreateFixedFrames();
    }
    doc->ClearLayout();
    doc->PaperId = id;
    doc->PaperFormat = paper;
    doc->DisplaySides = kind == EditorKind::Address ? AddressDisplaySides(paper, senderSide) : (senderSide ? 2 : 1);
    doc->Loading = true;
    doc->SetManualLayout(0);
    doc->Loading = false;
    EXPECT_TRUE(doc->InitNewLayout());
    doc->Modified = false;
    return doc;
}

}  // namespace qv::papertest
