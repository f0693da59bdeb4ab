#include "app/shared/EnterKey.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

namespace qv {

namespace {

class EnterMover final : public QObject {
public:
    EnterMover(QWidget* control, std::function<QWidget*()> target)
        : QObject(control), control_(control), target_(std::move(target)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!IsEnterKey(event)) return false;
        QWidget* to = target_ ? target_() : nullptr;
        if (!to) to = NextTabStop(control_);
        if (to) to->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    QWidget* control_;
    std::function<QWidget*()> target_;
};

// Which dialogs have had no input from the user since they were shown. The window system's keys
// and clicks reach the application's filter before any control's own Enter rules.
class FirstEnter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
                    dialog->setProperty(kFresh, true);
                break;
            case QEvent::Hide:
                if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
                    dialog->setProperty(kFresh, false);
                break;
            case QEvent::InputMethod: {
                // The input method hands over what it composes without a key event of its own
                // (and not as the window system's event); an empty one only resets it.
                const auto* im = static_cast<QInputMethodEvent*>(event);
                if (im->commitString().isEmpty() && im->preeditString().isEmpty()) break;
                if (QDialog* dialog = FreshDialogOf(watched)) dialog->setProperty(kFresh, false);
                break;
            }
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel: {
                if (!event->spontaneous()) break;
                QDialog* dialog = FreshDialogOf(watched);
                if (!dialog) break;
                dialog->setProperty(kFresh, false);
                if (IsEnterKey(event) && PressDefault(*dialog, *static_cast<QKeyEvent*>(event))) return true;
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    static constexpr const char* kFresh = "qvNoInputYet";

    static QDialog* FreshDialogOf(QObject* target) {
        auto* widget = qobject_cast<QWidget*>(target);
        auto* dialog = widget ? qobject_cast<QDialog*>(widget->window()) : nullptr;
        return dialog && dialog->property(kFresh).toBool() ? dialog : nullptr;
    }

    // Enter pressed where the dialog put the focus: its default button, unless the focus is on a
    // push button (which takes Enter itself) or in a multi-line text (where Enter starts a line).
    static bool PressDefault(QDialog& dialog, const QKeyEvent& key) {
        if (key.isAutoRepeat() || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != &dialog) return false;
        if (qobject_cast<const QPushButton*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
            qobject_cast<const QPlainTextEdit*>(focus))
            return false;
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->isDefault() && button->window() == &dialog && button->isVisible() && button->isEnabled()) {
                button->click();
                return true;
            }
        }
        return false;
    }
};

}  // namespace

void PressDefaultOnFirstEnter() {
    static QPointer<FirstEnter> filter;
    if (filter || !qApp) return;
    filter = new FirstEnter(qApp);
    qApp->installEventFilter(filter);
}

QWidget* NextTabStop(QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next && next != from) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(from->window()) &&
            next->window() == from->window() && !next->focusProxy())
            return next;
        next = next->nextInFocusChain();
    }
    return nullptr;
}

void FocusAtEnd(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    if (!edit)
        if (auto* combo = qobject_cast<QComboBox*>(w)) edit = combo->lineEdit();
    if (edit) edit->end(false);
}

void MoveOnEnter(QWidget* control, std::function<QWidget*()> target) {
    QWidget* watched = control->focusProxy() ? control->focusProxy() : control;
    watched->installEventFilter(new EnterMover(watched, std::move(target)));
}

}  // namespace qv
