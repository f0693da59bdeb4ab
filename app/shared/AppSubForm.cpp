#include "app/shared/AppSubForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

#include "platform/QtText.h"

namespace qv {

namespace {

// The layout is often made after the border is chosen: its size rule is set when the dialog is
// polished, which comes before it is first laid out and shown.
class FixSizeWhenPolished final : public QObject {
public:
    explicit FixSizeWhenPolished(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Polish) {
            if (QLayout* layout = dialog_.layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
            dialog_.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QDialog& dialog_;
};

}  // namespace

void FixDialogBorder(QDialog& dialog) {
    // CustomizeWindowHint: only the hints named here, so the window manager is not asked for
    // maximise or minimise buttons.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
    dialog.setSizeGripEnabled(false);
    // Minimum and maximum size equal: window managers offer neither resizing nor maximising.
    if (QLayout* layout = dialog.layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
    else dialog.installEventFilter(new FixSizeWhenPolished(dialog));
}

void LimitDropDown(QComboBox& combo, int rows) {
    combo.setMaxVisibleItems(rows);
    // Styles that drop a list down as a pop-up menu ignore the row count; a list view keeps it.
    combo.setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

void SetPasswordEcho(QLineEdit& edit) {
    edit.setEchoMode(QLineEdit::Password);
    edit.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

QLineEdit* NewNamedEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

namespace {

double RelativeLuminance(const QColor& colour) {
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColour(const QColor& wanted, const QColor& background) {
    // The contrast that small text needs to be read.
    constexpr double kLeast = 4.5;
    const QColor start = wanted.toRgb();
    if (ContrastRatio(start, background) >= kLeast) return start;
    // Step by step away from wanted, towards white and towards black: the first that reads is the
    // nearest that does.
    const auto towards = [&start](int target, int step) {
        const auto channel = [&](int c) { return c + (target - c) * step / 255; };
        return QColor(channel(start.red()), channel(start.green()), channel(start.blue()));
    };
    QColor best = start;
    for (int step = 1; step <= 255; ++step) {
        for (const QColor candidate : {towards(255, step), towards(0, step)}) {
            if (ContrastRatio(candidate, background) >= kLeast) return candidate;
            if (ContrastRatio(candidate, background) > ContrastRatio(best, background)) best = candidate;
        }
    }
    return best;
}

QColor CheckedCaptionColour(const QColor& window) { return ReadableColour(QColor(0, 0, 255), window); }

namespace {

// The colour the style fills a tab widget's pane with, as it draws it: invalid where it leaves the
// pane to what lies under it.
QColor TabPaneColour(const QTabWidget& tabs) {
    QStyleOptionTabWidgetFrame option;
    option.initFrom(&tabs);
    option.rect = QRect(0, 0, 32, 32);
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    tabs.style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, &tabs);
    painter.end();
    const QColor middle = image.pixelColor(option.rect.center());
    return middle.alpha() == 255 ? middle : QColor();
}

}  // namespace

QColor CaptionBackground(const QWidget& caption) {
    if (caption.autoFillBackground()) return caption.palette().color(caption.backgroundRole());
    for (const QWidget* w = &caption; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        const QWidget* under = w->parentWidget();
        // A tab widget's page lies on its stack of pages, over the pane.
        const auto* tabs = qobject_cast<const QTabWidget*>(under->parentWidget());
        if (tabs && tabs->indexOf(const_cast<QWidget*>(w)) >= 0)
            if (const QColor pane = TabPaneColour(*tabs); pane.isValid()) return pane;
        if (under->isWindow() || under->autoFillBackground()) return under->palette().color(under->backgroundRole());
    }
    return caption.palette().color(QPalette::Window);
}

QColor CheckedCaptionColour(const QWidget& caption) { return CheckedCaptionColour(CaptionBackground(caption)); }

void MarkChecked(QAbstractButton& button) {
    button.setStyleSheet(button.isChecked() ? QStringLiteral("color: %1;").arg(CheckedCaptionColour(button).name())
                                            : QString());
}

void ShowCaptionChecked(QWidget& caption, bool checked) {
    const QPalette normal = caption.parentWidget() ? caption.parentWidget()->palette() : QApplication::palette(&caption);
    const QColor blue = CheckedCaptionColour(caption);
    QPalette p = caption.palette();
    // Group by group: a caption that cannot be used keeps the greyed text of its parent, checked or
    // not, so that it never looks like one that can.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
            p.setColor(group, role, checked && group != QPalette::Disabled ? blue : normal.color(group, role));
    caption.setPalette(p);
}

void LimitTypedBytes(QLineEdit& edit, int maxBytes) {
    QLineEdit* e = &edit;
    QObject::connect(e, &QLineEdit::textEdited, e, [e, maxBytes](const QString& text) {
        const QString cut = CutToCp932Bytes(text, static_cast<std::size_t>(maxBytes));
        if (cut.size() == text.size()) return;
        const int pos = std::min(e->cursorPosition(), static_cast<int>(cut.size()));
        e->setText(cut);
        e->setCursorPosition(pos);
    });
}

void CutBytesOnLeave(QLineEdit& edit, int maxBytes) {
    QLineEdit* e = &edit;
    QObject::connect(e, &QLineEdit::editingFinished, e, [e, maxBytes] {
        const QString cut = CutToCp932Bytes(e->text(), static_cast<std::size_t>(maxBytes));
        if (cut != e->text()) e->setText(cut);
    });
}

}  // namespace qv
