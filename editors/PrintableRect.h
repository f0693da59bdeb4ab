// The printer paper an editor's document asks for and the printable area it gets: the paper
// code, orientation and size handed to the printer per kind of document, and PrintableRect (layout
// units) from the printer's offsets and page size; on a multi-up label sheet relative to the
// first label.
#pragma once

#include <cstdint>

#include "platform/stream/LayoutStream.h"

namespace qv {

class IEditorPrinter;
class PrintDocument;
class TPrinterInfo;

struct PrinterPaperRequest {
    std::int16_t code = 0;         // 43 the Japanese postcard, 0 a size given
    std::int16_t orientation = 1;  // 1 portrait, 2 landscape
    int width = 0, length = 0;     // 0.1 mm
    bool operator==(const PrinterPaperRequest&) const = default;
};

// What the document's paper asks of the printer.
PrinterPaperRequest PrinterPaperFor(const PrintDocument& doc);

// The printer's state as the printable area needs it (device pixels).
struct PrinterPage {
    int dpiX = 96, dpiY = 96;
    int offsetX = 0, offsetY = 0;
    int pageWidth = 0, pageHeight = 0;
};
PrinterPage PageOf(const TPrinterInfo& info);
// Offsets and page size in layout units (1/96 inch), each rounded half away from zero.
TRect PrintableRectOn(const PrinterPage& page);
// A label editor's area moved to be relative to the sheet's first label; unchanged without a grid
// and in the other editors.
TRect RelativeToFirstLabel(const TRect& rect, const PrintDocument& doc);

// Tells the printer the document's paper and sets PrintableRect from the printer's state then
// (the whole paper when the document has no printer settings).
void UpdatePrintableRect(PrintDocument& doc, IEditorPrinter& printer);

}  // namespace qv
