/*
 * Feeds the card's mouse and key events, and the wheel over the scroll box, into the window's
 * CanvasInput and carries out what that asks for. An event filter turns positions into card
 * coordinates and passes them on; the answers come back through the callbacks built in Host, which
 * repaint the canvas, set the cursor or trigger window actions. The rectangles of the selection
 * marks are remembered before an event that may change the selection, so that old and new places
 * are both repainted.
 */
#include "editors/CanvasEditing.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "editors/CanvasInput.h"
#include "editors/EditorCanvas.h"
#include "editors/EditorWindow.h"
#include "printmodel/LimitedScrollBox.h"
#include "app/widgets/PaintPanel.h"
#include "platform/QtText.h"

namespace qv {

namespace {

// Owned by the window and found again by its object name.
class TCanvasEditing final : public QObject {
public:
    // Host runs while the members are still being initialised, but its callbacks only capture this
    // and are called later, once events arrive.
    TCanvasEditing(TEditorWindow& window, TEditorCanvas& canvas)
        : QObject(&window), window_(window), canvas_(canvas), card_(*canvas.Card()), input_(window.Document(), Host()) {
        setObjectName("CanvasEditing");
        card_.installEventFilter(this);
        canvas_.ScrollBox()->viewport()->installEventFilter(this);
        // Without tracking, moves arrive only while a button is held, and the cursor couldn't
        // change over a handle beforehand.
        card_.setMouseTracking(true);
    }

    CanvasInput& Input() { return input_; }

protected:
    // Returning false lets the watched widget handle the event as usual; true keeps it from the
    // widget.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == &card_) return CardEvent(e);
        // Over the workspace around the card.
        if (e->type() == QEvent::Wheel) return Wheel(static_cast<QWheelEvent*>(e));
        return false;
    }

private:
    CanvasInputHost Host() {
        CanvasInputHost h;
        // A pitch of 0 stands for no snapping.
        h.snapPitch = [this] { return canvas_.SnapToGrid() ? canvas_.GridPitch() : 0; };
        h.selectionChanged = [this] { SelectionChanged(); };
        h.outlinesChanged = [this] {
            ShowOutlines();
            canvas_.RepaintChanged();
        };
        h.setCursor = [this](Qt::CursorShape shape) { card_.setCursor(shape); };
        h.runAction = [this](const char* name) {
            // The enabling may lag behind the last click: bring it up to date first.
            window_.UpdateActions();
            if (QAction* a = window_.Action(name)) a->trigger();
        };
        h.takeFocus = [this] {
            // The card receives keys only while it has the focus.
            if (!card_.hasFocus()) card_.setFocus(Qt::MouseFocusReason);
        };
        h.modified = [this] { window_.setWindowTitle(FromCp932(window_.Document().Caption)); };
        h.senderBlockWhole = [this] {
            if (QAction* a = window_.Action("actSenderLayout")) a->setChecked(false);
        };
        return h;
    }

    // Takes off the card's border: with the inner area starting at (8, 8), position (108, 58)
    // becomes (100, 50).
    TPoint CardPoint(const QPointF& position) const {
        const QPoint p = position.toPoint() - card_.InnerRect().topLeft();
        return {p.x(), p.y()};
    }

    // Where the selection marks are on the card: each selected object with its handles, the
    // design's sender block with its items.
    std::vector<QRect> Marks() const {
        std::vector<QRect> out;
        // The handles reach beyond the object, so each side is widened by 4 pixels: 10 to 50
        // becomes 6 to 54.
        auto add = [&out](const TRect& r) { out.emplace_back(QPoint(r.Left - 4, r.Top - 4), QPoint(r.Right + 4, r.Bottom + 4)); };
        for (const TDrawRect* object : window_.Document().Selection) {
            add(object->GetScreenRect());
            if (const auto* block = dynamic_cast<const TSenderRect*>(object)) add(block->GetBlockScreenRect());
        }
        return out;
    }

    // Taken before each event that may change the selection, so that the marks it leaves behind
    // are repainted away.
    void RememberMarks() { marks_ = Marks(); }

