// A postcard's postal code and address printed with the installed (IPA) fonts through the PDF
// path: the ink of each digit lies in its code box and the address lies in its frame; the vertical
// address reads back from the PDF as it was written.
#include <cstdlib>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "printmodel/AddressRect.h"
#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"
#include "platform/testing/InkBoxes.h"
#include "printmodel/PosRect.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/printer/PdfPrinter.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

int Round(long double x) { return int(RoundHalfAway(x)); }

AppFont Face(const char16_t* face) {
    AppFont f;
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(face), 12, 0);
    return f;
}

TEST(TextObjectsPdf, PostcardDigitsInTheirBoxesAndAddressInItsFrame) {
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics use(printer);
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);

    // 1/96 inch: the addressee's code boxes 44 mm from the left and 12 mm from the top, 8 mm high;
    // the address along the right edge.
    TPosRect pos;
    pos.SetFont(Face(u"ＭＳ 明朝"));
    pos.RecalcFontHeight();
    pos.SetLayoutRect({166, 45, 346, 75});
    pos.SetPosText(u"1000013");
    TAddressRect address;
    address.SetFont(Face(u"ＭＳ 明朝"));
    address.RecalcFontHeight();
    address.SetLayoutRect({250, 100, 360, 460});
    address.SetLine(0, u"東京都千代田区霞が関");
    address.SetLine(1, u"３丁目２番１号");
    address.SetLine(2, u"霞が関コモンゲート西館２０階");

    DisplayList page(QSize(2362, 3496));  // 100 x 148 mm at 600 dpi
    TCanvas canvas(page, QtMetrics(), {600, 600});
    for (TMetaRect* r : {static_cast<TMetaRect*>(&pos), static_cast<TMetaRect*>(&address)}) {
        r->Prepare(false);
        r->CalcPrinterRect({0, 0}, true);
        r->DrawPrinter(canvas, 0, 0);
    }
    ASSERT_EQ(pos.Metafile().List().Cells().size(), 7u);
    ASSERT_FALSE(address.Metafile().List().Cells().empty());

    TempDir dir;
    const InkRendering r = RenderInk(page, 600, dir.path());
    ASSERT_EQ(r.error, "");
    if (std::getenv("QV_KEEP_INK")) r.pdf.save(std::getenv("QV_KEEP_INK"));

    // The boxes in printer pixels, from the object's own formulas.
    const TRect p = pos.PrinterRect();
    const int W = Round(180 * 600 / 96.0L);
    const std::vector<int> pitches = PosBoxAdvances(7, 600);
    int total = 0;
    for (int a : pitches) total += a;
    const double f = double(W) / total;
    int left = p.Left + (W - Round(total * f)) / 2;
    const int boxWidth = Round(600 * (PosBoxWidth / 254.0) * f);
    const int height = Round(30 * 600 / 96.0);
    for (int i = 0; i < 7; ++i) {
        const QRect box(left, p.Top, boxWidth, height);
        const std::optional<QRect> ink = InkBox(r.pdf, ToInkPixels(r, box.adjusted(-60, 0, 60, 0)));
        ASSERT_TRUE(ink) << "digit " << i;
        EXPECT_TRUE(ToInkPixels(r, box).adjusted(-1, -1, 1, 1).contains(*ink)) << "digit " << i;
        left += Round(pitches[i] * f);
    }

    const TRect a = address.PrinterRect();
    const QRect frame(a.Left, a.Top, Round(110 * 600 / 96.0), Round(360 * 600 / 96.0));
    const std::optional<QRect> whole = InkBox(r.pdf, ToInkPixels(r, frame.adjusted(-300, -100, 300, 300)));
    ASSERT_TRUE(whole);
    const QRect in = ToInkPixels(r, frame);
    EXPECT_TRUE(in.contains(*whole)) << whole->left() << "," << whole->top() << " " << whole->right() << "," << whole->bottom() << " in " << in.left() << "," << in.top() << " " << in.right() << "," << in.bottom();
}

// A search of the printed postcards finds the address: its dashes, parallel and wave, drawn with
// the face's vertical forms, and its short numbers, set upright, read back from the PDF (compared
// in compatibility form, blanks and line breaks left out).
TEST(TextObjectsPdf, VerticalAddressReadsBackFromThePdf) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext not found: install the Debian package poppler-utils";
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics use(printer);
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);
    const std::u16string line = u"丸の内１－１－１￡￠￢―∥―～";
    for (const char16_t* face : {u"ＭＳ 明朝", u"ＭＳ ゴシック"}) {
        SCOPED_TRACE(cp932::FromWide(face));
        TAddressRect address;
        address.SetFont(Face(face));
        address.RecalcFontHeight();
        address.SetLayoutRect({250, 100, 360, 460});
        address.SetLine(0, line);
        DisplayList page(QSize(2362, 3496));
        TCanvas canvas(page, QtMetrics(), {600, 600});
        address.Prepare(false);
        address.CalcPrinterRect({0, 0}, true);
        address.DrawPrinter(canvas, 0, 0);

        TempDir dir;
        const std::filesystem::path file = dir.path() / "postcard.pdf";
        WritePdf(file, {page}, 600, 600, 1000, 1480, false, 1, "postcard");
        QProcess p;
        p.start(pdftotext, {"-enc", "UTF-8", QString::fromStdString(file.string()), "-"});
        ASSERT_TRUE(p.waitForFinished(30000));
        QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_EQ(text.toStdString(), QString::fromStdU16String(line).normalized(QString::NormalizationForm_KC).toStdString());
    }
}

}  // namespace
