// Undo and redo of the print layout editors: how a command stores the selection with its action,
// how the document is marked modified, the replay of recorded items into the document, and the
// undo and redo commands with their enabling.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "editors/document/PrintDocument.h"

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

// Undo (redo false) or redo the next action: replay, the selection stored with it, the refill
// the replay asked for, modified. An action whose indexes do not fit the document is not replayed:
// the history is cleared and the selection emptied. False when nothing was replayed.
bool UndoExecute(PrintDocument& doc, bool redo);

// Whether every index the action's replay will use fits the document at its turn (undo: items
// backwards, state 0; redo: forwards, state 1), the stored selection included.
bool ReplayFits(const PrintDocument& doc, const TUndoDatas& action, bool redo);

// Empties the undo history; during a replay only once the replay is over.
void ClearUndoHistory(PrintDocument& doc);

// ---- free objects by kind code (10-13) ----
// Whether kind is a free object's (picture, text, figure, QR code).
bool IsFreeKind(std::uint8_t kind);
// A new object of the kind; nullptr for other kinds.
std::unique_ptr<TDrawRect> NewFreeObject(std::uint8_t kind);
int FreeListSize(const PrintDocument& doc, std::uint8_t kind);
TDrawRect* FreeListAt(const PrintDocument& doc, std::uint8_t kind, int index);
// The object's index in its own list; -1 for any other object.
int FreeListIndex(const PrintDocument& doc, const TDrawRect* object);
// Puts the object into its own list at index (appended when out of range); the list owns it.
TDrawRect* InsertFreeObject(PrintDocument& doc, std::unique_ptr<TDrawRect> object, int index);
// Takes the object at index out of its own list and frees it.
void EraseFreeObject(PrintDocument& doc, std::uint8_t kind, int index);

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
