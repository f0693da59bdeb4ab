// The undo history with a fake owner that records every replay.
#include <gtest/gtest.h>

#include "tests/printmodel/FakeDrawRect.h"
#include "printmodel/UndoList.h"

namespace {

using namespace qv;
using qv::testing::FakeDrawRect;

// The bytes an action's kind is kept and replayed as.
static_assert(ukAdd == 0 && ukDelete == 1 && ukChange == 2 && ukRect == 3 && ukZOrder == 4);
static_assert(sizeof(TUndoActionKind) == 1);

// One call of OnReplay, flattened so that whole histories compare with a single EXPECT_EQ.
// Direction 0 is an undo and 1 a redo.
struct Replay {
    int action;  // the action's Kind, used here as its name
    int direction;
    int item;    // the item's OldIndex (each test item is a z-order move naming itself)
    bool operator==(const Replay&) const = default;
};

// The constructor's callback captures this, so an Owner has to stay at the address where it was
// built; each test keeps it as a local.
struct Owner {
    TUndoList list;
    std::vector<Replay> replays;
    Owner() {
        list.OnReplay = [this](TUndoList&, std::uint8_t kind, std::uint8_t direction, TUndoData& item) {
            // An item of another type is recorded as -1, which no item made by Add can have.
            const auto* z = dynamic_cast<TZOrderUndoData*>(&item);
            replays.push_back({kind, direction, z ? z->OldIndex() : -1});
        };
    }
    // An action named n with items n*10, n*10+1, ...
    void Add(int n, int items = 1) {
        // The name is stored in one byte, so n must stay within 0 to 255. With at most ten items
        // per action the n * 10 + i values never collide between actions.
        auto action = std::make_unique<TUndoDatas>(static_cast<std::uint8_t>(n));
        for (int i = 0; i < items; ++i) action->AddZOrder(ZOrderMove{.oldIndex = n * 10 + i, .newIndex = 0}, 0);
        list.Add(std::move(action));
    }
    // Index 0 is the newest action, so the names come out newest first.
    std::vector<int> Kinds() const {
        std::vector<int> kinds;
        for (int i = 0; i < list.GetCount(); ++i) kinds.push_back(list.GetItem(i)->Kind());
        return kinds;
    }
};

// The sixth Add pushes out action 1, the oldest. CurrentIndex is -1 while nothing is undone, and
// an index past the end gives a null pointer.
TEST(UndoList, KeepsFiveNewestFirst) {
    Owner o;
    for (int n = 1; n <= 6; ++n) o.Add(n);
    EXPECT_EQ(o.Kinds(), (std::vector<int>{6, 5, 4, 3, 2}));
    EXPECT_EQ(o.list.CurrentIndex(), -1);
    EXPECT_EQ(o.list.GetItem(5), nullptr);
}

// CurrentIndex is the position of the last undone action. With 3, 2, 1 in the list, two undos
// leave it at 1, so 3 and 2 count as undone; adding 9 removes both, keeps 1 and sets the index
// back to -1.
TEST(UndoList, AddAfterUndoDropsTheUndoneActions) {
    Owner o;
    for (int n = 1; n <= 3; ++n) o.Add(n);
    o.list.Undo();
    o.list.Undo();
    EXPECT_EQ(o.list.CurrentIndex(), 1);
    EXPECT_TRUE(o.list.CanRedo());
    o.Add(9);
    EXPECT_EQ(o.Kinds(), (std::vector<int>{9, 1}));
    EXPECT_EQ(o.list.CurrentIndex(), -1);
    EXPECT_FALSE(o.list.CanRedo());
}

// Order matters within an action: a later z-order move starts from the arrangement the earlier
// ones left, so undo has to run backwards, here 12, 11, 10.
TEST(UndoList, UndoReplaysLastToFirstRedoFirstToLast) {
    Owner o;
    o.Add(1, 3);  // a move of three objects
    o.list.Undo();
    EXPECT_EQ(o.replays, (std::vector<Replay>{{1, 0, 12}, {1, 0, 11}, {1, 0, 10}}));
    o.replays.clear();
    o.list.Redo();
    EXPECT_EQ(o.replays, (std::vector<Replay>{{1, 1, 10}, {1, 1, 11}, {1, 1, 12}}));
    EXPECT_EQ(o.list.CurrentIndex(), -1);
}

TEST(UndoList, TheEndsAndAnEmptyListDoNothing) {
    Owner o;
    o.list.Undo();
    o.list.Redo();
    EXPECT_TRUE(o.replays.empty());
    for (int n = 1; n <= 5; ++n) o.Add(n);
    // Five undos walk the index from -1 to 4, the oldest entry, which is where it must stop.
    for (int i = 0; i < 5; ++i) o.list.Undo();
    EXPECT_EQ(o.list.CurrentIndex(), 4);
    o.replays.clear();
    o.list.Undo();  // nothing older
    EXPECT_TRUE(o.replays.empty());
    EXPECT_EQ(o.list.CurrentIndex(), 4);
    for (int i = 0; i < 5; ++i) o.list.Redo();
    o.replays.clear();
    o.list.Redo();  // nothing undone
    EXPECT_TRUE(o.replays.empty());
    EXPECT_EQ(o.list.CurrentIndex(), -1);
    o.list.Clear();
    EXPECT_EQ(o.list.GetCount(), 0);
}

TEST(UndoList, SnapshotsAreTheObjectsStreamsAndRewound) {
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);
    FakeDrawRect object;
    object.SetLayoutRect({1, 2, 3, 4});
    object.text = u"前の長い文字列";
    auto action = std::make_unique<TUndoDatas>(ukChange);
    // The last argument picks the state being stored: 0 is the object before the change, 1 the
    // object after it.
    action->AddDrawRect(object, 7, -1, 0);
    object.text = u"後";
    object.kind = dkFigure;
    action->SetObjectState(0, object, 1);
    action->SetObjectState(5, object, 1);  // no such item: ignored

