/*
 * Asks for one web address in a modal dialog and hands it back as text. The address lives only in
 * the edit field, which both typing and the browser button fill. GetURL trims at each read, so the
 * check before accepting and the value returned to the caller agree.
 */
#include "entry/AddURL.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shared/WorkArea.h"
#include "app/shared/EnterKey.h"
#include "entry/EntryLinks.h"

namespace qv {

TAddExtURL::TAddExtURL(QWidget* owner) : QDialog(owner) {
    setObjectName("AddExtURL");
    setWindowTitle(QString::fromUtf8("外部リンクの登録"));
    setProperty("helpContext", kHelpContext);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("URL"), this));
    edtURL = new QLineEdit(this);
    edtURL->setObjectName("edtURL");
    edtURL->setMinimumWidth(360);
    row->addWidget(edtURL, 1);
    btnGetURL = new QPushButton(QString::fromUtf8("URL取り込み"), this);
    btnGetURL->setObjectName("btnGetURL");
    row->addWidget(btnGetURL);
    top->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnRegister = new QPushButton(QString::fromUtf8("登録"), this);
    btnRegister->setObjectName("btnRegister");
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnRegister);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);
    // The filter sees the field's key events before the field does, so Enter can be taken there
    // before QDialog would press a default button.
    edtURL->installEventFilter(this);
    connect(btnGetURL, &QPushButton::clicked, this, [this] { btnGetURLClick(); });
    connect(btnRegister, &QPushButton::clicked, this, [this] { btnRegisterClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtURL->setFocus();
}

QString TAddExtURL::GetURL() const { return edtURL->text().trimmed(); }

void TAddExtURL::btnGetURLClick() {
    edtURL->setText(BrowserAddressReader::Current().ReadAddress().trimmed());
    // Puts the cursor behind the text without selecting it, so that further typing adds to the
    // address instead of replacing it.
    edtURL->end(false);
    edtURL->setFocus();
}

void TAddExtURL::btnRegisterClick() {
    // A field with only blanks trims to nothing, and the dialog then stays open without a message.
    if (!GetURL().isEmpty()) accept();
}

bool TAddExtURL::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the field goes on to 登録 when there is an address, else to キャンセル.
    if (watched == edtURL && IsEnterKey(event)) {
        (edtURL->text().isEmpty() ? btnCancel : btnRegister)->setFocus();
        // True consumes the event: Enter only moves the focus, and a second Enter is needed to
        // press the button.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString AskExtURL(QWidget* owner) {
    TAddExtURL dialog(owner);
    dialog.adjustSize();
    CenterFormOnOwner(&dialog, owner);
    // exec only hides the dialog when it ends, so the field can still be read here.
    return dialog.exec() == QDialog::Accepted ? dialog.GetURL() : QString();
}

}  // namespace qv
