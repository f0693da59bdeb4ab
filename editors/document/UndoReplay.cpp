/*
 * Carries undo and redo into a print document. UndoExecute picks the next recorded action, has
 * ReplayFits run its indexes against copies of the document's lists, and then lets the history
 * call back into ReplayUndoItem, which sends each item to the replay routine for its action kind.
 * The replay routines only raise flags such as RefillPending; UndoExecute acts on them once the
 * items are done and the stored selection is back. InstallUndoReplay must have connected the
 * history to the document before that. RectChangeRecording works the other way: it builds the
 * action while a command changes rectangles.
 */
#include "editors/document/UndoReplay.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include <QString>

#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {

TDrawRect* ZAt(const PrintDocument& doc, int z) {
    return z >= 0 && z < static_cast<int>(doc.ZOrderList.size()) ? doc.ZOrderList[static_cast<std::size_t>(z)] : nullptr;
}

TDrawRect* FixedAt(const PrintDocument& doc, int i) {
    return i >= 0 && i < static_cast<int>(doc.FixedFrames.size()) ? doc.FixedFrames[static_cast<std::size_t>(i)] : nullptr;
}

void ReplayRect(PrintDocument& doc, std::uint8_t direction, const TRectUndoData& item) {
    TDrawRect* object = nullptr;
    // A design always addresses objects by drawing order. The other editors do so only when a
    // drawing order index was recorded; a negative one means the frame is found through
    // FixedFrames instead.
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
    // Undo runs the recorded move backwards. A move from 0 to 2 is undone by moving entry 2 back
    // to 0, which also returns the entries between to their places.
    if (direction == 0)
        MoveZOrderEntry(doc.ZOrderList, item.NewIndex(), item.OldIndex());
    else
        MoveZOrderEntry(doc.ZOrderList, item.OldIndex(), item.NewIndex());
}

// Kind codes of the objects a replay handles.
bool IsFixed(std::uint8_t kind) { return kind <= dkBarcode; }

void InsertZ(PrintDocument& doc, int z, TDrawRect* object) {
    const int n = static_cast<int>(doc.ZOrderList.size());
    // The clamp makes an index past the end append and a negative one insert at the front: in a
    // list of 4, index 9 becomes 4 and -1 becomes 0.
    doc.ZOrderList.insert(doc.ZOrderList.begin() + std::clamp(z, 0, n), object);
}

void EraseZ(PrintDocument& doc, int z) {
    if (z >= 0 && z < static_cast<int>(doc.ZOrderList.size())) doc.ZOrderList.erase(doc.ZOrderList.begin() + z);
}

void RemoveFromZ(PrintDocument& doc, const TDrawRect* object) {
    const int z = ZIndexOf(doc, object);
    if (z >= 0) EraseZ(doc, z);
}

// Reads a snapshot into an object from its start and gives it the zoom.
void Load(PrintDocument& doc, TDrawRect& object, TStream& stream) {
    // The same stream is read again each time the action is undone or redone, and an earlier read
    // leaves its position further on.
    stream.SetPosition(0);
    object.LoadFromStream(stream);
    object.SetZoom(doc.Zoom);
}

