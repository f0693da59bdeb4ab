// Printing of the print layout editors, free of widgets: the print command of the address editor
// and of the label and card editor (checks, the print wizard, the print job cell by cell on the
// printer service, the refill afterwards), the printer set-up command of all three editors and the
// design editor's one-page job. What belongs to the window (other windows disabled, the cursor,
// repainting, the preview's chrome, the dialogs) is asked of an IPrintJobHost, so the rules run
// in tests against the fake printer.
#pragma once

#include <cstdint>
#include <memory>

#include "printdialogs/core/EditorContracts.h"
#include "editors/document/PrintDocument.h"

namespace qv {

class IDesignPrintDialog;
class PrinterService;

class IPrintJobHost {
public:
    virtual ~IPrintJobHost() = default;
    virtual bool HasPrinter() const = 0;
    virtual IEditorDialogs& Dialogs() = 0;
    // The design editor's print dialog, owned by the caller.
    virtual std::unique_ptr<IDesignPrintDialog> DesignPrintDialog() = 0;
    // Rows of the address list (0 when there is none).
    virtual int ListRecordCount() const = 0;
    // The platform's printer set-up dialog; true when confirmed.
    virtual bool PrinterSetup() = 0;
    virtual void Repaint() = 0;
    // Around a job: every other window disabled, the focus state kept, the wait cursor; then all
    // put back and the editor brought to the front.
    virtual void BeginJobWindows() = 0;
    virtual void EndJobWindows() = 0;
    // The wizard asked for the preview.
    virtual void StartPreview() = 0;
};

// Whether the editor pours address-book entries into its frames: address editor with both sides
// or the address side of a paper with at least 5 auto areas; label and card editor on the address
// side.
bool PrintsAddressBookData(const PrintDocument& doc);
bool HasPaperGrid(const PrintDocument& doc);
// The sheet grid at a resolution; false (grid untouched) without a grid record.
bool DocumentGridToDevice(const PrintDocument& doc, TCellGrid& grid, int dpiX, int dpiY);
// The union of the layout rectangles of the placed objects, widened to the whole sheet with a
// grid record (the wizard's fit check).
TContentRect PrintContentRect(const PrintDocument& doc);

// The print command of the address and label editors. Returns true when a job ran.
bool LayoutPrintExecute(PrintDocument& doc, IPrintJobHost& host);
// The job itself with the choices in the document (the wizard's OK), on the program's printer.
void RunLayoutPrintJob(PrintDocument& doc, IPrintJobHost& host);
// The printer set-up command of the three editors.
void PrintSetExecute(PrintDocument& doc, IPrintJobHost& host);
// The printer was changed in a dialog: read again, printable area recomputed, pictures rebuilt
// when the resolution changed.
void PrinterChanged(PrintDocument& doc, int oldDpiX, int oldDpiY);
// The design editor's print command. Returns true when a job ran.
bool DesignPrintExecute(PrintDocument& doc, IPrintJobHost& host);

}  // namespace qv
