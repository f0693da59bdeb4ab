/*
 * Filters typed text before the base line edit sees it. Key presses and input method commits
 * arrive by separate events, so both handlers put their text through the same digit test, and on
 * refusal beep and consume the event.
 */
#include "app/widgets/NumEdit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace qv {

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {}

void TNumEdit::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    switch (value) {
        case TAlignment::taLeftJustify: setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
        case TAlignment::taRightJustify: setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
        case TAlignment::taCenter: setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
    }
}

void TNumEdit::SetNumOnly(bool value) {
    if (value == numOnly_) return;
    // Text already in the box is not checked again. The hint merely advises an input method; the
    // refusal is done by the event handlers.
    numOnly_ = value;
    setInputMethodHints(value ? Qt::ImhDigitsOnly : Qt::ImhNone);
}

// Empty text passes, which lets input method events through while they carry composition text and
// no commit.
bool TNumEdit::AcceptsTyped(const QString& text) const {
    if (!numOnly_) return true;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    // Keys without text (moving, deleting) and control characters (Ctrl+C, Ctrl+V) stay the edit's.
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0) >= u' ' && !(event->modifiers() & Qt::ControlModifier);
    if (typed && !AcceptsTyped(text)) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TNumEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!AcceptsTyped(event->commitString())) {
        QApplication::beep();
        // A refused commit is dropped whole: "12a" loses its digits too. The empty event passed on
        // instead clears the composition text still shown in the edit.
        QInputMethodEvent none;
        QLineEdit::inputMethodEvent(&none);
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

}  // namespace qv
