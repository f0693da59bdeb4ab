// The program's one printer object: the printers it can print on (the system's queues and the PDF
// printer, which is always there), the current printer with its settings record, the current
// printer's metrics for the drawing objects, and the print job, whose pages are canvases recorded
// as display lists and handed to the printer when the job ends.
//
// As with the class library's printer object, whoever selects a printer or changes its settings
// changes them for every later job: there is one current printer for the whole program.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw/Canvas.h"
#include "platform/printer/PrinterDevice.h"
#include "platform/draw/PrinterMetrics.h"

class QWidget;

namespace qv {

// The settings block the printer object holds for a printer; owned by the printer object.
using DevModeHandle = DevModeRecord*;

class PrinterService : public IPrinterMetrics {
public:
    // defaultIndex: the system's default printer among devices.
    PrinterService(std::vector<std::unique_ptr<IPrinterDevice>> devices, int defaultIndex);
    ~PrinterService() override;
    PrinterService(const PrinterService&) = delete;
    PrinterService& operator=(const PrinterService&) = delete;

    // ---- printers ----
    int Count() const { return int(devices_.size()); }
    std::vector<std::string> Printers() const;  // names (CP932)
    // What the printer lists show for the printer named device (CP932): its description, the
    // name itself for a printer the system does not have.
    std::string DescriptionOf(const std::string& device) const;
    IPrinterDevice& Device(int index) const { return *devices_.at(index); }
    int DefaultIndex() const { return defaultIndex_; }
    int PrinterIndex() const { return index_; }
    // Makes printer index (-1: the system's default) current; its settings block is built from
    // the driver's defaults when it has none.
    void SetPrinterIndex(int index);

    struct Selection {
        std::string device, driver, port;
        DevModeHandle handle = nullptr;
    };
    Selection GetPrinter() const;
    // Makes the printer named device current. handle null: its settings are dropped and built
    // again from the driver's defaults (a new block); else the printer takes the record handle
    // holds. An unknown device changes nothing.
    void SetPrinter(const std::string& device, const std::string& driver, const std::string& port, DevModeHandle handle);
    // The current printer's settings.
    DevModeRecord& Settings();
    const IPrinterDevice& Current() const { return Device(index_); }

    // ---- the current printer's page ----
    PageGeometry Geometry() const;
    int DpiX() const override { return Geometry().dpiX; }
    int DpiY() const override { return Geometry().dpiY; }
    int PhysicalOffsetX() const override { return Geometry().offsetX; }
    int PhysicalOffsetY() const override { return Geometry().offsetY; }
    int PageWidth() const override { return Geometry().pageWidth; }
    int PageHeight() const override { return Geometry().pageHeight; }
    std::int16_t Orientation() const;
    int Copies() const;

    // ---- the print job ----
    std::string Title;  // CP932; the job's name (and the PDF file's suggested name)
    // Throws SilentAbort when the user cancels (the PDF printer's file choice), PrintError when
    // the job cannot start, or when a job is already running.
    void BeginDoc();
    void NewPage();
    // Hands the pages to the printer (throws PrintError; the job is over either way).
    void EndDoc();
    void Abort();
    bool Printing() const { return printing_; }
    int PageNumber() const { return int(pages_.size()); }
    // The page being drawn; font, pens and clipping carry over to the next page.
    TCanvas& Canvas();
    // The text metrics the job's canvas lays text out with (the installed fonts by default).
    void SetJobTextMetrics(ITextMetrics* metrics) { jobMetrics_ = metrics; }

private:
    class PageSink;
    void EnsureSettings(int index);

    std::vector<std::unique_ptr<IPrinterDevice>> devices_;
    std::vector<std::unique_ptr<DevModeRecord>> settings_;
    int defaultIndex_ = 0;
    int index_ = 0;
    struct GeometryCache {
        int index = -1;
        DevModeRecord record;
        PageGeometry geometry;
    };
    mutable GeometryCache cache_;

    bool printing_ = false;
    std::vector<DisplayList> pages_;
    DevModeRecord jobSettings_;
    PageGeometry jobGeometry_;
    ITextMetrics* jobMetrics_ = nullptr;
    std::unique_ptr<PageSink> sink_;
    std::unique_ptr<TCanvas> canvas_;
};

// The program-wide printer object: the system's printers and the PDF printer, made at first use,
// its metrics installed as the current printer's (PrinterMetrics.h).
PrinterService& Printer();
// Puts service in place of the program's printer object for a scope (tests).
class ScopedPrinterService {
public:
    explicit ScopedPrinterService(PrinterService& service);
    ~ScopedPrinterService();
    ScopedPrinterService(const ScopedPrinterService&) = delete;
    ScopedPrinterService& operator=(const ScopedPrinterService&) = delete;

private:
    PrinterService* previous_;
};

// ---- the printer setup dialog ----

// What the user chose in the setup dialog.
struct PrintSetupChoice {
    int printer = -1;  // index in the printer object
    std::int16_t paperCode = 0;  // 256: width x length
    int width = 0, length = 0;  // 0.1 mm, portrait
    std::int16_t orientation = devmode::DMORIENT_PORTRAIT;
    int copies = 1;
};

class IPrintSetupDialog {
public:
    virtual ~IPrintSetupDialog() = default;
    // Shows the printers of service with its current printer and settings; none when cancelled.
    virtual std::optional<PrintSetupChoice> Choose(const PrinterService& service, QWidget* owner) = 0;
};

// Makes the chosen printer current with the chosen paper, orientation and copies (through its
// driver's check).
void ApplyPrintSetup(PrinterService& service, const PrintSetupChoice& choice);
// Runs the program's setup dialog on Printer(); true when the user confirmed.
bool ExecutePrintSetup(QWidget* owner);
// Installs the setup dialog (nullptr: the program's own, PrintSetupForm.h); the object must outlive its installation.
void SetPrintSetupDialog(IPrintSetupDialog* dialog);

}  // namespace qv
