#include "app/shared/EnterKey.h"

#include <QComboBox>
#include <QLineEdit>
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

}  // namespace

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
