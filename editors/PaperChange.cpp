/*
 * Asks for another paper in the editor's dialog and moves a document onto it. AskPaperChange only
 * collects the answer; ApplyPaperChange writes it into the document and makes the move, the design
 * editor taking the shorter path of ApplyDesignChange. On the longer path the fixed frames leave
 * ZOrderList before the free objects are scaled or pulled back, and return in front once their
 * areas and the barcode are settled. Both paths end in FinishChange, which empties the undo
 * history. InstallPaperCommand ties this to a window, for actFormat and for a document that lacks
 * its paper.
 */
#include "editors/PaperChange.h"

#include <algorithm>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "printdialogs/core/EditorContracts.h"
#include "editors/EditorWindow.h"
#include "platform/MessageBoxService.h"
#include "editors/document/PaperLoad.h"
#include "editors/PrintableRect.h"
#include "editors/ProgramServices.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "editors/document/UndoReplay.h"

namespace qv {

namespace {

// 105 at factor 0.5 is 52.5 and gives 53; -105 gives -53.
int Scaled(int value, double factor) { return static_cast<int>(RoundHalfAway(static_cast<long double>(value) * factor)); }

// The shift that brings [low, high) into [0, extent): from the left when it sticks out there,
// else onto the right edge, or to 0 when it is longer than the paper.
int PullBack(int low, int high, int extent) {
    // Tested first, so [-10, 450) on an extent of 400 moves to [0, 460) and still runs past the
    // far edge.
    if (low < 0) return -low;
    // With an extent of 400, [350, 450) moves to [300, 400), while [50, 500) is longer than the
    // paper and moves to start at 0.
    if (high > extent) return high - low > extent ? -low : extent - high;
    return 0;
}

bool Listed(const FrameRefs& list, const TDrawRect* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// The fixed frames the editor shows in front of the free objects, in their order.
FrameRefs PlacedFixedFrames(const PrintDocument& doc) {
    // The design editor matches neither branch and gets an empty list. The address branch indexes
    // slots up to 8 directly, so AutoFrames must be filled before the call.
    FrameRefs front;
    const auto& set = doc.AutoFrames;
    const auto placed = [](const TDrawRect* f) { return f && f->Visible() != 0; };
    if (doc.Kind() == EditorKind::Address) {
        // DisplaySides 0 shows both groups of slots, 1 only the first, 2 only the second. The
        // leading three of a group are listed even when hidden, the slots after them only when
        // visible.
        if (doc.DisplaySides == 0 || doc.DisplaySides == 1) {
            for (std::size_t i : {0u, 1u, 2u}) front.push_back(set[i].get());
            if (placed(set[3].get())) front.push_back(set[3].get());
        }
        if (doc.DisplaySides == 0 || doc.DisplaySides == 2) {
            for (std::size_t i : {4u, 5u, 6u}) front.push_back(set[i].get());
            for (std::size_t i : {7u, 8u})
                if (placed(set[i].get()) && !Listed(front, set[i].get())) front.push_back(set[i].get());
        }
    } else if (doc.Kind() == EditorKind::Label) {
        for (std::size_t i : {0u, 1u, 2u}) front.push_back(set[i].get());
        for (const auto& f : set)
            if (dynamic_cast<TAdditionRect*>(f.get()) && placed(f.get())) front.push_back(f.get());
        // The barcode comes last, and only on label paper; on a card it stays out of the drawing
        // order.
        TBarcodeRect* barcode = doc.Barcode(false);
        if (doc.PaperFormat.Kind == pkLabel && placed(barcode)) front.push_back(barcode);
    }
    return front;
}

// The default positions and the writing direction of the paper for the first count frames of set.
void TakeAreas(OwnedFrames& set, const TRect* areas, std::int32_t count, std::size_t limit, std::uint8_t direction) {
    // Clamped before it becomes unsigned, since a negative count would turn into a huge one. A
    // count of 20 with limit 13 and 9 frames sets 9 areas.
    const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, std::int32_t(limit)));
    for (std::size_t i = 0; i < n && i < set.size(); ++i) {
        TDrawRect* frame = set[i].get();
        if (auto* b = dynamic_cast<TBarcodeRect*>(frame)) {
            b->SetHorizontal(direction);
        } else if (auto* m = dynamic_cast<TMetaRect*>(frame)) {
            m->SetHorizontal(direction);
            m->RecalcFontHeight();
        }
        frame->SetLayoutRect(areas[i]);
    }
}

// Fits the barcode to the new paper. It is emptied and hidden where none is wanted or only the
// sender side is shown; otherwise its size index is lowered to the paper's but not raised: with
// BarcodeSize 2, index 4 becomes 2 and index 1 stays.
void CheckBarcode(PrintDocument& doc) {
    TBarcodeRect* barcode = doc.Barcode(false);
    if (!barcode || barcode->Visible() == 0) return;
    if (doc.Kind() == EditorKind::Label && doc.PaperFormat.Kind != pkLabel) return;
    const bool clear = doc.NoBarcode != 0 || (doc.Kind() == EditorKind::Address && doc.DisplaySides == 2);
    if (clear) {
        barcode->ClearBarcode();
        barcode->SetVisible(0);
    } else if (doc.BarcodeSize < barcode->SizeIndex()) {
        barcode->SetSizeIndex(doc.BarcodeSize);
    }
}

// Only the drawing order forgets the frames. The two sets still own them, so ApplyPaperChange can
// list them again.
void RemoveFixedFrames(PrintDocument& doc) {
    // Both sets go, not only the active one: a frame of the other set left in the drawing order
    // would be scaled and kept as if it were a free object.
    const auto fixed = [&doc](const TDrawRect* o) {
        for (const OwnedFrames* set : {&doc.AutoFrames, &doc.ManualFrames})
            for (const auto& f : *set)
                if (f.get() == o) return true;
        return false;
    };
    std::erase_if(doc.ZOrderList, fixed);
}

// Both callers run DerivePaperState first, because the pull-back reads the pixel size from the
// document and not from the arguments.
void MoveOntoPaper(PrintDocument& doc, int oldWidth, int oldHeight, int newWidth, int newHeight) {
    if (doc.ZOrderList.empty() || (newWidth == oldWidth && newHeight == oldHeight)) return;
    // A document that had no paper size has nothing to scale from.
    const bool canScale = oldWidth > 0 && oldHeight > 0;
    // Any answer but Yes takes the pull-back, as does a document without an old size, which is not
    // asked. The factors are separate for each axis: from 1000 x 1500 to 2000 x 1500 they are 2
    // and 1, so objects grow wider but not taller.
    if (canScale && ShowMsgBoxPos(doc.MessageOwner, text::Sjis("配置されている枠を、新しい用紙にあわせて拡大/縮小しますか？　"),
                                  "", MB_YESNO | MB_ICONQUESTION) == IDYES)
        ScaleObjects(doc.ZOrderList, double(newWidth) / oldWidth, double(newHeight) / oldHeight);
    else
        PullBackObjects(doc.ZOrderList, doc.PaperPixelWidth, doc.PaperPixelHeight);
}

// The paper change records no undo step, and older steps hold object states from the old paper, so
// the history and the open group are dropped. Zoom is reset before layoutView runs, so the hook
// does not see the old paper's zoom.
void FinishChange(PrintDocument& doc) {
    doc.UndoHistory.Clear();
    doc.UndoGroup.reset();
    MarkModified(doc);
    doc.Zoom = 0;
    if (doc.Hooks.layoutView) doc.Hooks.layoutView(doc);
}

PaperChangeResult ApplyDesignChange(PrintDocument& doc, const PaperAnswer& answer) {
    if (answer.paperId == doc.PaperId) return PaperChangeResult::Unchanged;
    // Taken before DesignPaper is overwritten, since the scaling factors need the old size.
    const int oldWidth = doc.DesignPaper.Width, oldHeight = doc.DesignPaper.Height;
    doc.PaperId = answer.paperId;
    doc.DesignPaper = answer.design;
    DerivePaperState(doc);
    MoveOntoPaper(doc, oldWidth, oldHeight, doc.DesignPaper.Width, doc.DesignPaper.Height);
    doc.BackImage->SetPaperSize({doc.DesignPaper.Width, doc.DesignPaper.Height});
    doc.BackImage->SetRect(doc.PrintableRect);
    FinishChange(doc);
    return PaperChangeResult::Changed;
}

}  // namespace