// Restores an object that redoing an add or undoing a delete brings back. Free objects are built
// anew, the sender block is created if it is gone, and fixed frames are reloaded where they stand
// in FixedFrames. In each case the object enters the drawing order at its recorded index.
void ComeBack(PrintDocument& doc, std::uint8_t d, TDrawRectUndoData& item, std::uint8_t kind) {
    const int z = item.ListIndex(), index = item.ListIndex2();
    if (IsFreeKind(kind)) {
        std::unique_ptr<TDrawRect> object = NewFreeObject(kind);
        Load(doc, *object, item.GetStream(d));
        // The free list takes ownership and returns the raw pointer that the drawing order keeps,
        // so the object has to go into its own list first.
        InsertZ(doc, z, InsertFreeObject(doc, std::move(object), index));
        return;
    }
    if (kind == dkSender) {
        if (!doc.SenderBlock) doc.SenderBlock = std::make_unique<TSenderRect>();
        Load(doc, *doc.SenderBlock, item.GetStream(d));
        doc.SenderBlock->SetScale(gPaperScale);
        doc.SenderBlock->SetZoom(doc.Zoom);
        InsertZ(doc, z, doc.SenderBlock.get());
        // Only a request: UndoExecute runs the refill once, after all items are replayed and the
        // selection is set.
        doc.RefillPending = true;
        return;
    }
    TDrawRect* frame = FixedAt(doc, index);
    if (!frame) return;
    Load(doc, *frame, item.GetStream(d));
    InsertZ(doc, z, frame);
    if (doc.Kind() != EditorKind::Address) return;
    if (frame->Visible()) {
        // Printed in its snapshot: the sender frames were shown or hidden.
        doc.DisplaySides = 0;
        doc.SenderChecked = true;
        doc.RefillPending = true;
    } else {
        // Deleted: its snapshot was taken hidden.
        frame->SetVisible(1);
    }
}

// The reverse of ComeBack. Free objects and the sender block are destroyed, while a fixed frame
// stays in FixedFrames and only leaves the drawing order.
void GoAway(PrintDocument& doc, std::uint8_t d, TDrawRectUndoData& item, std::uint8_t kind) {
    const int z = item.ListIndex(), index = item.ListIndex2();
    if (IsFreeKind(kind)) {
        // The drawing order holds plain pointers, so the entry goes before EraseFreeObject frees
        // the object it points to.
        EraseZ(doc, z);
        EraseFreeObject(doc, kind, index);
        return;
    }
    if (kind == dkSender) {
        EraseZ(doc, z);
        // The selection may also point to the block, and that pointer would dangle after the
        // reset.
        std::erase(doc.Selection, doc.SenderBlock.get());
        doc.SenderBlock.reset();
        return;
    }
    TDrawRect* frame = FixedAt(doc, index);
    if (!frame) return;
    EraseZ(doc, z);
    if (doc.Kind() != EditorKind::Address) {
        frame->SetVisible(0);
        return;
    }
    // Takes the snapshot of the opposite state: redoing a delete (d 1) reads stream 0, undoing an
    // add (d 0) reads stream 1. Its visibility tells whether the frame was really deleted or the
    // sender frames were switched, the same test ComeBack makes.
    TStream& other = item.GetStream(d ? 0 : 1);
    Load(doc, *frame, other);
    other.SetPosition(0);
    if (frame->Visible()) {
        doc.DisplaySides = 1;
        doc.SenderChecked = false;
    }
}

void ReplayAddDelete(PrintDocument& doc, std::uint8_t actionKind, std::uint8_t d, TUndoData& item) {
    auto* snapshot = dynamic_cast<TDrawRectUndoData*>(&item);
    if (!snapshot) return;
    // The top bit is not part of the kind: 0x8A gives 0x0A, which is 10. ItemFits applies the same
    // mask, and the two must agree.
    const std::uint8_t kind = snapshot->GetKind(d) & 0x7F;
    const bool design = doc.Kind() == EditorKind::Design;
    if (design ? !(IsFreeKind(kind) || kind == dkSender) : !(IsFreeKind(kind) || IsFixed(kind))) return;
    // Redoing an add and undoing a delete both bring the object back; undoing an add and redoing a
    // delete both take it away.
    const bool back = (actionKind == ukAdd) == (d == 1);
    if (back)
        ComeBack(doc, d, *snapshot, kind);
    else
        GoAway(doc, d, *snapshot, kind);
}

