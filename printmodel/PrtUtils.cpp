/*
 * Changes or reads the paper settings of the shared printer object's current printer. Both entry
 * points borrow its settings block, work on it in place and release it, with the driver's check
 * run only when something was changed. Setting a user size takes a second pass, because the
 * driver's check may alter the measures.
 */
#include "printmodel/PrtUtils.h"

#include "platform/printer/PrinterService.h"
#include "platform/text/TrimBlanks.h"

namespace qv {
namespace {

using namespace devmode;

// The current printer's settings held for a change; the driver checks them when they are put
// back with apply.
struct TDevModeLock {
    std::string Device, Driver, Port;
    // Both pointers refer to the printer object's own block, so edits through DevMode act on it
    // directly. DevMode is null again once the block is released.
    qv::DevModeHandle DevModeHandle = nullptr;
    DevModeRecord* DevMode = nullptr;
};

void LockCurrentDevMode(TDevModeLock& lock) {
    PrinterService& printer = Printer();
    PrinterService::Selection sel = printer.GetPrinter();
    // A selection without a settings block is made again by its own index and then read afresh.
    if (!sel.handle) {
        printer.SetPrinterIndex(printer.PrinterIndex());
        sel = printer.GetPrinter();
    }
    lock.Device = sel.device;
    lock.Driver = sel.driver;
    lock.Port = sel.port;
    lock.DevModeHandle = sel.handle;
    lock.DevMode = sel.handle;
}

// Without apply the driver's check is skipped, but edits already made to the block are not undone.
void UnlockCurrentDevMode(TDevModeLock& lock, bool apply) {
    PrinterService& printer = Printer();
    if (apply) {
        printer.Current().Validate(*lock.DevMode);
        printer.SetPrinter(lock.Device, lock.Driver, lock.Port, lock.DevModeHandle);
    }
    lock.DevMode = nullptr;
}

void TakePaper(DevModeRecord& dm, std::int16_t code) {
    SetShort(dm, kPaperSize, code);
    // With the width and length bits cleared, the paper code alone decides, and measures left from
    // an earlier user size do not count.
    SetDword(dm, kFields, GetDword(dm, kFields) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH));
}

}  // namespace

void SetPrinterPaper(std::int16_t paperSize, std::int16_t orientation, int width, int length) {
    TDevModeLock lock;
    LockCurrentDevMode(lock);
    DevModeRecord& dm = *lock.DevMode;
    SetShort(dm, kScale, 100);
    SetShort(dm, kOrientation, orientation);
    bool userSize = false;
    const std::vector<PaperSize> papers = Printer().Current().Papers();
    // A printer that lists no papers still gets the scale and orientation set above.
    if (!papers.empty()) {
        const PaperSize* taken = nullptr;
        if (paperSize != 0)
            for (const PaperSize& p : papers)
                if (p.code == paperSize) {
                    taken = &p;
                    break;
                }
        // Also reached when a nonzero code is not listed. Both measures must match exactly, so
        // 1480 x 1000 does not find a 1000 x 1480 sheet. The user entry is passed over because it
        // needs its measures written as well, as done below.
        if (!taken)
            for (const PaperSize& p : papers)
                if (p.width == width && p.length == length && p.code != DMPAPER_USER) {
                    taken = &p;
                    break;
                }
        if (taken) {
            TakePaper(dm, taken->code);
        } else if (std::any_of(papers.begin(), papers.end(), [](const PaperSize& p) { return p.code == DMPAPER_USER; })) {
            SetShort(dm, kPaperSize, DMPAPER_USER);
            SetShort(dm, kPaperWidth, std::int16_t(width));
            SetShort(dm, kPaperLength, std::int16_t(length));
            SetDword(dm, kFields, GetDword(dm, kFields) | DM_PAPERWIDTH | DM_PAPERLENGTH);
            userSize = true;
        }
    }
    UnlockCurrentDevMode(lock, true);

    if (!userSize) return;
    // Fetched anew because the release cleared the pointer, and the values wanted now are those
    // left by the driver's check. If 1000 x 1480 came back as 1000 x 1500, the first listed paper
    // is taken.
    LockCurrentDevMode(lock);
    DevModeRecord& after = *lock.DevMode;
    if (GetShort(after, kPaperWidth) != width || GetShort(after, kPaperLength) != length) {
        TakePaper(after, papers.front().code);
        UnlockCurrentDevMode(lock, true);
    } else {
        UnlockCurrentDevMode(lock, false);
    }
}

void GetPrinterPaperInfo(std::string& printerName, std::string& paperName, int& orientation) {
    TDevModeLock lock;
    LockCurrentDevMode(lock);
    const DevModeRecord& dm = *lock.DevMode;
    const std::vector<PaperSize> papers = Printer().Current().Papers();
    // With no papers listed, printerName and paperName both stay as they were; orientation is set
    // in either case.
    if (!papers.empty()) {
        printerName = std::string(TrimBlanks(lock.Device));
        const std::int16_t code = GetShort(dm, kPaperSize);
        for (const PaperSize& p : papers)
            if (p.code == code) {
                paperName = std::string(TrimBlanks(p.name));
                break;
            }
    }
    orientation = GetShort(dm, kOrientation);
    UnlockCurrentDevMode(lock, false);
}

}  // namespace qv
