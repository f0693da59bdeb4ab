/*
 * Builds and parses the lines of the viewer's protocol and runs the asking side of it over a local
 * socket. ShowLine answers a request it cannot express with an empty string, and Write refuses an
 * empty line, so Ask and Tell report the failure without a check of their own. Each of the two
 * fixes one deadline at its start and hands it to Connect and Write, so that all steps draw on the
 * same time. Both block the calling thread and open a fresh connection for each call.
 */
#include "app/help/ManualChannel.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

#include <QLocalSocket>

#include "platform/Folders.h"
#include "platform/UserChannel.h"

namespace qv::manualviewer {

namespace fs = std::filesystem;

namespace {

// The longest single wait for a connection or for written bytes, not the limit of a whole
// exchange.
constexpr std::chrono::milliseconds kConnectWait{200};

// A whole number and the blank after it (or the line's end); nullopt for anything else.
std::optional<int> TakeNumber(std::string_view& rest) {
    // from_chars takes a minus sign but neither a plus nor a leading blank, and reports a number
    // past int as an error. From "3 10" this returns 3 and leaves "10"; "3x" gives nullopt and
    // leaves rest untouched.
    int value = 0;
    const char* end = rest.data() + rest.size();
    const auto [ptr, ec] = std::from_chars(rest.data(), end, value);
    if (ec != std::errc() || ptr == rest.data()) return std::nullopt;
    if (ptr != end && *ptr != ' ') return std::nullopt;
    rest.remove_prefix(std::size_t(ptr - rest.data()));
    // One blank alone is dropped, so a doubled blank makes the next number fail.
    if (!rest.empty()) rest.remove_prefix(1);
    return value;
}

bool StartsWith(std::string_view line, std::string_view word, std::string_view& rest) {
    // substr shortens its piece at the line's end, so a line shorter than word simply compares
    // unequal.
    if (line.substr(0, word.size()) != word) return false;
    rest = line.substr(word.size());
    return true;
}

std::string Number(int n) { return std::to_string(n); }

}  // namespace

fs::path SocketPath() { return channel::UserSocketPath(kSocketName); }

fs::path ProgramManual() { return folders::ProgramFolder() / kManualFile; }

Message ParseLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "PAGE") return {Command::Page};
    if (line == "NEXT") return {Command::Next};
    if (line == "CLOSE") return {Command::Close};
    std::string_view rest;
    if (StartsWith(line, "SHOW ", rest)) {
        // In order: page, x, y, width, height. What follows the fifth is the path as a whole,
        // blanks included.
        int v[5];
        for (int& n : v) {
            const auto number = TakeNumber(rest);
            if (!number) return {};
            n = *number;
        }
        const fs::path file{std::string(rest)};
        // x and y may be negative, since a screen can lie left of or above the primary one.
        if (v[0] < 0 || v[3] < 0 || v[4] < 0 || !file.is_absolute()) return {};
        Message m{Command::Show};
        m.page = v[0];
        // A zero width or height leaves the opener empty, and the message is still valid.
        if (v[3] > 0 && v[4] > 0) {
            // A frame past the edge of int has no right or bottom to place the window by.
            const std::optional<QRect> frame = channel::FrameOf(v[1], v[2], v[3], v[4]);
            if (!frame) return {};
            m.opener = *frame;
        }
        m.file = file;
        return m;
    }
    if (StartsWith(line, "AT ", rest)) {
        const auto page = TakeNumber(rest);
        // Without a page there is no count either, so testing count alone covers both before they
        // are dereferenced.
        const auto count = page ? TakeNumber(rest) : std::nullopt;
        if (!count || !rest.empty() || *page < 0 || *count < 0) return {};
        Message m{Command::At};
        m.page = *page;
        m.count = *count;
        return m;
    }
    if (StartsWith(line, "FAILED ", rest)) {
        const auto error = TakeNumber(rest);
        if (!error || !rest.empty()) return {};
        Message m{Command::Failed};
        m.error = *error;
        return m;
    }
    return {};
}

