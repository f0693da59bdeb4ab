/*
 * Checks that a document has something to print, runs the print dialog and draws the pages on the
 * printer service. LayoutPrintExecute() stores the dialog's choices in the document and
 * RunLayoutPrintJob() reads them from there, so the job needs no dialog. DesignPrintExecute() does
 * checks, dialog and its single page in one go. Both jobs use JobScope, where Begin, End and
 * Report follow in that order and End is due even after a failed Begin. After a printer change in
 * a dialog, PrinterChanged() must run before anything is drawn.
 */
#include "editors/LayoutPrintJob.h"

#include <algorithm>
#include <optional>
#include <vector>
#include <string>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "printmodel/BarRect.h"
#include "printmodel/BackImage.h"
#include "printdialogs/DsnPrt.h"
#include "editors/EditGeometry.h"
#include "printmodel/FigureRect.h"
#include "printmodel/IllustRect.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"
#include "platform/printer/PrinterService.h"
#include "printmodel/PrtInfo.h"
#include "platform/SilentAbort.h"
#include "platform/WaitCursor.h"

namespace qv {

namespace {

void Tell(const PrintDocument& doc, const char* utf8) {
    ShowMsgBoxPos(doc.MessageOwner, text::Sjis(utf8), "", MB_OK | MB_ICONINFORMATION);
}

constexpr const char* kNothingToPrint = "印刷するデータがありません  ";
constexpr const char* kNoPrinter = "プリンターがインストールされていません  ";
// The design editor's set-up command has always spelt it so.
constexpr const char* kNoPrinterSetup = "プリンタがインストールされていません  ";

void Run(const std::function<void(PrintDocument&)>& hook, PrintDocument& doc) {
    if (hook) hook(doc);
}

void JobTurn(PrintDocument& doc) { Run(doc.Hooks.turnLayout180, doc); }

bool IsEnvelope(const PrintDocument& doc) { return doc.Kind() == EditorKind::Address && doc.PaperKind() == pkEnvelope; }

TContentRect Union(const FrameRefs& objects) {
    std::vector<TRect> rects;
    rects.reserve(objects.size());
    for (const TDrawRect* o : objects) rects.push_back(o->GetLayoutRect());
    const TRect r = UnionRect(rects);
    return {r.Left, r.Top, r.Right, r.Bottom};
}

// The printer-resolution pictures of a job are released whatever ended it.
void EndPrintPictures(PrintDocument& doc) {
    for (auto& i : doc.IllustList) i->EndPrint();
    for (auto& f : doc.FigureList) f->EndPrint();
    for (auto& q : doc.QRCodeList) q->EndPrint();
}

void SetLimitedPrinter(const FrameRefs& objects, bool limited) {
    for (TDrawRect* o : objects)
        if (auto* illust = dynamic_cast<TIllustRect*>(o)) illust->LimitedPrinter = limited ? 1 : 0;
}

// The list holds the frontmost object first. Walking it in reverse lets later drawing cover what
// lies behind.
void DrawBackToFront(const FrameRefs& objects, TCanvas& canvas, int x, int y) {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) (*it)->DrawPrinter(canvas, x, y);
}

// The editor's own printer and paper become the printer object's again: list printing, open beside
// the editor, may have chosen another printer or paper meanwhile.
void SelectOwnPrinter(PrintDocument& doc) {
    if (doc.PrinterInfo) doc.PrinterInfo->Select();
}

// A job on the program's printer between the windows' disabling and their return. Begin reports
// false when the printer could not start (its file choice cancelled, or it refused): the caller
// then goes straight to the end. End hands the pages over, or drops them after an error.
class JobScope {
public:
    // The windows are disabled here already, before Begin(), and no destructor gives them back:
    // every path after construction has to reach End().
    JobScope(PrintDocument& doc, IPrintJobHost& host, const std::string& title) : doc_(doc), host_(host), printer_(Printer()) {
        SelectOwnPrinter(doc_);
        host_.Repaint();
        printer_.Title = title;
        host_.BeginJobWindows();
    }
    bool Begin() {
        try {
            printer_.BeginDoc();
        } catch (const SilentAbort&) {
            return false;
        } catch (const PrintError&) {
            return false;  // the printer service has said why, where it has anything to say
        }
        // Set only once the document is open. After a failed start End() therefore neither aborts
        // nor closes a document, and just returns the windows.
        begun_ = true;
        return true;
    }
    PrinterService& Printer_() { return printer_; }
    // Ends the job; failed: an error unwinds the drawing.
    void End(bool failed) {
        if (begun_) {
            begun_ = false;
            if (failed) {
                printer_.Abort();
            } else {
                try {
                    printer_.EndDoc();
                } catch (const PrintError& e) {
                    // Only kept here, because the windows are still disabled; Report() shows it
                    // after End() has returned them.
                    error_ = e.what();
                }
            }
        }
        host_.EndJobWindows();
    }
    // The pages could not be handed over: said once the windows are back.
    void Report() {
        if (error_) ShowMsgBoxPos(doc_.MessageOwner, *error_, "", MB_OK | MB_ICONERROR);
    }

private:
    PrintDocument& doc_;
    IPrintJobHost& host_;
    PrinterService& printer_;
    bool begun_ = false;
    std::optional<std::string> error_;
};

}  // namespace

