#include "platform/UserChannel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <thread>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/process/ProcessFacts.h"
#include "platform/tempfiles/FdIo.h"

namespace qv::channel {

namespace fs = std::filesystem;

static_assert(kMaxSocketPathBytes + 1 == sizeof(sockaddr_un::sun_path));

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

namespace {

// The note in the data folder that names the user's folder under /tmp.
constexpr const char* kTempFolderNote = "ChannelFolder";

std::string OwnPrefix() { return "Quvarn215-" + std::to_string(::geteuid()) + '-'; }

// A name mkdtemp makes of our prefix, and nothing else (no part of a path).
bool IsNotedName(std::string_view name) {
    const std::string prefix = OwnPrefix();
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
    return std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

std::string ReadNote() {
    const UniqueFd fd(folders::OpenInAppDataFolder(kTempFolderNote, O_RDONLY | O_NONBLOCK));
    if (!fd.Valid()) return {};
    char text[128] = {};
    struct stat st{};
    const ssize_t n = ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd.Get(), text, sizeof text - 1) : -1;
    std::string_view note(text, n > 0 ? std::size_t(n) : 0);
    note = note.substr(0, note.find('\n'));
    return IsNotedName(note) ? std::string(note) : std::string();
}

// Only the user's own folder, private, real, where no one else can swap it: as the data folder.
bool IsOwnPrivate(const fs::path& folder) { return folders::OwnFolder(folder, 1, 0).Usable(); }

}  // namespace

fs::path NotedFolderIn(const fs::path& shared) {
    if (!folders::AppDataFolder()) return {};
    if (const std::string noted = ReadNote(); !noted.empty() && IsOwnPrivate(shared / noted)) return shared / noted;
    // None yet, or the one noted is gone (a cleaner of old files) or no longer the user's own: a
    // new one, in place of the note. Its name cannot be known before it is made, so no one can
    // put anything in its way.
    std::string made = (shared / (OwnPrefix() + "XXXXXX")).string();
    if (!::mkdtemp(made.data())) return {};
    const fs::path folder = made;
    const std::string name = folder.filename().string();
    const std::string note = name + '\n';
    // The first to note a folder wins: a second program made one at the same moment takes it.
    UniqueFd fd(folders::OpenInAppDataFolder(kTempFolderNote, O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!fd.Valid() && errno == EEXIST) {
        if (const std::string noted = ReadNote(); !noted.empty() && noted != name && IsOwnPrivate(shared / noted)) {
            ::rmdir(folder.c_str());
            return shared / noted;
        }
        fd.Reset(folders::OpenInAppDataFolder(kTempFolderNote, O_WRONLY | O_TRUNC));
    }
    const bool noted = fd.Valid() && ::write(fd.Get(), note.data(), note.size()) == ssize_t(note.size());
    if (!noted || !IsOwnPrivate(folder)) {
        ::rmdir(folder.c_str());
        return {};
    }
    return folder;
}

fs::path PrivateTempFolder() {
    if (fs::path noted = NotedFolderIn("/tmp"); !noted.empty()) return noted;
    return PrivateFolderIn("/tmp");
}

fs::path PrivateFolderIn(const fs::path& shared) {
    const fs::path folder = shared / ("Quvarn215-" + std::to_string(::geteuid()));
    // Made by us just now or before, or by someone else to catch what we put there: only a real
    // folder of ours that no one else may enter, in a folder where no one else can swap it, is
    // used; one of ours that others could enter may hold what they put there, and is not.
    return folders::OwnFolder(folder, 1, folders::kMakeMissing).Usable() ? folder : fs::path();
}

fs::path UserSocketPath(std::string_view name) {
    // The runtime folder and the data folder are the user's own; a long home folder (a Japanese
    // user name's three bytes a letter) can make the data folder's path too long for a socket.
    const auto fits = [name](const fs::path& folder) {
        return !folder.empty() && (folder / name).string().size() <= kMaxSocketPathBytes;
    };
    if (const auto runtime = folders::RuntimeFolder(); runtime && fits(*runtime)) return *runtime / name;
    if (const auto data = folders::AppDataFolder(); data && fits(*data)) return *data / name;
    if (const fs::path own = PrivateTempFolder(); fits(own)) return own / name;
    return {};
}

namespace {

bool PeerCredentials(int fd, ucred& cred) {
    socklen_t size = sizeof cred;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred;
}

}  // namespace

bool PeerIsOwnUser(int fd) {
    ucred cred{};
    return PeerCredentials(fd, cred) && cred.uid == ::geteuid();
}

int PeerPid(int fd) {
    ucred cred{};
    return PeerCredentials(fd, cred) && cred.pid > 0 ? cred.pid : 0;
}

bool PeerIsOwnUser(const QLocalSocket& socket) { return PeerIsOwnUser(int(socket.socketDescriptor())); }

// The option's number where the system's headers are older than the kernel (the generic socket
// options' numbering); whether the kernel knows it is found out as it is asked.
#if !defined(SO_PEERPIDFD) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || \
                               defined(__riscv))
#define SO_PEERPIDFD 77
#endif

namespace {

int CloseOnExecPidfd(int pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

PeerWatch PeerWatch::Of(int socketDescriptor, Way way) {
    PeerWatch peer;
    const int pid = PeerPid(socketDescriptor);
    if (pid <= 0) return peer;
#ifdef SO_PEERPIDFD
    static std::atomic<bool> kernelKnowsIt{true};
    if (way == Way::Any && kernelKnowsIt) {
        int fd = -1;
        socklen_t fdSize = sizeof fd;
        if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERPIDFD, &fd, &fdSize) == 0 && fd >= 0) {
            peer.pid_ = pid;
            peer.start_ = process::StartTime(pid).value_or(0);
            peer.fd_ = fd;
            return peer;
        }
        switch (errno) {
            // The peer's process is gone (reaped; EINVAL from the kernels that first had the
            // option, ESRCH from later ones): its number may name another process by now.
            case ESRCH:
            case EINVAL: return peer;
            case ENOPROTOOPT: kernelKnowsIt = false; break;
            // None to hand out for now (descriptors or memory run short): the peer may well run,
            // and is taken the other way.
            default: break;
        }
    }
#endif
    // The peer's number may have been taken by another process since it connected: the start time
    // read now, and read again once a descriptor of the process is held, tells the two apart from
    // then on.
    const std::optional<std::uint64_t> start = process::StartTime(pid);
    if (!start) return peer;
    const int fd = way == Way::ByNumberOnly ? -1 : CloseOnExecPidfd(pid);
    if (fd >= 0 && process::StartTime(pid) != start) {
        ::close(fd);
        return peer;
    }
    peer.pid_ = pid;
    peer.start_ = *start;
    peer.fd_ = fd;
    return peer;
}

PeerWatch::~PeerWatch() {
    if (fd_ >= 0) ::close(fd_);
}

PeerWatch::PeerWatch(PeerWatch&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), start_(std::exchange(other.start_, 0)), fd_(std::exchange(other.fd_, -1)) {}

PeerWatch& PeerWatch::operator=(PeerWatch&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        pid_ = std::exchange(other.pid_, 0);
        start_ = std::exchange(other.start_, 0);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool PeerWatch::Ended() const {
    if (pid_ <= 0) return true;
    if (fd_ >= 0) {
        pollfd watch{fd_, POLLIN, 0};
        int ready;
        do ready = ::poll(&watch, 1, 0);
        while (ready < 0 && errno == EINTR);
        return ready != 0;
    }
    return process::StartTime(pid_) != start_;
}

std::optional<QRect> FrameOf(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    const auto inInt = [](std::int64_t v) { return v >= INT_MIN && v <= INT_MAX; };
    if (width <= 0 || height <= 0 || !inInt(x) || !inInt(y) || !inInt(width) || !inInt(height) ||
        !inInt(x + width - 1) || !inInt(y + height - 1))
        return std::nullopt;
    // By its corners: QRect's own corner-and-size form adds the size first, past int at its edge.
    return QRect(QPoint(int(x), int(y)), QPoint(int(x + width - 1), int(y + height - 1)));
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

namespace {

fs::path LockFileOf(const fs::path& path) { return fs::path(path.string() + ".lock"); }

}  // namespace

LineConnections::LineConnections(OnLine onLine) : onLine_(std::move(onLine)) {}

LineConnections::~LineConnections() {
    StopListening();
    for (auto& [socket, connection] : connections_) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    connections_.clear();
    if (lock_ >= 0) ::close(lock_);
}

LineConnections::Start LineConnections::Listen(const fs::path& path) {
    if (path.empty() || path.string().size() > kMaxSocketPathBytes) return Start::Failed;
    const fs::path lockFile = LockFileOf(path);
    const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return Start::Failed;
    int rc;
    do rc = ::flock(lock, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lock);
        return held ? Start::AnotherRuns : Start::Failed;
    }
    lock_ = lock;
    path_ = path;
    // Who holds the lock, for a program that finds this one no longer answering (ListenerAt).
    // Without its note it could not be replaced should it hang; it serves all the same.
    const std::string note = std::to_string(::getpid()) + ' ' + std::to_string(process::OwnStartTime()) + ' ' +
                             std::to_string(process::OwnPidSpace()) + '\n';
    if (::ftruncate(lock, 0) == 0) (void)!::pwrite(lock, note.data(), note.size(), 0);
    return Bind() ? Start::Listening : Start::Failed;
}

std::optional<Listener> ListenerAt(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    // The note is the holder's as long as it runs: it takes the lock before it writes the note and
    // keeps it to its end. The lock itself is not tried: a listener starting just then would find
    // it held and end.
    const UniqueFd fd(::open(LockFileOf(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid()) return std::nullopt;
    struct stat st{};
    char text[64] = {};
    const ssize_t n = ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                          ? ::pread(fd.Get(), text, sizeof text - 1, 0)
                          : -1;
    const std::string_view note(text, n > 0 ? std::size_t(n) : 0);
    const char* end = note.data() + note.size();
    Listener l;
    const auto pid = std::from_chars(note.data(), end, l.pid);
    if (pid.ec != std::errc() || pid.ptr == end || *pid.ptr != ' ') return std::nullopt;
    const auto start = std::from_chars(pid.ptr + 1, end, l.start);
    if (start.ec != std::errc() || start.ptr == end || *start.ptr != ' ') return std::nullopt;
    const auto space = std::from_chars(start.ptr + 1, end, l.space);
    if (space.ec != std::errc() || space.ptr == end || *space.ptr != '\n') return std::nullopt;
    if (l.pid <= 0 || l.start == 0 || (l.pid == ::getpid() && l.space == process::OwnPidSpace()) ||
        !process::IsRunning(l.pid, l.start, l.space))
        return std::nullopt;
    return l;
}

bool EndListener(const fs::path& path, const Listener& listener, std::chrono::milliseconds wait) {
    if (listener.pid <= 0 || listener.start == 0 || listener.space == 0 || listener.space != process::OwnPidSpace())
        return false;
    // The socket it bound, known by its inode: one a listener started since binds is another.
    struct stat left{};
    const bool bound = ::lstat(path.c_str(), &left) == 0 && S_ISSOCK(left.st_mode) && left.st_uid == ::geteuid();
    // Asked again just before: a number whose process has ended may have gone to another.
    if (process::IsRunning(listener.pid, listener.start)) ::kill(listener.pid, SIGKILL);
    const auto until = std::chrono::steady_clock::now() + wait;
    while (process::IsRunning(listener.pid, listener.start)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    struct stat now{};
    if (bound && ::lstat(path.c_str(), &now) == 0 && now.st_dev == left.st_dev && now.st_ino == left.st_ino)
        ::unlink(path.c_str());
    return true;
}

bool LineConnections::Bind() {
    // The lock is ours: a socket at the path was left by an instance that ended abruptly. Only a
    // socket of our own is removed, nothing else is touched.
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path_.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path_.string();
    std::memcpy(address.sun_path, name.data(), name.size());
    // The file bind makes takes the socket's own mode (less the umask): given to the descriptor, it
    // reaches no other file by the name, as a mode given by name would once the name is a link.
    if (::fchmod(fd, kSocketMode) != 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0) {
        ::close(fd);
        return false;
    }
    listener_ = fd;
    boundFile_ = ::lstat(name.c_str(), &st) == 0 ? std::uint64_t(st.st_ino) : 0;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
    if (!checkTimer_) {
        checkTimer_ = new QTimer(this);
        QObject::connect(checkTimer_, &QTimer::timeout, this, [this] { CheckSocketFile(); });
        checkTimer_->start(kSocketCheckInterval);
    }
    return true;
}

void LineConnections::CheckSocketFile() {
    if (listener_ < 0) return;
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && std::uint64_t(st.st_ino) == boundFile_) return;
    // Gone or replaced: ours is the lock, so the name is ours to take again.
    delete notifier_;
    notifier_ = nullptr;
    ::close(listener_);
    listener_ = -1;
    if (!Bind() && onUnreachable) onUnreachable();
}

void LineConnections::StopListening() {
    if (listener_ < 0) return;
    delete notifier_;
    notifier_ = nullptr;
    ::close(listener_);
    listener_ = -1;
    ::unlink(path_.c_str());
}

void LineConnections::Accept() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            Adopt(fd);
            continue;
        }
        switch (errno) {
            case EINTR:
            case ECONNABORTED:
            case EPROTO: continue;
            case EAGAIN: return;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                // Out of descriptors or memory: connections go, the listening socket stays. With
                // none to let go, a pause, so that the waiting connection does not spin us.
                if (!connections_.empty()) {
                    DropOldest();
                    continue;
                }
                notifier_->setEnabled(false);
                QTimer::singleShot(100, this, [this] {
                    if (notifier_) notifier_->setEnabled(true);
                });
                return;
            default:
                // The listening socket itself failed: listen anew, else no one can reach us.
                StopListening();
                if (!Bind() && onUnreachable) onUnreachable();
                return;
        }
    }
}

void LineConnections::AcceptWaiting() {
    if (listener_ >= 0 && notifier_ && notifier_->isEnabled()) Accept();
}

void LineConnections::Adopt(int fd) {
    if (!PeerIsOwnUser(fd)) {
        ::close(fd);
        return;
    }
    if (onAccepted) onAccepted(fd);
    while (connections_.size() >= kMaxConnections) DropOldest();
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        delete socket;
        return;
    }
    connections_[socket].order = ++accepted_;
    QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    QObject::connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        if (connections_.erase(socket)) socket->deleteLater();
    });
    // Bytes that came with the connection, before it was watched.
    if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(this, [this, socket] { Read(socket); }, Qt::QueuedConnection);
}

void LineConnections::DropOldest() {
    auto oldest = std::min_element(connections_.begin(), connections_.end(),
                                   [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
    if (oldest != connections_.end()) Drop(oldest->first);
}

void LineConnections::Read(QLocalSocket* socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    const QByteArray bytes = socket->readAll();
    std::vector<std::string> lines;
    if (!found->second.buffer.Feed(std::string_view(bytes.constData(), std::size_t(bytes.size())), lines)) {
        Drop(socket);
        return;
    }
    for (const std::string& line : lines)
        if (!onLine_(socket, line) || !connections_.count(socket)) return;
}

bool LineConnections::Answer(QLocalSocket* socket, std::string_view line) {
    if (!connections_.count(socket) || socket->state() != QLocalSocket::ConnectedState) return false;
    socket->write(line.data(), qint64(line.size()));
    socket->flush();
    // A peer that asks and never reads would have its answers kept for it without end.
    if (socket->bytesToWrite() > kMaxUnreadAnswerBytes) {
        Drop(socket);
        return false;
    }
    return true;
}

void LineConnections::Drop(QLocalSocket* socket) {
    if (!connections_.erase(socket)) return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

}  // namespace qv::channel
