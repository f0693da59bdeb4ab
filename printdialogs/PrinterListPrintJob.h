// List printing's job on the program's printer object: the pages go to the current printer (the
// one the window's TPrinterInfo selected), drawn at its resolution on its printable page.
#pragma once

#include <filesystem>
#include <memory>

#include "printdialogs/ListPrtRender.h"

namespace qv {

class PrinterService;
class TPrinterInfo;

// The device figures of a printer the preview draws for: the printable area taken as the physical
// page less the left and top offsets on both sides.
TListPrintDevice PreviewDevice(const TPrinterInfo& printer);

// The list printing's printer, kept in file (LstPrint.pi). One the user has never set up prints
// across the paper: a new user's list has the address list's first columns, 167 half-width
// characters at 9 points with their gaps, which A4 holds across but not down.
std::unique_ptr<TPrinterInfo> OpenListPrinter(const std::filesystem::path& file);

class PrinterListPrintJob final : public IListPrintJob {
public:
    explicit PrinterListPrintJob(PrinterService& service) : service_(service) {}
    TListPrintDevice Device() const override;
    ITextMetrics& Metrics() override;
    void SetCopies(int copies) override;
    // The printer service's own errors (PrintError, SilentAbort) pass through to the window.
    bool BeginDoc(const std::string& title) override;
    TCanvas& Canvas() override;
    void NewPage() override;
    void EndDoc() override;

private:
    PrinterService& service_;
};

}  // namespace qv
