// The list printing window against its targets, on the PDF printer with 100,000 rows:
//   the window opens                                                    <= 300 ms
//   the preview shows the last page after a page move                   <= 100 ms
//   the preview shows page 1 again after a setting change               <= 100 ms
// Prints the figures with their targets and ends with 1 when one is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>

#include "platform/text/Cp932.h"
#include "printdialogs/LPPrevw.h"
#include "printdialogs/ListPrtForm.h"
#include "platform/printer/PdfPrinter.h"
#include "platform/printer/PrinterService.h"
#include "app/settings/Settings.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using namespace qv;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

std::string Sjis(const char* utf8) { return cp932::FromUtf8(utf8).value(); }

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
        r.Tel = "03" + std::to_string(10000000 + i);
        r.Tdfkn = Sjis("東京都");
        r.Adrs1 = Sjis("千代田区");
        r.Adrs2 = Sjis("千代田１－２－３");
        return true;
    }

private:
    int n_;
};

bool Report(const char* what, double ms, double target) {
    std::printf("%-58s %8.1f ms  (target <= %.0f ms)%s\n", what, ms, target, ms <= target ? "" : "  MISSED");
    return ms <= target;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string tmpl = (fs::temp_directory_path() / "qvlpwinbench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 2;
    const fs::path dir(tmpl);
    ProgramGlobals& g = G();
    g.gUserPath = dir.string() + "/";
    g.gExePath = dir.string() + "/";
    g.gDataPath = dir.string() + "/";
    // Every row shown, with ruled lines, bands and page numbers.
    std::ofstream(SettingsFilePath()) << "[LIST PRINT LAYOUT]\r\nLine1=1\r\nLine2=1\r\nLine3=1\r\nColorCount=2\r\n"
                                         "Color1=15658734\r\nColor2=16777164\r\nPageType=3\r\n[LIST PRINT]\r\nDataSelect=2\r\n";

    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::make_unique<PdfPrinterDevice>());
    PrinterService pdf(std::move(devices), 0);
    ScopedPrinterService use(pdf);

    bool ok = true;
    double openMs = 1e9, pageMs = 1e9, changeMs = 1e9;
    for (int run = 0; run < 3; ++run) {  // the best of three: the first warms the font caches
        auto t0 = Clock::now();
        auto* w = new TListPrint(nullptr, std::make_unique<BenchRows>(100000), {1, 16, 4, 11});
        openMs = std::min(openMs, Ms(t0));
        w->TogglePreview();
        TListPrintPreview* p = w->Preview();
        if (!p || p->PageCount() < 2) {
            std::fprintf(stderr, "the preview has no pages to move through\n");
            return 2;
        }
        t0 = Clock::now();
        p->GoToPage(p->PageCount());
        pageMs = std::min(pageMs, Ms(t0));
        t0 = Clock::now();
        w->RefreshPreview();
        changeMs = std::min(changeMs, Ms(t0));
        p->close();
        w->close();
        QApplication::processEvents();
    }
    ok &= Report("window opens (PDF printer, 100,000 rows)", openMs, 300);
    ok &= Report("preview: the last page after a page move", pageMs, 100);
    ok &= Report("preview: page 1 after a setting change", changeMs, 100);
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
