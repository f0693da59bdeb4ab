#include "app/shared/AppSubForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>

#include <algorithm>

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

void MarkChecked(QAbstractButton& button) {
    button.setStyleSheet(button.isChecked() ? QStringLiteral("color: blue;") : QString());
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