// Scales the four edges rather than a corner and a size, so frames that share an edge still share
// it: an edge at 105 scaled by 0.5 becomes 53 in both.
void ScaleObjects(const FrameRefs& objects, double fx, double fy) {
    for (TDrawRect* o : objects) {
        const TRect r = o->GetLayoutRect();
        o->SetLayoutRect({Scaled(r.Left, fx), Scaled(r.Top, fy), Scaled(r.Right, fx), Scaled(r.Bottom, fy)});
    }
}

void PullBackObjects(const FrameRefs& objects, int width, int height) {
    // Each object is shifted on its own, so distances between objects can change. One already on
    // the paper is not written.
    for (TDrawRect* o : objects) {
        const TRect r = o->GetLayoutRect();
        const int dx = PullBack(r.Left, r.Right, width), dy = PullBack(r.Top, r.Bottom, height);
        if (dx != 0 || dy != 0) o->SetLayoutRect({r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy});
    }
}

// Leaves the document as it is. The address and label cases fill choice, which is copied into the
// answer after the switch; the design case has its own paper type and returns at once.
std::optional<PaperAnswer> AskPaperChange(PrintDocument& doc, IEditorDialogs& dialogs) {
    PaperAnswer answer;
    TPaperChoice choice;
    switch (doc.Kind()) {
    case EditorKind::Address: {
        auto dialog = dialogs.NewLayoutDialog();
        dialog->SetChangeMode(true);
        dialog->SetFormatId(doc.PaperId);
        if (doc.DisplaySides == 2) dialog->SetSenderSide(true);
        if (dialog->Execute() != kModalOk) return std::nullopt;
        choice = dialog->PaperChoice();
        answer.displaySides = AddressDisplaySides(choice.PaperFormat, dialog->IsSenderSide());
        break;
    }
    case EditorKind::Label: {
        auto dialog = dialogs.NewLabelDialog();
        dialog->SetPaperKind(doc.IsCard() ? pkCard : pkLabel);
        dialog->SetChangeMode(true);
        dialog->SetFormatId(doc.PaperId);
        dialog->SetSenderData(doc.DisplaySides == 2);
        if (dialog->Execute() != kModalOk) return std::nullopt;
        choice = dialog->PaperChoice();
        answer.horizontal = dialog->IsHorizontal() ? 1 : 0;
        // A label answer is 2 with sender data and 1 without; 0 does not come from here.
        answer.displaySides = dialog->IsSenderData() ? 2 : 1;
        break;
    }
    case EditorKind::Design: {
        auto dialog = dialogs.NewDesignDialog();
        dialog->SetChangeMode(true);
        dialog->SetPaperIndex(doc.PaperId);
        if (dialog->Execute() != kModalOk) return std::nullopt;
        answer.paperId = dialog->PaperIndex();
        dialog->GetPaper(answer.design);
        return answer;
    }
    }
    answer.paperId = choice.FormatId;
    answer.format = choice.PaperFormat;
    answer.grid = choice.PaperGrid;
    answer.noBarcode = choice.NoBarcode;
    answer.barcodeSize = choice.BarcodeSize;
    return answer;
}

