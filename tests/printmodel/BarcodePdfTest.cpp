// A customer barcode made by Strobika.so from an address of the postal data, printed to a PDF and
// rendered by pdftoppm: read back bar by bar it gives the postal code and the address number.
#include <gtest/gtest.h>

#include "printmodel/BarRect.h"
#include "tests/printmodel/BarcodeReading.h"
#include "platform/draw/Canvas.h"
#include "tests/dictionaries/DicFixture.h"
#include "platform/testing/InkBoxes.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

TEST(BarcodePdf, PrintedBarsReadBackToPostalCodeAndAddressNumber) {
    const auto& fixture = qv::testing::Dictionaries();
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics use(printer);
    TempDir dir;
    const BarcodeFolders folders{fixture.bin, fixture.folder, dir.path()};
    struct Case {
        std::uint8_t horizontal, size;
        const char *postal, *address, *read;
    };
    // The code opens with the seven postal digits, so the hyphen of 530-0057 disappears. 二丁目７番３号
    // turns into 2-7-3 and ２１Ｆ loses its F, giving 2-7-3-21. B102 keeps its letter, which
    // DecodeBarKinds rebuilds from value 11 followed by digit 1.
    const Case cases[] = {
        {1, 0, "1000005", "東京都千代田区丸の内二丁目７番３号　東京ビル２１Ｆ", "10000052-7-3-21"},
        {0, 2, "530-0057", "大阪府大阪市北区曽根崎２－５－１０　梅田パシフィックビルＢ１０２", "53000572-5-10B102"},
    };
    for (const Case& c : cases) {
        TBarcodeRect bar;
        bar.SetHorizontal(c.horizontal);
        bar.SetSizeIndex(c.size);
        bar.SetLayoutRect({40, 40, 0, 0});
        bar.MakeBarcode(c.postal, text::Sjis(c.address), folders);
        ASSERT_FALSE(bar.Bitmap().IsEmpty()) << c.address;
        bar.CalcPrinterRect({0, 0}, true);
        DisplayList page(QSize(2400, 2400));
        TCanvas canvas(page, QtMetrics(), {600, 600});
        bar.DrawPrinter(canvas, 0, 0);
        const InkRendering r = RenderInk(page, 600, dir.path());
        ASSERT_EQ(r.error, "");
        const TRect p = bar.PrinterRect();
        // The 20 extra pixels on each side keep bars at the rim inside the area. Blank margin does
        // not disturb ReadBarKinds, which skips lines without ink and takes its heights from the
        // bars alone.
        const QRect area = ToInkPixels(r, QRect(p.Left, p.Top, p.Width(), p.Height()).adjusted(-20, -20, 20, 20));
        const std::string kinds = qv::testing::ReadBarKinds(r.pdf, area, c.horizontal == 0);
        // A reading that fails comes back as text starting with "?", so the comparison fails and
        // shows the reason.
        EXPECT_EQ(qv::testing::DecodeBarKinds(kinds), c.read) << kinds;
    }
    // Each bar object ended with its loop pass, so no reference to the library may remain here.
    EXPECT_EQ(BarcodeLibraryReferences(), 0);
}

}  // namespace
