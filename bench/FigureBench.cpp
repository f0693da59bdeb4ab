// The figure object and resampling, timed:
//   a sheet of figures (the six kinds in each line type, filled solid and with gradations at
//   several angles) printed at 600 dpi into a PDF and drawn as the screen shows it
//   4000 x 3000 to 1000 x 750, area average                               <= 100 ms
//   4000 x 3000 to 6000 x 4500, bicubic                                   <= 1 s
// Prints the figures with their targets and ends with 1 when one is missed.
//
//   figure_bench [FOLDER]   keeps the sheet (figures.pdf, figures-screen.png) in FOLDER when given.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "bench/BenchSupport.h"
#include "platform/draw/Canvas.h"
#include "printmodel/FigureRect.h"
#include "platform/draw/PrinterMetrics.h"
#include "printmodel/Resample.h"

namespace fs = std::filesystem;

namespace {

using namespace qv;
using namespace qv::bench;

// The six figure kinds (columns) in the five line types (rows), A4 portrait; odd rows gradations.
std::vector<std::unique_ptr<TFigureRect>> FigureSheet() {
    std::vector<std::unique_ptr<TFigureRect>> figures;
    for (int type = 0; type < 5; ++type)
        for (int kind = 0; kind < 6; ++kind) {
            auto f = std::make_unique<TFigureRect>();
            const int left = 40 + kind * 120, top = 60 + type * 200;
            f->SetLayoutRect({left, top, left + 100, top + (kind == fkSector ? 150 : 120)});
            f->SetFigureKind(std::uint8_t(kind));
            f->SetLineDirs(std::uint8_t(1 << (type % 4)) | ldHorizontal);
            f->SetLineType(std::uint8_t(type));
            f->SetLineWidth(1 + type % 3);
            f->SetLineColor(Rgb(0, 0, 120));
            f->SetSectorDir(std::uint8_t((kind + type) % 4));
            f->SetDiameter(0, std::uint8_t(type % 3));
            f->SetDiameter(1, std::uint8_t((type + 1) % 3));
            f->SetBack(kind != fkLine || type == 4);
            f->SetGradation(type % 2);
            f->SetColor1(Rgb(255, 220, 120));
            f->SetColor2(Rgb(90, 160, 255));
            f->SetAngle((type * 6 + kind) * 37 % 360);
            f->SetZoom(1);
            figures.push_back(std::move(f));
        }
    return figures;
}

Dib Photo(int w, int h) {
    Dib d = Dib::Make(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.SetRaw(x, y, std::uint32_t((x * 255 / w) << 16 | (y * 255 / h) << 8 | ((x ^ y) & 0xFF)));
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::unique_ptr<Scratch> scratch;
    fs::path folder;
    if (argc > 1) {
        folder = argv[1];
    } else {
        scratch = std::make_unique<Scratch>("qvfigurebench");
        folder = scratch->path;
    }
    auto start = Clock::now();
    // The figure sheet: printed at 600 dpi, and as the screen shows it at 96 dpi.
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics scope(printer);
    auto figures = FigureSheet();
    const std::string sheetPdf = (folder / "figures.pdf").string();
    start = Clock::now();
    DisplayList sheet(QSize(4961, 7016));
    {
        FixedTextMetrics metrics;
        TCanvas canvas(sheet, metrics, {600, 600});
        for (auto& f : figures) {
            f->Prepare(true);
            f->CalcPrinterRect({0, 0}, true);
            f->DrawPrinter(canvas, 0, 0);
        }
        QPdfWriter writer(QString::fromStdString(sheetPdf));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        sheet.Play(painter, QPoint(0, 0));
    }
    const double sheetMs = Ms(start);
    QImage screen(794, 1123, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        PainterCanvas canvas(painter);
        for (auto& f : figures) f->DrawScreen(canvas.Canvas(), 0, 0);
    }
    const std::string screenPng = (folder / "figures-screen.png").string();
    screen.save(QString::fromStdString(screenPng));
    std::printf("figure sheet (30 figures) into a PDF         %8.2f ms\n", sheetMs);

    const Dib photo = Photo(4000, 3000);
    Dib source = photo, small = Dib::Make(1000, 750, 24);
    start = Clock::now();
    ResampleBitmap(&source, &small, 1000, ResampleMode::Area, 750);
    const double areaMs = Ms(start);
    source = photo;
    Dib large = Dib::Make(6000, 4500, 24);
    start = Clock::now();
    ResampleBitmap(&source, &large, 6000, ResampleMode::Bicubic, 4500);
    const double cubicMs = Ms(start);
    std::printf("4000 x 3000 to 1000 x 750, area average      %8.2f ms   (target <= 100 ms)\n", areaMs);
    std::printf("4000 x 3000 to 6000 x 4500, bicubic          %8.2f ms   (target <= 1000 ms)\n", cubicMs);

    if (argc > 1) std::printf("figure sheet: %s and %s\n", sheetPdf.c_str(), screenPng.c_str());
    return areaMs <= 100 && cubicMs <= 1000 ? 0 : 1;
}