// Handles three sorts of item, told apart by their class: data form settings, a design's
// background image, and object snapshots. Snapshots are read into the existing object, so pointers
// to it stay valid. An item of another class changes nothing.
void ReplayChange(PrintDocument& doc, std::uint8_t d, TUndoData& item) {
    if (auto* form = dynamic_cast<TDataFormUndoData*>(&item)) {
        doc.DataFormSetting = form->GetDataForm(d);
        doc.RefillPending = true;
        return;
    }
    auto* snapshot = dynamic_cast<TDrawRectUndoData*>(&item);
    if (!snapshot) {
        auto* background = dynamic_cast<TObjectUndoData*>(&item);
        if (background && item.Kind() == kUndoBackImage && doc.Kind() == EditorKind::Design && doc.BackImage) {
            TStream& s = background->GetStream(d);
            s.SetPosition(0);
            doc.BackImage->LoadFromStream(s);
        }
        return;
    }
    const std::uint8_t kind = snapshot->GetKind(d) & 0x7F;
    if (doc.Kind() == EditorKind::Design || IsFreeKind(kind)) {
        if (TDrawRect* object = ZAt(doc, snapshot->ListIndex())) Load(doc, *object, snapshot->GetStream(d));
        return;
    }
    if (!IsFixed(kind)) return;
    TDrawRect* frame = FixedAt(doc, snapshot->ListIndex2());
    if (!frame) return;
    // Load overwrites the visibility, so the old value is kept to see whether the frame has to
    // enter or leave the drawing order.
    const std::uint8_t printed = frame->Visible();
    Load(doc, *frame, snapshot->GetStream(d));
    if (frame->Visible() != printed) {
        if (frame->Visible()) {
            // The frame is inserted only if an index was recorded and it is not already placed;
            // otherwise it would stand in the drawing order twice.
            if (snapshot->ListIndex() >= 0 && ZIndexOf(doc, frame) < 0) InsertZ(doc, snapshot->ListIndex(), frame);
        } else {
            RemoveFromZ(doc, frame);
        }
    }
    if (kind == dkAddition || kind == dkBarcode) doc.RefillPending = true;
}

}  // namespace

int ZIndexOf(const PrintDocument& doc, const TDrawRect* object) {
    const auto it = std::find(doc.ZOrderList.begin(), doc.ZOrderList.end(), object);
    return it == doc.ZOrderList.end() ? -1 : static_cast<int>(it - doc.ZOrderList.begin());
}

// Stores indexes instead of pointers because a replay may destroy an object and build a new one in
// its place. A selected object that is not in ZOrderList is stored as -1, and ReplayFits refuses a
// state that holds such an entry.
void StoreSelection(const PrintDocument& doc, TUndoDatas& action, int state) {
    action.SetSelCount(state, static_cast<int>(doc.Selection.size()));
    for (std::size_t i = 0; i < doc.Selection.size(); ++i) action.SetSel(state, static_cast<int>(i), ZIndexOf(doc, doc.Selection[i]));
    action.SetFocus(state, doc.SelectionIndex);
}

void MarkModified(PrintDocument& doc) {
    doc.Modified = true;
    if (doc.FileName.empty()) return;
    // The caption is built from the title each time, so repeated calls do not pile up the suffix.
    // The stem leaves out the folder and the extension.
    doc.Caption = doc.EditorTitle() + " - " + ToCp932(QString::fromStdString(doc.FileName.stem().string())) + text::Sjis(" (更新)");
}

