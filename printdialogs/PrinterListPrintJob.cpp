/*
 * Passes the drawing of a list on to the printer service and opens the printer it uses. A job
 * holds only a reference, so the service must outlive it. Pages are drawn between BeginDoc and
 * EndDoc, and EndDoc decides whether the document is printed or dropped.
 */
#include "printdialogs/PrinterListPrintJob.h"

#include <exception>

#include "platform/printer/DevMode.h"
#include "platform/printer/PrinterService.h"
#include "printmodel/PrtInfo.h"
#include "platform/draw/TextMetrics.h"

namespace qv {

TListPrintDevice PreviewDevice(const TPrinterInfo& p) {
    return {p.DpiX, p.DpiY, p.PhysicalWidth - 2 * p.PhysicalOffsetX, p.PhysicalHeight - 2 * p.PhysicalOffsetY};
}

TListPrintDevice PrinterListPrintJob::Device() const { return TListPrintDevice::From(service_); }

std::unique_ptr<TPrinterInfo> OpenListPrinter(const std::filesystem::path& file) {
    std::error_code ec;
    // Asked before the printer object is made, so the answer concerns the file as it was found.
    const bool setUp = std::filesystem::exists(file, ec);
    auto printer = std::make_unique<TPrinterInfo>(file);
    if (!setUp) {
        using namespace devmode;
        SetShort(printer->DevMode, kOrientation, DMORIENT_LANDSCAPE);
        // The driver heeds the orientation only when its bit is set in the fields; the other bits
        // are kept.
        SetDword(printer->DevMode, kFields, GetDword(printer->DevMode, kFields) | DM_ORIENTATION);
        printer->Select();
        printer->ReadCurrentPrinter();
    }
    return printer;
}

ITextMetrics& PrinterListPrintJob::Metrics() { return QtMetrics(); }

void PrinterListPrintJob::SetCopies(int copies) { devmode::SetShort(service_.Settings(), devmode::kCopies, std::int16_t(copies)); }

bool PrinterListPrintJob::BeginDoc(const std::string& title) {
    service_.Title = title;
    service_.BeginDoc();
    return true;
}

TCanvas& PrinterListPrintJob::Canvas() { return service_.Canvas(); }

void PrinterListPrintJob::NewPage() { service_.NewPage(); }

void PrinterListPrintJob::EndDoc() {
    // Ended while an error unwinds the drawing: drop the job rather than print half of it.
    if (std::uncaught_exceptions() > 0) service_.Abort();
    else service_.EndDoc();
}

}  // namespace qv
