// The print jobs and the preview of the address and label editors, against their targets:
//   100 postcards (postal code, three-line vertical address, name, a figure) to the PDF printer  <= 5 s
//   1,000 labels on 2 x 5 sheets (100 pages) to the PDF printer                                  <= 10 s
//   one preview page of the 2 x 5 sheet at 96 dpi                                                <= 100 ms
// Each entry is poured into the frames as the fill would: new texts, then the frames' pictures.
// Prints the figures with their targets and ends with 1 when one is missed.
//
//   layout_print_bench [FOLDER]   the PDF files go to FOLDER when given, else to a private
//                                 temporary folder
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>

#include "printmodel/AddressRect.h"
#include "app/shared/AppSubFont.h"
#include "platform/text/Cp932Wide.h"
#include "platform/printer/DevMode.h"
#include "printdialogs/DsnPrt.h"
#include "editors/testing/EditorDoubles.h"
#include "printmodel/FigureRect.h"
#include "editors/LayoutPrintJob.h"
#include "printmodel/NameRect.h"
#include "platform/printer/PdfPrinter.h"
#include "printmodel/PosRect.h"
#include "editors/PrintPreview.h"
#include "platform/printer/PrinterService.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using namespace qv;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// Answers the PDF printer's question for a file with a fixed path and ignores the suggested one,
// so a job runs with nobody at the screen.
class ToFile final : public IPdfFileChooser {
public:
    explicit ToFile(fs::path file) : file_(std::move(file)) {}
    std::optional<fs::path> Choose(const fs::path&) override { return file_; }

private:
    fs::path file_;
};

// Stands in for the editor window: it reports a printer, offers no print dialog and leaves the
// window and repaint calls empty, so the measured time holds no user interface work of the host.
class BenchHost final : public IPrintJobHost {
public:
    ScriptedEditorDialogs dialogs;
    bool HasPrinter() const override { return true; }
    IEditorDialogs& Dialogs() override { return dialogs; }
    std::unique_ptr<IDesignPrintDialog> DesignPrintDialog() override { return nullptr; }
    int ListRecordCount() const override { return 1000; }
    bool PrinterSetup() override { return false; }
    void Repaint() override {}
    void BeginJobWindows() override {}
    void EndJobWindows() override {}
    void StartPreview() override {}
};

// The face name is handed over as CP932 bytes, in keeping with the Shift-JIS character set beside
// it.
AppFont Mincho(int points) {
    AppFont f;
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(u"ＭＳ 明朝"), points, 0);
    return f;
}

// The addressee's frames and a figure, placed as the editor places them (index 0 frontmost).
struct BenchLayout {
    // The document receives plain pointers to these members, so a layout must stay where it was
    // built and live as long as the document prints or previews.
    TPosRect pos;
    TAddressRect address;
    TNameRect name;
    TFigureRect figure;

    // A label takes 9 point text and lying address and name frames; a postcard takes 12 point text
    // and tall, narrow ones.
    BenchLayout(PrintDocument& doc, bool label) {
        for (TMetaRect* r : {static_cast<TMetaRect*>(&pos), static_cast<TMetaRect*>(&address), static_cast<TMetaRect*>(&name)}) {
            r->SetFont(Mincho(label ? 9 : 12));
            r->RecalcFontHeight();
        }
        if (label) {
            pos.SetLayoutRect({10, 8, 120, 26});
            address.SetLayoutRect({10, 30, 330, 110});
            name.SetLayoutRect({10, 120, 330, 190});
        } else {
            pos.SetLayoutRect({166, 45, 346, 75});
            address.SetLayoutRect({250, 100, 360, 460});
            name.SetLayoutRect({110, 100, 240, 500});
        }
        figure.SetFigureKind(fkRoundRect);
        figure.SetLayoutRect(label ? TRect{4, 4, 340, 200} : TRect{20, 20, 360, 540});
        doc.FixedFrames = {&pos, &address, &name};
        doc.ZOrderList = {&name, &address, &pos};
        // The figure goes in last and so lies behind the three text frames. It is no fixed frame
        // and Fill leaves it unchanged.
        doc.ZOrderList.push_back(&figure);
    }
    // Runs once for each call of the fill hook, with texts that differ by record number, so a
    // picture of the previous entry cannot be reused unnoticed.
    void Fill(std::int32_t recNo) {
        const std::u16string n = cp932::ToWide(std::to_string(recNo));
        // At most four digits follow the 100, which keeps the text within seven characters: record
        // 7 gives 1007, record 1000 gives 1001000.
        pos.SetPosText(u"100" + n.substr(0, 4));
        address.SetLine(0, u"東京都千代田区千代田" + n + u"－２");
        address.SetLine(1, u"霞が関ビル" + n + u"階");
        address.SetLine(2, u"");
        name.ClearContents();
        name.SetPrivCorp(kNamePrivate);
        name.SetName(u"山田 太郎" + n);
        name.SetHonor(u"様");
    }
};

struct Figures {
    double postcardsMs = 0, labelsMs = 0, previewMs = 0;
};

