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
// and control characters at both ends are not part of a password, and an empty one is refused.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "AdminToolLock.h"
#include "Folders.h"
#include "PasswordCheck.h"
#include "RegistryStore.h"

namespace {

constexpr const char* kStartValue = "Type";
constexpr const char* kAdminValue = "Point";

int Usage() {
    std::cerr << "usage: Quvarn215Admin start-password | admin-password | clear-start-password |\n"
                 "                      clear-admin-password | status\n";
    return 2;
}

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
    if (!ReadLine("New password: ", terminal, typed)) {
        std::cerr << "Quvarn215Admin: no password given; nothing changed\n";
        return 1;
    }
    if (terminal) {
        std::string again;
        if (!ReadLine("Again: ", terminal, again) || qv::password::Trim(again) != qv::password::Trim(typed)) {
            std::cerr << "Quvarn215Admin: the two passwords differ; nothing changed\n";
            return 1;
        }
    }
    if (qv::password::Trim(typed).empty()) {
        std::cerr << "Quvarn215Admin: an empty password cannot be set (use clear-...); nothing changed\n";
        return 1;
    }
    const std::string hash = qv::password::Hash(typed);
    if (hash.empty() || !qv::RegistryWriter(qv::folders::RegistryFile()).WriteString(qv::kProgramKey, valueName, hash)) {
        std::cerr << "Quvarn215Admin: cannot write " << qv::folders::RegistryFile() << "; nothing changed\n";
        return 1;
    }
    return 0;
}

int ClearPassword(const char* valueName) {
    if (!qv::RegistryWriter(qv::folders::RegistryFile()).DeleteValue(qv::kProgramKey, valueName)) {
        std::cerr << "Quvarn215Admin: cannot write " << qv::folders::RegistryFile() << "; nothing changed\n";
        return 1;
    }
    return 0;
}

int Status() {
    qv::RegistryStore registry(qv::folders::RegistryFile());
    for (const char* value : {kStartValue, kAdminValue}) {
        const bool set = !registry.ReadString(qv::kProgramKey, value).value_or(std::string()).empty();
        std::cout << (value == kStartValue ? "start-up password: " : "administrator password: ")
                  << (set ? "set" : "not set") << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Usage();
    const std::string_view command = argv[1];
    qv::AdminToolLock lock;
    if (!lock.Acquire()) {
        std::cerr << "Quvarn215Admin: cannot take " << qv::AdminToolLockFile()
                  << " (another copy of this tool runs, or the folder is not writable)\n";
        return 1;
    }
    if (command == "start-password") return SetPassword(kStartValue);
    if (command == "admin-password") return SetPassword(kAdminValue);
    if (command == "clear-start-password") return ClearPassword(kStartValue);
    if (command == "clear-admin-password") return ClearPassword(kAdminValue);
    if (command == "status") return Status();
    return Usage();
}
