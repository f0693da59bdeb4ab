// The message-side page printed with the installed (IPA) fonts: the PDF shows what the screen
// rendering of the same page shows, and every object's ink stays inside its rectangle.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/testing/InkBoxes.h"
#include "tests/printmodel/MessagePage.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

TEST(MessagePagePdf, FreeTextAndSenderBlocksPrintAsTheyShow) {
    constexpr int dpi = 300;
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = dpi;
    ScopedPrinterMetrics use(printer);
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);

    sample::MessagePage page;
    DisplayList list(QSize(1181, 1748));  // 100 x 148 mm at 300 dpi
    TCanvas canvas(list, QtMetrics(), {dpi, dpi});
    page.Print(canvas);
    ASSERT_FALSE(page.text.Metafile().List().Cells().empty());
    ASSERT_EQ(page.senders[0].VisibleItems().size(), 5u);
    ASSERT_EQ(page.senders[1].VisibleItems().size(), 13u);

    std::vector<QRect> areas;
    for (TDrawRect* r : page.Objects()) {
        const TRect p = r->PrinterRect();
        areas.push_back(QRect(p.Left, p.Top, p.Width(), p.Height()));
    }
    // Each text of the blocks on its own, too.
    for (TSenderRect& s : page.senders)
        for (const TMetaRect* item : s.VisibleItems()) {
            const TRect p = item->PrinterRect();
            areas.push_back(QRect(p.Left, p.Top, p.Width(), p.Height()).adjusted(2, 2, -2, -2));
        }

    TempDir dir;
    const InkRendering r = RenderInk(list, dpi, dir.path());
    ASSERT_EQ(r.error, "");
    if (std::getenv("QV_KEEP_INK")) r.pdf.save(std::getenv("QV_KEEP_INK"));
    for (const std::string& fault : CompareInk(r, areas, 2)) ADD_FAILURE() << fault;
    for (std::size_t i = 0; i < 5; ++i) {
        const QRect area = areas[i];
        const std::optional<QRect> whole = InkBox(r.pdf, ToInkPixels(r, area.adjusted(-30, -30, 30, 30)));
        ASSERT_TRUE(whole) << i;
        EXPECT_TRUE(ToInkPixels(r, area).adjusted(-1, -1, 1, 1).contains(*whole)) << i;
    }
}

}  // namespace