// The printer, document and frames are set up before the clock starts; only RunLayoutPrintJob is
// timed.
void Postcards(const fs::path& folder, Figures& f) {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::make_unique<PdfPrinterDevice>(std::make_unique<ToFile>(folder / "postcards.pdf")));
    PrinterService service(std::move(devices), 0);
    devmode::SetShort(service.Settings(), devmode::kPaperSize, DMPAPER_JAPANESE_POSTCARD);
    service.Current().Validate(service.Settings());
    // Declared after the service it refers to, so it is destroyed first.
    ScopedPrinterService scoped(service);
    PrintDocument doc(EditorKind::Address);
    doc.PaperFormat.Kind = pkPostcard;
    // Sizes are in tenths of a millimetre: 1000 x 1480 is the 100 x 148 mm postcard.
    doc.PaperFormat.Width = 1000;
    doc.PaperFormat.Height = 1480;
    doc.DisplaySides = 0;
    BenchLayout layout(doc, false);
    // The hook holds the layout by reference and must not be called once the layout is gone.
    doc.Hooks.fillAddressFrames = [&](PrintDocument&, std::int32_t recNo) { layout.Fill(recNo); };
    for (int i = 1; i <= 100; ++i) doc.PrintRecNos.push_back(i);
    doc.StartCell = 1;
    doc.CopiesPerRecord = 1;
    BenchHost host;
    const auto start = Clock::now();
    RunLayoutPrintJob(doc, host);
    f.postcardsMs = Ms(start);
}

void Labels(const fs::path& folder, Figures& f) {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::make_unique<PdfPrinterDevice>(std::make_unique<ToFile>(folder / "labels.pdf")));
    PrinterService service(std::move(devices), 0);
    ScopedPrinterService scoped(service);
    PrintDocument doc(EditorKind::Label);
    doc.SetLabelMode(kLabelModeLabel);
    // Comes before BenchLayout, whose constructor assigns its own frames over both lists of the
    // document.
    doc.CreateFixedFrames();
    doc.PaperFormat.Kind = pkLabel;
    doc.PaperFormat.Width = 910;
    doc.PaperFormat.Height = 550;
    doc.PaperFormat.GridNo = 1;
    // An A4 sheet in tenths of a millimetre with 2 x 5 labels: 2 x 910 + 2 x 140 = 2100 across and
    // 5 x 550 + 2 x 110 = 2970 down. Ten labels a sheet turn the 1,000 records into 100 pages.
    doc.PaperGrid = {2100, 2970, 2, 5, 140, 110, 0, 0};
    doc.DisplaySides = 1;
    BenchLayout layout(doc, true);
    doc.Hooks.fillAddressFrames = [&](PrintDocument&, std::int32_t recNo) { layout.Fill(recNo); };
    for (int i = 1; i <= 1000; ++i) doc.PrintRecNos.push_back(i);
    doc.StartCell = 1;
    doc.CopiesPerRecord = 1;
    BenchHost host;
    auto start = Clock::now();
    RunLayoutPrintJob(doc, host);
    f.labelsMs = Ms(start);

    // The preview of the same sheet: every page once.
    for (TDrawRect* o : doc.ZOrderList) o->SetZoom(1.0);
    // Has to precede the reading of the page count, and stays outside the measured time, which
    // covers the drawing of pages alone.
    StartPreview(doc);
    // At most the first 20 pages are drawn; the figure is their mean, so one slow page can hide in
    // it.
    const int pages = std::min(doc.PreviewPageCount, 20);
    start = Clock::now();
    for (int page = 0; page < pages; ++page) RenderPreviewPage(doc, page);
    f.previewMs = Ms(start) / pages;
    EndPreview(doc);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is built, so this must be set first; the
    // benchmark then runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fs::path folder;
    if (argc > 1) {
        folder = fs::absolute(argv[1]);
        fs::create_directories(folder);
    } else {
        std::string tmpl = (fs::temp_directory_path() / "qvlayoutprint-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, hence the writable string.
        // Exit code 2 keeps a failed setup apart from a missed target.
        if (!::mkdtemp(tmpl.data())) return 2;
        folder = tmpl;
    }
    // Stays in force for both benchmarks, until main returns.
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);
    Figures f;
    Postcards(folder, f);
    Labels(folder, f);
    // Only the temporary folder is deleted; a folder named by the caller keeps its PDF files for
    // inspection.
    if (argc <= 1) fs::remove_all(folder);
    std::printf("100 postcards to the PDF printer            %8.1f ms   (target <= 5000 ms)\n", f.postcardsMs);
    std::printf("1,000 labels (2 x 5 sheets) to the PDF printer %5.1f ms   (target <= 10000 ms)\n", f.labelsMs);
    std::printf("a preview page of the 2 x 5 sheet           %8.1f ms   (target <= 100 ms)\n", f.previewMs);
    return f.postcardsMs <= 5000 && f.labelsMs <= 10000 && f.previewMs <= 100 ? 0 : 1;
}
