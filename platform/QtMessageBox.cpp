#include "platform/QtMessageBox.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWidget>

#include "platform/QtText.h"

namespace qv {

namespace {

struct ButtonSet {
    unsigned type;
    std::vector<int> answers;  // Windows order
};

const std::array<ButtonSet, 6> kButtonSets{{
    {MB_OK, {IDOK}},
    {MB_OKCANCEL, {IDOK, IDCANCEL}},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
    {MB_YESNO, {IDYES, IDNO}},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
}};

struct QtButton {
    int answer;
    QMessageBox::StandardButton button;
    const char* caption;  // UTF-8: the system's Japanese button names
    char letter;          // the key that answers it, as the system's box gives it; 0: none
};

const std::array<QtButton, 7> kQtButtons{{
    {IDOK, QMessageBox::Ok, "OK", 0},
    {IDCANCEL, QMessageBox::Cancel, "キャンセル", 0},
    {IDABORT, QMessageBox::Abort, "中止", 0},
    {IDRETRY, QMessageBox::Retry, "再試行", 0},
    {IDIGNORE, QMessageBox::Ignore, "無視", 0},
    {IDYES, QMessageBox::Yes, "はい", 'Y'},
    {IDNO, QMessageBox::No, "いいえ", 'N'},
}};

const std::array<std::pair<unsigned, QMessageBox::Icon>, 4> kIcons{{
    {MB_ICONHAND, QMessageBox::Critical},
    {MB_ICONQUESTION, QMessageBox::Question},
    {MB_ICONEXCLAMATION, QMessageBox::Warning},
    {MB_ICONASTERISK, QMessageBox::Information},
}};

QMessageBox::StandardButton ToQt(int answer) {
    for (const QtButton& b : kQtButtons)
        if (b.answer == answer) return b.button;
    return QMessageBox::NoButton;
}

int FromQt(QMessageBox::StandardButton button) {
    for (const QtButton& b : kQtButtons)
        if (b.button == button) return b.answer;
    return 0;
}

QMessageBox::Icon IconOf(unsigned flags) {
    for (const auto& [value, icon] : kIcons)
        if ((flags & MB_ICONMASK) == value) return icon;
    return QMessageBox::NoIcon;
}

// The owner's rectangle on screen: a window's frame, or a control's own area. An owner that is not
// on the screen yet (a dialog that reports before it is shown) has no place of its own: the box
// goes over the nearest owner above it that is shown.
std::optional<QRect> OwnerRect(const QWidget* owner) {
    while (owner && !owner->isVisible()) owner = owner->parentWidget();
    if (!owner) return std::nullopt;
    if (owner->isWindow()) return owner->frameGeometry();
    return QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
}

// QMessageBox sizes itself only when it is shown, and in its own way; the box sizes itself from its
// text before it is shown (so that its window is made at that size), again once QMessageBox has
// had its say, and whenever its layout asks. It is placed in showEvent, after the size is final and
// before the window is mapped (so it never appears elsewhere first). A window manager adds its
// frame only once the window is mapped, so the box is placed once more, with its real frame, when
// it is first activated.
class PlacedMessageBox : public QMessageBox {
public:
    PlacedMessageBox(const MsgBoxRequest& request, QWidget* parent)
        : QMessageBox(parent), request_(request) {}

    // The program's messages carry their own line breaks. QMessageBox wraps any line wider than
    // about 500 pixels, which cuts such a line short and leaves its last characters alone on a
    // line of their own; the system's box only wraps a line that would not fit in four fifths of
    // the screen, so the box widens to that before it wraps. A box is never narrower than its
    // title needs: the product title over a short message was cut in the title bar. The size
    // comes from the text and the title alone, never from the size the box has now, which the
    // window system may have set from a stale report.
    void FitToText() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !layout()) return;
        ensurePolished();
        const int limit = MsgBoxLineLimit(screen()->availableGeometry().width());
        label->setWordWrap(false);
        layout()->activate();
        QSize size = layout()->totalMinimumSize();
        if (size.width() > limit) {
            label->setWordWrap(true);
            layout()->activate();
            size = {limit, layout()->totalHeightForWidth(limit)};
        }
        size.setWidth(std::max(size.width(), std::min(MsgBoxTitleWidth(windowTitle(), font()), limit)));
        fitted_ = size;
        setFixedSize(size);
        // A window the system made smaller keeps that size when the fixed size does not change.
        if (this->size() != size) resize(size);
        // The wrap switches above ask for a layout of their own, which would size the box again.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) {
            FitToText();
            Place();
        }
    }

    // An X11 window manager may report, after the box has asked for its size, the size its window
    // was made at or had on the way: the box takes its own size back, a few times at most, so
    // that it never fights a window manager that insists.
    void resizeEvent(QResizeEvent* event) override {
        QMessageBox::resizeEvent(event);
        if (!event->spontaneous() || !fitted_.isValid() || event->size() == fitted_ || retakes_ >= kMaxRetakes) return;
        ++retakes_;
        QMetaObject::invokeMethod(this, [this] { FitToText(); }, Qt::QueuedConnection);
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && !activated_) {
            activated_ = true;
            Place();
        }
        const bool handled = QMessageBox::event(event);
        // QMessageBox sizes itself again on every layout request, wrapping anew.
        if (event->type() == QEvent::LayoutRequest && isVisible()) FitToText();
        return handled;
    }

