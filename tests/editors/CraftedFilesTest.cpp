// Print-data files made to break the editors (tests/data/repro): each opens in the window that
// reads it, with the installed fonts and the shipped papers as the program has them, and is
// painted, saved with its thumbnail and printed with a clamped drawing instead of ending the
// program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "printmodel/BarRect.h"
#include "platform/draw/Canvas.h"
#include "editors/DesignForm.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/LabelForm.h"
#include "editors/document/PrintDataFile.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ProcessGuards.h"
#include "outside/QRmaker/QRmakerControl.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "printmodel/WordRect.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

struct CraftedFile : ::testing::Test {
    void SetUp() override {
        const char* bin = std::getenv("QV_BIN_DIR");
        const char* source = std::getenv("QV_SOURCE_DIR");
        ASSERT_TRUE(bin && source) << "QV_BIN_DIR and QV_SOURCE_DIR are set by ctest";
        repro = fs::path(source) / "tests" / "data" / "repro";
        ResetGlobals();
        SetDataPath(folder.path().string());
        G().gUserPath = folder.path().string() + "/";
        G().gExePath = std::string(bin) + "/";
        env.Set("QUVARN_EXEDIR", bin);
        env.Set("QUVARN_APPDATA", folder.path().c_str());
        printer.dpiX = printer.dpiY = 600;
    }
    void TearDown() override { ResetGlobals(); }

    // The reproducer under the title "crafted" in the folder of its kind.
    void Place(const char* name, const std::string& kindFolder) {
        fs::create_directories(kindFolder);
        fs::copy_file(repro / name, fs::path(kindFolder) / (std::string("crafted") + fs::path(name).extension().string()));
    }

    EditorServices Services() {
        EditorServices s;
        s.dialogs = &dialogs;
        s.files = std::make_shared<PrintDataIO>();
        s.settingsFile = folder.path() / "Quvarn215.ini";
        s.workArea = [] { return QRect(0, 0, 1280, 1024); };
        s.hasPrinter = [] { return false; };
        return s;
    }

    // Opened, painted, given its thumbnail and printed at 600 dpi, as the window does each.
    static QImage OpenPaintAndPrint(TEditorWindow& window) {
        window.show();
        QApplication::processEvents();
        window.OpenTitle("crafted");
        EXPECT_TRUE(window.Document().LayoutReady);
        window.grab();
        EXPECT_FALSE(ThumbnailJpeg(window.Document()).empty());
        PrintDocument& doc = window.Document();
        DisplayList page(QSize(2400, 3600));
        TCanvas canvas(page, QtMetrics(), {600, 600});
        for (TDrawRect* o : doc.ZOrderList) o->CalcPrinterRect({0, 0}, true);
        for (TDrawRect* o : doc.ZOrderList) o->Prepare(true);
        for (auto it = doc.ZOrderList.rbegin(); it != doc.ZOrderList.rend(); ++it) (*it)->DrawPrinter(canvas, 0, 0);
        QImage printed(page.Size(), QImage::Format_RGB32);
        printed.fill(Qt::white);
        QPainter painter(&printed);
        page.Play(painter, QPoint(0, 0));
        painter.end();
        doc.Modified = false;
        return printed;
    }

    fs::path repro;
    TempDir folder;
    EnvGuard env;
    ScriptedMessageBox boxes;
    ScriptedEditorDialogs dialogs;
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
};

// Texts far taller than any face (their em runs into the millions of pixels at 600 dpi) are
// neither measured nor drawn; the card opens with everything else.
TEST_F(CraftedFile, CardWithTextTallerThanAnyFace) {
    Place("printdata-font-em-over-65535.gpc", G().gCardPath);
    TLabelForm form(Services());
    form.SetCardMode(true);
    OpenPaintAndPrint(form);
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_FALSE(form.Document().WordList.empty());
}

// A QR code whose stored module size (-1,790,159,361, taken as 22,015 by the control) made a
// 50 GB symbol: the size is kept at the smallest and the symbol drawn at that size.
TEST_F(CraftedFile, DesignWithAQRCodeOfAnyModuleSize) {
    Place("printdata-qrcode-module-size.gpd", G().gDesignPath);
    TDesignForm form(Services());
    const QImage printed = OpenPaintAndPrint(form);
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(form.Document().QRCodeList.size(), 1u);
    const TQRCodeRect& qr = *form.Document().QRCodeList.front();
    EXPECT_EQ(qr.Size(), kQRSizeMin);
    EXPECT_EQ(qr.GetLayoutRect().Width(), 29);  // 29 modules of a pixel at 96 dpi
    EXPECT_EQ(qr.Bitmap().width, 29 * 6);       // printed at 600 dpi
    EXPECT_FALSE(printed.isNull());
}

}  // namespace