// The target index counts in the finished list, after the entry has been taken out. Moving 0 to 2
// in A B C D gives B C D and then B C A D. Swapping from and to therefore undoes a move exactly.
// Indexes outside the list leave it unchanged.
void MoveZOrderEntry(FrameRefs& list, int from, int to) {
    const int n = static_cast<int>(list.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    TDrawRect* entry = list[static_cast<std::size_t>(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, entry);
}

void ReplayUndoItem(PrintDocument& doc, std::uint8_t actionKind, std::uint8_t direction, TUndoData& item) {
    // Every snapshot was written by this program in the current layout.
    LoadedFileVersion = PrintFileVersion;
    // An item whose class does not match its action kind is skipped, and so is an unknown kind.
    // ItemFits lets the same items pass, so a new kind needs a case in both switches.
    switch (actionKind) {
    case ukRect:
        if (auto* rect = dynamic_cast<TRectUndoData*>(&item)) ReplayRect(doc, direction, *rect);
        break;
    case ukZOrder:
        if (auto* move = dynamic_cast<TZOrderUndoData*>(&item)) ReplayZOrder(doc, direction, *move);
        break;
    case ukChange:
        ReplayChange(doc, direction, item);
        break;
    case ukAdd:
    case ukDelete:
        ReplayAddDelete(doc, actionKind, direction, item);
        break;
    default:
        break;
    }
}

void InstallUndoReplay(PrintDocument& doc) {
    // The callback holds a reference to the document, so the document must stay at the same
    // address for as long as its history can replay.
    doc.UndoHistory.OnReplay = [&doc](TUndoList&, std::uint8_t kind, std::uint8_t direction, TUndoData& item) {
        ReplayUndoItem(doc, kind, direction, item);
    };
}

bool UndoEnabled(const PrintDocument& doc) { return doc.UndoHistory.CanUndo(); }
bool RedoEnabled(const PrintDocument& doc) { return doc.UndoHistory.CanRedo(); }

// Order matters here: check the fit, replay, set the selection, refill, rebuild the view list, and
// only then clear the history if that was asked for. The action behind next is read until the
// selection is set, so the history must keep it that long.
bool UndoExecute(PrintDocument& doc, bool redo) {
    if (doc.PreviewMetafile) return false;
    if (redo ? !RedoEnabled(doc) : !UndoEnabled(doc)) return false;
    TUndoList& history = doc.UndoHistory;
    // Undo takes the entry after the current index and redo the entry at it: with a current index
    // of 2, undo uses 3 and redo uses 2. This is read before Undo or Redo runs.
    const TUndoDatas* next = history.GetItem(redo ? history.CurrentIndex() : history.CurrentIndex() + 1);
    // A history that no longer fits the document is dropped rather than replayed into it.
    auto drop = [&doc] {
        doc.UndoHistory.Clear();
        // The selection goes too, because a replay that broke off halfway may already have freed
        // objects it points to.
        doc.Selection.clear();
        doc.SelectionIndex = -1;
        doc.Replaying = false;
        doc.HistoryClearPending = false;
        doc.RefillPending = false;
    };
    if (!next || !ReplayFits(doc, *next, redo)) {
        drop();
        return false;
    }
    const int state = redo ? 1 : 0;
    const std::uint8_t kind = next->Kind();
    // From here until the hooks have run, ClearUndoHistory only notes a request instead of
    // emptying the history.
    doc.Replaying = true;
    doc.RefillPending = false;
    try {
        if (redo)
            history.Redo();
        else
            history.Undo();
    } catch (const LayoutStreamError&) {
        // Items replayed before the failed read have already changed the document, so the
        // remaining recorded indexes can no longer be relied on.
        drop();
        return false;
    }
    // The selection is taken before the refill, which may ask to clear the history.
    doc.Selection.clear();
    // The stored indexes refer to the drawing order as it is after the replay, so they are looked
    // up only now.
    for (int i = 0; i < next->GetSelCount(state); ++i)
        if (TDrawRect* object = ZAt(doc, next->GetSel(state, i))) doc.Selection.push_back(object);
    const int focus = next->GetFocus(state);
    doc.SelectionIndex = focus >= 0 && focus < static_cast<int>(doc.Selection.size()) ? focus : -1;
    if (doc.RefillPending && doc.Hooks.fillFrames) doc.Hooks.fillFrames(doc);
    doc.RefillPending = false;
    // Adding and deleting change which objects exist, so the view list is rebuilt for these two
    // kinds only.
    if (kind == ukAdd || kind == ukDelete)
        if (doc.Hooks.rebuildViewRectList) doc.Hooks.rebuildViewRectList(doc);
    doc.Replaying = false;
    if (doc.HistoryClearPending) {
        doc.HistoryClearPending = false;
        history.Clear();
    }
    // The frame chooser names the current object the replay brought back.
    if (doc.Hooks.updateObjectActions) doc.Hooks.updateObjectActions(doc);
    // Undo counts as a change as well: the document is marked modified even if it is back in the
    // state it was saved in.
    MarkModified(doc);
    return true;
}

void ClearUndoHistory(PrintDocument& doc) {
    // UndoExecute still reads the running action from the history, so the clearing waits until it
    // has finished.
    if (doc.Replaying)
        doc.HistoryClearPending = true;
    else
        doc.UndoHistory.Clear();
}

namespace {

// The document's lists as the replay will find them item by item: the drawing order and the free
// objects' own lists, with a stand-in for every object that comes back.
struct ListsAtReplay {
    // Entries are compared by address only and never followed. For an object that does not exist
    // yet, the address of its snapshot item serves as the mark.
    std::vector<const void*> z;
    // Indexed by kind minus dkIllust, which needs the four free kinds to have consecutive codes.
    std::array<std::vector<const void*>, 4> own;

    explicit ListsAtReplay(const PrintDocument& doc) : z(doc.ZOrderList.begin(), doc.ZOrderList.end()) {
        for (std::uint8_t k = dkIllust; k <= dkQRCode; ++k)
            for (int i = 0; i < FreeListSize(doc, k); ++i) own[k - dkIllust].push_back(FreeListAt(doc, k, i));
    }
};

// In is for reading or erasing an entry, InInsert for inserting one, where the position just past
// the end is allowed. With 3 entries, index 3 passes only InInsert.
bool In(int i, std::size_t n) { return i >= 0 && i < static_cast<int>(n); }
bool InInsert(int i, std::size_t n) { return i >= 0 && i <= static_cast<int>(n); }

// Checks one item and, for adds and deletes, carries out its effect on lists, so the next item is
// judged against the state it will really meet. Items the replay would skip count as fitting.
bool ItemFits(const PrintDocument& doc, ListsAtReplay& lists, std::uint8_t actionKind, std::uint8_t d, const TUndoData& item) {
    const bool design = doc.Kind() == EditorKind::Design;
    switch (actionKind) {
    case ukRect: {
        const auto* rect = dynamic_cast<const TRectUndoData*>(&item);
        if (!rect) return true;
        if (!design && rect->ListIndex() == -1) return In(rect->ListIndex2(), doc.FixedFrames.size());
        return In(rect->ListIndex(), lists.z.size());
    }
    case ukZOrder: {
        const auto* move = dynamic_cast<const TZOrderUndoData*>(&item);
        return !move || (In(move->OldIndex(), lists.z.size()) && In(move->NewIndex(), lists.z.size()));
    }
    case ukAdd:
    case ukDelete: {
        const auto* snapshot = dynamic_cast<const TDrawRectUndoData*>(&item);
        if (!snapshot) return true;
        const std::uint8_t kind = snapshot->GetKind(d) & 0x7F;
        const int z = snapshot->ListIndex(), index = snapshot->ListIndex2();
        const bool back = (actionKind == ukAdd) == (d == 1);
        if (IsFreeKind(kind)) {
            auto& own = lists.own[kind - dkIllust];
            if (back) {
                if (!InInsert(z, lists.z.size()) || !InInsert(index, own.size())) return false;
                // The same mark goes into both lists, so a later item that removes this object
                // finds matching entries.
                lists.z.insert(lists.z.begin() + z, snapshot);
                own.insert(own.begin() + index, snapshot);
                return true;
            }
            // Both indexes must lead to the same object. Otherwise the replay would take one
            // object out of the drawing order and free another, leaving a dangling pointer there.
            if (!In(z, lists.z.size()) || !In(index, own.size()) || lists.z[std::size_t(z)] != own[std::size_t(index)]) return false;
            lists.z.erase(lists.z.begin() + z);
            own.erase(own.begin() + index);
            return true;
        }
        if (design) {
            if (kind != dkSender) return true;
            if (back) {
                if (!InInsert(z, lists.z.size())) return false;
                lists.z.insert(lists.z.begin() + z, snapshot);
                return true;
            }
            if (!In(z, lists.z.size())) return false;
            lists.z.erase(lists.z.begin() + z);
            return true;
        }
        if (!IsFixed(kind)) return true;
        if (!In(index, doc.FixedFrames.size())) return false;
        const TDrawRect* frame = doc.FixedFrames[std::size_t(index)];
        if (back) {
            if (!InInsert(z, lists.z.size())) return false;
            lists.z.insert(lists.z.begin() + z, frame);
            return true;
        }
        if (!In(z, lists.z.size()) || lists.z[std::size_t(z)] != frame) return false;
        lists.z.erase(lists.z.begin() + z);
        return true;
    }
    case ukChange: {
        const auto* snapshot = dynamic_cast<const TDrawRectUndoData*>(&item);
        if (!snapshot) return true;
        const std::uint8_t kind = snapshot->GetKind(d) & 0x7F;
        if (design || IsFreeKind(kind)) {
            // The snapshot is read into the object found there: it must be of the same kind.
            const int z = snapshot->ListIndex();
            return In(z, doc.ZOrderList.size()) && doc.ZOrderList[std::size_t(z)]->GetKind() == kind;
        }
        if (!IsFixed(kind)) return true;
        // A ListIndex of -1 is allowed because ReplayChange then inserts nothing. An index equal
        // to the size is allowed because it appends.
        return In(snapshot->ListIndex2(), doc.FixedFrames.size()) && snapshot->ListIndex() >= -1 &&
               snapshot->ListIndex() <= static_cast<int>(lists.z.size());
    }
    default:
        return true;
    }
}

}  // namespace

bool ReplayFits(const PrintDocument& doc, const TUndoDatas& action, bool redo) {
    ListsAtReplay lists(doc);
    const std::uint8_t d = redo ? 1 : 0;
    const int n = action.GetCount();
    for (int k = 0; k < n; ++k) {
        // Undo visits the items last to first: with 3 items the order is 2, 1, 0. Each item then
        // meets the lists as they were just after it was recorded.
        const TUndoData* item = action.GetItem(redo ? k : n - 1 - k);
        if (item && !ItemFits(doc, lists, action.Kind(), d, *item)) return false;
    }
    // Checked against the simulated lists, since the selection is looked up after the replay. A
    // focus of -1 means no current object.
    for (int i = 0; i < action.GetSelCount(d); ++i)
        if (!In(action.GetSel(d, i), lists.z.size())) return false;
    const int focus = action.GetFocus(d);
    return focus >= -1 && focus < action.GetSelCount(d);
}

// ---- free objects ----

namespace {

// Passes the list for kind to f. The default branch picks the QR code list, so callers must check
// IsFreeKind first. The const_cast lets reading and changing functions share this one helper, and
// f must return the same type for all four lists.
template <class F>
decltype(auto) WithFreeList(const PrintDocument& doc, std::uint8_t kind, F&& f) {
    auto& d = const_cast<PrintDocument&>(doc);
    switch (kind) {
    case dkIllust: return f(d.IllustList);
    case dkWord: return f(d.WordList);
    case dkFigure: return f(d.FigureList);
    default: return f(d.QRCodeList);
    }
}

}  // namespace

std::unique_ptr<TDrawRect> NewFreeObject(std::uint8_t kind) {
    switch (kind) {
    case dkIllust: return std::make_unique<TIllustRect>();
    case dkWord: return std::make_unique<TWordRect>();
    case dkFigure: return std::make_unique<TFigureRect>();
    case dkQRCode: return std::make_unique<TQRCodeRect>();
    default: return nullptr;
    }
}

int FreeListSize(const PrintDocument& doc, std::uint8_t kind) {
    if (!IsFreeKind(kind)) return 0;
    return WithFreeList(doc, kind, [](auto& list) { return static_cast<int>(list.size()); });
}

TDrawRect* FreeListAt(const PrintDocument& doc, std::uint8_t kind, int index) {
    if (!IsFreeKind(kind)) return nullptr;
    // The return type is spelled out because each list holds its own class, and the four calls
    // would otherwise return different pointer types.
    return WithFreeList(doc, kind, [index](auto& list) -> TDrawRect* {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[std::size_t(index)].get() : nullptr;
    });
}

int FreeListIndex(const PrintDocument& doc, const TDrawRect* object) {
    if (!object || !IsFreeKind(object->GetKind())) return -1;
    return WithFreeList(doc, object->GetKind(), [object](auto& list) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == object) return static_cast<int>(i);
        return -1;
    });
}

