// The dialog "管理者モードへの移行": asks for the administrator password before the list window
// switches administrator mode on. The password is only compared with the stored hash that the
// administrator tool wrote (PasswordCheck.h), never recovered.
#pragma once

#include <QDialog>

#include <string_view>

class QLineEdit;
class QPushButton;

namespace qv {

// What typed text comes to against the stored administrator password.
enum class AdminPasswordCheck {
    Match,
    Mismatch,  // also when no password is stored
    Damaged,   // the stored value is not a password hash
};
AdminPasswordCheck CheckAdminPassword(std::string_view typed, std::string_view stored);

class TSwitchAdminMode : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 12;
    static constexpr int kMaxLength = 16;

    explicit TSwitchAdminMode(QWidget* parent = nullptr);

    // "モード移行": accepts on the right password, else says why and stays open.
    void btnSwitchClick();

    QLineEdit* edtPassword = nullptr;
    QPushButton* btnSwitch = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace qv