bool PrintsAddressBookData(const PrintDocument& doc) {
    switch (doc.Kind()) {
    case EditorKind::Address:
        // An address document with DisplaySides 1 and 4 auto areas prints no entries, with 5 it
        // does; the sender side (2) never does.
        return doc.DisplaySides == 0 || (doc.DisplaySides == 1 && doc.PaperFormat.AutoAreaCount >= 5);
    case EditorKind::Label:
        return doc.DisplaySides == 1;
    case EditorKind::Design:
        return false;
    }
    return false;
}

bool HasPaperGrid(const PrintDocument& doc) { return doc.Kind() != EditorKind::Design && doc.PaperFormat.GridNo > 0; }

bool DocumentGridToDevice(const PrintDocument& doc, TCellGrid& grid, int dpiX, int dpiY) {
    if (!HasPaperGrid(doc)) return false;
    // Only a landscape sheet record goes through the printer turned; a portrait card sheet still
    // writes horizontally in each card.
    const bool turned = doc.Kind() == EditorKind::Label && doc.PaperFormat.Direction > 0;
    // The grid is computed afresh for the resolution asked for: 96 dpi for the wizard's figures,
    // the printer's own for the job.
    grid = GridToDevice(doc.PaperFormat, doc.PaperGrid, turned, dpiX, dpiY);
    return true;
}

TContentRect PrintContentRect(const PrintDocument& doc) {
    TContentRect c = Union(doc.ZOrderList);
    TCellGrid g;
    if (!DocumentGridToDevice(doc, g, 96, 96)) return c;
    // The left and top edges move to the first cell, the right and bottom edges to the last one.
    // With Left 20, CellWidth 200, GapX 10 and 3 columns, content from 5 to 150 becomes 25 to 150
    // + 210 * 2 + 20 = 590.
    c.left += g.Left;
    c.top += g.Top;
    c.right += (g.CellWidth + g.GapX) * (g.Columns - 1) + g.Left;
    c.bottom += (g.CellHeight + g.GapY) * (g.Rows - 1) + g.Top;
    return c;
}

// The order matters: the printer is read first, the hook then updates the printable area, and the
// design background is fitted to that area. The caller passes the resolution from before the
// change, since PrinterInfo holds the new one after the read; only a difference makes the objects
// prepare themselves again.
void PrinterChanged(PrintDocument& doc, int oldDpiX, int oldDpiY) {
    if (!doc.PrinterInfo) return;
    doc.PrinterInfo->ReadCurrentPrinter();
    Run(doc.Hooks.updatePrintableRect, doc);
    if (doc.Kind() == EditorKind::Design && doc.BackImage) doc.BackImage->SetRect(doc.PrintableRect);
    if (doc.PrinterInfo->DpiX != oldDpiX || doc.PrinterInfo->DpiY != oldDpiY)
        for (TDrawRect* o : doc.ZOrderList) o->Prepare(true);
}