TDrawRect* InsertFreeObject(PrintDocument& doc, std::unique_ptr<TDrawRect> object, int index) {
    if (!object || !IsFreeKind(object->GetKind())) return nullptr;
    return WithFreeList(doc, object->GetKind(), [&](auto& list) -> TDrawRect* {
        using T = typename std::remove_reference_t<decltype(list)>::value_type::element_type;
        // The cast relies on GetKind telling the true class of the object. Ownership passes from
        // object to typed here and on to the list below.
        std::unique_ptr<T> typed(static_cast<T*>(object.release()));
        T* raw = typed.get();
        const int n = static_cast<int>(list.size());
        list.insert(list.begin() + (index >= 0 && index <= n ? index : n), std::move(typed));
        return raw;
    });
}

// Erasing destroys the object but leaves ZOrderList and Selection alone, so the caller has to
// remove those pointers, as GoAway does for the drawing order.
void EraseFreeObject(PrintDocument& doc, std::uint8_t kind, int index) {
    if (!IsFreeKind(kind)) return;
    WithFreeList(doc, kind, [index](auto& list) {
        if (index >= 0 && index < static_cast<int>(list.size())) list.erase(list.begin() + index);
    });
}

bool SenderItemMode(const PrintDocument& doc) {
    return doc.Kind() == EditorKind::Design && doc.SenderBlock && doc.SenderBlock->BlockMode == 0 &&
           std::find(doc.Selection.begin(), doc.Selection.end(), doc.SenderBlock.get()) != doc.Selection.end();
}

