/*
 * Gives dialog controls their shared behaviour by hooking into Qt: an event filter takes over the
 * Enter key, and a textChanged handler trims an edit to its byte limit. The other helpers are
 * direct calls on the widgets passed in and keep no state.
 */
#include "printdialogs/core/LayoutDlgParts.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "app/shared/EnterKey.h"
#include "platform/QtText.h"

namespace qv {

void TEnterMovesOn::WatchChildren(QWidget* form) {
    // Reaches children at every depth, but just those that exist now, so the form has to be built
    // first.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Left out so that Enter still reaches a focused push button.
        if (qobject_cast<QPushButton*>(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) == 0) continue;
        w->installEventFilter(this);
    }
}

bool TEnterMovesOn::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !IsEnterKey(event)) return QObject::eventFilter(watched, event);
    // An open drop-down list takes Enter as the choice of its entry.
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->view() && combo->view()->isVisible()) return QObject::eventFilter(watched, event);
    }
    if (QWidget* next = NextTabStop(w)) FocusAtEnd(next);
    // Swallowed even without a next stop; otherwise Enter could go on to the dialog's default
    // button.
    return true;
}

void LimitCp932Bytes(QLineEdit* edit, int maxBytes) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, maxBytes](const QString& text) {
        const QString cut = CutToCp932Bytes(text, static_cast<std::size_t>(maxBytes));
        // setText below emits textChanged again; that second round finds nothing to cut and ends
        // here.
        if (cut.size() == text.size()) return;
        // Read before setText, which moves the caret to the end.
        const int pos = std::min(edit->cursorPosition(), static_cast<int>(cut.size()));
        edit->setText(cut);
        edit->setCursorPosition(pos);
    });
}

int CheckedIndex(const std::vector<QRadioButton*>& buttons, int fallback) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return static_cast<int>(i);
    return fallback;
}

void CheckAt(const std::vector<QRadioButton*>& buttons, int index) {
    if (buttons.empty()) return;
    const std::size_t i = index >= 0 && std::size_t(index) < buttons.size() ? std::size_t(index) : buttons.size() - 1;
    buttons[i]->setChecked(true);
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* w : widgets) w->setEnabled(enabled);
}

void SetHelpContext(QWidget* form, int context) { form->setProperty("helpContext", context); }

}  // namespace qv
