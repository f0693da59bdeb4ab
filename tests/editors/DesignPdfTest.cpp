// A message side made through the design editor's commands (a pale gradation background, a picture
// and a vertical sender block) printed through the PDF path: the ink of every object agrees with
// the recording and lies inside the object, and the background is on the page.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>

#include "platform/draw/Canvas.h"
#include "editors/DesignCommands.h"
#include "editors/testing/EditorDoubles.h"
#include "platform/testing/InkBoxes.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

// Built from a corner and a size, because the right and bottom of a QRect are inclusive and
// passing the edges as corners would make it one pixel too large.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

TEST(DesignPdf, BackgroundPictureAndVerticalSenderBlockPrintAsRecorded) {
    ResetGlobals();
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    printer.pageWidth = 2362;  // a postcard at 600 dpi
    printer.pageHeight = 3496;
    ScopedPrinterMetrics use(printer);
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);

    PrintDocument doc(EditorKind::Design);
    doc.LayoutReady = true;
    doc.PaperPixelWidth = 378;  // 100 x 148 mm
    doc.PaperPixelHeight = 559;
    doc.Zoom = 1;
    doc.DesignPaper.Orientation = 0;
    // The same postcard in two units: tenths of a millimetre for the paper and layout pixels for
    // the rectangle.
    doc.BackImage->SetPaperSize({1000, 1480});
    doc.BackImage->SetRect({0, 0, 378, 559});
    ScriptedEditorDialogs dialogs;
    ScriptedTable senders;
    ScriptedTable::Row row;
    for (const auto& [k, v] : {std::pair<const char*, const char*>{"RecNo", "1"}, {"Title", "自宅"}, {"Pos", "1000005"},
                               {"Tdfkn", "東京都"}, {"Adrs1", "千代田区1-2"}, {"SelectInfo", "1"},
                               {"Name", "山田 太郎"}, {"NamePrint", "1"}})
        row[k] = text::Sjis(v);
    senders.rows = {row};
    ScriptedAddressList list;
    list.senders = {{text::Sjis("自宅"), 1}};
    DesignCommandServices services;
    services.senderTable = &senders;
    services.list = &list;
    DesignCommands commands(doc, dialogs, services);

    dialogs.backImageEdit = [](TBackImage& b) {
        b.SetKind(kBackGradient);
        // Pale enough to tell from ink and dark enough to tell from white paper: its qGray is 221
        // or 227, depending on which end of the value is red.
        b.SetColor1(0xF0E0D0);
        b.SetColor2(0xFFFFFF);
        b.SetAngle(45);
    };
    commands.BackImage();
    ASSERT_EQ(doc.BackImage->Kind(), kBackGradient);

    QImage photo(60, 40, QImage::Format_RGB32);
    photo.fill(qRgb(30, 60, 90));
    TGraphic graphic;
    graphic.bitmap = FromQImage(photo);
    auto picture = std::make_unique<TIllustRect>();
    picture->SetLayoutRect({220, 330, 340, 410});
    picture->SetGraphic(&graphic);
    picture->SetZoom(1);
    // The plain pointer is entered first, since the next line gives the picture away and leaves
    // the unique_ptr null.
    doc.ZOrderList.insert(doc.ZOrderList.begin(), picture.get());
    doc.IllustList.push_back(std::move(picture));

    doc.DefaultSender->SetHorizontal(0);
    commands.Sender();
    ASSERT_TRUE(doc.SenderBlock);
    ASSERT_EQ(doc.SenderBlock->GetHorizontal(), 0);
    // The picture entered by hand and the block the command put in front of it.
    ASSERT_EQ(doc.ZOrderList.size(), 2u);

    DisplayList page(QSize(2362, 3496));
    TCanvas canvas(page, QtMetrics(), {600, 600});
    // The background is prepared before it is drawn and released by EndPrint after the objects are
    // done.
    doc.BackImage->PreparePrint({0, 0});
    doc.BackImage->DrawPrinter(canvas, 0, 0);
    std::vector<QRect> areas;
    // The front of the list is the topmost object, so the loop runs backwards and the block is
    // drawn over whatever lies behind it. For each object the printer rectangle must be calculated
    // before it is drawn and before it is read for the area.
    for (auto it = doc.ZOrderList.rbegin(); it != doc.ZOrderList.rend(); ++it) {
        (*it)->Prepare(false);
        (*it)->CalcPrinterRect({0, 0}, true);
        (*it)->DrawPrinter(canvas, 0, 0);
        // Eight dots at 600 dpi are about 0.3 mm, which leaves room for ink on the edge of an
        // object.
        areas.push_back(ToQRect((*it)->PrinterRect()).adjusted(-8, -8, 8, 8));
    }
    doc.BackImage->EndPrint();

    TempDir dir;
    const InkRendering r = RenderInk(page, 600, dir.path());
    // Stops here when rendering failed, as the images are needed by all that follows.
    ASSERT_EQ(r.error, "");
    // Each difference is reported as its own failure, so one run shows them all.
    for (const std::string& d : CompareInk(r, areas, 2)) ADD_FAILURE() << d;
    for (const QRect& area : areas) EXPECT_TRUE(InkBox(r.pdf, ToInkPixels(r, area))) << "no ink in an object";
    // The pale background is printed where no object is: darker than white, lighter than ink.
    const auto palest = [](const QImage& image, const QRect& area) {
        // Returns the darkest grey found on every fourth pixel in both directions. It starts at
        // white, so blank paper gives 255.
        int darkest = 255;
        for (int y = area.top(); y <= area.bottom(); y += 4)
            for (int x = area.left(); x <= area.right(); x += 4) darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    // One layout pixel is 600 / 96 = 6.25 dots. The vertical block ends at 275 * 6.25 = 1719 from
    // the top and the picture starts at 220 * 6.25 = 1375 from the left, so this area, from 2000
    // down and up to 1200 across, touches neither.
    const QRect free = ToInkPixels(r, QRect(0, 2000, 1200, 1400));
    for (const QImage* image : {&r.pdf, &r.played}) {
        const int grey = palest(*image, free);
        EXPECT_LT(grey, 250) << (image == &r.pdf ? "pdf" : "played");
        EXPECT_GT(grey, 128) << (image == &r.pdf ? "pdf" : "played");
    }
    ResetGlobals();
}

}  // namespace