// The choice between snapshots and rectangles is made once, here. A selection that changes during
// the command does not alter it, so all items of the action are of one sort.
RectChangeRecording::RectChangeRecording(PrintDocument& doc) : doc_(doc), snapshots_(SenderItemMode(doc)) {}

void RectChangeRecording::Start() {
    // Later calls do nothing, so the stored selection is the one from before the first change.
    if (action_) return;
    action_ = std::make_unique<TUndoDatas>(snapshots_ ? ukChange : ukRect);
    StoreSelection(doc_, *action_, 0);
}

void RectChangeRecording::Change(TDrawRect& object, int fixedIndex, const std::function<void()>& change) {
    Start();
    const int z = ZIndexOf(doc_, &object);
    // The count before adding is the index the new item will get; it is needed to fill in the
    // after state once change has run.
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

// After the move action_ is empty, so a second Finish adds nothing, just like a Finish without a
// Start.
void RectChangeRecording::Finish() {
    if (!action_) return;
    StoreSelection(doc_, *action_, 1);
    doc_.UndoHistory.Add(std::move(action_));
}

// Relies on the free kinds having consecutive codes from dkIllust to dkQRCode.
bool IsFreeKind(std::uint8_t kind) { return kind >= dkIllust && kind <= dkQRCode; }

}  // namespace qv
