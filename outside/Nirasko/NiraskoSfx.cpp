// NiraskoSfx: the restore program at the front of every self-extracting file Nirasko.so builds.
// Run as that file, it asks for the password (from the terminal without echo, or from standard
// input when that is not a terminal) and writes the text as "<its own base name>.txt" beside
// itself, never over an existing file. Exit status: 0 restored, 1 wrong password (nothing
// written), 2 the text file exists already, 3 no enciphered data in the file, 4 the text could
// not be written, 5 the enciphered data are damaged (told before a password is asked for).
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <openssl/crypto.h>

#include "outside/Nirasko/SfxContainer.h"

namespace fs = std::filesystem;

namespace {

std::string ReadLine(std::FILE* in) {
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string AskPassword() {
    if (!isatty(STDIN_FILENO)) return ReadLine(stdin);
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return ReadLine(stdin);
    std::fputs("パスワード: ", tty);
    std::fflush(tty);
    termios old{};
    const bool haveMode = tcgetattr(fileno(tty), &old) == 0;
    if (haveMode) {
        termios silent = old;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &silent);
    }
    std::string password = ReadLine(tty);
    if (haveMode) tcsetattr(fileno(tty), TCSAFLUSH, &old);
    std::fputs("\n", tty);
    std::fclose(tty);
    return password;
}

}  // namespace

int main() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    std::ifstream in(self, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto container = nirasko::ContainerOf(bytes);
    if (ec || !container) {
        std::cerr << "復元するデータが見つかりません\n";
        return 3;
    }
    if (!nirasko::IsSoundContainer(*container)) {
        std::cerr << "復元するデータが壊れています\n";
        return 5;
    }
    const fs::path out = self.parent_path() / fs::path(self.filename()).replace_extension(".txt");
    if (fs::exists(fs::symlink_status(out, ec))) {
        std::cerr << out.string() << " が既にあるため復元できません\n";
        return 2;
    }
    std::string password = AskPassword();
    auto plain = nirasko::Open(*container, password);
    OPENSSL_cleanse(password.data(), password.size());
    if (!plain) {
        std::cerr << "パスワードが違います\n";
        return 1;
    }
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < plain->size();) {
        const ssize_t n = ::write(fd, plain->data() + done, plain->size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    OPENSSL_cleanse(plain->data(), plain->size());
    if (!ok) {
        if (fd >= 0) fs::remove(out, ec);
        std::cerr << out.string() << " に書き込めませんでした\n";
        return fd >= 0 ? 4 : 2;
    }
    std::cout << out.string() << " に復元しました\n";
    return 0;
}
