// Typing into a widget as the keyboard would: one key press a character, so that the widget's own
// handling (textEdited, input limits) runs as it does for the user.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace qv::testing {

inline void TypeKeys(QWidget* widget, const QString& text) {
    widget->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

}  // namespace qv::testing
