/*
 * Asks for a password, compares it with the stored one and closes as accepted on a match. A press
 * of the switch button runs btnSwitchClick, which hands the typed text and gAdminPassword to
 * CheckAdminPassword and acts on one of its three results. A mismatch or a damaged setting shows a
 * warning and leaves the dialog open for another try. The event filter keeps Enter in the password
 * field from pressing a button.
 */
#include "app/help/SwtichAdmin.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/EnterKey.h"
#include "platform/MessageBoxService.h"
#include "platform/PasswordCheck.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"

namespace qv {

// The order of the tests decides what the user is told. An empty stored value is tested first, so
// that a password never set reads as a wrong one and not as a damaged setting; Verify is reached
// only with a value that passed IsWellFormed.
AdminPasswordCheck CheckAdminPassword(std::string_view typed, std::string_view stored) {
    if (stored.empty()) return AdminPasswordCheck::Mismatch;
    if (!password::IsWellFormed(stored)) return AdminPasswordCheck::Damaged;
    return password::Verify(typed, stored) ? AdminPasswordCheck::Match : AdminPasswordCheck::Mismatch;
}

TSwitchAdminMode::TSwitchAdminMode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SwitchAdminMode"));
    setWindowTitle(QString::fromUtf8("管理者モードへの移行"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", kHelpContext);

    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setMaxLength(kMaxLength);
    SetPasswordEcho(*edtPassword);
    edtPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // The filter sees a key before the line edit does. Without it, Enter would go on to the
    // dialog, which presses its default button.
    edtPassword->installEventFilter(this);
    btnSwitch = new QPushButton(QString::fromUtf8("モード移行"), this);
    btnSwitch->setObjectName(QStringLiteral("btnSwitch"));
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("Tovanaを管理者モードで利用するためのパスワードを入力してください。"), this));
    layout->addWidget(new QLabel(QString::fromUtf8("管理者モードでは 「マイナンバー/法人番号」 や 「保護メモ」 などの閲覧・"), this));
    layout->addWidget(new QLabel(QString::fromUtf8("編集が可能になります。"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("パスワード"), this));
    row->addWidget(edtPassword, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSwitch);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnSwitch, &QPushButton::clicked, this, &TSwitchAdminMode::btnSwitchClick);
    connect(btnCancel, &QPushButton::clicked, this, &TSwitchAdminMode::reject);
    edtPassword->setFocus();
}

void TSwitchAdminMode::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done at each showing, once the base class has handled the event; without a primary screen
    // the dialog stays where the system put it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    edtPassword->setFocus();
}

bool TSwitchAdminMode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtPassword && IsEnterKey(event)) {
        btnSwitch->setFocus();  // without pressing it
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSwitchAdminMode::btnSwitchClick() {
    AdminPasswordCheck check;
    {
        // The inner block ends the life of wait before the switch, so that it does not last while
        // a message box is open.
        WaitCursor wait;
        check = CheckAdminPassword(edtPassword->text().toStdString(), G().gAdminPassword);
    }
    switch (check) {
        case AdminPasswordCheck::Match:
            accept();
            return;
        case AdminPasswordCheck::Mismatch:
            ShowMsgBoxPos(this, text::Sjis("パスワードが違います  "), kProductTitle, MB_ICONWARNING);
            break;
        case AdminPasswordCheck::Damaged:
            ShowMsgBoxPos(this,
                          text::Sjis("管理者パスワードの設定が正しくありません  \r\n"
                                     "管理者モード設定ツールで設定し直してください  "),
                          kProductTitle, MB_ICONWARNING);
            break;
    }
    // Reached after both warnings, as a match has returned already. The typed text stays in the
    // field to be corrected.
    edtPassword->setFocus();
}

}  // namespace qv
