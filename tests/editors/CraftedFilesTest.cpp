// Print-data files made to break the editors (tests/data/repro): each opens in the window that
// reads it, with the installed fonts and the shipped papers as the program has them, and is
// painted, saved with its thumbnail and printed with a clamped drawing instead of ending the
// program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "printmodel/BarRect.h"
#include "printmodel/IllustRect.h"
#include "platform/draw/Canvas.h"
#include "editors/DesignForm.h"
#include "editors/EditorCanvas.h"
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
#include "tests/support/ReproFiles.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

struct CraftedFile : ::testing::Test {
    void SetUp() override {
        const fs::path bin = test_folders::Program();
        repro = ReproDir();
        ResetGlobals();
        SetDataPath(folder.path().string());
        G().gUserPath = folder.path().string() + "/";
        G().gExePath = bin.string() + "/";
        env.Set("QUVARN_EXEDIR", bin.c_str());
        env.Set("QUVARN_APPDATA", folder.path().c_str());
        printer.dpiX = printer.dpiY = 600;
    }
    void TearDown() override { ResetGlobals(); }

    // The reproducer under the title "crafted" in the folder of its kind (with the extension of
    // that kind when the reproducer has another).
    void Place(const char* name, const std::string& kindFolder, std::string extension = {}) {
        fs::create_directories(kindFolder);
        if (extension.empty()) extension = fs::path(name).extension().string();
        fs::copy_file(repro / name, fs::path(kindFolder) / ("crafted" + extension));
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

    // Opened, painted (painted() looks at it then), given its thumbnail and printed at 600 dpi, as
    // the window does each.
    static QImage OpenPaintAndPrint(TEditorWindow& window, const std::function<void()>& painted = {}) {
        window.show();
        QApplication::processEvents();
        window.OpenTitle("crafted");
        EXPECT_TRUE(window.Document().LayoutReady);
        window.grab();
        if (painted) painted();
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

// A picture of 4 x 3 pixels in a frame about 590 mm across, far larger than the card: the
// screen's picture is made for the part of the card that shows, not for the whole frame, and the
// printer still gets the whole picture.
TEST_F(CraftedFile, CardWithASmallPictureInAHugeFrame) {
    Place("printdata-slow-within-limit.gpd", G().gCardPath, ".gpc");
    TLabelForm form(Services());
    form.SetCardMode(true);
    QSize part, card;
    const QImage printed = OpenPaintAndPrint(form, [&] {
        ASSERT_EQ(form.Document().IllustList.size(), 1u);
        const TIllustRect& picture = *form.Document().IllustList.front();
        part = picture.ScreenPicturePart().size();
        card = CanvasOf(form)->Card()->visibleRegion().boundingRect().size();
    });
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(part.isEmpty());
    EXPECT_TRUE(part.width() <= card.width() && part.height() <= card.height())
        << part.width() << " x " << part.height() << " beside a card of " << card.width() << " x " << card.height();
    ASSERT_EQ(form.Document().IllustList.size(), 1u);
    const TIllustRect& picture = *form.Document().IllustList.front();
    EXPECT_FALSE(picture.PrintPicture().has_value());  // smaller than the frame: printed as it is
    EXPECT_FALSE(printed.isNull());
}

}  // namespace
