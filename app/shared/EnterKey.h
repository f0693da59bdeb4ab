// The dialogs move on with Enter (either Return or the keypad's Enter) as with Tab.
#pragma once

#include <QEvent>
#include <QKeyEvent>

#include <functional>

class QWidget;

namespace qv {

inline bool IsEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The next control of from's window that Tab would give the focus to; nullptr when there is none.
QWidget* NextTabStop(QWidget* from);
// Gives w the focus as Tab does, with the caret at the end of its text when it is an edit (or an
// editable combo box).
void FocusAtEnd(QWidget* w);
// Enter in control moves the focus on as Tab does, or to target() when that gives a control,
// instead of closing the dialog.
void MoveOnEnter(QWidget* control, std::function<QWidget*()> target = {});

// From now on the first key a user gives a dialog just opened, when it is Enter, presses the
// dialog's default button wherever the dialog put the focus: one who opens a dialog and presses
// Enter means OK. Once the user has typed, clicked or moved in the dialog, Enter moves on as the
// dialog's controls say. Keys the program sends itself are left alone. Call once, after the
// application object exists.
void PressDefaultOnFirstEnter();

}  // namespace qv
