// The undo and redo history of a print layout editor: at most five user actions, each a list of
// items that record one change in two states, 0 (before) and 1 (after). The list does not know the
// editor's objects: undo and redo hand every item back to the owner (OnReplay), which puts the
// state back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/stream/DataFormSetting.h"
#include "platform/stream/LayoutStream.h"

namespace qv {

class TDrawRect;

// Item kinds: what the owner tells apart first.
enum : std::uint8_t { kUndoBackImage = 0, kUndoDrawObject = 2, kUndoDataForm = 3 };
// Action kinds the editors use: objects added, deleted, their state changed, their rectangles
// changed, the drawing order changed.
enum TUndoActionKind : std::uint8_t { ukAdd = 0, ukDelete = 1, ukChange = 2, ukRect = 3, ukZOrder = 4 };

class TUndoData {
public:
    explicit TUndoData(std::uint8_t kind) : kind_(kind) {}
    virtual ~TUndoData() = default;
    std::uint8_t Kind() const { return kind_; }

private:
    std::uint8_t kind_;
};

// A snapshot of an object (or of the background) in each state, written by its own stream writer.
class TObjectUndoData : public TUndoData {
public:
    explicit TObjectUndoData(std::uint8_t kind = kUndoBackImage) : TUndoData(kind) {}
    TStream& GetStream(int state) { return streams_[Slot(state)]; }
    // Writes the snapshot from the start of the state's stream, which then ends there, and rewinds.
    virtual void SaveState(const IStreamSnapshot& object, int state);

protected:
    static int Slot(int state) { return (state & 0x7F) ? 1 : 0; }

private:
    std::array<TStream, 2> streams_;
};

class TDrawRectUndoData : public TObjectUndoData {
public:
    // Both states start with the object's kind.
    TDrawRectUndoData(int listIndex, int listIndex2, std::uint8_t kind)
        : TObjectUndoData(kUndoDrawObject), kinds_{kind, kind}, listIndex_(listIndex), listIndex2_(listIndex2) {}
    std::uint8_t GetKind(int state) const { return kinds_[Slot(state)]; }
    void SaveState(const IStreamSnapshot& object, int state) override;
    // The owner's indexes, stored as given (what they mean is the owner's).
    int ListIndex() const { return listIndex_; }
    int ListIndex2() const { return listIndex2_; }

private:
    std::array<std::uint8_t, 2> kinds_;
    int listIndex_, listIndex2_;
};

class TRectUndoData : public TUndoData {
public:
    TRectUndoData(int listIndex, int listIndex2) : TUndoData(kUndoDrawObject), listIndex_(listIndex), listIndex2_(listIndex2) {}
    TRect GetRect(int state) const { return rects_[(state & 0x7F) ? 1 : 0]; }
    void SetRect(const TRect& rect, int state) { rects_[(state & 0x7F) ? 1 : 0] = rect; }
    int ListIndex() const { return listIndex_; }
    int ListIndex2() const { return listIndex2_; }

private:
    std::array<TRect, 2> rects_{};
    int listIndex_, listIndex2_;
};

// A move in the drawing order, with named indexes so that they cannot be swapped by position.
struct ZOrderMove {
    int oldIndex = 0;
    int newIndex = 0;
};

class TZOrderUndoData : public TUndoData {
public:
    explicit TZOrderUndoData(ZOrderMove move) : TUndoData(kUndoDrawObject), move_(move) {}
    int OldIndex() const { return move_.oldIndex; }
    int NewIndex() const { return move_.newIndex; }

private:
    ZOrderMove move_;
};

class TDataFormUndoData : public TUndoData {
public:
    TDataFormUndoData() : TUndoData(kUndoDataForm) {}
    TDataFormSetting GetDataForm(int state) const { return forms_[(state & 0x7F) ? 1 : 0]; }
    void SetDataForm(const TDataFormSetting& form, int state) { forms_[(state & 0x7F) ? 1 : 0] = form; }

private:
    std::array<TDataFormSetting, 2> forms_{};
};

// One user action.
class TUndoDatas {
public:
    explicit TUndoDatas(std::uint8_t kind) : kind_(kind) {}
    std::uint8_t Kind() const { return kind_; }

    void AddBackImage(const IStreamSnapshot& background, int state);
    void AddDrawRect(const TDrawRect& object, int listIndex, int listIndex2, int state);
    void AddRect(const TRect& rect, int listIndex, int listIndex2, int state);
    void AddZOrder(ZOrderMove move, int state);
    // Writes the object's current state into a snapshot item (and its kind, for a drawing
    // object); other items and indexes beyond the list are left alone.
    void SetObjectState(int itemIndex, const IStreamSnapshot& object, int state);
    void SetRect(int itemIndex, const TRect& rect, int state);
    // Adds an item made by hand (tests that craft a history).
    void AddItem(std::unique_ptr<TUndoData> item) {
        if (item) items_.push_back(std::move(item));
    }

    int GetCount() const { return static_cast<int>(items_.size()); }
    TUndoData* GetItem(int index) const;

    int GetSelCount(int state) const { return static_cast<int>(sel_[Slot(state)].size()); }
    void SetSelCount(int state, int count);
    int GetSel(int state, int i) const;
    void SetSel(int state, int i, int value);
    int GetFocus(int state) const { return focus_[Slot(state)]; }
    void SetFocus(int state, int value) { focus_[Slot(state)] = value; }

private:
    static int Slot(int state) { return (state & 0x7F) ? 1 : 0; }

    std::uint8_t kind_;
    std::vector<std::unique_ptr<TUndoData>> items_;
    std::array<std::vector<std::int32_t>, 2> sel_;
    std::array<std::int32_t, 2> focus_{-1, -1};
};

class TUndoList {
public:
    // (list, action kind, direction: 0 put back state 0, 1 state 1, item)
    using ReplayFn = std::function<void(TUndoList&, std::uint8_t, std::uint8_t, TUndoData&)>;
    ReplayFn OnReplay;

    // The list owns the action from here on; undone actions are dropped, at most Depth kept.
    void Add(std::unique_ptr<TUndoDatas> action);
    void Clear();
    void Undo();
    void Redo();
    TUndoDatas* GetItem(int index) const;  // 0 = newest; nullptr beyond the list
    int GetCount() const { return static_cast<int>(items_.size()); }
    int CurrentIndex() const { return currentIndex_; }
    int Depth() const { return depth_; }
    bool CanUndo() const { return currentIndex_ < GetCount() - 1; }
    bool CanRedo() const { return currentIndex_ >= 0; }

private:
    void Replay(TUndoDatas& action, std::uint8_t direction, TUndoData& item);

    std::vector<std::unique_ptr<TUndoDatas>> items_;  // newest first
    int depth_ = 5;
    int currentIndex_ = -1;
};

}  // namespace qv
