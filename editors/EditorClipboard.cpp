/*
 * Turns selected free objects into bytes and back, and removes objects from a document, for all
 * print editors. Copying writes a kind byte and the object's own stream for each one; pasting
 * reads the kind to create the right class and lets that object load the rest. Paste and delete
 * each collect their changes in one undo action, then refresh the frame chooser and the object
 * actions through the document's hooks and mark the document modified. The drawing order, the
 * selection and the owning lists refer to the same objects, so each removal has to update them
 * together.
 */
#include "editors/EditorClipboard.h"

#include <algorithm>
#include <climits>

#include "editors/EditGeometry.h"
#include "app/settings/Settings.h"
#include "editors/document/UndoReplay.h"

namespace qv {

namespace {

// Gives -1 for a frame outside the fixed set.
int FixedIndexOf(const PrintDocument& doc, const TDrawRect* frame) {
    const auto it = std::find(doc.FixedFrames.begin(), doc.FixedFrames.end(), frame);
    return it == doc.FixedFrames.end() ? -1 : static_cast<int>(it - doc.FixedFrames.begin());
}

// Whether a fixed frame of kind may be deleted (hidden) in this editor.
bool FixedDeletable(const PrintDocument& doc, std::uint8_t kind) {
    // A manual layout lets every fixed frame go; an automatic one only the kinds named below.
    if (doc.ManualLayout == 1) return true;
    if (doc.Kind() == EditorKind::Label) return kind == dkAddition || kind == dkBarcode;
    return kind == dkBarcode;
}

}  // namespace

void CopyObjects(const PrintDocument& doc) {
    TStream stream;
    for (const TDrawRect* object : doc.Selection) {
        const std::uint8_t kind = object->GetKind();
        if (!IsFreeKind(kind)) continue;
        StreamWriter(stream).Byte(kind);
        object->SaveToStream(stream);
    }
    // The whole clipboard is replaced, so nothing from an earlier copy remains.
    G().gDesignClipboard = stream.Bytes();
}

bool PasteObjects(PrintDocument& doc) {
    if (doc.PreviewMetafile || !G().gDesignClipboard) return false;
    doc.Selection.clear();
    doc.SelectionIndex = -1;
    // The records were written in memory by this running program, so they are read as the current
    // file version, whatever version the global held before.
    LoadedFileVersion = PrintFileVersion;

    // Each paste reads the clipboard from its start, so it pastes again, in any editor.
    TStream stream(*G().gDesignClipboard);
    std::vector<std::unique_ptr<TDrawRect>> pasted;
    while (stream.Position() < stream.Size()) {
        std::uint8_t kind = 0;
        try {
            kind = StreamReader(stream, "枠").Byte("種類");
        } catch (const LayoutStreamError&) {
            // Records carry no length, so reading cannot resume after a broken one. The objects
            // read before it are still pasted.
            break;
        }
        std::unique_ptr<TDrawRect> object = NewFreeObject(kind);
        if (!object) break;  // not a record this program writes: the rest cannot be found
        try {
            object->LoadFromStream(stream);
        } catch (const LayoutStreamError&) {
            break;
        }
        // The objects may come from an editor at another zoom, so they take this document's.
        object->SetZoom(doc.Zoom);
        pasted.push_back(std::move(object));
    }
    if (pasted.empty()) return false;

    auto action = std::make_unique<TUndoDatas>(ukAdd);
    int left = INT_MAX, top = INT_MAX;
    for (const auto& object : pasted) {
        // Finds the group's top-left corner. Objects at (50, 80) and (120, 60) give left 50 and
        // top 60 and move to (0, 20) and (70, 0), which keeps their distance before KeepOnPaper
        // fits each one.
        left = std::min(left, object->GetLayoutRect().Left);
        top = std::min(top, object->GetLayoutRect().Top);
    }
    for (auto& owned : pasted) {
        const TRect r = Offset(owned->GetLayoutRect(), -left, -top);
        owned->SetLayoutRect(KeepOnPaper(r, doc.PaperPixelWidth, doc.PaperPixelHeight));
        // Ownership passes to the document here; the order and the selection hold only the plain
        // pointer.
        TDrawRect* object = InsertFreeObject(doc, std::move(owned), -1);
        doc.ZOrderList.insert(doc.ZOrderList.begin(), object);
        doc.Selection.push_back(object);
        action->AddDrawRect(*object, 0, FreeListIndex(doc, object), 1);
    }
    doc.SelectionIndex = 0;
    // Stored with 1 once the paste has changed the selection; DeleteObjects stores it with 0
    // before it changes anything.
    StoreSelection(doc, *action, 1);
    doc.UndoHistory.Add(std::move(action));
    if (doc.Hooks.rebuildViewRectList) doc.Hooks.rebuildViewRectList(doc);
    // The rebuilt frame chooser names the current object again.
    if (doc.Hooks.updateObjectActions) doc.Hooks.updateObjectActions(doc);
    MarkModified(doc);
    return true;
}

bool DeleteObjects(PrintDocument& doc) {
    if (doc.PreviewMetafile || !doc.CurrentObject()) return false;
    auto action = std::make_unique<TUndoDatas>(ukDelete);
    StoreSelection(doc, *action, 0);
    // Goes backwards, so erasing entry i does not shift the entries still to be visited.
    for (int i = static_cast<int>(doc.Selection.size()) - 1; i >= 0; --i) {
        TDrawRect* object = doc.Selection[static_cast<std::size_t>(i)];
        const std::uint8_t kind = object->GetKind();
        const int z = ZIndexOf(doc, object);
        if (IsFreeKind(kind)) {
            const int index = FreeListIndex(doc, object);
            // The snapshot and both indexes are taken while the object is still in its lists.
            // EraseFreeObject comes last because it frees the object.
            action->AddDrawRect(*object, z, index, 0);
            if (z >= 0) doc.ZOrderList.erase(doc.ZOrderList.begin() + z);
            doc.Selection.erase(doc.Selection.begin() + i);
            EraseFreeObject(doc, kind, index);
        } else if (kind == dkSender && doc.Kind() == EditorKind::Design) {
            action->AddDrawRect(*object, z, -1, 0);
            if (z >= 0) doc.ZOrderList.erase(doc.ZOrderList.begin() + z);
            doc.Selection.erase(doc.Selection.begin() + i);
            doc.SenderBlock.reset();
        } else if (kind <= dkBarcode && doc.Kind() != EditorKind::Design && FixedDeletable(doc, kind)) {
            // Hidden, not freed: the frame stays in its set. The address editor keeps the
            // snapshot hidden, the label editor takes it before; the replay knows either.
            const int index = FixedIndexOf(doc, object);
            if (doc.Kind() == EditorKind::Address) object->SetVisible(0);
            action->AddDrawRect(*object, z, index, 0);
            if (doc.Kind() != EditorKind::Address) object->SetVisible(0);
            if (z >= 0) doc.ZOrderList.erase(doc.ZOrderList.begin() + z);
            doc.Selection.erase(doc.Selection.begin() + i);
        }
    }
    // Objects that may not be deleted stay selected and record nothing; if that holds for all of
    // them, no empty undo step is added.
    if (action->GetCount() == 0) return false;
    doc.UndoHistory.Add(std::move(action));
    // Keeps the index within what is left: 2 with one object remaining becomes 0, and an emptied
    // selection gives -1.
    if (doc.SelectionIndex >= static_cast<int>(doc.Selection.size())) doc.SelectionIndex = static_cast<int>(doc.Selection.size()) - 1;
    if (doc.Hooks.rebuildViewRectList) doc.Hooks.rebuildViewRectList(doc);
    // The rebuilt frame chooser names the current object again.
    if (doc.Hooks.updateObjectActions) doc.Hooks.updateObjectActions(doc);
    MarkModified(doc);
    return true;
}

bool CopyEnabled(const PrintDocument& doc) {
    const TDrawRect* current = doc.CurrentObject();
    return doc.LayoutReady && current && IsFreeKind(current->GetKind());
}

bool PasteEnabled(const PrintDocument& doc) { return doc.LayoutReady && G().gDesignClipboard.has_value(); }

// Looks at the current object only, whereas DeleteObjects goes through the whole selection. The
// comparisons rely on the numeric order of the kinds, with the free kinds after the fixed ones.
bool DeleteEnabled(const PrintDocument& doc) {
    const TDrawRect* current = doc.CurrentObject();
    if (!current) return false;
    const std::uint8_t kind = current->GetKind();
    switch (doc.Kind()) {
    case EditorKind::Design: return true;
    case EditorKind::Label: return kind >= dkAddition || doc.ManualLayout == 1;
    case EditorKind::Address: return kind >= dkBarcode || doc.ManualLayout == 1;
    }
    return false;
}

}  // namespace qv