PaperChangeResult ApplyPaperChange(PrintDocument& doc, const PaperAnswer& answer) {
    if (doc.Kind() == EditorKind::Design) return ApplyDesignChange(doc, answer);

    // The fields below are overwritten before the comparison, and MoveOntoPaper needs the old
    // size, so the old values are kept here.
    const std::int32_t oldId = doc.PaperId;
    const std::uint8_t oldSides = doc.DisplaySides;
    const int oldWidth = doc.PaperFormat.Width, oldHeight = doc.PaperFormat.Height;
    doc.PaperId = answer.paperId;
    doc.PaperFormat = answer.format;
    doc.PaperGrid = answer.grid;
    doc.NoBarcode = answer.noBarcode ? 1 : 0;
    doc.BarcodeSize = answer.barcodeSize;
    doc.DisplaySides = answer.displaySides;
    if (doc.Kind() == EditorKind::Label) doc.Horizontal = answer.horizontal;
    if (doc.Kind() == EditorKind::Address) doc.SenderChecked = doc.DisplaySides == 0 || doc.DisplaySides == 2;
    if (doc.PaperId == oldId && doc.DisplaySides == oldSides) return PaperChangeResult::Unchanged;

    // The order matters: MoveOntoPaper must find the new pixel size in the document and only free
    // objects in ZOrderList, or fixed frames would be scaled too.
    DerivePaperState(doc);
    RemoveFixedFrames(doc);
    MoveOntoPaper(doc, oldWidth, oldHeight, doc.PaperFormat.Width, doc.PaperFormat.Height);

    // The document always comes back in the automatic layout.
    doc.Loading = true;
    // When the layout is already automatic, FixedFrames is rebuilt here instead. Its entries are
    // plain pointers to frames that AutoFrames owns.
    if (doc.ManualLayout != 0) {
        doc.SetManualLayout(0);
    } else {
        doc.FixedFrames.clear();
        for (auto& f : doc.AutoFrames) doc.FixedFrames.push_back(f.get());
    }
    doc.Loading = false;

    // Labels follow the direction chosen in the dialog, address paper its own Direction, reduced
    // to 0 or 1.
    const std::uint8_t direction = doc.Kind() == EditorKind::Label ? doc.Horizontal
                                                                   : static_cast<std::uint8_t>(doc.PaperFormat.Direction != 0 ? 1 : 0);
    TakeAreas(doc.AutoFrames, doc.PaperFormat.AutoAreas, doc.PaperFormat.AutoAreaCount, 13, direction);
    // The manual frames get their areas too, although the automatic layout is now the active one.
    TakeAreas(doc.ManualFrames, doc.PaperFormat.ManualAreas, doc.PaperFormat.ManualAreaCount, 22, direction);
    // Must come before PlacedFixedFrames, which tests visibility, because the barcode may be
    // hidden here.
    CheckBarcode(doc);

    // ZOrderList holds no fixed frames at this point, so putting them ahead lists none twice.
    FrameRefs order = PlacedFixedFrames(doc);
    order.insert(order.end(), doc.ZOrderList.begin(), doc.ZOrderList.end());
    doc.ZOrderList = std::move(order);

    if (doc.Hooks.fillFrames) doc.Hooks.fillFrames(doc);
    doc.Selection.clear();
    doc.SelectionIndex = -1;
    if (doc.Hooks.rebuildViewRectList) doc.Hooks.rebuildViewRectList(doc);
    FinishChange(doc);
    return PaperChangeResult::Changed;
}

