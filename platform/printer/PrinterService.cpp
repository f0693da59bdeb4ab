/*
 * Keeps a settings record per printer, built when first needed, works out page geometry from it,
 * and records print jobs as display lists. BeginDoc lets the device adjust the settings, then
 * copies settings and geometry for the job; drawing passes through a sink into the last page,
 * NewPage adds another, and EndDoc hands the pages to the device. The const readers use the
 * current printer's record directly, so it must exist whenever the index changes. The functions at
 * the end manage the shared service and write setup choices into it.
 */
#include "platform/printer/PrinterService.h"

#include <cmath>
#include <cstdlib>

#include "platform/printer/PrintSetupForm.h"
#include "platform/printer/QtPrinters.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

// An inch is 254 tenths of a millimetre, so 2100 at 600 dpi is 4960.6 and rounds to 4961 pixels.
int TenthMmToPixels(int tenthMm, int dpi) { return int(std::lround(double(tenthMm) * dpi / 254.0)); }

// Tries the record's own user size, then the paper with the record's code, then the first paper
// that is not the user size, and falls back to 2100 x 2970. Landscape swaps the sides last, so
// 2100 x 2970 comes back as 2970 x 2100.
PaperExtent SelectedPaper(const DevModeRecord& dm, const std::vector<PaperSize>& papers) {
    using namespace devmode;
    PaperExtent e{2100, 2970};
    const std::int16_t code = GetShort(dm, kPaperSize);
    const int width = GetShort(dm, kPaperWidth), length = GetShort(dm, kPaperLength);
    bool found = false;
    if (code == DMPAPER_USER && width > 0 && length > 0) {
        e = {width, length};
        found = true;
    }
    for (std::size_t i = 0; !found && i < papers.size(); ++i)
        if (papers[i].code == code && papers[i].code != DMPAPER_USER) {
            e = {papers[i].width, papers[i].length};
            found = true;
        }
    for (std::size_t i = 0; !found && i < papers.size(); ++i)
        if (papers[i].code != DMPAPER_USER) {
            e = {papers[i].width, papers[i].length};
            found = true;
        }
    if (GetShort(dm, kOrientation) == DMORIENT_LANDSCAPE) std::swap(e.width, e.length);
    return e;
}

// Forwards the canvas's drawing to the page being recorded.
class PrinterService::PageSink : public DrawSink {
public:
    explicit PageSink(std::vector<DisplayList>& pages) : pages_(pages) {}
    void Draw(DrawOp op) override {
        // The sink refers to the vector, not to one page, so it follows NewPage by itself; drawing
        // with no page recorded is dropped.
        if (!pages_.empty()) pages_.back().Draw(std::move(op));
    }
    bool IsRaster() const override { return false; }

private:
    std::vector<DisplayList>& pages_;
};

PrinterService::PrinterService(std::vector<std::unique_ptr<IPrinterDevice>> devices, int defaultIndex)
    : devices_(std::move(devices)), defaultIndex_(defaultIndex) {
    if (devices_.empty()) throw std::invalid_argument("the printer object needs at least one printer");
    if (defaultIndex_ < 0 || defaultIndex_ >= Count()) defaultIndex_ = 0;
    settings_.resize(devices_.size());
    index_ = defaultIndex_;
    EnsureSettings(index_);
    sink_ = std::make_unique<PageSink>(pages_);
}

PrinterService::~PrinterService() {
    if (&CurrentPrinterMetrics() == this) SetCurrentPrinterMetrics(nullptr);
}

std::vector<std::string> PrinterService::Printers() const {
    std::vector<std::string> names;
    for (const auto& d : devices_) names.push_back(d->Name());
    return names;
}

std::string PrinterService::DescriptionOf(const std::string& device) const {
    for (const auto& d : devices_)
        if (d->Name() == device) return d->Description();
    return device;
}

void PrinterService::EnsureSettings(int index) {
    // An existing record is kept, so a printer's changed settings survive switching to another
    // printer and back.
    if (!settings_[index]) settings_[index] = std::make_unique<DevModeRecord>(devices_[index]->Defaults());
}

void PrinterService::SetPrinterIndex(int index) {
    if (index < 0 || index >= Count()) index = defaultIndex_;
    index_ = index;
    EnsureSettings(index_);
}

PrinterService::Selection PrinterService::GetPrinter() const {
    const IPrinterDevice& d = Device(index_);
    // The handle points at the stored record itself, so writes through it change the printer's
    // settings; it goes stale once SetPrinter replaces that record.
    return {d.Name(), d.Driver(), d.Port(), settings_[index_].get()};
}

void PrinterService::SetPrinter(const std::string& device, const std::string& driver, const std::string& port,
                                DevModeHandle handle) {
    const std::string_view wanted = TrimBlanks(device);
    for (int i = 0; i < Count(); ++i) {
        if (TrimBlanks(devices_[i]->Name()) != wanted) continue;
        index_ = i;
        if (!handle) {
            settings_[i] = std::make_unique<DevModeRecord>(devices_[i]->Defaults());
        } else if (handle != settings_[i].get()) {
            // The record is copied, not adopted, and the copy needs a target, which a printer not
            // selected before may lack.
            EnsureSettings(i);
            *settings_[i] = *handle;
        }
        return;
    }
}

