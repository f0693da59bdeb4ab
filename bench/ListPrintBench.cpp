// List printing against its targets:
//   10,000 entries in 12 columns to the PDF printer                      <= 5 s
//   one page of 60 records x 12 columns laid out on the recording backend <= 10 ms
// Both with the installed fonts (IPA). Prints the figures with their targets and ends with 1 when
// one is missed.
//
//   list_print_bench [PDF_FILE]   the PDF is kept in PDF_FILE when given, else written to a
//                                 private temporary file and removed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QGuiApplication>

#include "platform/text/Cp932.h"
#include "platform/table/DateTime.h"
#include "printdialogs/ListPrtRender.h"
#include "tests/printdialogs/PdfListPrintJob.h"
#include "app/settings/Settings.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using namespace qv;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

std::string Sjis(const char* utf8) { return cp932::FromUtf8(utf8).value(); }

// Generated entries with every printed field filled.
class BenchRows : public IListPrintRows {
public:
    explicit BenchRows(int n) : n_(n) {}
    int RecordCount() const override { return n_; }
    int SelCount() const override { return 0; }
    bool IsSelected(int) const override { return false; }
    int SelectedIndex() const override { return -1; }
    int LastSelectedIndex() const override { return -1; }
    bool ReadRow(int i, TAdrsRecord& r) override {
        r.RecNo = i + 1;
        r.CorpKanji = Sjis("株式会社クヴァルン商事") + std::to_string(i);
        r.CorpKana = Sjis("ｸｳﾞｧﾙﾝｼｮｳｼﾞ");
        r.NameKanji = Sjis("山田太郎");
        r.Tel = "03" + std::to_string(10000000 + i);
        r.Fax = "03" + std::to_string(20000000 + i);
        r.Pos = "1000001";
        r.Tdfkn = Sjis("東京都");
        r.Adrs1 = Sjis("千代田区");
        r.Adrs2 = Sjis("千代田１－２－３");
        r.Adrs3 = Sjis("霞が関ビル３０階");
        r.Dptmnt = Sjis("営業部第二課");
        r.Post = Sjis("課長");
        r.EMail1 = "taro.yamada@example.co.jp";
        r.Note = std::vector<std::string>{Sjis("年末の挨拶状を送る"), Sjis("担当交代あり")};
        return true;
    }

private:
    int n_;
};

const TListPrintColumns kColumns = {
    {1, 5, 2},  {16, 30, 0}, {17, 20, 0}, {21, 14, 0}, {4, 13, 0},  {6, 13, 0},
    {10, 8, 0}, {11, 50, 0}, {18, 20, 0}, {19, 10, 0}, {24, 30, 0}, {44, 30, 0},
};

TLayoutInfo BenchLayout() {
    TLayoutInfo l;
    l.FontName = Sjis("ＭＳ ゴシック");
    l.FontSize = 7;
    l.Title = Sjis("取引先一覧");
    l.ViewDate = l.ViewPage = true;
    l.PageType = 3;
    l.PrintDate = EncodeDateTime(2026, 7, 3);
    l.Lines.fill(true);
    l.Colors = {Rgb(255, 230, 230), Rgb(230, 230, 255)};
    l.HeaderColorExists = true;
    l.HeaderColor = Rgb(220, 255, 220);
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string pdf;
    if (argc > 1) {
        pdf = argv[1];
    } else {
        std::string tmpl = (fs::temp_directory_path() / "qvlistbench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return 2;
        pdf = (fs::path(tmpl) / "list.pdf").string();
    }
    const TLayoutInfo layout = BenchLayout();
    const TItemFormats formats = BuildItemFormats();

    // One page of 60 records on a recording, at 600 dpi on A4 landscape.
    const TListPrintDevice device{600, 600, 7016, 4960};
    BenchRows pageRows(60);
    DisplayList page(QSize(device.PageWidth, device.PageHeight));
    TListPageRenderer renderer(layout, kColumns, formats, device, pageRows);
    renderer.RecordsPerPage = 60;
    renderer.PageCount = 1;
    double pageMs = 1e9;
    for (int run = 0; run < 5; ++run) {  // the best of five: the first warms the font caches
        page.Clear();
        TCanvas canvas(page, QtMetrics(), {device.DpiX, device.DpiY});
        int start = 0;
        const auto t0 = Clock::now();
        renderer.DrawPage(canvas, start, 59);
        pageMs = std::min(pageMs, Ms(t0));
    }

    // 10,000 entries into a PDF at 300 dpi.
    BenchRows rows(10000);
    int pages = 0;
    const auto t0 = Clock::now();
    {
        list_print_testing::PdfListPrintJob job(QString::fromStdString(pdf), 300, 10.0);
        pages = PrintList(job, layout, kColumns, formats, rows, 0, 0);
    }
    const double pdfMs = Ms(t0);

    std::printf("one page of 60 records x 12 columns, recorded  %8.2f ms   (target <= 10 ms)\n", pageMs);
    std::printf("10,000 entries x 12 columns into a PDF         %8.2f s    (target <= 5 s, %d pages)\n", pdfMs / 1000,
                pages);
    if (argc <= 1) {
        std::error_code ec;
        fs::remove_all(fs::path(pdf).parent_path(), ec);
    } else {
        std::printf("PDF: %s\n", pdf.c_str());
    }
    return pageMs <= 10.0 && pdfMs <= 5000.0 ? 0 : 1;
}
