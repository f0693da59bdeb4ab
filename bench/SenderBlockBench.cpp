// The sender-block preview against its target: a change in the display settings refills the
// block from the sender table (200 senders, the wanted one last) and draws it on the 239-pixel
// preview in <= 30 ms, for both item sets and both writing directions. Prints the figures and
// ends with 1 when the target is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "platform/draw/Canvas.h"
#include "platform/draw/DisplayList.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "editors/SenderBlockFill.h"
#include "platform/text/SjisLiteral.h"
#include "platform/draw/TextMetrics.h"

using Clock = std::chrono::steady_clock;
using namespace qv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrintDocument doc(EditorKind::Design);
    ScriptedTable senders;
    for (int i = 1; i <= 200; ++i) {
        ScriptedTable::Row row;
        row["RecNo"] = std::to_string(i);
        row["Title"] = "S" + std::to_string(i);
        row["Pos"] = "1000005";
        row["Tdfkn"] = text::Sjis("東京都");
        row["Adrs1"] = text::Sjis("千代田区千代田1-2-3");
        row["Adrs2"] = text::Sjis("パレスビル4F");
        row["SelectInfo"] = "1";
        row["Name"] = text::Sjis("山田 太郎");
        row["NamePrint"] = "1";
        row["Joint1"] = text::Sjis("花子");
        row["JointPrint1"] = "1";
        row["Head1"] = "TEL";
        row["Addition1"] = "0312345678";
        row["AdditionPrint1"] = "1";
        row["Head2"] = "E-Mail";
        row["Addition2"] = "taro@example.jp";
        row["AdditionPrint2"] = "1";
        senders.rows.push_back(std::move(row));
    }
    const ScopedLayoutGlobals globals{PrintFileVersion, 1480};
    // The items are measured for a 600 dpi printer, as with the usual inkjet.
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics usePrinter(printer);
    TSenderRect block;
    block.SetLayoutRect({0, 0, 225, 150});
    int inked = 0;

    double worst = 0, total = 0, first = 0;
    int runs = 0;
    for (int round = 0; round < 10; ++round)
        for (int variant = 0; variant < 4; ++variant) {
            const auto start = Clock::now();
            block.SetCompact(variant & 1 ? 0 : 1);
            block.SetHorizontal(variant & 2 ? 0 : 1);
            block.ResetItemRect(-1);
            doc.DesignPaper.Orientation = variant & 2 ? 0 : 1;
            FillSenderBlockByRecNo(block, &senders, 200, DesignFillRules(doc, {}));
            block.RecalcFontHeights();
            block.SetZoom(0.9);
            block.Prepare(true);
            QImage image(239, 239, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                PainterCanvas canvas(painter);
                block.DrawScreen(canvas.Canvas(), 7, 40);
            }
            if (round == 0 && variant == 0)
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) inked += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // The very first drawing also loads the fonts; it is reported on its own.
            if (round == 0 && variant == 0) {
                first = ms;
                continue;
            }
            worst = std::max(worst, ms);
            total += ms;
            ++runs;
        }
    std::printf("sender-block preview refill and drawing, 200 senders: %.2f ms average, %.2f ms worst "
                "(target 30 ms); first drawing with font loading %.2f ms; %d inked pixels\n",
                total / runs, worst, first, inked);
    return worst <= 30 && inked > 0 ? 0 : 1;
}
