/*
 * Keeps the history newest first: index 0 is the latest action, and currentIndex_ marks the one
 * undone last, or is -1 when nothing is undone. An action gets its items and their two states
 * through TUndoDatas and goes to TUndoList::Add. Undo moves toward older actions and replays state
 * 0, while Redo replays state 1 and moves back toward newer ones. Both hand the items to OnReplay
 * one at a time.
 */
#include "printmodel/UndoList.h"

#include "printmodel/DrawRect.h"

namespace qv {

void TObjectUndoData::SaveState(const IStreamSnapshot& object, int state) {
    TStream& s = GetStream(state);
    s.SetPosition(0);
    object.SaveToStream(s);
    s.Truncate();  // a shorter snapshot leaves none of the longer one behind
    s.SetPosition(0);
}

void TDrawRectUndoData::SaveState(const IStreamSnapshot& object, int state) {
    // A snapshot that is not a TDrawRect leaves this state's kind as it was, but its stream is
    // still written.
    if (const auto* rect = dynamic_cast<const TDrawRect*>(&object)) kinds_[Slot(state)] = rect->GetKind();
    TObjectUndoData::SaveState(object, state);
}

void TUndoDatas::AddBackImage(const IStreamSnapshot& background, int state) {
    auto item = std::make_unique<TObjectUndoData>(kUndoBackImage);
    item->SaveState(background, state);
    items_.push_back(std::move(item));
}

// Only the given state gets a snapshot; the other stream stays empty until SetObjectState fills
// it.
void TUndoDatas::AddDrawRect(const TDrawRect& object, int listIndex, int listIndex2, int state) {
    auto item = std::make_unique<TDrawRectUndoData>(listIndex, listIndex2, object.GetKind());
    item->SaveState(object, state);
    items_.push_back(std::move(item));
}

void TUndoDatas::AddRect(const TRect& rect, int listIndex, int listIndex2, int state) {
    auto item = std::make_unique<TRectUndoData>(listIndex, listIndex2);
    item->SetRect(rect, state);
    items_.push_back(std::move(item));
}

// The state is ignored because one move already holds both the old and the new index.
void TUndoDatas::AddZOrder(ZOrderMove move, int) { items_.push_back(std::make_unique<TZOrderUndoData>(move)); }

void TUndoDatas::SetObjectState(int itemIndex, const IStreamSnapshot& object, int state) {
    if (auto* item = dynamic_cast<TObjectUndoData*>(GetItem(itemIndex))) item->SaveState(object, state);
}

void TUndoDatas::SetRect(int itemIndex, const TRect& rect, int state) {
    if (auto* item = dynamic_cast<TRectUndoData*>(GetItem(itemIndex))) item->SetRect(rect, state);
}

TUndoData* TUndoDatas::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

void TUndoDatas::SetSelCount(int state, int count) { sel_[Slot(state)].resize(count > 0 ? static_cast<std::size_t>(count) : 0, 0); }

int TUndoDatas::GetSel(int state, int i) const {
    const auto& sel = sel_[Slot(state)];
    return i >= 0 && i < static_cast<int>(sel.size()) ? sel[static_cast<std::size_t>(i)] : -1;
}

void TUndoDatas::SetSel(int state, int i, int value) {
    auto& sel = sel_[Slot(state)];
    if (i >= 0 && i < static_cast<int>(sel.size())) sel[static_cast<std::size_t>(i)] = value;
}

void TUndoList::Add(std::unique_ptr<TUndoDatas> action) {
    if (!action) return;
    // Undone actions sit at the front, so with currentIndex_ 1 the entries 0 and 1 go and can no
    // longer be redone.
    if (currentIndex_ >= 0) items_.erase(items_.begin(), items_.begin() + currentIndex_ + 1);
    items_.insert(items_.begin(), std::move(action));
    if (GetCount() > depth_) items_.pop_back();
    currentIndex_ = -1;
}

void TUndoList::Clear() {
    items_.clear();
    currentIndex_ = -1;
}

void TUndoList::Replay(TUndoDatas& action, std::uint8_t direction, TUndoData& item) {
    if (OnReplay) OnReplay(*this, action.Kind(), direction, item);
    // The handler may have read the stream to its end; rewinding lets the next undo or redo read
    // it again.
    if (auto* snapshot = dynamic_cast<TObjectUndoData*>(&item)) snapshot->GetStream(direction).SetPosition(0);
}

void TUndoList::Undo() {
    if (currentIndex_ >= GetCount() - 1) return;
    ++currentIndex_;
    TUndoDatas& action = *items_[static_cast<std::size_t>(currentIndex_)];
    // Items go back in reverse order, so a later change is taken off before the earlier one it may
    // rest on.
    for (int i = action.GetCount() - 1; i >= 0; --i) Replay(action, 0, *action.GetItem(i));
}

void TUndoList::Redo() {
    if (currentIndex_ < 0) return;
    TUndoDatas& action = *items_[static_cast<std::size_t>(currentIndex_)];
    for (int i = 0; i < action.GetCount(); ++i) Replay(action, 1, *action.GetItem(i));
    // Stepping only after the replay keeps currentIndex_ on the action while the handler runs, as
    // in Undo.
    --currentIndex_;
}

TUndoDatas* TUndoList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

}  // namespace qv