private:
    static constexpr int kMaxRetakes = 3;

    void Place() {
        QPoint target;
        switch (request_.placement) {
            case MsgBoxPlacement::CenterOnOwner: {
                const std::optional<QRect> owner = OwnerRect(request_.owner);
                if (!owner) return;
                target = CenteredOnOwner(*owner, frameGeometry().size());
                break;
            }
            case MsgBoxPlacement::AtPoint:
                target = QPoint(request_.x, request_.y);
                break;
            case MsgBoxPlacement::System:
                return;
        }
        if (frameGeometry().topLeft() != target) move(target);
    }

    const MsgBoxRequest& request_;
    bool activated_ = false;
    QSize fitted_;
    int retakes_ = 0;
};

}  // namespace

std::vector<int> MsgBoxButtons(unsigned flags) {
    for (const auto& set : kButtonSets)
        if (set.type == (flags & MB_TYPEMASK)) return set.answers;
    return {IDOK};
}

int MsgBoxDefaultAnswer(unsigned flags) {
    const auto buttons = MsgBoxButtons(flags);
    const std::size_t index = (flags & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

QChar MsgBoxButtonLetter(int answer) {
    for (const QtButton& b : kQtButtons)
        if (b.answer == answer) return QChar::fromLatin1(b.letter);
    return {};
}

QString MsgBoxButtonCaption(int answer) {
    for (const QtButton& b : kQtButtons) {
        if (b.answer != answer) continue;
        const QString name = QString::fromUtf8(b.caption);
        return b.letter ? name + QStringLiteral("(&") + QChar::fromLatin1(b.letter) + QLatin1Char(')') : name;
    }
    return {};
}

int MsgBoxCloseAnswer(unsigned flags) {
    const auto buttons = MsgBoxButtons(flags);
    for (int answer : {IDCANCEL, IDNO, IDABORT})
        for (int b : buttons)
            if (b == answer) return answer;
    return IDOK;
}

int MsgBoxTitleWidth(const QString& title, const QFont& font) {
    // The window icon and three title-bar buttons with their spacing, and the bar's margins.
    constexpr int kTitleBarExtras = 24 + 3 * 32 + 2 * 16;
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarExtras;
}

int MsgBoxLineLimit(int screenWidth) { return screenWidth * 4 / 5; }

QPoint CenteredOnOwner(const QRect& owner, const QSize& boxSize) {
    // int division truncates toward zero, as the placement rule asks.
    return {owner.left() + (owner.width() - boxSize.width()) / 2,
            owner.top() + (owner.height() - boxSize.height()) / 2};
}

int QtMessageBox::Show(const MsgBoxRequest& request) {
    PlacedMessageBox box(request, request.owner);
    box.setWindowTitle(FromCp932(request.caption));
    // The program's texts are plain text, lines separated by CR LF; a "<" must not turn them
    // into rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(FromCp932(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setIcon(IconOf(request.flags));

    QMessageBox::StandardButtons buttons;
    for (int answer : MsgBoxButtons(request.flags)) buttons |= ToQt(answer);
    box.setStandardButtons(buttons);
    // Named here rather than left to Qt's translation: the names are the program's whatever
    // translations the machine has.
    for (int answer : MsgBoxButtons(request.flags)) {
        const QString caption = MsgBoxButtonCaption(answer);
        if (QAbstractButton* b = box.button(ToQt(answer)); b && !caption.isEmpty()) b->setText(caption);
    }
    box.setDefaultButton(ToQt(MsgBoxDefaultAnswer(request.flags)));
    box.setEscapeButton(ToQt(MsgBoxCloseAnswer(request.flags)));

    box.FitToText();
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    const int answer = clicked ? FromQt(box.standardButton(clicked)) : 0;
    return answer != 0 ? answer : MsgBoxCloseAnswer(request.flags);
}

}  // namespace qv
