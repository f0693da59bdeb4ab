// Paper and orientation of the current printer of the program's printer object (Printer()):
// setting them before a job, and reading them for the print dialogs.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// paperSize: a paper code (43 = the Japanese postcard) or 0 to choose by width x length (0.1 mm);
// orientation 1 portrait, 2 landscape. A size the printer does not list becomes a user size when
// the printer takes them; one its driver then changes gives the printer's first paper.
void SetPrinterPaper(std::int16_t paperSize, std::int16_t orientation, int width, int length);
// The current printer's name and paper (both CP932, trimmed) and orientation (2 = landscape).
// paperName is left as it was when the printer does not list the current paper.
void GetPrinterPaperInfo(std::string& printerName, std::string& paperName, int& orientation);

}  // namespace qv
