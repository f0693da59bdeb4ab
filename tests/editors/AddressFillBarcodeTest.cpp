// The customer barcode of a filled postcard, printed and read back bar by bar, gives the entry's
// postal code and address number.
#include <gtest/gtest.h>

#include "editors/AddressFill.h"
#include "tests/printmodel/BarcodeReading.h"
#include "platform/draw/Canvas.h"
#include "tests/dictionaries/DicFixture.h"
#include "editors/testing/EditorDoubles.h"
#include "platform/testing/InkBoxes.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

TEST(AddressFillBarcode, FilledPostcardPrintsTheEntrysBarcode) {
    const auto& fixture = qv::testing::Dictionaries();
    ScriptedMessageBox boxes;
    FixedPrinterMetrics printer;
    // The canvas and RenderInk below get the same 600; the three have to agree, or the bar's
    // printer rectangle would not be found again in the rendered page.
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics use(printer);
    TempDir dir;

    PrintDocument doc(EditorKind::Address);
    doc.PaperFormat.AutoAreaCount = 9;
    doc.DisplaySides = 1;
    TBarcodeRect* bar = doc.Barcode(false);
    bar->SetVisible(1);
    bar->SetHorizontal(1);
    bar->SetLayoutRect({40, 40, 0, 0});

    ScriptedTable adrs;
    ScriptedTable::Row row;
    row["RecNo"] = "4";
    row["Pos"] = "1000005";
    row["Tdfkn"] = text::Sjis("東京都");
    row["Adrs1"] = text::Sjis("千代田区丸の内二丁目７番３号");
    row["Adrs2"] = text::Sjis("　東京ビル２１Ｆ");
    adrs.rows = {row};
    ScriptedAddressList list;
    // The selected row's record number, 4, is the RecNo of the table row, which is how
    // FillAddressFrames without an argument finds the entry.
    list.recNos = {4};
    list.selected = {true};
    DocumentDataFill fill(doc, {&adrs, nullptr, &list, nullptr, nullptr, {fixture.bin, fixture.folder, dir.path()}, {}});
    fill.FillAddressFrames();
    ASSERT_FALSE(bar->Bitmap().IsEmpty());

    bar->CalcPrinterRect({0, 0}, true);
    DisplayList page(QSize(2400, 2400));
    TCanvas canvas(page, QtMetrics(), {600, 600});
    bar->DrawPrinter(canvas, 0, 0);
    const InkRendering r = RenderInk(page, 600, dir.path());
    ASSERT_EQ(r.error, "");
    const TRect p = bar->PrinterRect();
    // Twenty printer dots are added on each side so that the outermost bars are not cut off.
    const QRect area = ToInkPixels(r, QRect(p.Left, p.Top, p.Width(), p.Height()).adjusted(-20, -20, 20, 20));
    const std::string kinds = qv::testing::ReadBarKinds(r.pdf, area, false);
    // Pos gives the first seven digits; 二丁目, ７番 and ３号 then give 2-7-3, and ２１Ｆ gives -21 without
    // its Ｆ. The bar kinds are printed on failure, to show what was read from the page.
    EXPECT_EQ(qv::testing::DecodeBarKinds(kinds), "10000052-7-3-21") << kinds;
}

}  // namespace
