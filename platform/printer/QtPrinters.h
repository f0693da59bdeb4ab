// What the printer object takes from Qt: the system's printer queues with the PDF printer after
// them. The printer object makes them when no test has given its own.
#pragma once

#include <memory>

#include "platform/printer/PrinterService.h"

namespace qv {

// The system's queues (the PDF printer's own queue left out) and the PDF printer, the system's
// default printer chosen, or the PDF printer when there is none.
std::unique_ptr<PrinterService> MakeSystemPrinterService();

}  // namespace qv
