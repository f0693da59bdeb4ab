#include "outside/Feldrin/ImageToolProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileOpen.h"
#include "platform/Folders.h"

namespace qv::imagetool {

namespace fs = std::filesystem;

namespace {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t n;
        char32_t c;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) n = 1, c = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF) n = 2, c = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4) n = 3, c = b & 0x07;
        else return false;
        if (bytes.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(bytes[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

}  // namespace

fs::path SocketPath() { return UserSocketPath(kSocketName); }

fs::path UserSocketPath(std::string_view name) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const fs::path dir(runtime);
        if (dir.is_absolute()) return dir / name;
    }
    if (const auto data = folders::AppDataFolder()) return *data / name;
    return {};
}

bool PeerIsOwnUser(int fd) {
    if (fd < 0) return false;
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

bool PeerIsOwnUser(const QLocalSocket& socket) { return PeerIsOwnUser(int(socket.socketDescriptor())); }

bool AnotherInstanceAnswers(const std::filesystem::path& path) {
    QLocalSocket probe;
    probe.connectToServer(QString::fromStdString(path.string()));
    if (probe.waitForConnected(200) && PeerIsOwnUser(probe)) return true;
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
    return false;
}

Message ParseLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "SELECT") return {Command::Select, {}, {}};
    constexpr std::string_view kSelect = "SELECT ";
    if (line.size() > kSelect.size() && line.substr(0, kSelect.size()) == kSelect) {
        // Four whole numbers, the size positive; anything else is not a line of ours.
        std::istringstream in{std::string(line.substr(kSelect.size()))};
        int x = 0, y = 0, w = 0, h = 0;
        std::string rest;
        if (!(in >> x >> y >> w >> h) || (in >> rest) || w <= 0 || h <= 0) return {};
        return {Command::Select, {}, QRect(x, y, w, h)};
    }
    if (line == "CLOSE") return {Command::Close, {}, {}};
    constexpr std::string_view kPath = "PATH ";
    if (line.size() > kPath.size() && line.substr(0, kPath.size()) == kPath)
        return {Command::Path, fs::path(std::string(line.substr(kPath.size()))), {}};
    return {};
}

std::string SelectLine(const QRect& opener) {
    if (opener.isEmpty()) return "SELECT\n";
    return "SELECT " + std::to_string(opener.x()) + ' ' + std::to_string(opener.y()) + ' ' + std::to_string(opener.width()) +
           ' ' + std::to_string(opener.height()) + '\n';
}
std::string CloseLine() { return "CLOSE\n"; }

std::string PathLine(const fs::path& picture) {
    std::string line = "PATH " + picture.string();
    if (line.size() > kMaxLineBytes || line.find('\n') != std::string::npos || !IsUtf8(line)) return {};
    return line + "\n";
}

bool LineBuffer::Feed(std::string_view bytes, std::vector<std::string>& lines) {
    if (broken_) return false;
    pending_.append(bytes);
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end == std::string::npos) break;
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (line.size() > kMaxLineBytes || !IsUtf8(line)) return !(broken_ = true);
        lines.push_back(std::move(line));
    }
    if (pending_.size() > kMaxLineBytes) return !(broken_ = true);
    return true;
}

LineConnections::LineConnections(QLocalServer& server, OnLine onLine)
    : server_(server), onLine_(std::move(onLine)) {
    QObject::connect(&server_, &QLocalServer::newConnection, this, [this] { Accept(); });
}

void LineConnections::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!PeerIsOwnUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        buffers_[socket] = LineBuffer();
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            buffers_.erase(socket);
            socket->deleteLater();
        });
    }
}

void LineConnections::Read(QLocalSocket* socket) {
    auto found = buffers_.find(socket);
    if (found == buffers_.end()) return;
    const QByteArray bytes = socket->readAll();
    std::vector<std::string> lines;
    if (!found->second.Feed(std::string_view(bytes.constData(), std::size_t(bytes.size())), lines)) {
        Drop(socket);
        return;
    }
    for (const std::string& line : lines)
        if (!onLine_(socket, line)) return;
}

void LineConnections::Drop(QLocalSocket* socket) {
    buffers_.erase(socket);
    socket->abort();
    socket->deleteLater();
}

bool IsPictureExtension(const fs::path& file) {
    const std::string ext = Lower(file.extension().string());
    return ext == ".bmp" || ext == ".jpg" || ext == ".jpeg";
}

bool IsAcceptablePicturePath(const fs::path& file) {
    if (!file.is_absolute() || !IsPictureExtension(file)) return false;
    int fd = -1;
    if (OpenRegularForReading(file, fd) != ReadOpen::Opened) return false;
    unsigned char head[2] = {};
    ssize_t got = 0;
    do got = ::read(fd, head, sizeof head);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    // The same first bytes the editors' decoder goes by: a picture it takes, or refuses with its
    // own message (one too large), is never turned away here unsaid.
    const bool bitmap = got >= 2 && head[0] == 'B' && head[1] == 'M';
    const bool jpeg = got >= 2 && head[0] == 0xFF && head[1] == 0xD8;
    return Lower(file.extension().string()) == ".bmp" ? bitmap : jpeg;
}

QPoint PlaceBeside(const QSize& size, const QRect& opener, const QRect& screen) {
    constexpr int kGap = 8;
    QPoint at;
    if (opener.isEmpty()) {
        at = screen.center() - QPoint(size.width() / 2, size.height() / 2);
    } else if (opener.right() + kGap + size.width() <= screen.right()) {
        at = QPoint(opener.right() + 1 + kGap, opener.top());
    } else if (opener.left() - kGap - size.width() >= screen.left()) {
        at = QPoint(opener.left() - kGap - size.width(), opener.top());
    } else {
        at = opener.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    // Kept within the screen: the top-left corner wins when the window is larger than it.
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - size.height())));
    return at;
}

}  // namespace qv::imagetool
