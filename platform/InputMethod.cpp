#include "platform/InputMethod.h"

#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <array>

#include "platform/QtText.h"

namespace qv {
namespace {

// The widgets CloseInputMethod turned off carry this, so that only they are turned on again.
constexpr const char* kClosedByUs = "qvInputMethodClosed";

constexpr std::array<char16_t, 5> kDashes = {u'－', u'‐', u'−', u'ー', u'―'};

template <class Visit>
void ForFocusChain(QWidget& widget, Visit visit) {
    for (QWidget* w = &widget; w; w = w->focusProxy()) visit(*w);
}

}  // namespace

void CloseInputMethod(QWidget& widget) {
    ForFocusChain(widget, [](QWidget& w) {
        if (!w.testAttribute(Qt::WA_InputMethodEnabled)) return;
        w.setAttribute(Qt::WA_InputMethodEnabled, false);
        w.setProperty(kClosedByUs, true);
    });
}

void ReopenInputMethod(QWidget& widget) {
    ForFocusChain(widget, [](QWidget& w) {
        if (!w.property(kClosedByUs).toBool()) return;
        w.setProperty(kClosedByUs, QVariant());
        w.setAttribute(Qt::WA_InputMethodEnabled, true);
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

}  // namespace qv
