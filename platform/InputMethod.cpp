#include "platform/InputMethod.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <array>

#include "platform/QtText.h"

namespace qv {
namespace {

// The widgets CloseInputMethod turned off carry this, so that only they are turned on again.
constexpr const char* kClosedByUs = "qvInputMethodClosed";
// The number fields carry this (IsNumberInput).
constexpr const char* kNumberInput = "qvNumberInput";

// Answers the input method's question whether watched takes it (Qt::ImEnabled) with no, and leaves
// every other answer to the widget; false for any other event.
bool AnswerNoInputMethod(QObject& watched, QEvent& event) {
    if (event.type() != QEvent::InputMethodQuery) return false;
    auto& query = static_cast<QInputMethodQueryEvent&>(event);
    if (!(query.queries() & Qt::ImEnabled)) return false;
    watched.event(&event);
    query.setValue(Qt::ImEnabled, false);
    query.accept();
    return true;
}

// Drops what an input method sends watched (a QInputMethodEvent): nothing goes in, and an empty
// event ends whatever the widget shows as composed. IBus delivers a composition that was committed
// as the focus moved to whatever widget has the focus then; a widget that takes no input method
// never gets its own from it. False for any other event.
bool DropInputMethodText(QObject& watched, QEvent& event) {
    if (event.type() != QEvent::InputMethod) return false;
    QInputMethodEvent none;
    watched.event(&none);
    event.accept();
    return true;
}

// Qt's edits answer the input method's question whether they take it (Qt::ImEnabled) themselves,
// whatever WA_InputMethodEnabled says (a line edit: when it is enabled and not read-only), and a
// line edit made writable again sets the attribute again. IBus asks that question before every
// key: this filter answers no for the widget it watches, and leaves the other answers the widget's.
// What the input method still sends the widget (a composition of the field the focus came from)
// does not go in.
class NoInputMethod final : public QObject {
public:
    explicit NoInputMethod(QWidget& watched) : QObject(&watched) {
        setObjectName(QString::fromLatin1(kClosedByUs));
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return DropInputMethodText(*watched, *event) || AnswerNoInputMethod(*watched, *event);
    }
};

// A text field set read-only through SetReadOnly: while it is read-only it answers the input
// method's question no and drops the input method's text; writable, it leaves both to the field
// (and to a NoInputMethod filter it may have besides).
class ReadOnlyField final : public QObject {
public:
    explicit ReadOnlyField(QWidget& watched) : QObject(&watched), field_(watched) {
        setObjectName(QString::fromLatin1(kReadOnlyFilter));
        watched.installEventFilter(this);
    }

    static constexpr const char* kReadOnlyFilter = "qvReadOnlyField";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsReadOnly()) return false;
        return DropInputMethodText(*watched, *event) || AnswerNoInputMethod(*watched, *event);
    }

private:
    bool IsReadOnly() const {
        if (auto* line = qobject_cast<QLineEdit*>(&field_)) return line->isReadOnly();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(&field_)) return plain->isReadOnly();
        if (auto* rich = qobject_cast<QTextEdit*>(&field_)) return rich->isReadOnly();
        return false;
    }

    QWidget& field_;
};

