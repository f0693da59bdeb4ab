/*
 * Asks twice for the password of an encrypted export, checks the two entries, and can keep the
 * password in a file between runs. The free functions hold the rules and the file format and show
 * nothing themselves; the dialog calls them and shows the messages. Building the dialog fills it
 * from the saved file, and pressing btnSet runs the checks, sets password_, updates the settings
 * and the file, then accepts. A caller must test for Accepted before reading Password(), since
 * password_ may already hold the saved password when the dialog is cancelled.
 */
#include "dataexchange/FExpPw.h"

#include <fstream>
#include <iterator>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/EnterKey.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"
#include "app/shared/FormNames.h"

namespace qv {
using text::Sjis;
namespace fs = std::filesystem;

bool IsPasswordText(std::string_view s) {
    // An empty text passes, as the loop finds nothing to refuse; CheckPasswordTexts tests for
    // emptiness before it gets here.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// The first fault in this order wins, so one attempt gives one message. Sizes are in bytes: with a
// second text present, "abc1234" has 7 and gives Length, while "abc-1234" has 8 and gives
// Character.
PasswordFault CheckPasswordTexts(std::string_view first, std::string_view second) {
    if (first.empty()) return PasswordFault::FirstEmpty;
    if (second.empty()) return PasswordFault::SecondEmpty;
    if (first.size() < kMinPasswordBytes || first.size() > kMaxPasswordBytes) return PasswordFault::Length;
    if (!IsPasswordText(first)) return PasswordFault::Character;
    if (first != second) return PasswordFault::Mismatch;
    return PasswordFault::None;
}

std::string PasswordFaultMessage(PasswordFault fault) {
    switch (fault) {
    case PasswordFault::FirstEmpty: return Sjis("パスワードを入力してください  ");
    case PasswordFault::SecondEmpty: return Sjis("確認用のパスワードも入力してください  ");
    case PasswordFault::Length: return Sjis("パスワードは8文字～16文字で入力してください  ");
    case PasswordFault::Character:
        return Sjis("パスワードに使用できる文字は  \r\n　半角数字  \r\n　半角英大文字  \r\n　半角英小文字  \r\n"
                    "のいずれかになります  ");
    case PasswordFault::Mismatch: return Sjis("確認用パスワードが一致しません  \r\n再度入力してください  ");
    case PasswordFault::None: break;
    }
    // Reached for None, which has no message.
    return {};
}

// Writes the count as four bytes, lowest first, then the characters with their bits inverted.
// "Abcd1234" starts 08 00 00 00, and its 'A' (0x41) becomes 0xBE. Inverting twice gives the
// character back, so ReadPasswordFile uses the same step.
std::string PasswordFileBytes(std::string_view password) {
    const auto n = static_cast<std::uint32_t>(password.size());
    std::string bytes{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                      static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
    for (char c : password) bytes.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
    return bytes;
}

std::optional<std::string> ReadPasswordFile(const fs::path& file) {
    std::error_code ec;
    // The error_code overload makes a missing or unreachable path return nothing instead of
    // throwing.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the stream's buffer directly and do not set its flags, so what this
    // catches is a file that could not be opened.
    if (!in.good() && !in.eof()) return std::nullopt;
    if (bytes.size() < 4) return std::nullopt;
    std::uint32_t n = 0;
    // The cast to unsigned char comes first because a plain char may be signed: a byte of 0x80
    // would otherwise widen to 0xFFFFFF80 and spoil the higher bytes of the count.
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    // A count that does not match the bytes that follow is damage.
    if (n != bytes.size() - 4) return std::nullopt;
    std::string password;
    for (std::size_t i = 4; i < bytes.size(); ++i) password.push_back(static_cast<char>(~static_cast<unsigned char>(bytes[i])));
    // The length range is not tested here; a saved text of another length still fills the boxes
    // and meets the length check in SetClick.
    if (!IsPasswordText(password)) return std::nullopt;
    return password;
}

bool WritePasswordFile(const fs::path& file, std::string_view password) {
    return tempfiles::ReplaceFile(file, PasswordFileBytes(password), 0600);
}

namespace {

using ::qv::forms::U;

fs::path PasswordFilePath() { return fs::path(G().gUserPath) / kPasswordFile; }

}  // namespace

TFileExportPassword::TFileExportPassword(QWidget* owner) : QDialog(owner) {
    setObjectName("FileExportPassword");
    setProperty("helpContext", kHelpContext);
    setWindowTitle(U("自己復元パスワードの入力"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        SetPasswordEcho(*e);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        // textEdited is emitted for the user's own edits but not for setText, so the cut does not
        // trigger itself, and the texts set by LoadPassword do not pass through here.
        connect(e, &QLineEdit::textEdited, this, [e](const QString& text) {
            const QString cut = CutToCp932Bytes(text, kMaxPasswordBytes);
            if (cut != text) e->setText(cut);
        });
        e->installEventFilter(this);
        return e;
    };
    edtPassword1 = edit("edtPassword1");
    edtPassword2 = edit("edtPassword2");
    chkSavePassword = new QCheckBox(U("パスワードを保存する （推奨しません）"), this);
    chkSavePassword->setObjectName("chkSavePassword");
    chkSavePassword->installEventFilter(this);
    connect(chkSavePassword, &QCheckBox::toggled, this, [this] { MarkChecked(*chkSavePassword); });
    btnSet = new QPushButton(U("設定"), this);
    btnSet->setObjectName("btnSet");
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one;
    // here Enter belongs to eventFilter, which moves the focus.
    btnSet->setAutoDefault(false);
    btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    btnCancel->setShortcut(Qt::Key_Escape);
    connect(btnSet, &QPushButton::clicked, this, &TFileExportPassword::SetClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* all = new QVBoxLayout(this);
    all->addWidget(new QLabel(U("暗号化出力したファイルを復元する際に必要となるパスワードを設定します"), this));
    all->addWidget(new QLabel(U("※８文字～１６文字の半角英数字で入力してください"), this));
    all->addWidget(new QLabel(U("英字は大文字と小文字を区別します"), this));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(U("パスワード："), this), 0, 0);
    grid->addWidget(edtPassword1, 0, 1);
    grid->addWidget(new QLabel(U("確認用："), this), 1, 0);
    grid->addWidget(edtPassword2, 1, 1);
    all->addLayout(grid);
    all->addWidget(chkSavePassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSet);
    buttons->addWidget(btnCancel);
    all->addLayout(buttons);
    // Needs the controls and the toggled connection made above, as it ticks the box and fills both
    // fields.
    LoadPassword();
    setFixedSize(sizeHint());
}

void TFileExportPassword::LoadPassword() {
    const IniFile ini(SettingsFilePath());
    chkSavePassword->setChecked(ini.ReadBool(kPasswordSection, "SavePassword", false));
    if (!chkSavePassword->isChecked()) return;
    const std::optional<std::string> saved = ReadPasswordFile(PasswordFilePath());
    // With the tick taken off, the next accepted btnSet removes the unusable file, unless the user
    // ticks the box again.
    if (!saved) {
        chkSavePassword->setChecked(false);
        password_.clear();
        return;
    }
    password_ = *saved;
    // Latin-1 is enough, because ReadPasswordFile returns nothing but ASCII digits and letters.
    edtPassword1->setText(QString::fromLatin1(password_.data(), static_cast<int>(password_.size())));
    edtPassword2->setText(edtPassword1->text());
}

void TFileExportPassword::SetClick() {
    const std::string first = ToCp932(edtPassword1->text());
    const std::string second = ToCp932(edtPassword2->text());
    const PasswordFault fault = CheckPasswordTexts(first, second);
    if (fault != PasswordFault::None) {
        ShowMsgBoxPos(this, PasswordFaultMessage(fault), kProductTitle, MB_OK | MB_ICONINFORMATION);
        // Puts the focus where the correction is due. A mismatch clears just the confirmation, so
        // the first entry need not be typed again; FirstEmpty takes the default branch.
        switch (fault) {
        case PasswordFault::SecondEmpty: edtPassword2->setFocus(); break;
        case PasswordFault::Mismatch:
            edtPassword2->clear();
            edtPassword2->setFocus();
            break;
        case PasswordFault::Length:
        case PasswordFault::Character: edtPassword1->selectAll(); [[fallthrough]];
        default: edtPassword1->setFocus(); break;
        }
        return;
    }
    password_ = first;
    // Reports a failed save itself and returns no result, so the dialog is accepted and the export
    // can use the password even when it could not be saved.
    StorePassword();
    accept();
}

void TFileExportPassword::StorePassword() {
    IniFile ini(SettingsFilePath());
    ini.WriteBool(kPasswordSection, "SavePassword", chkSavePassword->isChecked());
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
    std::error_code ec;
    if (chkSavePassword->isChecked()) {
        if (!WritePasswordFile(PasswordFilePath(), password_)) ShowSaveFailed(this, PasswordFilePath());
    } else {
        // Saving without the tick also deletes a password kept earlier. A file that does not exist
        // is no error, and the error_code overload does not throw.
        fs::remove(PasswordFilePath(), ec);
    }
}

// Enter walks from the first field to the second, the check box and btnSet. An empty first field
// leads to btnCancel, an empty second one back to the first. Returning true keeps the key from the
// dialog's own handling.
bool TFileExportPassword::eventFilter(QObject* watched, QEvent* event) {
    if (!IsEnterKey(event)) return QDialog::eventFilter(watched, event);
    const bool firstFilled = !edtPassword1->text().isEmpty();
    if (watched == edtPassword1) {
        if (firstFilled) {
            edtPassword2->setFocus();
            edtPassword2->selectAll();
        } else {
            btnCancel->setFocus();
        }
    } else if (watched == edtPassword2) {
        if (!edtPassword2->text().isEmpty()) {
            chkSavePassword->setFocus();
        } else {
            edtPassword1->setFocus();
            edtPassword1->selectAll();
        }
    } else if (watched == chkSavePassword) {
        (firstFilled ? btnSet : btnCancel)->setFocus();
    } else {
        return QDialog::eventFilter(watched, event);
    }
    return true;
}

}  // namespace qv