PaperChangeResult ChangePaper(PrintDocument& doc, IEditorDialogs& dialogs) {
    const std::optional<PaperAnswer> answer = AskPaperChange(doc, dialogs);
    if (!answer) return PaperChangeResult::Cancelled;
    return ApplyPaperChange(doc, *answer);
}

PaperChangeResult ChangeMissingPaper(PrintDocument& doc, IEditorDialogs& dialogs) {
    const PaperChangeResult result = ChangePaper(doc, dialogs);
    if (result == PaperChangeResult::Cancelled) doc.CloseDocument();
    return result;
}

void InstallPaperCommand(TEditorWindow& window, IEditorDialogs& dialogs, IEditorPrinter* printer) {
    // Static, so the pointer kept by the hook stays valid after this function returns. The window,
    // the dialogs and a printer passed in are kept by address and must outlive the hooks.
    static ProgramPrinter programPrinter;
    IEditorPrinter* target = printer ? printer : &programPrinter;
    PrintDocument& doc = window.Document();
    doc.Hooks.updatePrintableRect = [target](PrintDocument& d) { UpdatePrintableRect(d, *target); };

    TEditorWindow* w = &window;
    IEditorDialogs* d = &dialogs;
    // A file read without its paper: the paper dialog, or the document closes.
    doc.Hooks.changePaper = [w, d](PrintDocument& document) {
        // The title and actions are refreshed after a cancel too, when the document has just been
        // closed.
        ChangeMissingPaper(document, *d);
        w->setWindowTitle(FromCp932(document.Caption));
        w->UpdateActions();
    };
    const auto ready = [w] { return w->Document().LayoutReady; };
    window.SetCommand("actFormat", TEditorWindow::EditorCommand{
                                       [w, d, ready] {
                                           if (!ready()) return;
                                           // Asks and applies in two steps instead of calling
                                           // ChangePaper, so the window is repainted after the
                                           // dialog and before the scaling question can come up.
                                           const std::optional<PaperAnswer> answer = AskPaperChange(w->Document(), *d);
                                           if (!answer) return;
                                           w->repaint();
                                           if (ApplyPaperChange(w->Document(), *answer) != PaperChangeResult::Changed) return;
                                           w->setWindowTitle(FromCp932(w->Document().Caption));
                                           w->UpdateActions();
                                       },
                                       ready,
                                       {},
                                       {}});
}

}  // namespace qv
