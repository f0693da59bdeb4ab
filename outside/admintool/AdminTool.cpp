// Quvarn215Admin: sets or clears the start-up password (registry value Type) and the administrator
// password (value Point) of the program. Only hashes are stored (PasswordCheck.h); the registry file
// is writable by root only, so this runs as root. While it runs it holds the tool's lock and the
// program refuses to start.
//
//   Quvarn215Admin start-password         read the new start-up password from standard input
//   Quvarn215Admin admin-password         read the new administrator password from standard input
//   Quvarn215Admin clear-start-password
//   Quvarn215Admin clear-admin-password
//   Quvarn215Admin status                 say which passwords are set
//
// On a terminal the password is asked for twice without echo; otherwise one line is read. Blanks
// and control characters at both ends are not part of a password. A password the program's
// dialogs cannot take (empty, over 16 characters, or a character outside printable ASCII
// 0x21-0x7E) is refused with nothing stored: it would lock the users out.
//
// What it tells is Japanese, on the terminal (UTF-8); a refusal ends with exit code 1.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/AdminToolLock.h"
#include "platform/Folders.h"
#include "platform/PasswordCheck.h"
#include "platform/RegistryStore.h"

namespace {

constexpr const char* kStartValue = "Type";
constexpr const char* kAdminValue = "Point";

// What each password is called in the tool's messages.
const char* PasswordName(const char* valueName) {
    return std::string_view(valueName) == kStartValue ? "起動時パスワード" : "管理者パスワード";
}

int Usage() {
    std::cerr << "使い方: Quvarn215Admin start-password | admin-password | clear-start-password |\n"
                 "                      clear-admin-password | status\n";
    return 2;
}

int Refuse(const std::string& why) {
    std::cerr << "Quvarn215Admin: " << why << "（何も変更していません）\n";
    return 1;
}

int CannotWrite() { return Refuse(qv::folders::RegistryFile().string() + " に書き込めません"); }

bool ReadLine(const char* prompt, bool terminal, std::string& line) {
    termios old{};
    if (terminal) {
        std::cerr << prompt << std::flush;
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << "\n";
    }
    return ok;
}

int SetPassword(const char* valueName) {
    const bool terminal = isatty(STDIN_FILENO);
    std::string typed;
    if (!ReadLine("新しいパスワード: ", terminal, typed)) return Refuse("パスワードが入力されていません");
    if (terminal) {
        std::string again;
        if (!ReadLine("もう一度: ", terminal, again) || qv::password::Trim(again) != qv::password::Trim(typed))
            return Refuse("2回のパスワードが一致しません");
    }
    const std::string password = qv::password::Trim(typed);
    if (password.empty()) return Refuse("空のパスワードは設定できません（解除は clear-... で行います）");
    if (!qv::password::CanBeTyped(password))
        return Refuse("パスワードは半角英数字・記号（!～~）16文字以内で指定してください");
    const std::string hash = qv::password::Hash(password);
    if (hash.empty() || !qv::RegistryWriter(qv::folders::RegistryFile()).WriteString(qv::kProgramKey, valueName, hash))
        return CannotWrite();
    // Which password and how long it is, not its text: the terminal did not echo it either.
    std::cout << PasswordName(valueName) << "（" << password.size() << "文字）を設定しました\n";
    return 0;
}

int ClearPassword(const char* valueName) {
    if (!qv::RegistryWriter(qv::folders::RegistryFile()).DeleteValue(qv::kProgramKey, valueName)) return CannotWrite();
    std::cout << PasswordName(valueName) << "を解除しました\n";
    return 0;
}

int Status() {
    const qv::RegistryStore registry(qv::folders::RegistryFile());
    if (registry.State() == qv::RegistryState::Unreadable)
        return Refuse(qv::folders::RegistryFile().string() + " が読み込めません");
    for (const char* value : {kStartValue, kAdminValue}) {
        const bool set = !registry.ReadString(qv::kProgramKey, value).value_or(std::string()).empty();
        std::cout << PasswordName(value) << ": " << (set ? "設定あり" : "設定なし") << "\n";
    }
    return 0;
}

struct Command {
    const char* name;
    int (*run)();
};
const Command kCommands[] = {
    {"start-password", [] { return SetPassword(kStartValue); }},
    {"admin-password", [] { return SetPassword(kAdminValue); }},
    {"clear-start-password", [] { return ClearPassword(kStartValue); }},
    {"clear-admin-password", [] { return ClearPassword(kAdminValue); }},
    {"status", Status},
};

const Command* FindCommand(std::string_view name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // The command is read before the lock is taken: a usage error (--help among them) leaves no
    // folder and no lock file behind.
    const Command* command = argc == 2 ? FindCommand(argv[1]) : nullptr;
    if (!command) return Usage();
    qv::AdminToolLock lock;
    if (!lock.Acquire()) {
        return Refuse(qv::AdminToolLockFile().string() +
                      " を確保できません（このツールが既に動作中か、フォルダーに書き込めません）");
    }
    return command->run();
}