void PrintSetExecute(PrintDocument& doc, IPrintJobHost& host) {
    if (!host.HasPrinter()) {
        if (doc.Kind() == EditorKind::Design) Tell(doc, kNoPrinterSetup);
        // With no printer to ask, the whole paper counts as printable.
        doc.PrintableRect = {0, 0, doc.PaperPixelWidth, doc.PaperPixelHeight};
        return;
    }
    SelectOwnPrinter(doc);
    if (!host.PrinterSetup()) return;
    {
        WaitCursor wait;
        // Has to be taken before PrinterChanged(), which reads PrinterInfo anew.
        const int dpiX = doc.PrinterInfo ? doc.PrinterInfo->DpiX : 0, dpiY = doc.PrinterInfo ? doc.PrinterInfo->DpiY : 0;
        PrinterChanged(doc, dpiX, dpiY);
    }
    host.Repaint();
}

bool LayoutPrintExecute(PrintDocument& doc, IPrintJobHost& host) {
    // The choices live in the document between runs, and some are written only in certain cases,
    // such as the flap for envelopes. Clearing them all keeps an earlier job's values out of this
    // one.
    doc.PrintRecNos.clear();
    doc.PrintOffset = {};
    doc.FlapLength = 0;
    doc.PrintUpsideDown = false;
    doc.StartCell = 0;
    doc.CopiesPerRecord = 0;
    doc.PrintLimitedPrinter = false;

    const bool data = PrintsAddressBookData(doc);
    const int rows = host.ListRecordCount();
    bool nothing = doc.ZOrderList.empty();
    if (doc.Kind() == EditorKind::Label) {
        if (doc.DisplaySides == 1 && rows == 0) nothing = true;
        if (doc.DisplaySides == 2) {
            // The sender may have been changed or deleted since the frames were filled.
            Run(doc.Hooks.fillFrames, doc);
            // Without a senderNo hook the number counts as 0, so there is nothing to print.
            if ((doc.Hooks.senderNo ? doc.Hooks.senderNo(doc) : 0) == 0) nothing = true;
        }
    } else if (data && rows == 0) {
        nothing = true;
    }
    if (nothing) {
        Tell(doc, kNothingToPrint);
        return false;
    }
    if (!host.HasPrinter()) {
        Tell(doc, kNoPrinter);
        return false;
    }

    SelectOwnPrinter(doc);
    const int dpiX = doc.PrinterInfo ? doc.PrinterInfo->DpiX : 0, dpiY = doc.PrinterInfo ? doc.PrinterInfo->DpiY : 0;
    std::unique_ptr<ILayoutPrintDialog> wizard = host.Dialogs().LayoutPrintDialog();
    wizard->SetDataPage(data);
    wizard->SetPaperKind(doc.PaperKind());
    // Leaves the 96 dpi grid in the document. RunLayoutPrintJob() replaces it with one at printer
    // resolution.
    const bool grid = DocumentGridToDevice(doc, doc.PrintGrid, 96, 96);
    // A sheet of 2 columns and 5 rows gives 10. An address paper without a grid counts as one per
    // sheet, while a label document without a grid sets no number.
    if (grid) wizard->SetLabelsPerSheet(doc.PaperGrid.Columns * doc.PaperGrid.Rows);
    else if (doc.Kind() == EditorKind::Address) wizard->SetLabelsPerSheet(1);
    wizard->SetContentRect(PrintContentRect(doc));
    // Valid for one opening only: the flag is handed to the wizard and then cleared.
    wizard->SetAfterPreview(doc.ReopenPrintWizard);
    doc.ReopenPrintWizard = false;
    const bool ok = wizard->Execute() == kModalOk;
    bool preview = false;
    if (ok) {
        // Sender-side labels take no list, so PrintRecNos stays empty for them; the check for an
        // empty list further down applies to address data only.
        if (doc.Kind() == EditorKind::Address || doc.DisplaySides == 1) doc.PrintRecNos = wizard->DataList();
        int x = 0, y = 0;
        wizard->GetOffset(x, y);
        doc.PrintOffset = {x, y};
        if (IsEnvelope(doc)) {
            doc.FlapLength = wizard->GetFlap();
            doc.PrintUpsideDown = wizard->GetReverse();
        }
        doc.StartCell = wizard->GetLabelStart();
        doc.CopiesPerRecord = wizard->GetLabelCount();
        doc.PrintLimitedPrinter = wizard->GetLimitedPrinter();
        preview = wizard->IsPreviewRequested();
    }
    // Done after a cancel as well: the printer may have been changed before the wizard was closed,
    // and the document must not keep the old resolution and printable area.
    if (wizard->IsPrinterChanged()) {
        WaitCursor wait;
        PrinterChanged(doc, dpiX, dpiY);
    }
    wizard.reset();
    if (!ok) return false;
    // The preview takes over with the choices just stored; no job has run, hence false.
    if (preview) {
        host.StartPreview();
        return false;
    }
    // A wizard that chose no entry leaves nothing to print: no empty page goes out.
    if (data && doc.PrintRecNos.empty()) return false;
    RunLayoutPrintJob(doc, host);
    return true;
}