DevModeRecord& PrinterService::Settings() {
    EnsureSettings(index_);
    return *settings_[index_];
}

PageGeometry PrinterService::Geometry() const {
    const DevModeRecord& dm = *settings_[index_];
    // Callers can change the record through Settings() or a handle without notice, so its whole
    // content is compared. The initial index of -1 matches no printer.
    if (cache_.index != index_ || cache_.record != dm) {
        cache_.geometry = devices_[index_]->Geometry(dm);
        cache_.record = dm;
        cache_.index = index_;
    }
    return cache_.geometry;
}

std::int16_t PrinterService::Orientation() const { return devmode::GetShort(*settings_[index_], devmode::kOrientation); }

int PrinterService::Copies() const { return std::max<int>(1, devmode::GetShort(*settings_[index_], devmode::kCopies)); }

void PrinterService::BeginDoc() {
    if (printing_) throw PrintError(text::Sjis("印刷中です"));
    IPrinterDevice& device = *devices_[index_];
    DevModeRecord& dm = Settings();
    device.BeginJob(dm, Title);  // may ask the user, and keep the answer in the settings
    // Copied after BeginJob, since the device may have changed the record; if it throws, the job
    // fields are still untouched.
    jobSettings_ = dm;
    jobGeometry_ = device.Geometry(jobSettings_);
    pages_.clear();
    pages_.emplace_back(QSize(jobGeometry_.pageWidth, jobGeometry_.pageHeight));
    canvas_ = std::make_unique<TCanvas>(*sink_, jobMetrics_ ? *jobMetrics_ : QtMetrics(),
                                        DeviceCaps{jobGeometry_.dpiX, jobGeometry_.dpiY});
    printing_ = true;
}

void PrinterService::NewPage() {
    if (!printing_) throw PrintError(text::Sjis("印刷中ではありません"));
    pages_.emplace_back(QSize(jobGeometry_.pageWidth, jobGeometry_.pageHeight));
}

void PrinterService::EndDoc() {
    if (!printing_) throw PrintError(text::Sjis("印刷中ではありません"));
    // The job's state is cleared before the device is called, so if EndJob throws, Printing() is
    // already false and BeginDoc can run again.
    printing_ = false;
    std::vector<DisplayList> pages = std::move(pages_);
    pages_.clear();
    canvas_.reset();
    devices_[index_]->EndJob(jobSettings_, Title, pages);
}

void PrinterService::Abort() {
    if (!printing_) return;
    printing_ = false;
    pages_.clear();
    canvas_.reset();
    devices_[index_]->AbortJob();
}

TCanvas& PrinterService::Canvas() {
    if (!canvas_) throw PrintError(text::Sjis("印刷中ではありません"));
    return *canvas_;
}

// ---- the program's printer object ----

namespace {

PrinterService* gInstalled = nullptr;
IPrintSetupDialog* gSetupDialog = nullptr;

}  // namespace

PrinterService& Printer() {
    if (!gInstalled) {
        // Built on the first call that finds no service installed, and kept until the program
        // exits; a later call in that state installs the same object again.
        static std::unique_ptr<PrinterService> system = MakeSystemPrinterService();
        gInstalled = system.get();
        SetCurrentPrinterMetrics(gInstalled);
    }
    return *gInstalled;
}

// Saves the old pointer before replacing it, so nested scopes must end in reverse order.
ScopedPrinterService::ScopedPrinterService(PrinterService& service) : previous_(gInstalled) {
    gInstalled = &service;
    SetCurrentPrinterMetrics(&service);
}

ScopedPrinterService::~ScopedPrinterService() {
    gInstalled = previous_;
    SetCurrentPrinterMetrics(previous_);
}

void ApplyPrintSetup(PrinterService& service, const PrintSetupChoice& choice) {
    using namespace devmode;
    service.SetPrinterIndex(choice.printer);
    DevModeRecord& dm = service.Settings();
    std::uint32_t fields = GetDword(dm, kFields) | DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    SetShort(dm, kOrientation, choice.orientation);
    // Clamped before narrowing to 16 bits: 0 becomes 1 and 40000 becomes 999.
    SetShort(dm, kCopies, std::int16_t(std::clamp(choice.copies, 1, 999)));
    SetShort(dm, kPaperSize, choice.paperCode);
    if (choice.paperCode == DMPAPER_USER) {
        SetShort(dm, kPaperWidth, std::int16_t(choice.width));
        SetShort(dm, kPaperLength, std::int16_t(choice.length));
        fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    } else {
        fields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }
    SetDword(dm, kFields, fields);
    // Run last, so the driver checks the finished record.
    service.Current().Validate(dm);
}

void SetPrintSetupDialog(IPrintSetupDialog* dialog) { gSetupDialog = dialog; }

bool ExecutePrintSetup(QWidget* owner) {
    static FormPrintSetupDialog form;
    IPrintSetupDialog* dialog = gSetupDialog ? gSetupDialog : &form;
    PrinterService& service = Printer();
    const std::optional<PrintSetupChoice> choice = dialog->Choose(service, owner);
    // Cancelling returns before the choice is applied, so printer and settings stay as they were.
    if (!choice) return false;
    ApplyPrintSetup(service, *choice);
    return true;
}

}  // namespace qv
