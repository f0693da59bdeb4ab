// Printing through the drawing layer, against its targets:
//   a postcard's display list (60 vertical text runs with advances) into a PDF   <= 5 ms a page
//   a 4,000 x 3,000 photo resampled to 1,000 x 750 (area average)                <= 100 ms
//   the same photo resampled to 6,000 x 4,500 (bicubic)                          <= 1 s
// The list is recorded once at 600 dpi with the IPA fonts and played into one PDF page per
// postcard. A sheet of figures (the six kinds in each line type, filled solid and with gradations
// at several angles) is printed at 600 dpi and drawn as the screen shows it. Prints the figures
// with their targets and ends with 1 when one is missed.
//
//   print_bench [PAGES [PDF_FILE]]   PAGES postcards (20 when not given); the PDF is kept in
//                                    PDF_FILE when given, else written to a private temporary file;
//                                    the figure sheet beside it (-figures.pdf, -figures-screen.png).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "Canvas.h"
#include "FigureRect.h"
#include "PrinterMetrics.h"
#include "Resample.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using namespace qv;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

AppFont VerticalFace(const char* face, int height) {
    AppFont font;
    font.font.setFamily(QString::fromUtf8(face));
    font.height = height;
    MakeVerticalFont(font);
    return font;
}

// 100 x 148 mm at 600 dpi: a postal code in its boxes and 60 vertical runs set character by
// character with advances, as the address and name objects set them.
DisplayList Postcard() {
    DisplayList list(QSize(2362, 3496));
    TCanvas canvas(list, QtMetrics(), {600, 600});
    canvas.SetBkMode(gdi::TRANSPARENT);
    AppFont code;
    code.font.setFamily(QString::fromUtf8("ＭＳ 明朝"));
    code.height = -90;
    canvas.SetFont(code);
    const int pitches[] = {165, 165, 180, 161, 161, 161, 135};
    const std::u16string digits = u"1000001";
    ExtTextOutWide(canvas, 1030, 280, pitches, 7, digits.data(), nullptr, 0);

    const std::u16string lines[] = {u"東京都千代田区千代田１－２", u"霞が関ビル、ッー３０階AB。", u"株式会社クヴァルン商事",
                                    u"営業部第二課", u"山田太郎様"};
    for (int run = 0; run < 60; ++run) {
        const std::u16string& text = lines[run % 5];
        canvas.SetFont(VerticalFace(run % 2 ? "ＭＳ ゴシック" : "ＭＳ 明朝", -40));
        std::vector<int> advances = canvas.CharAdvances(text);
        for (int& a : advances) a += 4;  // spread a little, as the name object does
        const int x = 2250 - (run / 5) * 170, y = 560 + (run % 5) * 580;
        ExtTextOutWide(canvas, x, y, advances.data(), int(text.size()), text.data(), nullptr, 0);
    }
    return list;
}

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
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::string pdf;
    if (argc > 2) {
        pdf = argv[2];
    } else {
        std::string tmpl = (fs::temp_directory_path() / "qvprintbench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return 2;
        pdf = (fs::path(tmpl) / "postcards.pdf").string();
    }

    auto start = Clock::now();
    const DisplayList list = Postcard();
    const double recordMs = Ms(start);

    start = Clock::now();
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::Postcard));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0) writer.newPage();
            list.Play(painter, QPoint(0, 0));
        }
    }
    const double perPage = Ms(start) / pages;

    std::printf("recording one postcard (60 vertical runs)   %8.2f ms\n", recordMs);
    std::printf("postcard display list into a PDF, per page  %8.2f ms   (target <= 5 ms)\n", perPage);
    // The figure sheet: printed at 600 dpi, and as the screen shows it at 96 dpi.
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics scope(printer);
    auto figures = FigureSheet();
    const std::string sheetPdf = fs::path(pdf).replace_extension().string() + "-figures.pdf";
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
    const std::string screenPng = fs::path(pdf).replace_extension().string() + "-figures-screen.png";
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

    if (argc <= 2) {
        std::error_code ec;
        fs::remove_all(fs::path(pdf).parent_path(), ec);
    } else {
        std::printf("PDF: %s\nfigure sheet: %s and %s\n", pdf.c_str(), sheetPdf.c_str(), screenPng.c_str());
    }
    return perPage <= 5.0 && areaMs <= 100 && cubicMs <= 1000 ? 0 : 1;
}