// Expects the choices in the document. It converts every object to printer coordinates once, then
// walks the cells, refilling the frames for each entry and drawing all objects shifted to the
// cell's origin.
void RunLayoutPrintJob(PrintDocument& doc, IPrintJobHost& host) {
    const bool data = PrintsAddressBookData(doc);
    JobScope job(doc, host, doc.EditorTitle());
    bool turned = false;
    // Stays true until the last cell is drawn, so an exception anywhere in between makes End()
    // abort the pages.
    bool failed = true;
    // Shared by all ways out. The layout is turned back before the refill and the repaint, the
    // refill replaces the last printed entry in the frames, and an error message waits until the
    // windows are usable again.
    auto end = [&] {
        EndPrintPictures(doc);
        if (turned) JobTurn(doc);
        job.End(failed);
        if (data) Run(doc.Hooks.fillFrames, doc);
        host.Repaint();
        job.Report();
    };
    if (!job.Begin()) {
        failed = false;
        end();
        return;
    }
    try {
        WaitCursor wait;
        PrinterService& printer = job.Printer_();
        TCellGrid g;
        const bool grid = DocumentGridToDevice(doc, g, printer.DpiX(), printer.DpiY());
        if (grid) {
            // The grid is measured from the paper's edge, while printer coordinates start at the
            // printable area. A Left of 100 with a physical offset of 30 becomes 70.
            g.Left -= printer.PhysicalOffsetX();
            g.Top -= printer.PhysicalOffsetY();
            doc.PrintGrid = g;
        }
        // Comes before the printer rectangles are computed, so that they follow the turned layout.
        // The flag is set only when a hook really turned it, and makes the end turn it back once.
        if (doc.PrintUpsideDown && doc.Hooks.turnLayout180) {
            JobTurn(doc);
            turned = true;
        }
        // With a grid the physical offset is already off the grid's origin.
        const TPoint offset{doc.PrintOffset.X, doc.PrintOffset.Y + doc.FlapLength};
        for (TDrawRect* f : doc.FixedFrames) f->CalcPrinterRect(offset, grid);
        for (auto& i : doc.IllustList) {
            i->CalcPrinterRect(offset, grid);
            i->LimitedPrinter = doc.PrintLimitedPrinter ? 1 : 0;
        }
        for (auto& w : doc.WordList) w->CalcPrinterRect(offset, grid);
        for (auto& f : doc.FigureList) f->CalcPrinterRect(offset, grid);
        for (auto& q : doc.QRCodeList) q->CalcPrinterRect(offset, grid);

        CellWalk walk;
        if (grid) {
            walk.columns = g.Columns;
            walk.rows = g.Rows;
        }
        walk.startCell = doc.StartCell;
        // One entry per chosen record; without address data a single entry stands for the fixed
        // content.
        walk.entries = data ? int(doc.PrintRecNos.size()) : 1;
        walk.printsPerEntry = doc.CopiesPerRecord;
        CellSteps steps;
        // Runs before an entry's cells are drawn. The frames get the new texts first and are
        // prepared afterwards, as Prepare() works on what they then hold. Sender frames are
        // refilled in the address editor only.
        steps.beginEntry = [&](int entry) {
            if (!data) return;
            const std::int32_t recNo = doc.PrintRecNos[std::size_t(entry)];
            if (doc.Hooks.fillAddressFrames) doc.Hooks.fillAddressFrames(doc, recNo);
            if (doc.Kind() == EditorKind::Address && doc.Hooks.fillSenderFrames) doc.Hooks.fillSenderFrames(doc);
            for (TDrawRect* f : doc.FixedFrames) f->Prepare(false);
        };
        steps.drawCell = [&](int, int, int column, int row) {
            // Without a grid the objects' own printer rectangles already give the place on the
            // page.
            const QPoint at = grid ? CellOrigin(g, column, row) : QPoint(0, 0);
            DrawBackToFront(doc.ZOrderList, printer.Canvas(), at.x(), at.y());
        };
        steps.newPage = [&] { printer.NewPage(); };
        RunCellWalk(walk, steps);
        failed = false;
    } catch (...) {
        // Cleans up before passing the exception on, so that the caller finds the windows enabled
        // and the layout turned back.
        end();
        throw;
    }
    end();
}

