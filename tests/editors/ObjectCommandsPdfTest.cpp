// A text, a figure and a QR code added through the commands and printed through the PDF path: the
// PDF's ink agrees with the recording, lies inside each object, and the QR code reads back.
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"
#include "editors/testing/EditorDoubles.h"
#include "platform/testing/InkBoxes.h"
#include "editors/ObjectCommands.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "tests/printmodel/ZbarRead.h"

namespace {

using namespace qv;

// QRect's four-integer constructor takes a width and a height, so the right and bottom edges
// cannot be handed over as they are.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

TEST(ObjectCommandsPdf, AddedObjectsPrintAsRecordedAndTheQRCodeReadsBack) {
    ResetGlobals();
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics use(printer);
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);

    PrintDocument doc(EditorKind::Design);
    doc.LayoutReady = true;
    doc.PaperPixelWidth = 378;  // 100 x 148 mm
    doc.PaperPixelHeight = 559;
    doc.Zoom = 1;
    ScriptedEditorDialogs dialogs;
    ObjectCommands commands(doc, dialogs);

    dialogs.wordEdit.horizontal = true;
    dialogs.wordEdit.typed = QStringList{"山田太郎"};
    commands.Word(false);
    dialogs.figureEdit = [](TFigureRect& f) {
        f.SetFigureKind(fkRectangle);
        f.SetLayoutRect({0, 0, 120, 60});
    };
    commands.Figure(false);
    doc.FigureList[0]->SetLayoutRect({40, 260, 160, 320});
    dialogs.qrCodeEdit = [](TQRCodeRect& q) { q.SetText("https://example.jp/card"); };
    commands.QRCode(false);
    // Only the corner matters here. The rectangle has no extent, and Prepare gives the code its
    // size from its text.
    doc.QRCodeList[0]->SetLayoutRect({220, 300, 220, 300});
    ASSERT_EQ(doc.ZOrderList.size(), 3u);

    // The page is the paper at 600 dpi: 100 mm gives 2362 pixels and 148 mm gives 3496. The
    // canvas, the printer metrics and RenderInk must all use that same resolution.
    DisplayList page(QSize(2362, 3496));
    TCanvas canvas(page, QtMetrics(), {600, 600});
    std::vector<QRect> areas;
    // The newest object is at the front of the list, so going backwards draws the oldest first. It
    // also leaves the QR code as the last entry of areas, which the read-back below relies on.
    for (auto it = doc.ZOrderList.rbegin(); it != doc.ZOrderList.rend(); ++it) {
        (*it)->Prepare(false);
        (*it)->CalcPrinterRect({0, 0}, true);
        (*it)->DrawPrinter(canvas, 0, 0);
        areas.push_back(ToQRect((*it)->PrinterRect()).adjusted(-8, -8, 8, 8));
    }
    doc.QRCodeList[0]->EndPrint();

    TempDir dir;
    const InkRendering r = RenderInk(page, 600, dir.path());
    ASSERT_EQ(r.error, "");
    const std::vector<std::string> differences = CompareInk(r, areas, 2);
    for (const std::string& d : differences) ADD_FAILURE() << d;
    for (const QRect& area : areas) {
        // The comparison alone would also pass if an object were missing from both the recording
        // and the PDF.
        const std::optional<QRect> ink = InkBox(r.pdf, ToInkPixels(r, area));
        ASSERT_TRUE(ink) << "no ink in an added object";
    }
    // The extra 40 pixels keep a blank margin around the code, which QR readers need to find it.
    const QImage qr = r.pdf.copy(ToInkPixels(r, areas.back().adjusted(-40, -40, 40, 40))).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(testing_support::ZbarRead(qr, dir.path()), "https://example.jp/card");
    ResetGlobals();
}

}  // namespace
