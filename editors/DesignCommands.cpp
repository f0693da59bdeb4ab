/*
 * Carries out the design editor's background and sender-block commands on the window's
 * PrintDocument and binds them to its actions. A recorded command opens a TUndoDatas group in
 * doc_.UndoGroup, puts in the objects it touches, and moves the group into UndoHistory at the end;
 * state 0 is taken before a change and state 1 after it, so the order of steps matters.
 * DefaultSender lives beside the block: it seeds a new block and takes settings back through
 * BlockToDefault. Screen updates go through the optional service callbacks.
 */
#include "editors/DesignCommands.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QObject>

#include "editors/AddressFillWindow.h"
#include "editors/DesignForm.h"
#include "editors/EditorActions.h"
#include "platform/QtText.h"
#include "editors/SenderFill.h"
#include "platform/text/SjisLiteral.h"
#include "editors/document/UndoReplay.h"

namespace qv {

namespace {

}  // namespace

DesignCommands::DesignCommands(PrintDocument& doc, IEditorDialogs& dialogs, DesignCommandServices services)
    : doc_(doc), dialogs_(dialogs), services_(std::move(services)) {}

// ---- shared steps ----

void DesignCommands::NewGroup(std::uint8_t kind) { doc_.UndoGroup = std::make_unique<TUndoDatas>(kind); }

int DesignCommands::ZIndex(const TDrawRect* object) const { return ZIndexOf(doc_, object); }

// NewGroup must have run first, since the group is dereferenced here; after the group has moved
// into the history there is none to store into.
void DesignCommands::StoreSelection(int state) { qv::StoreSelection(doc_, *doc_.UndoGroup, state); }

// Returns the entry's position in the group, which SetObjectState needs later to attach the
// after-state to the same object. The first object recorded in a new group gets 0, which is why
// some callers pass a literal 0.
int DesignCommands::Record(const TDrawRect& object, int listIndex) {
    doc_.UndoGroup->AddDrawRect(object, ZIndex(&object), listIndex, 0);
    return doc_.UndoGroup->GetCount() - 1;
}

void DesignCommands::MarkModified() {
    qv::MarkModified(doc_);
    if (services_.captionChanged) services_.captionChanged();
}

void DesignCommands::Repaint() {
    if (services_.repaint) services_.repaint();
}

// Assign copies the whole block, so the frame and the upside-down setting are put back afterwards;
// reversing the order would let the block's own values through. The default is written outside the
// undo group.
void DesignCommands::BlockToDefault(const TSenderRect& block) {
    if (!doc_.DefaultSender) doc_.DefaultSender = std::make_unique<TSenderRect>();
    doc_.DefaultSender->Assign(block);
    doc_.DefaultSender->Frame().Reset();
    if (block.GetUpsideDown()) doc_.DefaultSender->SetUpsideDown(0);
    doc_.DefaultsChanged = true;
}

bool DesignCommands::SenderCurrent() const {
    const TDrawRect* current = doc_.CurrentObject();
    return current && doc_.SenderBlock && current == doc_.SenderBlock.get();
}

// ---- background ----

void DesignCommands::BackImage() {
    if (!doc_.BackImage) return;
    auto dialog = dialogs_.BackImageDialog();
    if (!dialog) return;
    dialog->SetBackImage(*doc_.BackImage);
    if (dialog->Execute() == kModalCancel) return;
    Repaint();
    NewGroup(ukChange);
    // The old background can still be recorded after the dialog has closed, because the dialog's
    // changes reach the document only with the Assign below. Recording this late also means that a
    // cancel leaves no group to discard.
    doc_.UndoGroup->AddBackImage(*doc_.BackImage, 0);
    doc_.BackImage->Assign(dialog->BackImage());
    doc_.BackImage->SetZoom(doc_.Zoom);
    doc_.UndoGroup->SetObjectState(0, *doc_.BackImage, 1);
    doc_.UndoHistory.Add(std::move(doc_.UndoGroup));
    dialog.reset();
    MarkModified();
    Repaint();
}

void DesignCommands::BackClear() {
    if (!doc_.BackImage || doc_.BackImage->Kind() == kBackNone) return;
    NewGroup(ukChange);
    doc_.UndoGroup->AddBackImage(*doc_.BackImage, 0);
    StoreSelection(0);
    doc_.BackImage->Clear();
    doc_.UndoGroup->SetObjectState(0, *doc_.BackImage, 1);
    StoreSelection(1);
    doc_.UndoHistory.Add(std::move(doc_.UndoGroup));
    MarkModified();
    Repaint();
}

// ---- the sender block ----

bool DesignCommands::SenderEnabled() const {
    // Without a list window there is no sender count to ask for, so the command stays disabled.
    return doc_.LayoutReady && services_.list && services_.list->GetSenderCount() > 0 && !doc_.SenderBlock;
}

void DesignCommands::Sender() {
    if (doc_.SenderBlock) return;
    auto block = std::make_unique<TSenderRect>();
    if (doc_.DefaultSender) block->Assign(*doc_.DefaultSender);
    // A default that never had its items placed would give a block that shows nothing: it
    // starts from the standard arrangement instead.
    bool placed = false;
    // One item with a non-empty rectangle is enough to keep the default's arrangement; the reset
    // happens only when all kSenderItemCount rectangles are empty.
    for (int e = 0; e < kSenderItemCount; ++e) placed = placed || !block->ItemRect(e).IsEmpty();
    if (!placed) block->ResetItemRect(-1);
    if (services_.senderLayoutChecked) services_.senderLayoutChecked(false);
    const TRect start = block->GetHorizontal() == 1 ? kNewHorizontalSenderRect : kNewVerticalSenderRect;
    block->SetLayoutRect(FitNewRect(start, doc_.PaperPixelWidth, doc_.PaperPixelHeight));
    block->RecalcFontHeights();
    block->SetZoom(doc_.Zoom);
    const GridSnap grid = services_.grid ? services_.grid() : GridSnap{};
    // The grid works on the screen rectangle, which depends on the zoom, so this step has to
    // follow SetZoom.
    if (grid.Active()) block->SetScreenRect(SnapOutward(block->GetScreenRect(), grid.pitch));

    // The raw pointer is taken before the move below empties block; the z-order, the frame list
    // and the selection all refer to the object through it, while the document owns it.
    TSenderRect* added = block.get();
    doc_.SenderBlock = std::move(block);
    // The fill reads doc_.SenderBlock and does nothing while that is null, so it has to come after
    // the block is handed to the document.
    FillSenderBlock();
    doc_.ZOrderList.insert(doc_.ZOrderList.begin(), added);
    doc_.ViewRectList.push_back({text::Sjis("差出人情報"), added});

    NewGroup(ukAdd);
    // An added object has no earlier state, so it goes in directly as state 1. The 0 before it is
    // the z-order position, matching the insertion at the front of ZOrderList.
    doc_.UndoGroup->AddDrawRect(*added, 0, -1, 1);
    doc_.Selection = {added};
    doc_.SelectionIndex = 0;
    StoreSelection(1);
    doc_.UndoHistory.Add(std::move(doc_.UndoGroup));
    // The block was appended last, so its entry is size minus one: with three entries in
    // ViewRectList, index 2 is chosen.
    if (services_.chooseViewRect) services_.chooseViewRect(static_cast<int>(doc_.ViewRectList.size()) - 1);
    if (doc_.Hooks.updateObjectActions) doc_.Hooks.updateObjectActions(doc_);
    MarkModified();
    Repaint();
}

void DesignCommands::SenderEdit() {
    IEditorTable* table = services_.senderTable;
    // The sender table stays open for the whole command, however it ends.
    struct Opened {
        IEditorTable* t;
        ~Opened() {
            // Close runs only if Open succeeded, which keeps the module's open count balanced on
            // the early return as well.
            if (t) t->Close();
        }
    } opened{table && table->Open() ? table : nullptr};

    if (!doc_.DefaultSender) doc_.DefaultSender = std::make_unique<TSenderRect>();
    TSenderRect& def = *doc_.DefaultSender;
    IEditorAddressList* list = services_.list;
    const auto senderCount = [list] { return list ? list->GetSenderCount() : 0; };

    int result = kModalCancel;
    if (auto form = dialogs_.SenderForm()) {
        std::int32_t recNo = 0;
        // Translates the default's title into a record number for the form. The first matching
        // title wins, and recNo stays 0 when none matches.
        for (int i = 0; i < senderCount(); ++i)
            if (list->GetSenderTitle(i) == def.SenderTitle) {
                recNo = list->GetSenderRecNo(i);
                break;
            }
        form->SetSenderRecNo(recNo);
        result = form->Execute();
        // The list is reloaded even after a cancel, and before the lookup below, so that a sender
        // added in the form can be found by its record number. senderCount asks the list again
        // each time, so the loop runs over the new length.
        if (list) list->LoadSenderList();
        if (result == kModalOk) {
            const std::int32_t chosen = form->GetSenderRecNo();
            for (int i = 0; i < senderCount(); ++i)
                if (list->GetSenderRecNo(i) == chosen) {
                    def.SenderTitle = list->GetSenderTitle(i);
                    break;
                }
            doc_.DefaultsChanged = true;
        }
    }
    // Without a layout the choice above still stays in DefaultSender; only the work on the block
    // is skipped.
    if (!doc_.LayoutReady) return;

    Repaint();
    // An existing block is updated whatever the form returned. A new one is added only after OK,
    // and then starts with the title just stored in the default.
    if (TSenderRect* block = doc_.SenderBlock.get()) {
        doc_.Selection = {block};
        doc_.SelectionIndex = 0;
        NewGroup(ukChange);
        Record(*block, -1);
        StoreSelection(0);
        block->SenderTitle = def.SenderTitle;
        doc_.UndoGroup->SetObjectState(0, *block, 1);
        StoreSelection(1);
        doc_.UndoHistory.Add(std::move(doc_.UndoGroup));
        FillSenderBlock();
        // The block may now show another sender: without this the change would be lost at close.
        MarkModified();
        Repaint();
    } else if (result == kModalOk) {
        Sender();
    }
    Repaint();
}

void DesignCommands::SenderSet() {
    if (!SenderCurrent()) return;
    TSenderRect& block = *doc_.SenderBlock;
    auto dialog = dialogs_.SenderSettingDialog(
        [this](TSenderRect& preview, std::int32_t recNo, const TDataFormSetting& format) {
            FillPreview(preview, recNo, format);
        });
    if (!dialog) return;
    dialog->SetSenderRect(block);
    dialog->SetScale(gPaperScale);
    dialog->SetDataForm(doc_.DataFormSetting);

    NewGroup(ukChange);
    // The before-state is recorded ahead of the dialog, so a cancel has to drop the open group.
    // The block must be the first entry, because its after-state is set below at index 0.
    Record(block, -1);
    StoreSelection(0);
    if (dialog->Execute() == kModalCancel) {
        doc_.UndoGroup.reset();
        return;
    }
    if (block.BlockMode == 0) {
        block.BlockMode = 1;
        if (services_.senderLayoutChecked) services_.senderLayoutChecked(false);
    }
    const TRect kept = block.GetBlockLayoutRect();
    block.Assign(dialog->SenderRect());
    const TRect taken = block.GetBlockLayoutRect();
    // The block keeps its top left corner and takes only its size from the dialog. A block kept at
    // {50, 50, 275, 200} with a dialog rectangle 180 wide and 120 high becomes {50, 50, 230, 170}.
    block.SetLayoutRect({kept.Left, kept.Top, kept.Left + taken.Width(), kept.Top + taken.Height()});
    block.SetZoom(doc_.Zoom);
    BlockToDefault(block);
    doc_.UndoGroup->SetObjectState(0, block, 1);
    dialog.reset();
    Repaint();
    FillSenderBlock();

    // The other selected pictures and texts take the block's frame, the texts its font and
    // writing direction as well.
    for (std::size_t i = 0; i < doc_.Selection.size(); ++i) {
        // SenderCurrent held at the start, so the object at SelectionIndex is the block itself,
        // already recorded and changed above.
        if (static_cast<int>(i) == doc_.SelectionIndex) continue;
        TDrawRect* object = doc_.Selection[i];
        if (auto* picture = dynamic_cast<TIllustRect*>(object)) {
            const int item = Record(*picture, FreeListIndex(doc_, picture));
            picture->Frame().Assign(block.Frame());
            doc_.UndoGroup->SetObjectState(item, *picture, 1);
        } else if (auto* text = dynamic_cast<TWordRect*>(object)) {
            const int item = Record(*text, FreeListIndex(doc_, text));
            if (text->Horizontal() != block.GetHorizontal()) {
                text->SetHorizontal(block.GetHorizontal());
                const TRect r = text->GetLayoutRect();
                // A change of writing direction swaps width and height around the fixed top left
                // corner: {10, 20, 110, 50}, 100 by 30, becomes {10, 20, 40, 120}. SetZoom follows
                // so that the screen side is worked out from the new layout rectangle.
                text->SetLayoutRect({r.Left, r.Top, r.Left + r.Height(), r.Top + r.Width()});
                text->SetZoom(doc_.Zoom);
            }
            text->SetFont(block.GetFont());
            text->Frame().Assign(block.Frame());
            doc_.UndoGroup->SetObjectState(item, *text, 1);
        }
    }
    StoreSelection(1);
    doc_.UndoHistory.Add(std::move(doc_.UndoGroup));
    MarkModified();
    Repaint();
}

bool DesignCommands::SenderLayoutChecked() const { return doc_.SenderBlock && doc_.SenderBlock->BlockMode == 0; }

void DesignCommands::SenderLayout() {
    if (!SenderCurrent()) return;
    TSenderRect& block = *doc_.SenderBlock;
    // Mode 0 is item by item, 1 the whole block. The switch is not recorded for undo and does not
    // mark the document modified.
    block.BlockMode = block.BlockMode == 0 ? 1 : 0;
    if (services_.senderLayoutChecked) services_.senderLayoutChecked(block.BlockMode == 0);
    if (block.BlockMode == 0) {
        // Item handling works on the block alone, so other selected objects are dropped from the
        // selection.
        doc_.Selection = {&block};
        doc_.SelectionIndex = 0;
    }
    Repaint();
}

void DesignCommands::SenderDef() {
    TSenderRect* block = doc_.SenderBlock.get();
    if (!block) return;
    NewGroup(ukChange);
    doc_.UndoGroup->AddDrawRect(*block, ZIndex(block), 0, 0);
    StoreSelection(0);
    block->ResetItemRect(-1);
    doc_.UndoGroup->SetObjectState(0, *block, 1);
    StoreSelection(1);
    // Runs after the reset, so the default takes over the standard arrangement and later new
    // blocks start from it.
    BlockToDefault(*block);
    doc_.UndoHistory.Add(std::move(doc_.UndoGroup));
    MarkModified();
    Repaint();
}

// ---- the fill ----

void DesignCommands::FillSenderBlock() {
    if (!doc_.SenderBlock) return;
    qv::FillSenderBlock(*doc_.SenderBlock, services_.senderTable, DesignFillRules(doc_, services_.telHyphen),
                    doc_.DefaultSender.get());
}

void DesignCommands::FillPreview(TSenderRect& block, std::int32_t senderRecNo, const TDataFormSetting& format) {
    FillRules rules = DesignFillRules(doc_, services_.telHyphen);
    // Only this local copy of the rules takes the dialog's format, so a preview shows settings not
    // yet accepted.
    rules.format = format;
    FillSenderBlockByRecNo(block, services_.senderTable, senderRecNo, rules);
}

// ---- the window ----

namespace {

constexpr int kGridPitches[4] = {0, 15, 25, 35};

class DesignCommandsHolder final : public QObject {
public:
    // The window is the QObject parent, so the commands, which hold references to its document and
    // dialogs, are deleted with it.
    DesignCommandsHolder(TDesignForm& window, DesignCommandServices services)
        : QObject(&window), commands(window.Document(), window.Dialogs(), std::move(services)) {
        setObjectName("DesignCommandsHolder");
    }
    DesignCommands commands;
};

}  // namespace

DesignCommands* DesignCommandsOf(TDesignForm& window) {
    auto* holder = window.findChild<DesignCommandsHolder*>("DesignCommandsHolder", Qt::FindDirectChildrenOnly);
    return holder ? &holder->commands : nullptr;
}

void InstallDesignCommands(TDesignForm& window) {
    TDesignForm* w = &window;
    const DataFillServices program = ProgramDataFillServices(&window);
    DesignCommandServices s;
    s.senderTable = program.senderTable;
    s.list = program.list;
    s.telHyphen = program.telHyphen;
    s.grid = [w] {
        GridSnap grid;
        // If more than one grid action is checked, the highest kind wins; kind 2, for example,
        // gives a pitch of 25.
        for (int kind = 0; kind < 4; ++kind)
            if (QAction* a = w->Action(kGridActionNames[kind]); a && a->isChecked()) grid.kind = kind;
        grid.pitch = kGridPitches[grid.kind];
        QAction* adjust = w->Action("actAdjustGrid");
        grid.adjust = adjust && adjust->isChecked();
        return grid;
    };
    s.chooseViewRect = [w](int index) {
        // An index the box does not have yet is ignored, which leaves the current choice standing.
        if (auto* box = w->findChild<QComboBox*>("cbxViewRect"); box && index < box->count()) box->setCurrentIndex(index);
    };
    s.repaint = [w] {
        // update() only schedules a paint, so several Repaint calls within one command merge into
        // one.
        if (auto* card = w->findChild<QWidget*>("pnlCard")) card->update();
    };
    s.captionChanged = [w] { w->setWindowTitle(FromCp932(w->Document().Caption)); };
    s.senderLayoutChecked = [w](bool on) {
        if (QAction* a = w->Action("actSenderLayout")) a->setChecked(on);
    };
    InstallDesignCommands(window, std::move(s));
}

DesignCommands& InstallDesignCommands(TDesignForm& window, DesignCommandServices services) {
    // A second install replaces the first. The lambdas below capture the commands by reference, so
    // the hook and every action bound here must be set again, or they would refer to the deleted
    // holder.
    delete window.findChild<DesignCommandsHolder*>("DesignCommandsHolder", Qt::FindDirectChildrenOnly);
    auto* holder = new DesignCommandsHolder(window, std::move(services));
    DesignCommands& c = holder->commands;
    PrintDocument& doc = window.Document();
    doc.Hooks.fillFrames = [&c](PrintDocument&) { c.FillSenderBlock(); };

    using C = TEditorWindow::EditorCommand;
    auto ready = [&doc] { return doc.LayoutReady; };
    auto senderCurrent = [&c] { return c.SenderCurrent(); };
    window.SetCommand("actBackImage", C{[&c] { c.BackImage(); }, ready, {}, {}});
    window.SetCommand("pmiBackClear", C{[&c] { c.BackClear(); }, ready, {}, {}});
    window.SetCommand("actSender", C{[&c] { c.Sender(); }, [&c] { return c.SenderEnabled(); }, {}, {}});
    window.SetCommand("actSenderEdit", C{[&c] { c.SenderEdit(); }, ready, {}, {}});
    window.SetCommand("actSenderSet", C{[&c] { c.SenderSet(); }, senderCurrent, {}, senderCurrent});
    // The check mark follows the block's handling, whoever changed it.
    window.SetCommand("actSenderLayout",
                      C{[&c] { c.SenderLayout(); }, senderCurrent, [&c] { return c.SenderLayoutChecked(); }, senderCurrent});
    window.SetCommand("pmiSenderDef", C{[&c] { c.SenderDef(); }, [&doc] { return doc.SenderBlock != nullptr; }, {}, {}});
    return c;
}

}  // namespace qv
