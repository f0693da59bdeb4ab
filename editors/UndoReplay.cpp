/*
 * Records changes to a document's objects with their states before and after, and puts either
 * state back on undo or redo. State and direction 0 mean before, 1 means after.
 * RectChangeRecording gathers the changes of one command into a single history step; UndoExecute
 * moves the history, whose OnReplay handler applies each item through ReplayUndoItem, and then
 * restores the selection of that state. Objects are named by their position in ZOrderList, not by
 * pointer, so a step fits only the drawing order it was recorded in.
 */
#include "UndoReplay.h"

#include <algorithm>

#include <QString>

#include "QtText.h"
#include "SjisLiteral.h"

namespace qv {

namespace {

// A position outside the list gives null, including the -1 that ZIndexOf answers for an object not
// in it.
TDrawRect* ZAt(const PrintDocument& doc, int z) {
    return z >= 0 && z < static_cast<int>(doc.ZOrderList.size()) ? doc.ZOrderList[static_cast<std::size_t>(z)] : nullptr;
}

TDrawRect* FixedAt(const PrintDocument& doc, int i) {
    return i >= 0 && i < static_cast<int>(doc.FixedFrames.size()) ? doc.FixedFrames[static_cast<std::size_t>(i)] : nullptr;
}

void ReplayRect(PrintDocument& doc, std::uint8_t direction, const TRectUndoData& item) {
    TDrawRect* object = nullptr;
    // Outside the design editor a fixed frame can be missing from the drawing order. It is then
    // recorded with ListIndex -1 and found through its index in FixedFrames.
    if (doc.Kind() == EditorKind::Design || item.ListIndex() >= 0)
        object = ZAt(doc, item.ListIndex());
    else
        object = FixedAt(doc, item.ListIndex2());
    if (!object) return;
    // A rectangle recorded for the sender block is the whole block's.
    if (object == doc.SenderBlock.get() && doc.SenderBlock->BlockMode == 0) doc.SenderBlock->BlockMode = 1;
    object->SetLayoutRect(item.GetRect(direction));
}

void ReplayZOrder(PrintDocument& doc, std::uint8_t direction, const TZOrderUndoData& item) {
    // For an entry moved from 2 to 5, undo moves 5 back to 2 and redo moves 2 to 5 again.
    if (direction == 0)
        MoveZOrderEntry(doc.ZOrderList, item.NewIndex(), item.OldIndex());
    else
        MoveZOrderEntry(doc.ZOrderList, item.OldIndex(), item.NewIndex());
}

void ReplayChange(PrintDocument& doc, std::uint8_t direction, TUndoData& item) {
    auto* snapshot = dynamic_cast<TDrawRectUndoData*>(&item);
    if (!snapshot) return;
    const std::uint8_t kind = snapshot->GetKind(direction) & 0x7F;
    // Outside the design editor, snapshots of kinds below dkIllust are not loaded back. The top
    // bit of the stored kind is masked off before the comparison.
    if (doc.Kind() != EditorKind::Design && kind < dkIllust) return;
    TDrawRect* object = ZAt(doc, snapshot->ListIndex());
    if (!object) return;
    object->LoadFromStream(snapshot->GetStream(direction));
    // Set again after loading, so that the object follows the zoom of the view now and not that of
    // the recording.
    object->SetZoom(doc.Zoom);
}

}  // namespace

int ZIndexOf(const PrintDocument& doc, const TDrawRect* object) {
    const auto it = std::find(doc.ZOrderList.begin(), doc.ZOrderList.end(), object);
    return it == doc.ZOrderList.end() ? -1 : static_cast<int>(it - doc.ZOrderList.begin());
}

void StoreSelection(const PrintDocument& doc, TUndoDatas& action, int state) {
    action.SetSelCount(state, static_cast<int>(doc.Selection.size()));
    // An object missing from the drawing order is stored as -1, and UndoExecute leaves it out when
    // it restores the selection.
    for (std::size_t i = 0; i < doc.Selection.size(); ++i) action.SetSel(state, static_cast<int>(i), ZIndexOf(doc, doc.Selection[i]));
    action.SetFocus(state, doc.SelectionIndex);
}

void MarkModified(PrintDocument& doc) {
    doc.Modified = true;
    if (doc.FileName.empty()) return;
    doc.Caption = doc.EditorTitle() + " - " + ToCp932(QString::fromStdString(doc.FileName.stem().string())) + text::Sjis(" (更新)");
}

void MoveZOrderEntry(FrameRefs& list, int from, int to) {
    const int n = static_cast<int>(list.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    // The target is the index in the finished list: moving a in a, b, c, d from 0 to 2 gives b, c,
    // a, d. Swapping the two indexes therefore reverses a move exactly, which the undo relies on.
    TDrawRect* entry = list[static_cast<std::size_t>(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, entry);
}

void ReplayUndoItem(PrintDocument& doc, std::uint8_t actionKind, std::uint8_t direction, TUndoData& item) {
    // Every snapshot was written by this program in the current layout.
    LoadedFileVersion = PrintFileVersion;
    // Added and deleted objects are not handled here and fall through to the default. An item
    // whose type does not fit its kind is ignored.
    switch (actionKind) {
    case kUndoMoved:
        if (auto* rect = dynamic_cast<TRectUndoData*>(&item)) ReplayRect(doc, direction, *rect);
        break;
    case kUndoZOrder:
        if (auto* move = dynamic_cast<TZOrderUndoData*>(&item)) ReplayZOrder(doc, direction, *move);
        break;
    case kUndoChanged:
        ReplayChange(doc, direction, item);
        break;
    default:
        break;
    }
}

void InstallUndoReplay(PrintDocument& doc) {
    // The handler keeps a reference to the document, so the document must stay in place for as
    // long as its history can replay.
    doc.UndoHistory.OnReplay = [&doc](TUndoList&, std::uint8_t kind, std::uint8_t direction, TUndoData& item) {
        ReplayUndoItem(doc, kind, direction, item);
    };
}

bool UndoEnabled(const PrintDocument& doc) { return doc.UndoHistory.CanUndo(); }
bool RedoEnabled(const PrintDocument& doc) { return doc.UndoHistory.CanRedo(); }

bool UndoExecute(PrintDocument& doc, bool redo) {
    if (doc.PreviewMetafile) return false;
    if (redo ? !RedoEnabled(doc) : !UndoEnabled(doc)) return false;
    TUndoList& history = doc.UndoHistory;
    TUndoDatas* action = nullptr;
    int state = 0;
    if (redo) {
        history.Redo();
        // The step just replayed stands at CurrentIndex after an undo, but one above it after a
        // redo.
        action = history.GetItem(history.CurrentIndex() + 1);
        state = 1;
    } else {
        history.Undo();
        action = history.GetItem(history.CurrentIndex());
    }
    if (!action) return false;
    if (action->Kind() == kUndoAdded || action->Kind() == kUndoDeleted)
        if (doc.Hooks.rebuildViewRectList) doc.Hooks.rebuildViewRectList(doc);
    // Rebuilt after the replay, because the stored positions refer to the drawing order of the
    // restored state. Positions without an object are dropped, so the focus is checked against the
    // rebuilt list and becomes -1 if it no longer fits.
    doc.Selection.clear();
    for (int i = 0; i < action->GetSelCount(state); ++i)
        if (TDrawRect* object = ZAt(doc, action->GetSel(state, i))) doc.Selection.push_back(object);
    const int focus = action->GetFocus(state);
    doc.SelectionIndex = focus >= 0 && focus < static_cast<int>(doc.Selection.size()) ? focus : -1;
    MarkModified(doc);
    return true;
}

bool SenderItemMode(const PrintDocument& doc) {
    return doc.Kind() == EditorKind::Design && doc.SenderBlock && doc.SenderBlock->BlockMode == 0 &&
           std::find(doc.Selection.begin(), doc.Selection.end(), doc.SenderBlock.get()) != doc.Selection.end();
}

// The choice between snapshots and plain rectangles is made once here, so later selection changes
// cannot mix the two within one step.
RectChangeRecording::RectChangeRecording(PrintDocument& doc) : doc_(doc), snapshots_(SenderItemMode(doc)) {}

// Further calls do nothing, so the selection kept is the one from the first call. Change also
// calls this, which makes an explicit start optional.
void RectChangeRecording::Start() {
    if (action_) return;
    action_ = std::make_unique<TUndoDatas>(snapshots_ ? kUndoChanged : kUndoMoved);
    StoreSelection(doc_, *action_, 0);
}

void RectChangeRecording::Change(TDrawRect& object, int fixedIndex, const std::function<void()>& change) {
    Start();
    const int z = ZIndexOf(doc_, &object);
    // The count before adding is the index of the new item, so the state after the change goes
    // into the same item as the state before it. The change itself must run through the callback,
    // between the two.
    const int item = action_->GetCount();
    if (snapshots_) {
        action_->AddDrawRect(object, z, -1, 0);
        change();
        action_->SetObjectState(item, object, 1);
    } else {
        action_->AddRect(object.GetLayoutRect(), z, fixedIndex, 0);
        change();
        action_->SetRect(item, object.GetLayoutRect(), 1);
    }
}

void RectChangeRecording::Finish() {
    // If nothing was started, no empty step reaches the history. Otherwise the history takes over
    // ownership of the step.
    if (!action_) return;
    StoreSelection(doc_, *action_, 1);
    doc_.UndoHistory.Add(std::move(action_));
}

}  // namespace qv
