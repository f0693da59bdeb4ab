// The system's printer queues (CUPS, through Qt's printer list) and the program's printer object
// over them and the PDF printer.
#include "platform/printer/QtPrinters.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/printer/PdfPrinter.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

using namespace devmode;

// The settings records of a queue carry the version of the Qt its metrics came from.
constexpr std::uint16_t kSystemDriverVersion = std::uint16_t((QT_VERSION_MAJOR << 8) | QT_VERSION_MINOR);

// Expects a printer already configured for paper and orientation. Offsets run from the paper's
// edge to the printable area in device pixels: paper starting at 0 with a printable area starting
// at 100 gives an offset of 100.
PageGeometry GeometryOf(const QPrinter& printer) {
    PageGeometry g;
    g.dpiX = g.dpiY = printer.resolution();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    g.physicalWidth = paper.width();
    g.physicalHeight = paper.height();
    g.offsetX = page.left() - paper.left();
    g.offsetY = page.top() - paper.top();
    g.pageWidth = page.width();
    g.pageHeight = page.height();
    return g;
}

// Presents one system queue as a printer device. The paper list is built once, and its first entry
// is the fallback paper for Defaults and Validate, so the list must not be empty. Nothing is
// printed until EndJob, which replays the recorded pages.
class SystemPrinterDevice final : public IPrinterDevice {
public:
    explicit SystemPrinterDevice(const QPrinterInfo& info) : info_(info) {
        for (const QPageSize& size : info_.supportedPageSizes()) {
            // Sizes without a paper code are left out, because the settings record names paper by
            // code.
            const PaperCode* code = FindPaperCode(size.id());
            if (!code) continue;
            const PaperSize paper = PaperOf(*code);
            if (std::find(papers_.begin(), papers_.end(), paper) == papers_.end()) papers_.push_back(paper);
        }
        if (papers_.empty()) papers_.push_back(PaperOf(*FindPaperCode(DMPAPER_A4)));
        // Added last, so it does not become the fallback paper.
        if (info_.supportsCustomPageSizes()) papers_.push_back(UserSizePaper());
    }

    std::string Name() const override { return ToCp932(info_.printerName()); }
    std::string Description() const override {
        const QString description = info_.description().trimmed();
        return description.isEmpty() ? Name() : ToCp932(description);
    }
    std::string Driver() const override { return ToCp932(info_.makeAndModel()); }
    std::string Port() const override { return "CUPS:"; }
    std::uint16_t DriverVersion() const override { return kSystemDriverVersion; }
    std::vector<PaperSize> Papers() const override { return papers_; }

    DevModeRecord Defaults() const override {
        DevModeRecord dm = NewRecord(Name(), kSystemDriverVersion);
        const PaperCode* code = FindPaperCode(info_.defaultPageSize().id());
        // The first listed paper stands in when the queue's default size has no code or is not
        // listed.
        SetShort(dm, kPaperSize, code && HasCode(code->code) ? code->code : papers_.front().code);
        return dm;
    }

    void Validate(DevModeRecord& dm) const override {
        // A short record is padded with zeros first so the fields below can be read; zero copies
        // then becomes 1 and zero scale 100.
        if (dm.size() < std::size_t(kRecordSize)) dm.resize(kRecordSize, 0);
        const std::int16_t orientation = GetShort(dm, kOrientation);
        if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) SetShort(dm, kOrientation, DMORIENT_PORTRAIT);
        SetShort(dm, kCopies, std::int16_t(std::clamp<int>(GetShort(dm, kCopies), 1, 999)));
        if (GetShort(dm, kScale) <= 0) SetShort(dm, kScale, 100);
        std::uint32_t fields = GetDword(dm, kFields);
        const std::int16_t code = GetShort(dm, kPaperSize);
        const bool user = code == DMPAPER_USER && HasCode(DMPAPER_USER) && GetShort(dm, kPaperWidth) > 0 && GetShort(dm, kPaperLength) > 0;
        if (!user) {
            // An unusable user size or an unlisted code gives way to the first paper; a listed
            // code stays and only loses the width and length flags.
            if (code == DMPAPER_USER || !HasCode(code)) SetShort(dm, kPaperSize, papers_.front().code);
            fields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
        }
        SetDword(dm, kFields, fields);
    }

    PageGeometry Geometry(const DevModeRecord& dm) const override {
        // Uses the same resolution mode and Configure call as EndJob, so pages recorded in these
        // pixels fit the printer they are replayed on.
        QPrinter printer(info_, QPrinter::HighResolution);
        Configure(printer, dm);
        return GeometryOf(printer);
    }

    void BeginJob(DevModeRecord&, const std::string&) override {}

    void EndJob(const DevModeRecord& dm, const std::string& title, const std::vector<DisplayList>& pages) override {
        QPrinter printer(info_, QPrinter::HighResolution);
        Configure(printer, dm);
        printer.setDocName(FromCp932(title));
        printer.setCopyCount(std::max<int>(1, GetShort(dm, kCopies)));
        printer.setCollateCopies(true);
        QPainter painter;
        if (!painter.begin(&printer))
            throw PrintError(text::Sjis("印刷を開始できませんでした  \r\n") + Name() + "  ");
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // begin() has already opened the first page, so three pages need two calls.
            if (i > 0) printer.newPage();
            pages[i].Play(painter, QPoint(0, 0));
        }
        if (!painter.end()) throw PrintError(text::Sjis("印刷できませんでした  \r\n") + Name() + "  ");
    }

private:
    bool HasCode(std::int16_t code) const {
        return std::any_of(papers_.begin(), papers_.end(), [code](const PaperSize& p) { return p.code == code; });
    }

    void Configure(QPrinter& printer, const DevModeRecord& dm) const {
        PaperExtent paper = SelectedPaper(dm, papers_);
        const bool landscape = GetShort(dm, kOrientation) == DMORIENT_LANDSCAPE;
        // SelectedPaper has already turned the sides for landscape, and Qt turns the page itself
        // for its orientation. Swapping back hands Qt the portrait size: 2970 x 2100 becomes 2100
        // x 2970.
        if (landscape) std::swap(paper.width, paper.length);
        printer.setPageSize(PageSizeOf(paper.width, paper.length));
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        // Keeps the painter's origin at the printable area, matching the page size that GeometryOf
        // reports.
        printer.setFullPage(false);
    }

    QPrinterInfo info_;
    std::vector<PaperSize> papers_;
};

}  // namespace

std::unique_ptr<PrinterService> MakeSystemPrinterService() {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    int defaultIndex = -1;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    const QString pdfName = FromCp932(PdfPrinterName());
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        // Skipped because the PDF device added below goes by this name. If the system default is
        // this queue, no index is set and the PDF device becomes the default.
        if (info.printerName() == pdfName) continue;
        if (info.printerName() == defaultName) defaultIndex = int(devices.size());
        devices.push_back(std::make_unique<SystemPrinterDevice>(info));
    }
    // Taken before the push, so size() is the index the PDF device is about to get: with two
    // queues, 2.
    if (defaultIndex < 0) defaultIndex = int(devices.size());
    devices.push_back(std::make_unique<PdfPrinterDevice>());
    return std::make_unique<PrinterService>(std::move(devices), defaultIndex);
}

}  // namespace qv
