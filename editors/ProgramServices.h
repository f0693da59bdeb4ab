// The program's own printer and clock behind the editors' contracts: the printer object of the
// printer service (whose PDF printer is always there) and the system clock.
#pragma once

#include "printdialogs/core/EditorContracts.h"

namespace qv {

class ProgramPrinter final : public IEditorPrinter {
public:
    bool HasPrinter() const override;
    void SetPrinterPaper(std::int16_t paperCode, std::int16_t orientation, int width, int length) override;
    void GetPrinterPaperInfo(std::string& printerName, std::string& paperName, int& orientation) override;
    Metrics CurrentMetrics() const override;
};

class SystemClock final : public IClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    void Sleep(int milliseconds) override;
};

}  // namespace qv