    // This raw pointer is used again after the action has moved into the list. Moving the
    // unique_ptr hands over ownership but leaves the items where they are.
    auto* item = dynamic_cast<TDrawRectUndoData*>(action->GetItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Kind(), kUndoDrawObject);
    EXPECT_EQ(item->GetKind(0), dkWord);
    EXPECT_EQ(item->GetKind(1), dkFigure);
    EXPECT_EQ(item->ListIndex(), 7);
    EXPECT_EQ(item->ListIndex2(), -1);
    EXPECT_EQ(item->GetStream(0).Position(), 0u);

    // A shorter snapshot written over a longer one leaves nothing of the longer one behind.
    object.text = u"最初の長い文字列でした";
    action->SetObjectState(0, object, 1);
    object.text = u"短";
    action->SetObjectState(0, object, 1);
    TStream expected;
    object.SaveToStream(expected);
    EXPECT_EQ(item->GetStream(1).Bytes(), expected.Bytes());

    Owner o;
    std::vector<std::u16string> restored;
    o.list.OnReplay = [&](TUndoList&, std::uint8_t, std::uint8_t direction, TUndoData& data) {
        auto& snapshot = dynamic_cast<TObjectUndoData&>(data);
        FakeDrawRect copy;
        // The direction doubles as the state index: undo loads stream 0, redo stream 1. Loading
        // advances the stream, so without a rewind the second undo would start reading at its end.
        copy.LoadFromStream(snapshot.GetStream(direction));
        restored.push_back(copy.text);
    };
    o.list.Add(std::move(action));
    o.list.Undo();
    o.list.Redo();
    o.list.Undo();  // again: the streams were rewound
    EXPECT_EQ(restored, (std::vector<std::u16string>{u"前の長い文字列", u"短", u"前の長い文字列"}));
    EXPECT_EQ(item->GetStream(0).Position(), 0u);
    EXPECT_EQ(item->GetStream(1).Position(), 0u);
}

TEST(UndoList, RectanglesZOrderDataFormAndSelection) {
    TUndoDatas action(ukRect);
    action.AddRect({1, 2, 3, 4}, 3, 1, 0);
    // Fills the other state of item 0, leaving the rectangle given to AddRect in state 0.
    action.SetRect(0, {5, 6, 7, 8}, 1);
    action.AddZOrder(ZOrderMove{.oldIndex = 4, .newIndex = 2}, 0);
    ASSERT_EQ(action.GetCount(), 2);
    const auto* rect = dynamic_cast<TRectUndoData*>(action.GetItem(0));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetRect(0), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(rect->GetRect(1), (TRect{5, 6, 7, 8}));
    const auto* z = dynamic_cast<TZOrderUndoData*>(action.GetItem(1));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->OldIndex(), 4);
    EXPECT_EQ(z->NewIndex(), 2);
    EXPECT_EQ(action.GetItem(2), nullptr);

    TDataFormUndoData form;
    TDataFormSetting before, after;
    after.SetNameSize(5);
    form.SetDataForm(before, 0);
    form.SetDataForm(after, 1);
    EXPECT_EQ(form.Kind(), kUndoDataForm);
    EXPECT_EQ(form.GetDataForm(1).NameSize(), 5);
    // The two states are held apart: storing the changed form as state 1 leaves state 0 equal to
    // before.
    EXPECT_EQ(form.GetDataForm(0), before);

    EXPECT_EQ(action.GetFocus(0), -1);
    EXPECT_EQ(action.GetFocus(1), -1);
    // The count comes first, since it fixes which positions SetSel accepts: with 2, positions 0
    // and 1 are stored. Each direction has its own selection, so direction 0 stays empty and reads
    // as -1.
    action.SetSelCount(1, 2);
    action.SetSel(1, 0, 8);
    action.SetSel(1, 1, 9);
    action.SetSel(1, 2, 10);  // beyond: ignored
    EXPECT_EQ(action.GetSelCount(1), 2);
    EXPECT_EQ(action.GetSel(1, 1), 9);
    EXPECT_EQ(action.GetSel(1, 2), -1);
    EXPECT_EQ(action.GetSel(1, -1), -1);
    EXPECT_EQ(action.GetSel(0, 0), -1);
}

}  // namespace
