// The dialogs move on with Enter as with Tab. A test gives a control the focus, presses Enter in
// it and looks where the focus went.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace qv::testing_support {

// Focuses from, sends it Enter, lets the events run; the widget that has the focus then (or null).
inline QWidget* FocusAfterEnter(QWidget* from) {
    from->setFocus();
    QApplication::processEvents();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(from, &enter);
    QApplication::processEvents();
    return QApplication::focusWidget();
}

}  // namespace qv::testing_support