std::string ShowLine(const fs::path& file, int page, const QRect& opener) {
    if (!file.is_absolute() || page < 0) return {};
    // An empty or inverted rectangle becomes 0 0 0 0; a negative size would be refused by
    // ParseLine.
    const QRect r = opener.isEmpty() ? QRect() : opener;
    std::string line = "SHOW " + Number(page) + ' ' + Number(r.isEmpty() ? 0 : r.x()) + ' ' +
                       Number(r.isEmpty() ? 0 : r.y()) + ' ' + Number(r.width()) + ' ' + Number(r.height()) + ' ' +
                       file.string();
    // A carriage return at the end would be taken for part of the line's end.
    if (line.size() > channel::kMaxLineBytes || line.find('\n') != std::string::npos || line.back() == '\r') return {};
    return line + '\n';
}

std::string PageLine() { return "PAGE\n"; }
std::string NextLine() { return "NEXT\n"; }
std::string CloseLine() { return "CLOSE\n"; }
std::string AtLine(int page, int count) { return "AT " + Number(page) + ' ' + Number(count) + '\n'; }
std::string FailedLine(int error) { return "FAILED " + Number(error) + '\n'; }

int PageTreeError(pdf::PageTreeFault fault) {
    switch (fault) {
        case pdf::PageTreeFault::TooManyPages: return kTooManyPages;
        case pdf::PageTreeFault::TooDeep: return kPageTreeTooDeep;
        // None lands here too, so ask only about a real fault.
        default: return kPageTreeUnreadable;
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// Never below zero, because Qt's wait functions take -1 as no limit at all.
std::chrono::milliseconds Left(Clock::time_point until) {
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
}

// Connected to a viewer that runs under our own uid, or nothing.
std::unique_ptr<QLocalSocket> Connect(const fs::path& socket, Clock::time_point until) {
    if (socket.empty()) return nullptr;
    auto s = std::make_unique<QLocalSocket>();
    s->connectToServer(QString::fromStdString(socket.string()));
    const auto wait = std::min(kConnectWait, Left(until));
    // The peer is checked before a byte is sent to it.
    if (!s->waitForConnected(int(wait.count())) || !channel::PeerIsOwnUser(*s)) return nullptr;
    return s;
}

bool Write(QLocalSocket& s, const std::string& line, Clock::time_point until) {
    if (line.empty() || s.write(line.data(), qint64(line.size())) != qint64(line.size())) return false;
    s.flush();
    // One wait may write only part of the line, hence the loop; a wait that passes without
    // progress fails even when the deadline is further off.
    while (s.bytesToWrite() > 0) {
        const auto wait = std::min(kConnectWait, Left(until));
        if (wait.count() <= 0 || !s.waitForBytesWritten(int(wait.count()))) return false;
    }
    return true;
}

}  // namespace

Exchange Ask(const fs::path& socket, const std::string& line, std::chrono::milliseconds answerWait) {
    Exchange exchange;
    const auto until = Clock::now() + answerWait;
    const std::unique_ptr<QLocalSocket> s = Connect(socket, until);
    if (!s) return exchange;
    // Set before writing, so a failed write still tells a silent viewer from an absent one.
    exchange.connected = true;
    if (!Write(*s, line, until)) return exchange;
    channel::LineBuffer buffer;
    std::vector<std::string> lines;
    // The answer may arrive in pieces; the buffer lives outside the loop to join them.
    while (lines.empty()) {
        const auto left = Left(until);
        if (left.count() <= 0 || !s->waitForReadyRead(int(left.count()))) break;
        const QByteArray bytes = s->readAll();
        if (!buffer.Feed(std::string_view(bytes.constData(), std::size_t(bytes.size())), lines)) break;
    }
    if (!lines.empty()) exchange.answer = ParseLine(lines.front());
    s->abort();
    return exchange;
}

bool Tell(const fs::path& socket, const std::string& line) {
    // 800 ms for connecting and writing together.
    const auto until = Clock::now() + 4 * kConnectWait;
    const std::unique_ptr<QLocalSocket> s = Connect(socket, until);
    if (!s) return false;
    const bool written = Write(*s, line, until);
    s->disconnectFromServer();
    return written;
}

}  // namespace qv::manualviewer