    void ShowOutlines() { canvas_.SetOutlines(input_.OutlineShown() ? input_.Outlines() : std::vector<TRect>{}); }

    // The old places are repainted before marks_ is replaced, otherwise handles would stay visible
    // where the selection was. The outlines, the view rectangle and the enabling of the commands
    // follow the new selection.
    void SelectionChanged() {
        for (const QRect& r : marks_) canvas_.InvalidateRect(r);
        marks_ = Marks();
        for (const QRect& r : marks_) canvas_.InvalidateRect(r);
        ShowOutlines();
        canvas_.RepaintChanged();
        canvas_.SyncViewRect();
        window_.UpdateActions();
    }

    // Mouse events are passed on to the card after CanvasInput has seen them; only keys it used, a
    // handled wheel turn and the pop-up during a preview stop here.
    bool CardEvent(QEvent* e) {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            RememberMarks();
            input_.MouseDown(m->button(), CardPoint(m->position()), m->modifiers());
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            // Takes the place of the second press.
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) input_.DoubleClick();
            return false;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            input_.MouseMove(m->buttons(), CardPoint(m->position()), m->modifiers());
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            // Another button let go during a left-button gesture does not end it.
            if (m->button() != Qt::LeftButton && m->buttons().testFlag(Qt::LeftButton)) return false;
            RememberMarks();
            input_.MouseUp(m->button(), CardPoint(m->position()), m->modifiers());
            return false;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            // Key repeat is ignored, since holding Shift changes nothing after the first press.
            // The key itself travels on.
            if (k->key() == Qt::Key_Shift) {
                if (!k->isAutoRepeat()) input_.ShiftChanged(e->type() == QEvent::KeyPress);
                return false;
            }
            if (e->type() == QEvent::KeyRelease) return false;
            RememberMarks();
            if (!input_.KeyDown(k->key(), k->modifiers())) return false;
            // Delete went through the window's command, which tells no one of the selection.
            if (k->key() == Qt::Key_Delete) SelectionChanged();
            // Stopping the key here keeps an arrow that moved an object from also scrolling the
            // view.
            k->accept();
            return true;
        }
        case QEvent::Wheel:
            return Wheel(static_cast<QWheelEvent*>(e));
        case QEvent::Leave:
            input_.MouseLeft();
            return false;
        case QEvent::ContextMenu:
            // The print preview has no pop-up.
            return window_.Document().PreviewMetafile != nullptr;
        default:
            return false;
        }
    }

    // Scrolls vertically, or horizontally when no vertical bar is shown. The turn is counted and
    // accepted even if neither bar is visible.
    bool Wheel(QWheelEvent* e) {
        const int delta = e->angleDelta().y();
        if (delta == 0) return false;
        TLimitedScrollBox* box = canvas_.ScrollBox();
        QScrollBar* bar = box->verticalScrollBar()->isVisible() ? box->verticalScrollBar() : box->horizontalScrollBar();
        const int pixels = input_.WheelScroll(delta, QApplication::wheelScrollLines());
        // A positive delta means turning away from the user, which scrolls up, hence the minus.
        if (bar->isVisible()) bar->setValue(bar->value() - pixels);
        e->accept();
        return true;
    }

    TEditorWindow& window_;
    TEditorCanvas& canvas_;
    TPaintPanel& card_;
    // Has to stay below the three references, because building it calls Host and members are
    // initialised in the order declared.
    CanvasInput input_;
    // The mark rectangles last remembered, in card coordinates.
    std::vector<QRect> marks_;
};

}  // namespace

// The name alone identifies the object, so no other direct child of the window may be called
// CanvasEditing; the cast relies on that.
CanvasInput& InstallCanvasEditing(TEditorWindow& window) {
    if (auto* existing = window.findChild<QObject*>("CanvasEditing", Qt::FindDirectChildrenOnly))
        return static_cast<TCanvasEditing*>(existing)->Input();
    return (new TCanvasEditing(window, *InstallCanvas(window)))->Input();
}

}  // namespace qv
