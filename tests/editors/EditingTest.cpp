/*
 * Checks the object handling of the editors, from plain rectangle arithmetic up to the actions of
 * a design window. The fixtures build on each other: Editing holds a design document with fixed
 * metrics, Mouse adds a CanvasInput whose host only notes action names, and SenderItems adds a
 * sender block, while AddressEditing sets an address document beside the design one. The tests
 * place objects, change them through mouse, key or command calls and compare layout rectangles,
 * drawing order, selection and undo history. FigureList owns the figures; ZOrderList and Selection
 * hold plain pointers to objects, and the front of ZOrderList is the frontmost object. Global
 * state is reset as each fixture starts and ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <QAction>

#include "editors/Arrange.h"
#include "app/shared/AppSubFont.h"
#include "editors/CanvasInput.h"
#include "platform/text/Cp932Wide.h"
#include "editors/DesignForm.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/EditGeometry.h"
#include "editors/document/EditorPaper.h"
#include "printdialogs/core/LytPrtRules.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"
#include "editors/document/UndoReplay.h"

namespace {

using namespace qv;

// ---- geometry ----

TEST(EditGeometry, SnapsMovesAndLocksAnAxis) {
    // With a pitch the offset is chosen so that the moved top-left lands on a grid line, so even a
    // small move can turn negative: 51 + 10 = 61 goes to 50, an offset of -1. A locked axis ends
    // at exactly 0 and is not snapped. In the last case 51 is off the grid and still stays, while
    // 10 + 30 = 40 goes to 50.
    struct Case {
        TRect current;
        EditOffset d;
        int pitch;
        bool lock;
        EditOffset want;
    } cases[] = {
        {{0, 0, 50, 50}, {7, 7}, 0, true, {0, 7}},      // equal offsets keep the vertical one
        {{0, 0, 50, 50}, {8, -3}, 0, true, {8, 0}},     // the smaller one goes
        {{0, 0, 50, 50}, {-2, 9}, 0, true, {0, 9}},
        {{0, 0, 50, 50}, {7, 7}, 0, false, {7, 7}},
        {{51, 10, 90, 40}, {10, 3}, 25, false, {-1, 15}},  // top-left lands on (50, 25)
        {{51, 10, 90, 40}, {12, 3}, 25, false, {24, 15}},  // 63 goes to 75
        {{51, 10, 90, 40}, {12, 30}, 25, true, {0, 40}},
    };
    for (const Case& c : cases) EXPECT_EQ(DragMoveOffset(c.current, c.d, c.pitch, c.lock), c.want) << c.d.dx << "," << c.d.dy;
    // -13 is just over half a pitch and goes to -25, -12 is just under and goes to 0. Rounding has
    // to mirror the positive side, or objects left of or above the origin would snap differently.
    EXPECT_EQ(SnapToGrid(-13, 25), -25);  // halves away from zero
    EXPECT_EQ(SnapToGrid(-12, 25), 0);
}

TEST(EditGeometry, ArrowStepsByUnitsAndToGridLines) {
    // The rectangle is in screen pixels but the wanted offset is in layout units. On the grid the
    // edge moves one pitch and is then snapped: 51 - 25 = 26 goes to 25, an offset of -26. In the
    // last case 50 goes to 75, which is 25 pixels or 12.5 units at zoom 2, rounded to 13.
    struct Case {
        ArrowKey key;
        bool shift, ctrl;
        int pitch;
        TRect screen;
        double zoom;
        EditOffset want;
    } cases[] = {
        {ArrowKey::Left, false, false, 0, {5, 5, 20, 20}, 1, {-1, 0}},
        {ArrowKey::Down, true, false, 0, {5, 5, 20, 20}, 1, {0, 10}},
        {ArrowKey::Right, true, true, 0, {5, 5, 20, 20}, 2, {10, 0}},  // layout units whatever the zoom
        {ArrowKey::Left, false, false, 25, {51, 0, 80, 30}, 1, {-26, 0}},  // 51 -> 25
        {ArrowKey::Right, false, false, 25, {51, 0, 80, 30}, 1, {24, 0}},  // 51 -> 75
        {ArrowKey::Left, false, false, 25, {50, 0, 80, 30}, 1, {-25, 0}},  // 50 -> 25: its own line is skipped
        {ArrowKey::Right, false, false, 25, {50, 0, 80, 30}, 1, {25, 0}},  // 50 -> 75
        {ArrowKey::Up, true, false, 25, {0, 51, 30, 80}, 1, {0, -26}},    // Shift does nothing on the grid
        {ArrowKey::Right, false, true, 25, {0, 0, 74, 30}, 1, {26, 0}},   // Ctrl: the right edge 74 -> 100
        {ArrowKey::Right, false, false, 25, {50, 0, 80, 30}, 2, {13, 0}},  // 25 pixels at zoom 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyStep(c.key, c.shift, c.ctrl, c.pitch, c.screen, c.zoom), c.want) << int(c.key) << " " << c.screen.Left;
    // Resizing moves only the right and bottom edges: they become 15 and 5. The bottom is now
    // above the top, so the rectangle turns into 10,5 - 15,10, and both sides of 5 then grow to 10
    // from the top-left.
    EXPECT_EQ(SteppedRect({10, 10, 30, 30}, {-15, -25}, true), (TRect{10, 5, 20, 15}));  // normalised, never below 10
    // A move shifts all four edges and neither clamps to the paper nor applies the smallest size.
    EXPECT_EQ(SteppedRect({10, 10, 30, 30}, {-15, -25}, false), (TRect{-5, -15, 15, 5}));
}

TEST(EditGeometry, KeepsObjectsOnThePaper) {
    struct Case {
        TRect r, want;
    } cases[] = {
        {{-50, 10, -10, 40}, {0, 10, 40, 40}},         // wholly left: left edge to 0
        {{-30, 10, 10, 40}, {-30, 10, 10, 40}},        // still touching: stays
        {{410, 10, 450, 40}, {338, 10, 378, 40}},      // wholly right: right edge on the paper's
        {{400, 10, 900, 40}, {0, 10, 500, 40}},        // wider than the paper: left edge to 0
        {{10, -90, 40, -1}, {10, 0, 40, 89}},
        {{10, 600, 40, 620}, {10, 539, 40, 559}},
    };
    // The paper is 378 by 559. Only objects wholly outside are moved, and they keep their size:
    // 410 to 450 is 40 wide and comes back to 338 to 378. The 500 wide one would start at -122 if
    // its right edge were aligned, so the left edge wins and goes to 0.
    for (const Case& c : cases) EXPECT_EQ(KeepOnPaper(c.r, 378, 559), c.want) << c.r.Left << "," << c.r.Top;
}

TEST(EditGeometry, ResizesTheGroup) {
    // The zone holds the horizontal part in the low byte and the vertical part shifted by 8; a
    // middle part ignores its offset, as with the 7 below. Start and size of each rectangle are
    // rounded separately. With Shift the group grows to 250 by 125, so the second top is 62.5 and
    // its height 62.5, both rounded to 63, and its bottom is 126 rather than 125.
    const std::vector<TRect> group = {{0, 0, 100, 50}, {100, 50, 200, 100}};
    // Right edge 100 further: the group doubles in width, the relative places scale.
    EXPECT_EQ(ResizeOutlines(group, kZoneRight | kZoneMiddle << 8, {200, 7}, 0, false),
              (std::vector<TRect>{{0, 0, 200, 50}, {200, 50, 400, 100}}));
    // Left edge snapped to the grid: 0 + 13 -> 25.
    EXPECT_EQ(ResizeOutlines(group, kZoneLeft | kZoneMiddle << 8, {13, 0}, 25, false)[0], (TRect{25, 0, 113, 50}));
    // Bottom-right with Shift: the larger change rules and the ratio 2:1 stays.
    EXPECT_EQ(ResizeOutlines(group, kZoneRight | kZoneBottom << 8, {50, 10}, 0, true),
              (std::vector<TRect>{{0, 0, 125, 63}, {125, 63, 250, 126}}));
    // Top-right with Shift: the top goes up as the right edge goes out.
    EXPECT_EQ(UnionRect(ResizeOutlines(group, kZoneRight | kZoneTop << 8, {40, 0}, 0, true)), (TRect{0, -20, 240, 100}));
    // A group without height at this zoom keeps its heights instead of dividing by zero (the end
    // of the drag then gives the smallest size).
    const std::vector<TRect> flat = {{0, 10, 100, 10}};
    // The group is 0 high, so there is no ratio to scale by, with or without Shift, and the
    // outline comes back unchanged.
    EXPECT_EQ(ResizeOutlines(flat, kZoneMiddle | kZoneBottom << 8, {0, 5}, 0, true)[0], (TRect{0, 10, 100, 10}));
}

// ---- documents ----

struct Editing : ::testing::Test {
    // The members are built before this body runs, so doc already exists when the globals are
    // reset. Paper size, zoom and LayoutReady are set by hand because no window lays the document
    // out here; the expected numbers in the tests rest on 378 by 559 at zoom 1.
    Editing() {
        ResetGlobals();
        doc.PaperPixelWidth = 378;
        doc.PaperPixelHeight = 559;
        doc.Zoom = 1;
        doc.LayoutReady = true;
        InstallUndoReplay(doc);
    }
    ~Editing() override { ResetGlobals(); }

    // A figure placed behind the objects there are.
    TFigureRect* Add(TRect r) {
        // FigureList takes ownership, so the plain pointer is fetched before the move. Appending
        // to ZOrderList puts the new figure behind the earlier ones. The pointer stays valid until
        // FigureList drops the figure.
        auto f = std::make_unique<TFigureRect>();
        f->SetZoom(doc.Zoom);
        f->SetLayoutRect(r);
        TFigureRect* p = f.get();
        doc.FigureList.push_back(std::move(f));
        doc.ZOrderList.push_back(p);
        return p;
    }
    // Writes the selection directly, without hit testing. The index refers to the order of the
    // given list, not to the drawing order.
    void Select(std::initializer_list<TDrawRect*> objects, int current = 0) {
        doc.Selection.assign(objects.begin(), objects.end());
        doc.SelectionIndex = current;
    }
    // Taken in drawing order, so two snapshots can only be compared object by object while that
    // order is the same.
    std::vector<TRect> Rects() const {
        std::vector<TRect> r;
        for (const auto* o : doc.ZOrderList) r.push_back(o->GetLayoutRect());
        return r;
    }

    // The order of the members matters: each scoped object refers to the metrics declared before
    // it, and doc comes last so that it is destroyed first, while the metrics are still in place.
    ScopedLayoutGlobals layoutGlobals{0, 0};
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    PrintDocument doc{EditorKind::Design};
};

TEST_F(Editing, PickTakesTheFrontmostAndCtrlToggles) {
    TFigureRect* front = Add({0, 0, 100, 100});
    TFigureRect* back = Add({50, 50, 150, 150});
    // (60, 60) lies in both figures, so this shows that the earlier entry of ZOrderList wins.
    PickAt(doc, {60, 60}, false);
    EXPECT_EQ(doc.Selection, (FrameRefs{front}));
    EXPECT_EQ(doc.SelectionIndex, 0);
    PickAt(doc, {140, 140}, true);  // Ctrl adds
    EXPECT_EQ(doc.Selection, (FrameRefs{front, back}));
    EXPECT_EQ(doc.SelectionIndex, 1);
    PickAt(doc, {300, 300}, true);  // Ctrl on empty paper keeps both and the current one
    EXPECT_EQ(doc.Selection.size(), 2u);
    EXPECT_EQ(doc.SelectionIndex, 1);
    // (10, 10) lies only in the front figure. Taking it out shifts the remaining one from index 1
    // to 0, and the current index has to follow.
    PickAt(doc, {10, 10}, true);  // Ctrl on a selected object takes it out
    EXPECT_EQ(doc.Selection, (FrameRefs{back}));
    EXPECT_EQ(doc.SelectionIndex, 0);
    PickAt(doc, {300, 300}, false);  // a plain click on empty paper empties
    EXPECT_TRUE(doc.Selection.empty());
    EXPECT_EQ(doc.SelectionIndex, -1);
}

TEST_F(Editing, ACtrlBandAddsAndMakesTheFrontmostCurrent) {
    TFigureRect* a = Add({0, 0, 40, 40});
    TFigureRect* b = Add({100, 0, 140, 40});
    TFigureRect* c = Add({200, 0, 240, 40});
    Select({a});
    // The band covers 90 to 250 across and so misses a, which stays selected because the band
    // adds. New objects are appended from back to front, c before b, which leaves the frontmost
    // one last and current.
    SelectInBand(doc, {250, 50, 90, 10});  // drawn right to left and bottom up
    EXPECT_EQ(doc.Selection, (FrameRefs{a, c, b}));
    EXPECT_EQ(doc.Selection[std::size_t(doc.SelectionIndex)], b);
}

// The state machine as the canvas drives it.
struct Mouse : Editing {
    CanvasInputHost Host() {
        CanvasInputHost host;
        // Only the name is noted and nothing is carried out, so after "actDelete" the object is
        // still in the document.
        host.runAction = [this](const char* name) { actions.push_back(name); };
        // Reads the member at each call, so a test can change pitch after input has been built.
        host.snapPitch = [this] { return pitch; };
        return host;
    }
    // Plays a whole gesture. The move without a button comes first, as with a real pointer that
    // hovers before the press, so that the place under the pointer is known when the button goes
    // down.
    void Drag(TPoint from, TPoint to, Qt::KeyboardModifiers mods = {}) {
        input.MouseMove(Qt::NoButton, from, mods);
        input.MouseDown(Qt::LeftButton, from, mods);
        input.MouseMove(Qt::LeftButton, to, mods);
        input.MouseUp(Qt::LeftButton, to, mods);
    }
    int pitch = 0;
    std::vector<std::string> actions;
    // Declared after pitch and actions, which its host callbacks use through this; doc belongs to
    // the base and is already built.
    CanvasInput input{doc, Host()};
};

TEST_F(Mouse, ADragMovesOnceAndUndoesExactly) {
    TFigureRect* f = Add({100, 100, 150, 130});
    // The offset is (7, 7). Shift locks one axis and equal offsets keep the vertical one, so only
    // the top changes, from 100 to 107.
    Drag({110, 110}, {117, 117}, Qt::ShiftModifier);
    EXPECT_EQ(f->GetLayoutRect(), (TRect{100, 107, 150, 137}));
    EXPECT_EQ(doc.UndoHistory.GetCount(), 1);
    EXPECT_EQ(doc.UndoHistory.GetItem(0)->Kind(), ukRect);
    EXPECT_TRUE(doc.Modified);
    ASSERT_TRUE(UndoExecute(doc, false));
    EXPECT_EQ(f->GetLayoutRect(), (TRect{100, 100, 150, 130}));
    ASSERT_TRUE(UndoExecute(doc, true));
    EXPECT_EQ(f->GetLayoutRect(), (TRect{100, 107, 150, 137}));
}

// A press and release at the same point still selects the figure, but must not leave an empty step
// in the undo history.
TEST_F(Mouse, AClickWithoutMovingRecordsNothing) {
    Add({100, 100, 150, 130});
    input.MouseDown(Qt::LeftButton, {110, 110}, {});
    input.MouseUp(Qt::LeftButton, {110, 110}, {});
    EXPECT_EQ(doc.UndoHistory.GetCount(), 0);
    EXPECT_EQ(doc.SelectionIndex, 0);
}

TEST_F(Mouse, ShiftPressedDuringADragRelocksTheOutlines) {
    Add({100, 100, 150, 130});
    input.MouseDown(Qt::LeftButton, {110, 110}, {});
    input.MouseMove(Qt::LeftButton, {130, 115}, {});
    EXPECT_EQ(input.Outlines().front(), (TRect{120, 105, 170, 135}));
    // No mouse move follows, so the outline has to be worked out again from the last offset (20,
    // 5). The smaller 5 is dropped and the top returns to 100.
    input.ShiftChanged(true);
    EXPECT_EQ(input.Outlines().front(), (TRect{120, 100, 170, 130}));
}

TEST_F(Mouse, ObjectsStayAtLeastTenAndComeBackOnThePaper) {
    TFigureRect* f = Add({100, 100, 150, 130});
    doc.Zoom = 2;
    f->SetZoom(2);  // screen 200,200 - 300,260
    Select({f});
    input.MouseMove(Qt::NoButton, {299, 259}, {});
    EXPECT_EQ(input.Cursor(), Qt::SizeFDiagCursor);
    // The corner moves by -94 and -54 pixels, which is -47 and -27 units at zoom 2. The 50 by 30
    // figure would shrink to 3 by 3 and is held at 10 by 10.
    Drag({299, 259}, {205, 205});  // the corner almost onto the opposite one
    EXPECT_EQ(f->GetLayoutRect().Width(), 10);
    EXPECT_EQ(f->GetLayoutRect().Height(), 10);

    struct Case {
        TPoint to;
        TRect want;
    } cases[] = {{{-600, 205}, {0, 100, 10, 110}}, {{1400, 205}, {368, 100, 378, 110}}};
    // The figure is put back before each drag. Moving 805 pixels left is over 400 units, so it
    // ends wholly off the paper and returns to left 0; the drag to 1400 brings it back with its
    // right edge on 378.
    for (const Case& c : cases) {
        f->SetLayoutRect({100, 100, 110, 110});
        Drag({205, 205}, c.to);
        EXPECT_EQ(f->GetLayoutRect(), c.want) << c.to.X;
    }
}

TEST_F(Mouse, TheGridSnapsTheCurrentObject) {
    TFigureRect* f = Add({51, 10, 91, 40});
    pitch = 25;
    // The pointer moves only sideways, yet both axes snap: 51 + 12 = 63 goes to 75, and the
    // untouched top of 10 goes to 0.
    Drag({60, 20}, {72, 20});
    EXPECT_EQ(f->GetLayoutRect(), (TRect{75, 0, 115, 30}));
    input.KeyDown(Qt::Key_Left, {});
    EXPECT_EQ(f->GetLayoutRect().Left, 50);
}

TEST_F(Mouse, KeysNeedACurrentObject) {
    TFigureRect* f = Add({100, 100, 150, 130});
    // With nothing selected KeyDown returns false, and neither an undo step nor an action may
    // result.
    EXPECT_FALSE(input.KeyDown(Qt::Key_Right, {}));
    EXPECT_FALSE(input.KeyDown(Qt::Key_Delete, {}));
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(doc.UndoHistory.GetCount(), 0);
    Select({f});
    EXPECT_TRUE(input.KeyDown(Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_EQ(f->GetLayoutRect().Left, 110);
    // Ctrl resizes instead of moving, and Shift makes the step 10: the left edge stays at 110 and
    // the right edge goes from 160 to 150.
    EXPECT_TRUE(input.KeyDown(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(f->GetLayoutRect(), (TRect{110, 100, 150, 130}));
    EXPECT_TRUE(input.KeyDown(Qt::Key_Delete, {}));
    EXPECT_EQ(actions, (std::vector<std::string>{"actDelete"}));
    // The two steps come from the move and the resize. Delete only reached the recording host and
    // added none.
    EXPECT_EQ(doc.UndoHistory.GetCount(), 2);
}

TEST_F(Mouse, ADoubleClickOpensTheSettingsOfTheKind) {
    Add({100, 100, 150, 130});
    input.MouseDown(Qt::LeftButton, {110, 110}, {});
    input.MouseUp(Qt::LeftButton, {110, 110}, {});
    input.DoubleClick();
    // Another press and release after the double click must not open the settings a second time,
    // so exactly one action is expected.
    input.MouseDown(Qt::LeftButton, {110, 110}, {});
    input.MouseUp(Qt::LeftButton, {110, 110}, {});
    EXPECT_EQ(actions, (std::vector<std::string>{"actFigureSet"}));
}

TEST_F(Mouse, AShakyDoubleClickStillOpensTheSettingsAndMovesNothing) {
    // The second press either is swallowed by the double click or comes just before it.
    struct Case {
        bool secondPress;
        TPoint shake;
    } cases[] = {{false, {112, 111}}, {true, {112, 111}}, {false, {140, 125}}, {true, {110, 110}}};
    // The same figure serves every case, so each one also relies on the case before it having
    // moved nothing.
    TFigureRect* f = Add({100, 100, 150, 130});
    for (const Case& c : cases) {
        actions.clear();
        input.MouseDown(Qt::LeftButton, {110, 110}, {});
        input.MouseUp(Qt::LeftButton, {110, 110}, {});
        if (c.secondPress) input.MouseDown(Qt::LeftButton, {110, 110}, {});
        input.DoubleClick();
        // The button still counts as held after the double click, so this move would normally
        // start a drag. Even 30 pixels across, as in the third case, must show no outline and move
        // nothing.
        input.MouseMove(Qt::LeftButton, c.shake, {});
        EXPECT_FALSE(input.OutlineShown()) << c.secondPress << " " << c.shake.X;
        input.MouseUp(Qt::LeftButton, c.shake, {});
        EXPECT_EQ(actions, (std::vector<std::string>{"actFigureSet"})) << c.secondPress << " " << c.shake.X;
        EXPECT_EQ(f->GetLayoutRect(), (TRect{100, 100, 150, 130}));
        EXPECT_EQ(doc.UndoHistory.GetCount(), 0);
    }
    // The next gesture is an ordinary drag again.
    Drag({110, 110}, {115, 110});
    EXPECT_EQ(f->GetLayoutRect().Left, 105);
}

// A full wheel notch is 120. The first half notch scrolls nothing but is kept; the second
// completes the notch and scrolls 60 for 3 lines. Nothing is left over then, so two notches the
// other way give exactly -120.
TEST_F(Mouse, SmallWheelDeltasAddUp) {
    EXPECT_EQ(input.WheelScroll(60, 3), 0);
    EXPECT_EQ(input.WheelScroll(60, 3), 60);
    EXPECT_EQ(input.WheelScroll(-240, 3), -120);
}

TEST_F(Editing, ModifiedMarksTheCaptionOfAFile) {
    MarkModified(doc);
    EXPECT_TRUE(doc.Caption.empty());  // a new document keeps its caption
    // The caption takes the name without folder and extension and is compared as Shift-JIS text.
    doc.FileName = "/x/年賀.dsn";
    MarkModified(doc);
    EXPECT_EQ(doc.Caption, text::Sjis("文面印刷 - 年賀 (更新)"));
}

// ---- the design's sender block handled item by item ----

struct SenderItems : Mouse {
    // The document owns both blocks and block is only a pointer to the first. That one is listed
    // and selected as the current object, and BlockMode 0 makes edits act on single items instead
    // of the whole block.
    SenderItems() {
        doc.SenderBlock = NewBlock();
        doc.DefaultSender = NewBlock();
        block = doc.SenderBlock.get();
        doc.ZOrderList.push_back(block);
        doc.Selection = {block};
        doc.SelectionIndex = 0;
        block->BlockMode = 0;
    }
    // Both blocks are made by the same steps, so the default sender starts out equal to the
    // document's block and can be compared with it after an edit.
    static std::unique_ptr<TSenderRect> NewBlock() {
        auto b = std::make_unique<TSenderRect>();
        AppFont f;
        SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(u"ＭＳ 明朝"), 12, 0);
        b->SetFont(f);
        b->SetHorizontal(1);
        b->ResetItemRect(-1);
        b->SetZoom(1);
        b->SetLayoutRect({100, 100, 325, 325});
        b->Prepare(false);
        return b;
    }
    std::vector<TRect> Items() const {
        std::vector<TRect> r;
        for (int e = 0; e < kSenderItemCount; ++e) r.push_back(block->ItemRect(e));
        return r;
    }
    // Members are built after the base fixture has reset the globals and before this constructor's
    // body, so NewBlock already runs under these values.
    ScopedLayoutGlobals globals{PrintFileVersion, 1480};
    TSenderRect* block = nullptr;
};

TEST_F(SenderItems, ADragMovesTheItemAndRecordsTheBlock) {
    const TRect name = block->CompactName().GetLayoutRect();
    const auto items = Items();
    const TRect whole = block->GetBlockLayoutRect();
    // The offset is (-20, 3), and only the compact name takes it. A rectangle step could not
    // restore a single item, so the block's state is recorded as ukChange.
    Drag({name.Left + 5, name.Top + 5}, {name.Left - 15, name.Top + 8});
    EXPECT_EQ(block->CompactName().GetLayoutRect(), Offset(name, -20, 3));
    ASSERT_EQ(doc.UndoHistory.GetCount(), 1);
    EXPECT_EQ(doc.UndoHistory.GetItem(0)->Kind(), ukChange);
    EXPECT_TRUE(doc.DefaultsChanged);
    // The edit is carried over to the default sender too, which is why DefaultsChanged is set.
    EXPECT_EQ(doc.DefaultSender->ItemRect(kCompactName), block->ItemRect(kCompactName));
    UndoExecute(doc, false);
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(block->GetBlockLayoutRect(), whole);
}

TEST_F(SenderItems, ACommandOnTheItemIsUndoneAsTheBlocksState) {
    const TRect name = block->CompactName().GetLayoutRect();
    // The point lies on the compact name, so the command below is expected to act on that item and
    // not on the whole block.
    ASSERT_TRUE(block->ContainsPoint(name.Left + 5, name.Top + 5));
    const auto items = Items();
    CentreOnPaper(doc, PaperCentre::Horizontal);
    ASSERT_EQ(doc.UndoHistory.GetItem(0)->Kind(), ukChange);
    EXPECT_NE(Items(), items);
    UndoExecute(doc, false);
    EXPECT_EQ(Items(), items);
}

TEST_F(SenderItems, ARectangleOfTheBlockIsPutBackOnTheWholeBlock) {
    block->BlockMode = 1;
    const TRect whole = block->GetBlockLayoutRect();
    CentreOnPaper(doc, PaperCentre::Vertical);
    ASSERT_EQ(doc.UndoHistory.GetItem(0)->Kind(), ukRect);
    // The step was recorded for the whole block, but the block is now in item mode with an item
    // hit. Undo has to switch the mode back to 1, or the old block rectangle would be put on the
    // wrong target.
    block->BlockMode = 0;
    const TRect name = block->CompactName().GetLayoutRect();
    ASSERT_TRUE(block->ContainsPoint(name.Left + 5, name.Top + 5));
    UndoExecute(doc, false);
    EXPECT_EQ(block->BlockMode, 1);
    EXPECT_EQ(block->GetBlockLayoutRect(), whole);
}

// ---- arrangement ----

TEST_F(Editing, CentringTruncatesTowardZero) {
    TFigureRect* f = Add({10, 0, 60, 562});  // 3 taller than the paper
    Select({f});
    // (559 - 562) / 2 is -1.5 and becomes -1, not -2. Across, (378 - 50) / 2 gives 164.
    CentreOnPaper(doc, PaperCentre::Vertical);
    EXPECT_EQ(f->GetLayoutRect(), (TRect{10, -1, 60, 561}));
    CentreOnPaper(doc, PaperCentre::Horizontal);
    EXPECT_EQ(f->GetLayoutRect().Left, 164);
}

TEST_F(Editing, EqualSpacing) {
    struct Case {
        const char* name;
        EqualSpacing how;
        std::vector<TRect> rects;  // in selection order
        // Starts are listed in selection order too, though the objects are placed in order of
        // position. In the first case 78 are free for 4 gaps, 19 each after truncation, giving 19,
        // 138 and 257. If the objects don't fit, the first starts at 0 and the gaps turn negative:
        // (378 - 600) / 2 = -111, so each next one starts 89 further on. Between the ends, 140 -
        // 110 = 30 leaves gaps of 15.
        std::vector<int> wantStarts;
    } cases[] = {
        {"three in the paper", EqualSpacing::PaperH, {{0, 0, 100, 10}, {300, 0, 400, 10}, {50, 0, 150, 10}}, {19, 257, 138}},
        {"wider than the paper", EqualSpacing::PaperH, {{0, 0, 200, 10}, {10, 0, 210, 10}, {20, 0, 220, 10}}, {0, 89, 178}},
        {"equal starts keep selection order", EqualSpacing::PaperH, {{5, 0, 105, 10}, {5, 0, 55, 10}}, {76, 252}},
        {"between the ends", EqualSpacing::EndsH, {{10, 0, 50, 10}, {100, 0, 150, 10}, {40, 0, 60, 10}}, {10, 100, 65}},
        {"vertically in the paper", EqualSpacing::PaperV, {{0, 0, 10, 100}, {0, 10, 10, 110}}, {119, 338}},
    };
    for (const Case& c : cases) {
        PrintDocument& d = doc;
        // The lists are emptied together because ZOrderList and Selection would otherwise keep
        // pointers to figures that FigureList has destroyed.
        d.ZOrderList.clear();
        d.FigureList.clear();
        d.Selection.clear();
        for (const TRect& r : c.rects) d.Selection.push_back(Add(r));
        d.SelectionIndex = 0;
        SpaceEqually(d, c.how);
        std::vector<int> starts;
        for (const TDrawRect* o : d.Selection)
            starts.push_back(c.how == EqualSpacing::PaperV ? o->GetLayoutRect().Top : o->GetLayoutRect().Left);
        EXPECT_EQ(starts, c.wantStarts) << c.name;
    }
    // 1002 in 378: the gap is -312; the second would start at 688, wholly beyond the paper, and is
    // pulled back onto its right edge; the third follows it.
    doc.ZOrderList.clear();
    doc.FigureList.clear();
    Select({Add({0, 0, 1000, 10}), Add({1, 0, 2, 10}), Add({2, 0, 3, 10})});
    SpaceEqually(doc, EqualSpacing::PaperH);
    EXPECT_EQ(doc.Selection[1]->GetLayoutRect(), (TRect{377, 0, 378, 10}));
    // Counted from the place the second object was pulled back to: 378 - 312 = 66. Counting from
    // 688 would have given 377.
    EXPECT_EQ(doc.Selection[2]->GetLayoutRect().Left, 66);
}

TEST_F(Editing, AlignsAndSizesToTheCurrentObject) {
    struct Case {
        AlignTo how;
        TRect want;
    } cases[] = {
        {AlignTo::Top, {300, 100, 320, 140}},   {AlignTo::Bottom, {300, 160, 320, 200}},
        {AlignTo::Right, {180, 10, 200, 50}},   {AlignTo::Left, {100, 10, 120, 50}},
        {AlignTo::CentreV, {300, 130, 320, 170}}, {AlignTo::CentreH, {140, 10, 160, 50}},
        {AlignTo::Centre, {140, 130, 160, 170}}, {AlignTo::Width, {300, 10, 400, 50}},
        {AlignTo::Height, {300, 10, 320, 110}}, {AlignTo::Size, {300, 10, 400, 110}},
    };
    // The reference is centred on (150, 150) and other is 20 by 40, so Centre gives 140,130 -
    // 160,170. The size variants keep the top-left of other and take over only width, height or
    // both.
    TFigureRect* ref = Add({100, 100, 200, 200});
    TFigureRect* other = Add({300, 10, 320, 50});
    for (const Case& c : cases) {
        other->SetLayoutRect({300, 10, 320, 50});
        Select({other, ref}, 1);
        AlignToCurrent(doc, c.how);
        EXPECT_EQ(other->GetLayoutRect(), c.want) << int(c.how);
        EXPECT_EQ(ref->GetLayoutRect(), (TRect{100, 100, 200, 200}));
    }
    const int count = doc.UndoHistory.GetCount();
    Select({ref});
    AlignToCurrent(doc, AlignTo::Top);  // nothing to change: nothing recorded, still modified
    EXPECT_EQ(doc.UndoHistory.GetCount(), count);
}

TEST_F(Editing, DrawingOrderMovesAndUndoes) {
    std::vector<TFigureRect*> f;
    for (int i = 0; i < 7; ++i) f.push_back(Add({i, i, i + 20, i + 20}));
    const FrameRefs before = doc.ZOrderList;
    Select({f[5], f[2]});
    EXPECT_TRUE(ZOrderFrontEnabled(doc));
    // The moved objects keep their drawing order among themselves: f[2] stays ahead of f[5],
    // although f[5] was selected first.
    MoveInDrawingOrder(doc, StackMove::Front);
    EXPECT_EQ(doc.ZOrderList, (FrameRefs{f[2], f[5], f[0], f[1], f[3], f[4], f[6]}));
    EXPECT_FALSE(ZOrderFrontEnabled(doc));
    EXPECT_TRUE(ZOrderBackEnabled(doc));
    UndoExecute(doc, false);
    EXPECT_EQ(doc.ZOrderList, before);
    EXPECT_EQ(doc.Selection, (FrameRefs{f[5], f[2]}));

    Select({f[1], f[2]});
    // Each selected object moves one place, so the pair passes f[0] together. The two must not
    // swap with each other.
    MoveInDrawingOrder(doc, StackMove::Forward);
    EXPECT_EQ(doc.ZOrderList, (FrameRefs{f[1], f[2], f[0], f[3], f[4], f[5], f[6]}));
    UndoExecute(doc, false);
    Select({f[1], f[4]});
    MoveInDrawingOrder(doc, StackMove::Back);
    EXPECT_EQ(doc.ZOrderList, (FrameRefs{f[0], f[2], f[3], f[5], f[6], f[1], f[4]}));
    UndoExecute(doc, false);
    // No new Select is needed: the undo before has restored the selection of f[1] and f[4].
    MoveInDrawingOrder(doc, StackMove::Backward);
    EXPECT_EQ(doc.ZOrderList, (FrameRefs{f[0], f[2], f[1], f[3], f[5], f[4], f[6]}));
    UndoExecute(doc, false);
    EXPECT_EQ(doc.ZOrderList, before);
    UndoExecute(doc, true);
    EXPECT_EQ(doc.ZOrderList, (FrameRefs{f[0], f[2], f[1], f[3], f[5], f[4], f[6]}));
}

TEST_F(Editing, EveryCommandIsOneStepThatUndoesExactly) {
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"centre", [&] { CentreOnPaper(doc, PaperCentre::Both); }},
        {"space", [&] { SpaceEqually(doc, EqualSpacing::PaperH); }},
        {"space ends", [&] { SpaceEqually(doc, EqualSpacing::EndsV); }},
        {"align", [&] { AlignToCurrent(doc, AlignTo::Centre); }},
        {"size", [&] { AlignToCurrent(doc, AlignTo::Size); }},
        {"front", [&] { MoveInDrawingOrder(doc, StackMove::Front); }},
        {"key", [&] { StepSelection(doc, ArrowKey::Down, true, true, 0); }},
    };
    TFigureRect* a = Add({10, 20, 60, 50});
    Add({1, 2, 3, 4});
    TFigureRect* b = Add({100, 120, 170, 190});
    TFigureRect* c = Add({33, 300, 90, 333});
    for (const auto& [name, run] : commands) {
        // The selection order differs from the drawing order and the current object is not the
        // first, so an undo that mixed these up would show.
        Select({c, a, b}, 1);
        const FrameRefs order = doc.ZOrderList;
        const auto rects = Rects();
        const int count = doc.UndoHistory.GetCount();
        run();
        const auto after = Rects();
        const FrameRefs orderAfter = doc.ZOrderList;
        // The history holds at most 5 steps, so the count stops growing there. Every round ends
        // with a redo, so the next command starts from the changed state and has no redo steps to
        // drop.
        EXPECT_EQ(doc.UndoHistory.GetCount(), std::min(count + 1, 5)) << name;
        UndoExecute(doc, false);
        EXPECT_EQ(doc.ZOrderList, order) << name;
        EXPECT_EQ(Rects(), rects) << name;
        EXPECT_EQ(doc.Selection, (FrameRefs{c, a, b})) << name;
        EXPECT_EQ(doc.SelectionIndex, 1) << name;
        UndoExecute(doc, true);
        EXPECT_EQ(doc.ZOrderList, orderAfter) << name;
        EXPECT_EQ(Rects(), after) << name;
    }
}

TEST_F(Editing, UndoAndRedoEnabling) {
    TFigureRect* f = Add({10, 10, 50, 50});
    Select({f});
    EXPECT_FALSE(UndoEnabled(doc));
    // Six steps take the left edge from 10 to 16, but only the last five can be undone. The two
    // undos below bring it to 14.
    for (int i = 0; i < 6; ++i) StepSelection(doc, ArrowKey::Right, false, false, 0);
    EXPECT_EQ(doc.UndoHistory.GetCount(), 5);
    EXPECT_TRUE(UndoEnabled(doc));
    EXPECT_FALSE(RedoEnabled(doc));
    UndoExecute(doc, false);
    UndoExecute(doc, false);
    EXPECT_TRUE(RedoEnabled(doc));
    EXPECT_EQ(f->GetLayoutRect().Left, 14);
    // A new step drops the two undone ones, so there is nothing left to redo.
    StepSelection(doc, ArrowKey::Right, false, false, 0);
    EXPECT_FALSE(RedoEnabled(doc));
    EXPECT_FALSE(UndoExecute(doc, true));

    // The print preview: undo and the keys do nothing.
    doc.PreviewMetafile = std::make_unique<TMetafileEx>(10, 10);
    const TRect shown = f->GetLayoutRect();
    EXPECT_FALSE(UndoExecute(doc, false));
    EXPECT_FALSE(StepSelection(doc, ArrowKey::Right, false, false, 0));
    EXPECT_EQ(f->GetLayoutRect(), shown);
    EXPECT_EQ(doc.UndoHistory.CurrentIndex(), -1);
}

// ---- the address editor's fixed frames ----

struct AddressEditing : Editing {
    AddressEditing() {
        G().gExePath = folder.path().string();
        TPaperFormat p{};
        p.Kind = kPaperPostcard;
        p.Width = 1000;
        p.Height = 1480;
        p.AutoAreaCount = 3;  // fewer areas than frames: the rest have no default
        // All 13 areas are filled although the count says 3, so it is the count that decides. Area
        // 3 would be 110,130 - 170,160, and frame 3 must not go there.
        for (int i = 0; i < 13; ++i) p.AutoAreas[i] = {20 + 30 * i, 10 + 40 * i, 80 + 30 * i, 40 + 40 * i};
        address.PaperFormat = p;
        address.DisplaySides = AddressDisplaySides(p, false);
        address.Loading = true;
        address.SetManualLayout(0);
        address.Loading = false;
        address.InitNewLayout();
        InstallUndoReplay(address);
    }
    TempDir folder;
    ScriptedMessageBox boxes;
    PrintDocument address{EditorKind::Address};
};

TEST_F(AddressEditing, DefaultLayoutResetsFramesThatHaveADefault) {
    ASSERT_GE(address.FixedFrames.size(), 4u);
    std::vector<TRect> before;
    for (TDrawRect* frame : address.FixedFrames) {
        frame->SetLayoutRect({200, 200, 260, 230});
        // Read back instead of assumed, since a frame such as the barcode may take its own size
        // and not the rectangle it was given.
        before.push_back(frame->GetLayoutRect());
    }
    DefaultLayout(address);
    EXPECT_EQ(address.FixedFrames[0]->GetLayoutRect(), (TRect{20, 10, 80, 40}));
    EXPECT_EQ(address.FixedFrames[2]->GetLayoutRect(), (TRect{80, 90, 140, 120}));
    EXPECT_EQ(address.FixedFrames[3]->GetLayoutRect(), before[3]);  // the paper has no area 3
    // All the frames that were reset belong to one step, so a single undo must restore every one
    // of them.
    ASSERT_EQ(address.UndoHistory.GetCount(), 1);
    UndoExecute(address, false);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(address.FixedFrames[i]->GetLayoutRect(), before[i]) << i;
}

TEST_F(AddressEditing, TheBarcodeIsCentredOnItsDefaultRectangle) {
    TBarcodeRect* barcode = address.Barcode(false);
    ASSERT_NE(barcode, nullptr);
    int index = -1;
    for (std::size_t i = 0; i < address.FixedFrames.size(); ++i)
        if (address.FixedFrames[i] == barcode) index = static_cast<int>(i);
    ASSERT_TRUE(index >= 0 && index < 13);
    barcode->SetLayoutRect({300, 300, 400, 400});  // takes its own size
    const TRect size = barcode->GetLayoutRect();
    ASSERT_GT(size.Width(), 0);
    // The barcode's index may be beyond the 3 areas set up by the fixture, so the count is raised
    // to make its area valid.
    address.PaperFormat.AutoAreaCount = 13;
    // The area is 20 wider and 10 taller than the barcode, so centring shifts it by 10 and 5: left
    // 110 and top 55.
    address.PaperFormat.AutoAreas[index] = {100, 50, 100 + size.Width() + 20, 50 + size.Height() + 10};
    Select({barcode});
    DefaultLayout(address);
    EXPECT_EQ(barcode->GetLayoutRect().Left, 110);
    EXPECT_EQ(barcode->GetLayoutRect().Top, 55);
    EXPECT_EQ(barcode->GetLayoutRect().Width(), size.Width());
}

TEST_F(AddressEditing, EnablingOfTheDefaultLayout) {
    EXPECT_TRUE(DefaultLayoutEnabled(address));
    // The default layout is available both with nothing selected and with one frame selected.
    // Uniting stays disabled for a single frame.
    address.Selection = {address.FixedFrames[0]};
    address.SelectionIndex = 0;
    EXPECT_TRUE(DefaultLayoutEnabled(address));
    EXPECT_FALSE(DefaultLayoutEnabled(doc));  // the design editor has none
    EXPECT_TRUE(RectPosEnabled(address));
    EXPECT_FALSE(RectUniteEnabled(address));
}

// ---- the window's commands ----

TEST_F(Editing, TheWindowRunsTheCommandsAndTheirEnabling) {
    // Paths, message boxes and dialogs are set up before the form is built, since the form gets
    // its services in the constructor and must not open real dialogs. They are declared first and
    // so also outlive it.
    TempDir folder;
    SetDataPath(folder.path().string());
    G().gExePath = folder.path().string() + "/";
    ScriptedMessageBox boxes;
    ScriptedEditorDialogs dialogs;
    EditorServices services;
    services.dialogs = &dialogs;
    services.settingsFile = folder.path() / "Quvarn215.ini";
    services.workArea = [] { return QRect(0, 0, 1280, 1024); };
    services.hasPrinter = [] { return false; };
    TDesignForm form(services);
    PrintDocument& d = form.Document();
    d.PaperPixelWidth = 378;
    d.PaperPixelHeight = 559;
    d.Zoom = 1;
    d.LayoutReady = true;
    // The form has its own document, so the fixture's Add, which fills doc, can't be used here.
    auto add = [&d](TRect r) {
        d.FigureList.push_back(std::make_unique<TFigureRect>());
        d.FigureList.back()->SetZoom(1);
        d.FigureList.back()->SetLayoutRect(r);
        d.ZOrderList.push_back(d.FigureList.back().get());
        return d.FigureList.back().get();
    };
    TFigureRect* a = add({0, 0, 10, 10});
    TFigureRect* b = add({5, 5, 20, 20});
    d.Selection = {b};
    d.SelectionIndex = 0;
    // The selection was written directly into the document, so the actions have to be refreshed by
    // hand before their state is read.
    form.UpdateActions();
    EXPECT_FALSE(form.Action("actUndo")->isEnabled());
    EXPECT_TRUE(form.Action("actTop")->isEnabled());
    EXPECT_FALSE(form.Action("actBottom")->isEnabled());
    EXPECT_FALSE(form.Action("actRectUnite")->isEnabled());
    // b is behind a, so bringing it to the front reverses the two. The checks that follow read the
    // actions without another UpdateActions, so triggering has to refresh them itself.
    form.Action("actTop")->trigger();
    EXPECT_EQ(d.ZOrderList, (FrameRefs{b, a}));
    EXPECT_TRUE(form.Action("actUndo")->isEnabled());
    EXPECT_FALSE(form.Action("actTop")->isEnabled());
    form.Action("actUndo")->trigger();
    EXPECT_EQ(d.ZOrderList, (FrameRefs{a, b}));
    EXPECT_TRUE(form.Action("actRedo")->isEnabled());

    // Copy, paste and delete.
    EXPECT_TRUE(form.Action("actCopy")->isEnabled());
    EXPECT_FALSE(form.Action("actPaste")->isEnabled());
    form.Action("actCopy")->trigger();
    form.UpdateActions();
    // An assertion that stops the test, because triggering a disabled QAction does nothing and the
    // counts below would then mislead.
    ASSERT_TRUE(form.Action("actPaste")->isEnabled());
    form.Action("actPaste")->trigger();
    EXPECT_EQ(d.FigureList.size(), 3u);
    ASSERT_TRUE(form.Action("actDelete")->isEnabled());
    // Paste has made three figures, and delete removes just one selected figure. The undo brings
    // it back into FigureList, so the count is 3 again.
    form.Action("actDelete")->trigger();
    EXPECT_EQ(d.FigureList.size(), 2u);
    form.Action("actUndo")->trigger();
    EXPECT_EQ(d.FigureList.size(), 3u);
}

}  // namespace