// The input method asks again at once when the widget has the focus (a composition is committed).
void TellInputMethod(QWidget& w) {
    if (w.hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

constexpr std::array<char16_t, 5> kDashes = {u'－', u'‐', u'−', u'ー', u'―'};

template <class Visit>
void ForFocusChain(QWidget& widget, Visit visit) {
    for (QWidget* w = &widget; w; w = w->focusProxy()) visit(*w);
}

}  // namespace

void CloseInputMethod(QWidget& widget) {
    ForFocusChain(widget, [](QWidget& w) {
        if (w.findChild<NoInputMethod*>(QString::fromLatin1(kClosedByUs), Qt::FindDirectChildrenOnly)) return;
        new NoInputMethod(w);
        if (w.testAttribute(Qt::WA_InputMethodEnabled)) {
            w.setProperty(kClosedByUs, true);
            w.setAttribute(Qt::WA_InputMethodEnabled, false);
        }
        TellInputMethod(w);
    });
}

void ReopenInputMethod(QWidget& widget) {
    ForFocusChain(widget, [](QWidget& w) {
        auto* filter = w.findChild<NoInputMethod*>(QString::fromLatin1(kClosedByUs), Qt::FindDirectChildrenOnly);
        if (!filter) return;
        delete filter;
        if (w.property(kClosedByUs).toBool()) {
            w.setProperty(kClosedByUs, QVariant());
            w.setAttribute(Qt::WA_InputMethodEnabled, true);
        }
        TellInputMethod(w);
    });
}

QString HalfWidthNumberText(QString text) {
    for (QChar& c : text) {
        if (c >= u'０' && c <= u'９') c = QChar(u'0' + (c.unicode() - u'０'));
        else if (std::find(kDashes.begin(), kDashes.end(), c.unicode()) != kDashes.end()) c = u'-';
    }
    return text;
}

namespace {

// The input method off, and what the user types or pastes made into filter's text before the byte
// limit cuts it.
template <class Filter>
void FilterTypedText(QLineEdit& edit, int maxBytes, Filter filter) {
    CloseInputMethod(edit);
    edit.setProperty(kNumberInput, true);
    QLineEdit* e = &edit;
    QObject::connect(e, &QLineEdit::textEdited, e, [e, maxBytes, filter](const QString& typed) {
        const int caret = e->cursorPosition();
        // What stays of the text before the caret, so that the caret stays behind what was typed.
        QString before = filter(typed.left(caret));
        QString text = filter(typed);
        if (maxBytes > 0) text = CutToCp932Bytes(text, static_cast<std::size_t>(maxBytes));
        if (text == typed) return;
        e->setText(text);
        e->setCursorPosition(std::min(static_cast<int>(before.size()), static_cast<int>(text.size())));
    });
}

}  // namespace

void SetNumberInput(QLineEdit& edit, int maxBytes) { FilterTypedText(edit, maxBytes, HalfWidthNumberText); }

void SetDigitsInput(QLineEdit& edit, int maxDigits) {
    // The validator sees the text before it is made half-width, so full-width digits pass it.
    const QString digits = QStringLiteral("[0-9%1-%2]{0,%3}").arg(QChar(u'０')).arg(QChar(u'９')).arg(maxDigits);
    edit.setValidator(new QRegularExpressionValidator(QRegularExpression(digits), &edit));
    SetNumberInput(edit, maxDigits);
}

QString MyNumberText(QString text) {
    text = HalfWidthNumberText(std::move(text));
    text.removeIf([](QChar c) { return c == u'-' || c == u' ' || c == u'　'; });
    return text;
}

void SetMyNumberInput(QLineEdit& edit, int maxBytes) {
    edit.setMaxLength(32767);  // QLineEdit's default: no limit before the hyphens go
    FilterTypedText(edit, maxBytes, MyNumberText);
}

void SetReadOnly(QWidget& edit, bool readOnly) {
    if (!edit.findChild<ReadOnlyField*>(QString::fromLatin1(ReadOnlyField::kReadOnlyFilter), Qt::FindDirectChildrenOnly))
        new ReadOnlyField(edit);
    if (auto* line = qobject_cast<QLineEdit*>(&edit)) line->setReadOnly(readOnly);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(&edit)) plain->setReadOnly(readOnly);
    else if (auto* rich = qobject_cast<QTextEdit*>(&edit)) rich->setReadOnly(readOnly);
    TellInputMethod(edit);
}

bool IsNumberInput(const QWidget& widget) { return widget.property(kNumberInput).toBool(); }

NumberSpinBox::NumberSpinBox(QWidget* parent) : QSpinBox(parent) {
    CloseInputMethod(*this);
    setProperty(kNumberInput, true);
}

QValidator::State NumberSpinBox::validate(QString& text, int& pos) const {
    text = HalfWidthNumberText(text);
    return QSpinBox::validate(text, pos);
}

}  // namespace qv
