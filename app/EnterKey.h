// The dialogs move on with Enter (either Return or the keypad's Enter) as with Tab.
#pragma once

#include <QEvent>
#include <QKeyEvent>

namespace qv {

inline bool IsEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace qv
