// Undo and redo of the print layout editors: how a command stores the selection with its action,
// how the document is marked modified, the replay of recorded items into the document, and the
// undo and redo commands with their enabling.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "PrintDocument.h"

namespace qv {

// The ZOrderList index of object; -1 when it is not placed.
int ZIndexOf(const PrintDocument& doc, const TDrawRect* object);

// Writes Selection (as ZOrderList indexes) and SelectionIndex into the action's state 0 or 1.
void StoreSelection(const PrintDocument& doc, TUndoDatas& action, int state);

// Modified, and " (更新)" after the file's name in the caption of a document that has a file.
void MarkModified(PrintDocument& doc);

// Puts back the state of one recorded item (the history's replay routine).
void ReplayUndoItem(PrintDocument& doc, std::uint8_t actionKind, std::uint8_t direction, TUndoData& item);
// Makes the history replay into the document.
void InstallUndoReplay(PrintDocument& doc);

// Moves a ZOrderList entry; the entries between shift by one.
void MoveZOrderEntry(FrameRefs& list, int from, int to);

bool UndoEnabled(const PrintDocument& doc);
bool RedoEnabled(const PrintDocument& doc);

// Undo (redo false) or redo the next action: replay, the selection stored with it, modified.
// False when nothing was done.
bool UndoExecute(PrintDocument& doc, bool redo);

// One recorded command that changes rectangles. The action starts with the first object
// changed, so a command that changes nothing records nothing. While the design's sender block is
// handled item by item, its rectangle stands for the selected item, which a rectangle item cannot
// put back: such a command records object snapshots in a change action instead.
class RectChangeRecording {
public:
    explicit RectChangeRecording(PrintDocument& doc);
    // snapshots: record object snapshots whatever the selection.
    RectChangeRecording(PrintDocument& doc, bool snapshots) : doc_(doc), snapshots_(snapshots) {}
    // Records object's rectangle before, runs change, records what the object reports after.
    // fixedIndex: the object's index in FixedFrames, or -1.
    void Change(TDrawRect& object, int fixedIndex, const std::function<void()>& change);
    // Starts the action now even when nothing changes.
    void Start();
    bool Started() const { return action_ != nullptr; }
    // Stores the selection after and adds the action to the history.
    void Finish();

private:
    PrintDocument& doc_;
    bool snapshots_;
    std::unique_ptr<TUndoDatas> action_;
};

// Whether a rectangle command on the current selection must record snapshots (see above).
bool SenderItemMode(const PrintDocument& doc);

}  // namespace qv