bool DesignPrintExecute(PrintDocument& doc, IPrintJobHost& host) {
    doc.PrintOffset = {};
    doc.PrintLimitedPrinter = false;
    // A background picture alone is enough to print. In that case the dialog gets no content
    // rectangle, as only placed objects count towards it.
    const bool background = doc.BackImage && !doc.BackImage->IsEmpty();
    if (!background && doc.ZOrderList.empty()) {
        Tell(doc, kNothingToPrint);
        return false;
    }
    if (!host.HasPrinter()) {
        Tell(doc, kNoPrinter);
        return false;
    }
    SelectOwnPrinter(doc);
    const int dpiX = doc.PrinterInfo ? doc.PrinterInfo->DpiX : 0, dpiY = doc.PrinterInfo ? doc.PrinterInfo->DpiY : 0;
    std::unique_ptr<IDesignPrintDialog> dialog = host.DesignPrintDialog();
    if (!doc.ZOrderList.empty()) dialog->SetContentRect(Union(doc.ZOrderList));
    const bool ok = dialog->Execute() == kModalOk;
    if (ok) {
        int x = 0, y = 0;
        dialog->GetOffset(x, y);
        doc.PrintOffset = {x, y};
        doc.PrintLimitedPrinter = dialog->GetLimitedPrinter();
    }
    // As with the layout wizard, a printer change is taken over even when the dialog was
    // cancelled.
    if (dialog->IsPrinterChanged()) {
        {
            WaitCursor wait;
            PrinterChanged(doc, dpiX, dpiY);
        }
        host.Repaint();
    }
    dialog.reset();
    if (!ok) return false;

    JobScope job(doc, host, doc.EditorTitle());
    bool failed = true;
    // Releases the background as well, which EndPrintPictures() does not cover. There is no
    // refill, since a design holds no address data.
    auto end = [&] {
        if (doc.BackImage) doc.BackImage->EndPrint();
        EndPrintPictures(doc);
        job.End(failed);
        host.Repaint();
        job.Report();
    };
    if (!job.Begin()) {
        failed = false;
        end();
        return true;
    }
    try {
        WaitCursor wait;
        PrinterService& printer = job.Printer_();
        if (doc.BackImage) doc.BackImage->PreparePrint(doc.PrintOffset);
        for (TDrawRect* o : doc.ZOrderList) o->CalcPrinterRect(doc.PrintOffset, false);
        SetLimitedPrinter(doc.ZOrderList, doc.PrintLimitedPrinter);
        TCanvas& canvas = printer.Canvas();
        // The background goes first so that the placed objects are drawn over it.
        if (doc.BackImage) doc.BackImage->DrawPrinter(canvas, 0, 0);
        DrawBackToFront(doc.ZOrderList, canvas, 0, 0);
        failed = false;
    } catch (...) {
        end();
        throw;
    }
    end();
    return true;
}

}  // namespace qv
