// One printer as the printer service sees it: its names, its driver's version, its papers, what
// its driver does to a settings record, the page a record gives, and how a finished job leaves
// the program. The system's queues, the PDF printer and the tests' fake printer implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer/DevMode.h"
#include "platform/draw/DisplayList.h"
#include "platform/printer/PaperTable.h"

namespace qv {

// What a settings record gives on one printer: resolution and sizes in device pixels. The
// printable page starts at the physical offset; the canvas's (0, 0) is there.
struct PageGeometry {
    int dpiX = 96, dpiY = 96;
    int physicalWidth = 0, physicalHeight = 0;
    int offsetX = 0, offsetY = 0;
    int pageWidth = 0, pageHeight = 0;
    bool operator==(const PageGeometry&) const = default;
};

// A failed print job; the message is the program's own (CP932).
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IPrinterDevice {
public:
    virtual ~IPrinterDevice() = default;
    virtual std::string Name() const = 0;  // CP932; what settings records and files keep
    // CP932, as the printer lists show it: what the system says of the printer, its name where
    // the system says nothing.
    virtual std::string Description() const { return Name(); }
    virtual std::string Driver() const = 0;
    virtual std::string Port() const = 0;
    virtual std::uint16_t DriverVersion() const = 0;
    // The papers, in the driver's order; code 256 when the driver takes user sizes.
    virtual std::vector<PaperSize> Papers() const = 0;
    // The driver's own settings, as a new job would start with them.
    virtual DevModeRecord Defaults() const = 0;
    // The driver checks a record and corrects it in place (what it cannot do, it changes).
    virtual void Validate(DevModeRecord& dm) const = 0;
    virtual PageGeometry Geometry(const DevModeRecord& dm) const = 0;
    // A job starts: the printer may ask the user where it goes and keep the answer in dm
    // (throws SilentAbort when the user cancels, PrintError when it cannot start).
    virtual void BeginJob(DevModeRecord& dm, const std::string& title) = 0;
    // The job's pages, recorded at Geometry(dm), leave the program (throws PrintError).
    virtual void EndJob(const DevModeRecord& dm, const std::string& title, const std::vector<DisplayList>& pages) = 0;
    // The job is dropped before EndJob.
    virtual void AbortJob() {}
};

// Paper width and length (0.1 mm) that a record selects on a printer with these papers, turned
// by its orientation: a user size as stored, a listed code by its list entry, anything else the
// first listed paper (A4 when the list is empty).
struct PaperExtent {
    int width = 0, length = 0;
};
PaperExtent SelectedPaper(const DevModeRecord& dm, const std::vector<PaperSize>& papers);
// Device pixels of a length in 0.1 mm at dpi, rounded half away from zero.
int TenthMmToPixels(int tenthMm, int dpi);

}  // namespace qv
