/*
 * Sends mouse, key, wheel and context-menu events to the card of a real address editor and checks
 * the document, the actions and the painted pixels afterwards. CardEditing opens the window with
 * scripted dialogs; a test places texts with AddText, turns layout points into card pixels with At
 * and sends its events through Mouse and Key. Events are delivered synchronously, so the result
 * can be checked right after each one. A drag shows an outline while it moves and changes the
 * layout rectangle at the release. The editor relies on process-wide globals, which the fixture
 * resets before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "editors/EditorCanvas.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/LayoutForm.h"
#include "printmodel/LimitedScrollBox.h"
#include "printdialogs/core/LytPrtRules.h"
#include "printmodel/MetafileEx.h"
#include "app/widgets/PaintPanel.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "printdialogs/SenderData.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"
#include "editors/ViewRectList.h"

namespace {

using namespace qv;

// A real address editor on a new postcard at 200 %, so that card pixels and layout units differ,
// with free texts placed on it; events go to its card as the window system would send them.
struct CardEditing : ::testing::Test {
    CardEditing() {
        ResetGlobals();
        gDefaultSender = 0;
        G().gExePath = folder.path().string() + "/";
        G().gUserPath = folder.path().string() + "/";
        SetDataPath(folder.path().string());
        // What the scripted dialog answers when the start menu makes the new postcard; it has to
        // be complete before the form is shown.
        TPaperFormat& p = dialogs.newLayout.choice.PaperFormat;
        p = TPaperFormat{};
        p.Kind = kPaperPostcard;
        p.Width = 1000;
        p.Height = 1480;
        p.AutoAreaCount = 3;
        // Each area is 60 wide and 30 high, 10 further right and 40 further down than the one
        // before: {20, 10, 80, 40}, {30, 50, 90, 80}, {40, 90, 100, 120}.
        for (int i = 0; i < 3; ++i) p.AutoAreas[i] = {20 + 10 * i, 10 + 40 * i, 80 + 10 * i, 40 + 40 * i};
        dialogs.newLayout.choice.FormatId = 1;

        EditorServices s;
        s.dialogs = &dialogs;
        s.settingsFile = folder.path() / "Quvarn215.ini";
        s.workArea = [] { return QRect(0, 0, 1280, 1024); };
        s.hasPrinter = [] { return false; };
        form = std::make_unique<TLayoutForm>(s);
        form->resize(700, 600);
        form->show();
        // The start menu makes the new postcard; the window is exposed (and the card painted) once
        // the window system has answered.
        QApplication::processEvents();
        canvas = CanvasOf(*form);
        // Ratio 1 is the 200 % that the first test asserts as Zoom 2.0; the events are processed
        // once more afterwards so that the card is painted at its new size.
        canvas->ChooseRatio(1);
        card = canvas->Card();
        QApplication::processEvents();
    }
    ~CardEditing() override {
        // The edits leave the document marked as modified; the mark is cleared before closing, and
        // the form is destroyed before the globals it uses are reset.
        form->Document().Modified = false;
        form->close();
        form.reset();
        ResetGlobals();
        gDefaultSender = 0;
    }

    PrintDocument& Doc() { return form->Document(); }

    // A free text in front of everything, at layout rectangle r.
    TWordRect* AddText(TRect r) {
        // WordList owns the text, while the z-order list holds a plain pointer, with the front at
        // its beginning. The view list is rebuilt last, when both lists know the text, so that the
        // frame list can find it. The returned pointer is good as long as the document keeps the
        // object.
        auto word = std::make_unique<TWordRect>();
        word->SetLayoutRect(r);
        word->SetZoom(Doc().Zoom);
        TWordRect* w = word.get();
        Doc().WordList.push_back(std::move(word));
        Doc().ZOrderList.insert(Doc().ZOrderList.begin(), w);
        canvas->RebuildViewRectList();
        return w;
    }
    // The card pixel of a layout point.
    QPoint At(int x, int y) const { return canvas->LayoutToScreen(TPoint{x, y}); }

    // As Qt defines them, button is the one that changed and buttons are those held after the
    // event: a press passes the same value for both, a move has no changed button, and a release
    // leaves none held.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(type, QPointF(at), QPointF(card->mapToGlobal(at)), button, buttons, mods);
        QApplication::sendEvent(card, &e);
    }
    void Press(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, at, button, button, mods);
    }
    void Move(QPoint to, Qt::MouseButtons buttons = Qt::LeftButton) { Mouse(QEvent::MouseMove, to, Qt::NoButton, buttons); }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) { Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton); }
    void Click(QPoint at, Qt::KeyboardModifiers mods = {}) {
        // The pointer arrives with no button down before it presses, as with a real mouse.
        Move(at, Qt::NoButton);
        Press(at, mods);
        Release(at);
    }
    void Drag(QPoint from, QPoint to) {
        Move(from, Qt::NoButton);
        Press(from);
        Move(to);
        Release(to);
    }
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(card, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(card, &release);
    }
    // The frame list shows the entry of the current object.
    void ExpectListFollows() {
        auto* list = form->findChild<QComboBox*>("cbxViewRect");
        // The assertion leaves this helper alone and not the calling test, but it does keep a null
        // list from being used below.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentIndex(), ViewRectIndexOf(Doc()));
    }
    // Pixels of the back buffer along a row that are not white.
    int Marked(int y, int fromX, int toX) const {
        // Counts from fromX up to but not including toX. A positive count shows that an outline or
        // mark is painted there, and zero that it has been wiped away.
        int n = 0;
        for (int x = fromX; x < toX; ++x) n += canvas->BackBuffer().pixelColor(x, y) != QColor(Qt::white);
        return n;
    }

    // The metrics and printer doubles are installed by these members in order, so they are in
    // force before the form is built and are removed after it is gone. Canvas and card belong to
    // the form and end with it.
    ScopedLayoutGlobals layoutGlobals{0, 0};
    TempDir folder;
    ScriptedMessageBox boxes;
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    ScriptedEditorDialogs dialogs;
    std::unique_ptr<TLayoutForm> form;
    TEditorCanvas* canvas = nullptr;
    TPaintPanel* card = nullptr;
};

TEST_F(CardEditing, ADragMovesATextByLayoutUnitsAsOneUndoStep) {
    ASSERT_TRUE(Doc().LayoutReady);
    ASSERT_DOUBLE_EQ(Doc().Zoom, 2.0);
    TWordRect* text = AddText({40, 60, 120, 100});
    const int undoBefore = Doc().UndoHistory.GetCount();
    Move(At(60, 80), Qt::NoButton);
    Press(At(60, 80));
    ASSERT_EQ(Doc().Selection, (FrameRefs{text}));
    ExpectListFollows();
    EXPECT_TRUE(form->Action("actDelete")->isEnabled());
    EXPECT_EQ(card->cursor().shape(), Qt::SizeAllCursor);

    // 30 x 14 card pixels at 200 %: 15 x 7 layout units. The outline shows where the text goes.
    Move(At(60, 80) + QPoint(30, 14));
    // The original {40, 60, 120, 100} moved by 15 and 7. Ten pixels at the right end of the bottom
    // edge are sampled, which lie outside the text's old place.
    const QRect target = canvas->LayoutToScreen(TRect{55, 67, 135, 107});
    EXPECT_GT(Marked(target.bottom(), target.right() - 10, target.right()), 0);
    // The drag is only a preview so far; the rectangle changes at the release, which is why the
    // whole move makes one undo step.
    EXPECT_EQ(text->GetLayoutRect(), (TRect{40, 60, 120, 100}));
    Release(At(60, 80) + QPoint(30, 14));

    EXPECT_EQ(text->GetLayoutRect(), (TRect{55, 67, 135, 107}));
    EXPECT_EQ(Doc().UndoHistory.GetCount(), undoBefore + 1);
    EXPECT_TRUE(Doc().Modified);
    EXPECT_TRUE(form->Action("actUndo")->isEnabled());
    form->Action("actUndo")->trigger();
    EXPECT_EQ(text->GetLayoutRect(), (TRect{40, 60, 120, 100}));
}

TEST_F(CardEditing, ShiftPressedDuringADragLocksTheMoveToOneAxis) {
    TWordRect* text = AddText({40, 60, 120, 100});
    Move(At(60, 80), Qt::NoButton);
    Press(At(60, 80));
    Move(At(60, 80) + QPoint(30, 14));
    // Shift comes after the move, and the release carries no modifier, so the key press itself has
    // to lock the axis. The 30 pixels across outweigh the 14 down: x keeps its 15 units and y goes
    // back to 60.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(card, &shift);
    Release(At(60, 80) + QPoint(30, 14));
    EXPECT_EQ(text->GetLayoutRect(), (TRect{55, 60, 135, 100}));
}

TEST_F(CardEditing, AClickOnEmptyPaperEmptiesTheSelection) {
    TWordRect* text = AddText({40, 60, 120, 100});
    Click(At(60, 80));
    ASSERT_EQ(Doc().Selection, (FrameRefs{text}));
    Click(At(300, 500));
    EXPECT_TRUE(Doc().Selection.empty());
    EXPECT_EQ(Doc().SelectionIndex, -1);
    ExpectListFollows();
    EXPECT_FALSE(form->Action("actDelete")->isEnabled());
    // The marks of the text are painted away.
    const QRect r = canvas->LayoutToScreen(TRect{40, 60, 120, 100});
    // The row lies two pixels above the text and the span runs over its left edge, which is where
    // a corner mark reaches outside the rectangle.
    EXPECT_EQ(Marked(r.top() - 2, r.left() - 3, r.left() + 4), 0);
}

TEST_F(CardEditing, ArrowKeysMoveTheCurrentObjectAndDeleteRemovesIt) {
    TWordRect* text = AddText({40, 60, 120, 100});
    Key(Qt::Key_Right);  // nothing current: nothing moves
    EXPECT_EQ(text->GetLayoutRect(), (TRect{40, 60, 120, 100}));
    Click(At(60, 80));
    const int undoBefore = Doc().UndoHistory.GetCount();
    // A plain arrow moves by 1 unit and one with Shift by 10, so the top goes from 60 to 70. Each
    // key press is an undo step of its own.
    Key(Qt::Key_Right);
    EXPECT_EQ(text->GetLayoutRect(), (TRect{41, 60, 121, 100}));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(text->GetLayoutRect(), (TRect{41, 70, 121, 110}));
    EXPECT_EQ(Doc().UndoHistory.GetCount(), undoBefore + 2);
    EXPECT_TRUE(Doc().Modified);

    Key(Qt::Key_Delete);
    EXPECT_TRUE(Doc().WordList.empty());
    // After the delete, text serves as a pointer value to search for and is not dereferenced.
    EXPECT_EQ(std::find(Doc().ZOrderList.begin(), Doc().ZOrderList.end(), text), Doc().ZOrderList.end());
    EXPECT_TRUE(Doc().Selection.empty());
    ExpectListFollows();
}

TEST_F(CardEditing, TheFrameListFollowsPasteDeleteUndoAndRedo) {
    TWordRect* a = AddText({40, 60, 120, 100});
    AddText({200, 60, 280, 100});
    Click(At(60, 80));
    ASSERT_EQ(Doc().Selection, (FrameRefs{a}));
    Key(Qt::Key_Right);  // a move: a step that keeps the objects
    Click(At(300, 500));
    ASSERT_TRUE(Doc().Selection.empty());
    // The arrow key moved the text one unit to the right, so this hits the same spot in it as the
    // first click.
    Click(At(61, 80));
    form->Action("actCopy")->trigger();
    const struct {
        const char* command;
        bool somethingCurrent;
    } steps[] = {
        // Undoing the paste restores the empty selection it started from.
        {"actPaste", true}, {"actUndo", false}, {"actRedo", true}, {"actDelete", false},
        {"actUndo", true},  {"actUndo", false}, {"actUndo", true}, {"actRedo", true},
    };
    for (const auto& step : steps) {
        // Refreshes the actions first, so that the enabled state checked next belongs to the
        // document as the previous step left it. The last four steps go back over the delete, the
        // paste and the arrow-key move, then forward over the move.
        form->UpdateActions();
        ASSERT_TRUE(form->Action(step.command)->isEnabled()) << step.command;
        form->Action(step.command)->trigger();
        EXPECT_EQ(Doc().CurrentObject() != nullptr, step.somethingCurrent) << step.command;
        ExpectListFollows();
    }
}

TEST_F(CardEditing, ABandSelectsTheObjectsItTouches) {
    // Beside the fixed frames, within the part of the card the window shows.
    TWordRect* a = AddText({130, 150, 170, 170});
    TWordRect* b = AddText({190, 150, 230, 170});
    TWordRect* far = AddText({130, 230, 170, 250});
    // The band from 120, 140 to 250, 190 contains a and b whole and ends 40 units above far, which
    // must stay out of the selection.
    const QPoint from = At(120, 140), to = At(250, 190);
    Move(from, Qt::NoButton);
    Press(from);
    Move(to);
    // The band is on the card while the button is down, and gone after.
    const QRect band(from, to);
    EXPECT_GT(Marked(band.top(), band.left(), band.left() + 20), 0);
    Release(to);
    EXPECT_EQ(Marked(band.top(), band.left(), band.left() + 20), 0);
    EXPECT_EQ(Doc().Selection.size(), 2u);
    EXPECT_NE(std::find(Doc().Selection.begin(), Doc().Selection.end(), a), Doc().Selection.end());
    EXPECT_NE(std::find(Doc().Selection.begin(), Doc().Selection.end(), b), Doc().Selection.end());
    EXPECT_EQ(std::find(Doc().Selection.begin(), Doc().Selection.end(), far), Doc().Selection.end());
    // The frontmost ends current.
    EXPECT_EQ(Doc().Selection[std::size_t(Doc().SelectionIndex)], b);
    ExpectListFollows();
}

TEST_F(CardEditing, ADoubleClickOpensTheTextSettings) {
    AddText({40, 60, 120, 100});
    // The second click comes as a press followed by the double click.
    Click(At(60, 80));
    Press(At(60, 80));
    Mouse(QEvent::MouseButtonDblClick, At(60, 80), Qt::LeftButton, Qt::LeftButton);
    // Counts the text settings dialogs made so far. The double click alone makes none; the dialog
    // opens at the release that follows, when the button is up again.
    const auto word = [this] { return std::count(dialogs.made.begin(), dialogs.made.end(), "WordSettingDialog"); };
    EXPECT_EQ(word(), 0);
    Release(At(60, 80));
    EXPECT_EQ(word(), 1);
}

TEST_F(CardEditing, ARightClickPicksAndOpensThePopUpExceptInThePreview) {
    TWordRect* text = AddText({40, 60, 120, 100});
    QMenu* popup = form->CardPopupMenu();
    for (const bool preview : {false, true}) {
        // A metafile in this member is what puts the editor in the preview, so the second round
        // repeats the same click with it set.
        if (preview) Doc().PreviewMetafile = std::make_unique<TMetafileEx>(10, 10);
        Press(At(60, 80), {}, Qt::RightButton);
        // Sending the mouse press directly does not produce a context-menu event, so the test
        // sends it as the window system would.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, At(60, 80), card->mapToGlobal(At(60, 80)));
        QApplication::sendEvent(card, &menu);
        Release(At(60, 80), Qt::RightButton);
        EXPECT_EQ(popup->isVisible(), !preview) << preview;
        if (!preview) {
            EXPECT_EQ(Doc().Selection, (FrameRefs{text}));
        }
        // Hidden after each round, or the menu of the first would still be visible in the preview
        // round.
        popup->hide();
    }
    Doc().PreviewMetafile.reset();
}

TEST_F(CardEditing, TheWheelScrollsTheCardByLines) {
    QScrollBar* v = canvas->ScrollBox()->verticalScrollBar();
    // At 200 % the card is higher than the window; without a scroll bar the wheel would have
    // nothing to move.
    ASSERT_TRUE(v->isVisible());
    // One wheel notch, an angle of 120, scrolls the system's number of lines at 20 pixels each.
    // With three lines that is 60, and the card, which starts at 20, ends at -40.
    const int step = QApplication::wheelScrollLines() * 20;
    QWheelEvent down(QPointF(At(10, 10)), QPointF(card->mapToGlobal(At(10, 10))), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(card, &down);
    EXPECT_EQ(v->value(), step);
    EXPECT_EQ(card->y(), 20 - step);
}

}  // namespace
