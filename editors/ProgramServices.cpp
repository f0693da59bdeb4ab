/*
 * Forwards the editors' printer and clock interfaces to the shared printer object and to Qt,
 * keeping no state of its own.
 */
#include "editors/ProgramServices.h"

#include <QThread>

#include "platform/printer/PrinterService.h"
#include "printmodel/PrtUtils.h"

namespace qv {

bool ProgramPrinter::HasPrinter() const { return Printer().Count() > 0; }

void ProgramPrinter::SetPrinterPaper(std::int16_t paperCode, std::int16_t orientation, int width, int length) {
    // Without the qualifier this would call itself.
    qv::SetPrinterPaper(paperCode, orientation, width, length);
}

void ProgramPrinter::GetPrinterPaperInfo(std::string& printerName, std::string& paperName, int& orientation) {
    qv::GetPrinterPaperInfo(printerName, paperName, orientation);
}

IEditorPrinter::Metrics ProgramPrinter::CurrentMetrics() const {
    // Read on each call, so the metrics follow the latest paper and printer.
    const PageGeometry g = Printer().Geometry();
    return {g.dpiX, g.dpiY, g.offsetX, g.offsetY};
}

// Blocks the calling thread, so its events wait too.
void SystemClock::Sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

}  // namespace qv
