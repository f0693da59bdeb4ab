/*
 * Keeps one program-wide, unowned pointer to the current printer's metrics, with null standing for
 * the default.
 */
#include "platform/draw/PrinterMetrics.h"

namespace qv {
namespace {

const FixedPrinterMetrics kDefaultPrinter;
const IPrinterMetrics* gCurrent = nullptr;

}  // namespace

const IPrinterMetrics& CurrentPrinterMetrics() { return gCurrent ? *gCurrent : kDefaultPrinter; }

void SetCurrentPrinterMetrics(const IPrinterMetrics* metrics) { gCurrent = metrics; }

ScopedPrinterMetrics::ScopedPrinterMetrics(const IPrinterMetrics& metrics) : previous_(gCurrent) { gCurrent = &metrics; }

// Nested scopes must end in reverse order, each restoring what it found, null included.
ScopedPrinterMetrics::~ScopedPrinterMetrics() { gCurrent = previous_; }

}  // namespace qv
