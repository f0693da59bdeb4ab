// What the drawing objects need to know of the current printer: its resolution, the physical
// offsets of its printable area and its page. The printer service provides the real one; without
// it (no printer service yet, or tests) the current printer is a 96-dpi device without offsets.
#pragma once

namespace qv {

class IPrinterMetrics {
public:
    virtual ~IPrinterMetrics() = default;
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    virtual int PhysicalOffsetX() const = 0;  // device pixels
    virtual int PhysicalOffsetY() const = 0;
    virtual int PageWidth() const = 0;  // printable page, device pixels
    virtual int PageHeight() const = 0;
};

// Fixed figures (the default printer, and tests).
class FixedPrinterMetrics : public IPrinterMetrics {
public:
    int dpiX = 96, dpiY = 96, offsetX = 0, offsetY = 0, pageWidth = 0, pageHeight = 0;
    int DpiX() const override { return dpiX; }
    int DpiY() const override { return dpiY; }
    int PhysicalOffsetX() const override { return offsetX; }
    int PhysicalOffsetY() const override { return offsetY; }
    int PageWidth() const override { return pageWidth; }
    int PageHeight() const override { return pageHeight; }
};

// The current printer's metrics.
const IPrinterMetrics& CurrentPrinterMetrics();
// Installs the source of the current printer's metrics (nullptr: the default); the object must
// outlive its installation.
void SetCurrentPrinterMetrics(const IPrinterMetrics* metrics);

// Installs metrics for a scope (tests) and puts the previous ones back.
class ScopedPrinterMetrics {
public:
    explicit ScopedPrinterMetrics(const IPrinterMetrics& metrics);
    ~ScopedPrinterMetrics();
    ScopedPrinterMetrics(const ScopedPrinterMetrics&) = delete;
    ScopedPrinterMetrics& operator=(const ScopedPrinterMetrics&) = delete;

private:
    const IPrinterMetrics* previous_;
};

}  // namespace qv
