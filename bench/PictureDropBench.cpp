// A 4,000 x 3,000 JPEG dropped on a postcard, against its target: loaded, made into a picture
// object shrunk to the paper and drawn on the screen in <= 300 ms. Prints the figures (median of
// five drops) and ends with 1 when the target is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "platform/draw/Canvas.h"
#include "platform/draw/DisplayList.h"
#include "printmodel/IllustRect.h"
#include "editors/PictureCommands.h"
#include "editors/document/PrintDocument.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"

using Clock = std::chrono::steady_clock;
using namespace qv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TempDir dir;
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) line[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    }
    const std::filesystem::path file = dir.path() / "photo.jpg";
    photo.save(QString::fromStdString(file.string()), "JPG", 90);

    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        PrintDocument doc(EditorKind::Address);
        doc.PaperPixelWidth = 378;
        doc.PaperPixelHeight = 559;
        doc.PrintableRect = {0, 0, 378, 559};
        doc.Zoom = 1.0;
        doc.LayoutReady = true;
        QImage screen(378, 559, QImage::Format_RGB32);
        const auto start = Clock::now();
        DropPictureFiles(doc, {file}, {0, 0}, {});
        {
            QPainter painter(&screen);
            PainterSink sink(painter, true);
            TCanvas canvas(sink, QtMetrics(), DeviceCaps{});
            for (auto& picture : doc.IllustList) picture->DrawScreen(canvas, 0, 0);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (doc.IllustList.size() != 1) {
            std::printf("the picture was not made\n");
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("4000 x 3000 JPEG dropped and drawn: median %.1f ms (best %.1f, worst %.1f); target <= 300 ms\n", ms[2],
                ms.front(), ms.back());
    return ms[2] <= 300 ? 0 : 1;
}
