/*
 * Keeps an edit's mode number in a property and derives its Qt hints from it; ImeModeOf gives 0
 * for an edit without one.
 */
#include "app/shared/ImeMode.h"

#include <QVariant>
#include <QWidget>

#include "platform/InputMethod.h"

namespace qv {

void SetImeMode(QWidget* edit, int storedValue) {
    edit->setProperty("imeMode", storedValue);
    Qt::InputMethodHints hints = edit->inputMethodHints();
    // Cleared first, so that an edit leaving the close mode loses its Latin hint.
    hints &= ~(Qt::ImhLatinOnly | Qt::ImhPreferLatin);
    if (storedValue == kImeClose) hints |= Qt::ImhLatinOnly;
    edit->setInputMethodHints(hints);
    if (storedValue == kImeClose) CloseInputMethod(*edit);
    else ReopenInputMethod(*edit);
}

int ImeModeOf(const QWidget* edit) { return edit->property("imeMode").toInt(); }

}  // namespace qv
