// "自己復元パスワードの入力": the password of an enciphered export, with its checks and the
// optional saved password FExport.pwd in the user's data folder (a count and the complemented
// bytes; the feature gives the password back, so the file is private: 0600, written atomically).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qv {

inline constexpr int kMinPasswordBytes = 8;
inline constexpr int kMaxPasswordBytes = 16;
inline constexpr const char* kPasswordSection = "FILE EXPORT PASSWORD";
inline constexpr const char* kPasswordFile = "FExport.pwd";

// The first fault of the two typed texts (CP932), in the order the dialog checks them.
enum class PasswordFault { None, FirstEmpty, SecondEmpty, Length, Character, Mismatch };
PasswordFault CheckPasswordTexts(std::string_view first, std::string_view second);
// Only 0-9, A-Z and a-z.
bool IsPasswordText(std::string_view s);
// The message of a fault (CP932).
std::string PasswordFaultMessage(PasswordFault fault);

// The saved password file's bytes, and the password read back: nothing when the file is missing,
// damaged, or holds a character outside 0-9, A-Z, a-z.
std::string PasswordFileBytes(std::string_view password);
std::optional<std::string> ReadPasswordFile(const std::filesystem::path& file);
bool WritePasswordFile(const std::filesystem::path& file, std::string_view password);

class TFileExportPassword : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 72;
    explicit TFileExportPassword(QWidget* owner);

    const std::string& Password() const { return password_; }
    // "設定": the checks, then the saving and OK.
    void SetClick();

    QLineEdit *edtPassword1 = nullptr, *edtPassword2 = nullptr;
    QCheckBox* chkSavePassword = nullptr;
    QPushButton *btnSet = nullptr, *btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadPassword();
    void StorePassword();

    std::string password_;
};

}  // namespace qv
