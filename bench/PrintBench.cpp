// Printing through the drawing layer, against its target:
//   a postcard's display list (60 vertical text runs with advances) into a PDF   <= 5 ms a page
// The list is recorded once at 600 dpi with the IPA fonts and played into one PDF page per
// postcard. Prints the figure with its target and ends with 1 when it is missed.
//
//   print_bench [PAGES [PDF_FILE]]   PAGES postcards (20 when not given); the PDF is kept in
//                                    PDF_FILE when given, else written to a private temporary file.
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
    if (argc <= 2) {
        std::error_code ec;
        fs::remove_all(fs::path(pdf).parent_path(), ec);
    } else {
        std::printf("PDF: %s\n", pdf.c_str());
    }
    return perPage <= 5.0 ? 0 : 1;
}
