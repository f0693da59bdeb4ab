#include "outside/Feldrin/ImageToolProtocol.h"

#include <algorithm>
#include <cerrno>
#include <sstream>

#include <unistd.h>

#include "platform/FileOpen.h"

namespace qv::imagetool {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

}  // namespace

fs::path SocketPath() { return channel::UserSocketPath(kSocketName); }

Message ParseLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "SELECT") return {Command::Select, {}, {}};
    constexpr std::string_view kSelect = "SELECT ";
    if (line.size() > kSelect.size() && line.substr(0, kSelect.size()) == kSelect) {
        // Four whole numbers, a frame within int; anything else is not a line of ours.
        std::istringstream in{std::string(line.substr(kSelect.size()))};
        std::int64_t x = 0, y = 0, w = 0, h = 0;
        std::string rest;
        if (!(in >> x >> y >> w >> h) || (in >> rest)) return {};
        const std::optional<QRect> frame = channel::FrameOf(x, y, w, h);
        if (!frame) return {};
        return {Command::Select, {}, *frame};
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
    // A carriage return at the end would be taken for part of the line's end.
    if (line.size() > channel::kMaxLineBytes || line.find('\n') != std::string::npos || line.back() == '\r' ||
        !channel::IsUtf8(line))
        return {};
    return line + "\n";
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
    // In 64 bits: an opener may lie anywhere an int reaches, and a step past it must not wrap.
    using I = std::int64_t;
    constexpr I kGap = 8;
    const I w = size.width(), h = size.height();
    const auto middle = [](I first, I last) { return (first + last) / 2; };
    I x, y;
    if (opener.isEmpty()) {
        x = middle(screen.left(), screen.right()) - w / 2;
        y = middle(screen.top(), screen.bottom()) - h / 2;
    } else if (I(opener.right()) + kGap + w <= screen.right()) {
        x = I(opener.right()) + 1 + kGap;
        y = opener.top();
    } else if (I(opener.left()) - kGap - w >= screen.left()) {
        x = I(opener.left()) - kGap - w;
        y = opener.top();
    } else {
        x = middle(opener.left(), opener.right()) - w / 2;
        y = middle(opener.top(), opener.bottom()) - h / 2;
    }
    // Kept within the screen: the top-left corner wins when the window is larger than it.
    x = std::max<I>(screen.left(), std::min<I>(x, I(screen.right()) + 1 - w));
    y = std::max<I>(screen.top(), std::min<I>(y, I(screen.bottom()) + 1 - h));
    return QPoint(int(x), int(y));
}

}  // namespace qv::imagetool
