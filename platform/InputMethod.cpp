#include "platform/InputMethod.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <array>

#include "platform/QtText.h"

namespace qv {
namespace {

// The widgets CloseInputMethod turned off carry this, so that only they are turned on again.
constexpr const char* kClosedByUs = "qvInputMethodClosed";

// Qt's edits answer the input method's question whether they take it (Qt::ImEnabled) themselves,
// whatever WA_InputMethodEnabled says (a line edit: when it is enabled and not read-only), and a
// line edit made writable again sets the attribute again. IBus asks that question before every
// key: this filter answers no for the widget it watches, and leaves the other answers the widget's.
class NoInputMethod final : public QObject {
public:
    explicit NoInputMethod(QWidget& watched) : QObject(&watched) {
        setObjectName(QString::fromLatin1(kClosedByUs));
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::InputMethodQuery) return false;
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        if (!(query->queries() & Qt::ImEnabled)) return false;
        watched->event(event);
        query->setValue(Qt::ImEnabled, false);
        query->accept();
        return true;
    }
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

void SetNumberInput(QLineEdit& edit, int maxBytes) {
    CloseInputMethod(edit);
    QLineEdit* e = &edit;
    QObject::connect(e, &QLineEdit::textEdited, e, [e, maxBytes](const QString& typed) {
        QString text = HalfWidthNumberText(typed);
        if (maxBytes > 0) text = CutToCp932Bytes(text, static_cast<std::size_t>(maxBytes));
        if (text == typed) return;
        // The same characters one for one, fewer only where the byte limit cut: the caret stays.
        const int pos = std::min(e->cursorPosition(), static_cast<int>(text.size()));
        e->setText(text);
        e->setCursorPosition(pos);
    });
}

NumberSpinBox::NumberSpinBox(QWidget* parent) : QSpinBox(parent) { CloseInputMethod(*this); }

QValidator::State NumberSpinBox::validate(QString& text, int& pos) const {
    text = HalfWidthNumberText(text);
    return QSpinBox::validate(text, pos);
}

}  // namespace qv
