#include "app/shared/ImeMode.h"

#include <QVariant>
#include <QWidget>

namespace qv {

void SetImeMode(QWidget* edit, int storedValue) {
    edit->setProperty("imeMode", storedValue);
    Qt::InputMethodHints hints = edit->inputMethodHints();
    hints &= ~(Qt::ImhLatinOnly | Qt::ImhPreferLatin);
    if (storedValue == kImeClose) hints |= Qt::ImhLatinOnly;
    edit->setInputMethodHints(hints);
}

int ImeModeOf(const QWidget* edit) { return edit->property("imeMode").toInt(); }

}  // namespace qv
