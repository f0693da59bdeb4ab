/*
 * Implements a number field with step buttons, and helpers that show checked buttons and the
 * printer's paper. In the field, value_ is the accepted number, while the text of edit_ may be
 * ahead of it during typing. Leaving the field, Enter and the step keys send the text through
 * ApplyText, which parses it and passes the result to Commit; the buttons step from value_ and go
 * to Commit directly. Commit is the one place that emits valueChanged; SetValue and SetBounds
 * change the number silently.
 */
#include "printdialogs/core/PrtEdits.h"
#include "app/shared/AppSubForm.h"

#include <string>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/printer/PrinterService.h"
#include "printmodel/PrtUtils.h"
#include "platform/InputMethod.h"
#include "platform/QtText.h"

namespace qv {

TPrtNumberEdit::TPrtNumberEdit(Kind kind, int min, int max, int maxLength, QWidget* parent)
    : QWidget(parent), kind_(kind), min_(min), max_(max), value_(min) {
    edit_ = new QLineEdit(this);
    edit_->setMaxLength(maxLength);
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_->setInputMethodHints(Qt::ImhPreferNumbers);
    SetNumberInput(*edit_);
    // Routes the key and focus events of edit_ through eventFilter below, where typed text is
    // accepted.
    edit_->installEventFilter(this);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        // The focus stays where it is when an arrow is clicked, so a click does not set off the
        // FocusOut handling of edit_.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 11);
    }
    // The buttons always pass Refuse, whereas the step keys use rule_.
    connect(up_, &QToolButton::clicked, this, [this] { Commit(StepValue(value_, 1, min_, max_, TRangeRule::Refuse)); });
    connect(down_, &QToolButton::clicked, this, [this] { Commit(StepValue(value_, -1, min_, max_, TRangeRule::Refuse)); });
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(up_);
    arrows->addWidget(down_);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(edit_, 1);
    h->addLayout(arrows);
    setFocusProxy(edit_);
    edit_->setText(Shown(value_));
}

// Fixes the width of edit_ so that the given number of zeros fits; 3 measures "000". The arrow
// buttons come on top of that width.
void TPrtNumberEdit::FitDigits(int digits) {
    // As QLineEdit measures its own size: the text, its margins, the caret, then the style's frame.
    QStyleOptionFrame option;
    option.initFrom(edit_);
    option.rect = edit_->contentsRect();
    option.lineWidth = edit_->hasFrame() ? edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit_) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QMargins text = edit_->textMargins() + edit_->contentsMargins();
    const int inner = edit_->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + text.left() + text.right() +
                      2 * 2 + 1;  // QLineEdit's horizontal margin on each side, and the caret
    const QSize size = edit_->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit_->sizeHint().height()), edit_);
    edit_->setFixedWidth(size.width());
    // Keeps a surrounding layout from stretching the field sideways; the vertical policy is left
    // as it was.
    setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
}

QString TPrtNumberEdit::Shown(int value) const {
    return kind_ == Kind::Decimal ? QString::fromStdString(FormatTenths(value)) : QString::number(value);
}

QString TPrtNumberEdit::Text() const { return edit_->text(); }

// Limits the value without a signal: with bounds 1 to 99, 120 is stored as 99. min_ must not be
// greater than max_, as std::clamp requires.
void TPrtNumberEdit::SetValue(int value) {
    value_ = std::clamp(value, min_, max_);
    edit_->setText(Shown(value_));
}

void TPrtNumberEdit::SetBounds(int min, int max) {
    min_ = min;
    max_ = max;
    // Fits the present value into the new bounds and rewrites the text, replacing anything typed
    // but not yet accepted.
    SetValue(value_);
}

// Does not limit the value itself; the callers hand the bounds to StepValue or the parsers
// beforehand. The signal comes last, so that a receiver finds the new value and text in place.
void TPrtNumberEdit::Commit(int value) {
    const bool changed = value != value_;
    value_ = value;
    edit_->setText(Shown(value_));
    edit_->selectAll();
    if (changed) emit valueChanged(value_);
}

bool TPrtNumberEdit::ApplyText() {
    const std::string text = edit_->text().toStdString();
    const std::optional<int> v = kind_ == Kind::Decimal ? ParseDecimalText(text, min_, max_, decimal_, rule_, edit_->maxLength())
                                                        : ParseNumberText(text, min_, max_, rule_, edit_->maxLength());
    if (!v) {
        // Text that does not parse is replaced by the last accepted value, and no signal is sent.
        edit_->setText(Shown(value_));
        return false;
    }
    const int before = value_;
    Commit(*v);
    // Compared after Commit, so a receiver of valueChanged that puts the old value back makes the
    // answer false.
    return before != value_;
}

bool TPrtNumberEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::FocusOut) ApplyText();
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const int step = k->key() == Qt::Key_PageUp ? 10 : k->key() == Qt::Key_PageDown ? -10 : k->key() == Qt::Key_Up ? 1 : k->key() == Qt::Key_Down ? -1 : 0;
            if (step != 0) {
                // Typed text counts before the step: with 10 accepted and 20 typed, Up gives 21 if
                // the bounds allow it, and valueChanged is sent for 20 and then for 21.
                ApplyText();
                Commit(StepValue(value_, step, min_, max_, rule_));
                return true;
            }
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Enter that changed the value keeps the focus; otherwise it moves on as Tab does.
                if (ApplyText()) return true;
                // A second Enter finds the value already accepted and thus gets through to edit_.
                return false;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShowCheckedInBlue(QAbstractButton* button) {
    auto apply = [button](bool on) { ShowCaptionChecked(*button, on); };
    // With button as the context object the connection ends with it, so the captured pointer is
    // not used after its destruction.
    QObject::connect(button, &QAbstractButton::toggled, button, apply);
    // toggled reports only changes, so the state at the start has to be shown by hand.
    apply(button->isChecked());
}

void ShowPrinterPanels(QLabel& printer, QLabel& paper, QLabel& orientation) {
    std::string name, paperName;
    int kind = 1;
    GetPrinterPaperInfo(name, paperName, kind);
    printer.setText(FromCp932(Printer().DescriptionOf(name)));
    paper.setText(FromCp932(paperName));
    // Only 2 is shown as 横; other values, including the initial 1, are shown as 縦.
    orientation.setText(kind == 2 ? QStringLiteral("横") : QStringLiteral("縦"));
}

}  // namespace qv
