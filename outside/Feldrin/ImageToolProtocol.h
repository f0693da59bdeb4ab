// What the image-selection tool Feldrin and the program say to each other, shared by both sides.
//
// The tool listens on a Unix socket at a full path of the user's own: $XDG_RUNTIME_DIR/Feldrin.sock,
// else Feldrin.sock in the private data folder (0700), else in a folder of the user's own under
// /tmp (0700, named by the uid), the first whose path the system takes for a socket; the data
// folder and the one under /tmp only when no other user can change them (folders::OwnFolder). A
// bare name in a shared folder would let another user put a socket of his own there. One tool
// runs per user: the lock on a file beside the socket decides, not the socket.
//
// Both ends talk in UTF-8 lines of at most kMaxLineBytes bytes (without the line feed):
//   program -> tool   SELECT [x y w h]  raise the window beside the asking window (its frame in
//                                     screen pixels, when given) and offer a choice
//                     CLOSE           end the tool
//   tool -> program   PATH <path>     the chosen picture, sent on the connection of the last SELECT
// A longer line, a line that is not UTF-8 or a line neither side knows closes the connection, and
// each side drops a peer whose uid is not its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace qv::imagetool {

inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr const char* kSocketName = "Feldrin.sock";
inline constexpr const char* kProgramName = "Feldrin";
inline constexpr const char* kSelectArgument = "Select";
inline constexpr const char* kWindowTitle = "画像参照ツール";  // UTF-8

// The longest path a Unix socket can be bound to (sun_path less its closing zero).
inline constexpr std::size_t kMaxSocketPathBytes = 107;

// The socket's full path; empty when no place is usable.
std::filesystem::path SocketPath();
// The same places for a socket of another name (the manual's viewer listens on one too).
std::filesystem::path UserSocketPath(std::string_view name);
// The folder of the user's own in the shared folder shared, named by his uid (made 0700 when
// missing); empty when it cannot be made, is not a folder of this user's that only he may enter,
// or lies where another user could swap it (folders::OwnFolder).
std::filesystem::path PrivateFolderIn(const std::filesystem::path& shared);
// That folder under /tmp.
std::filesystem::path PrivateTempFolder();

// True when the process at the other end of a connected Unix socket runs under our own uid.
bool PeerIsOwnUser(int socketDescriptor);
bool PeerIsOwnUser(const QLocalSocket& socket);
// The number of the process at the other end of a connected Unix socket, as it was when it
// connected; 0 when the system does not say.
int PeerPid(int socketDescriptor);

// A process at the other end of a connection, taken as the connection is accepted, and whether it
// still runs. Where the kernel hands out a descriptor of the peer itself (SO_PEERPIDFD, Linux 6.5),
// that descriptor, which no later process of the same number can stand for; else the peer's number
// (SO_PEERCRED) with the start time of the process that has that number then, which a later
// process of the number does not share, and a descriptor of it (pidfd_open) where there is one.
class PeerWatch {
public:
    // How the peer is taken: as the system allows, or (for tests of the older ways) without the
    // peer's own descriptor, or by its number and start time alone.
    enum class Way { Any, WithoutPeerDescriptor, ByNumberOnly };

    PeerWatch() = default;
    // The peer of a connected Unix socket; Ended() already when it has ended or the system does
    // not say who it is.
    static PeerWatch Of(int socketDescriptor, Way way = Way::Any);
    ~PeerWatch();
    PeerWatch(PeerWatch&& other) noexcept;
    PeerWatch& operator=(PeerWatch&& other) noexcept;
    PeerWatch(const PeerWatch&) = delete;
    PeerWatch& operator=(const PeerWatch&) = delete;

    int Pid() const { return pid_; }
    // The peer's start time (clock ticks after boot); 0 when unknown.
    std::uint64_t Start() const { return start_; }
    // A descriptor that becomes readable once the peer ends; -1 when there is none (Ended then
    // looks for the process each time it is asked).
    int Descriptor() const { return fd_; }
    bool Ended() const;

private:
    int pid_ = 0;
    std::uint64_t start_ = 0;
    int fd_ = -1;
};

// A frame in screen pixels whose every edge is a whole number an int holds, from its corner and a
// positive size; nullopt for anything else (a frame past the edge of int has no right or bottom).
std::optional<QRect> FrameOf(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);

enum class Command { Select, Close, Path, Unknown };
struct Message {
    Command command = Command::Unknown;
    std::filesystem::path path;  // Path only
    QRect opener;                // Select: the asking window's frame; empty when not given
};
// One line without its line feed (a trailing carriage return is tolerated).
Message ParseLine(std::string_view line);
// opener: the frame of the window that asks, in screen pixels (empty: not said).
std::string SelectLine(const QRect& opener = {});
std::string CloseLine();
// Empty when the path would not fit in one line (a carriage return at its end included).
std::string PathLine(const std::filesystem::path& picture);

// Gathers bytes into lines. Feed returns false once a line runs past the limit or is not UTF-8;
// the connection is then to be closed and the buffer is of no further use.
class LineBuffer {
public:
    bool Feed(std::string_view bytes, std::vector<std::string>& lines);

private:
    std::string pending_;
    bool broken_ = false;
};

// The listening side of such a channel (the tool, the manual's viewer). Listen takes the lock that
// makes this the user's one instance and listens at the socket; then it takes the connections whose
// peer is our own user, gathers each one's bytes into lines and hands every whole line to onLine,
// which returns false when the rest of what arrived is not to be read (it ends the program). A line
// past the limit or not UTF-8 drops its connection.
//
// Any program of the user can connect, so what one may cost is bounded: at most kMaxConnections are
// held (a new one lets the oldest go), an answer that leaves more than kMaxUnreadAnswerBytes unread
// drops its connection, and a lack of descriptors lets connections go instead of the listening
// socket. A socket file removed or replaced behind its back (a cleaner of old files) is made anew:
// the lock holder would otherwise keep every later instance from listening. Should the listening
// socket fail all the same, onUnreachable is called: a process that no one can reach must end.
class LineConnections : public QObject {
public:
    static constexpr std::size_t kMaxConnections = 32;
    static constexpr std::int64_t kMaxUnreadAnswerBytes = 64 * 1024;
    static constexpr int kSocketCheckInterval = 2000;  // ms

    using OnLine = std::function<bool(QLocalSocket* socket, const std::string& line)>;
    explicit LineConnections(OnLine onLine);
    // Stops listening and removes the socket; the lock goes with the process's descriptor.
    ~LineConnections() override;

    enum class Start { Listening, AnotherRuns, Failed };
    // Another instance holds the lock beside path (path with ".lock"): AnotherRuns. Otherwise a
    // socket left at path by an instance that ended abruptly is removed, and this one listens.
    Start Listen(const std::filesystem::path& path);

    // Says line on socket; false when the socket is gone or was dropped for its unread answers.
    bool Answer(QLocalSocket* socket, std::string_view line);
    void Drop(QLocalSocket* socket);
    std::size_t Held() const { return connections_.size(); }
    // Takes the connections that wait to be accepted now, before the event loop comes to them.
    void AcceptWaiting();

    std::function<void()> onUnreachable;
    // Told the descriptor of each connection of our own user as it is accepted, before anything
    // of it is read (PeerWatch::Of takes its peer then).
    std::function<void(int descriptor)> onAccepted;

private:
    struct Connection {
        LineBuffer buffer;
        std::uint64_t order = 0;
    };
    bool Bind();
    void StopListening();
    // Binds anew when the file at the path is no longer the socket bound.
    void CheckSocketFile();
    void Accept();
    void Adopt(int descriptor);
    void DropOldest();
    void Read(QLocalSocket* socket);

    OnLine onLine_;
    std::filesystem::path path_;
    int lock_ = -1;
    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* checkTimer_ = nullptr;
    std::uint64_t boundFile_ = 0;  // the inode of the socket file bound
    std::map<QLocalSocket*, Connection> connections_;
    std::uint64_t accepted_ = 0;
};

// The pictures the editors can use are BMP and JPEG files. The paths the program takes from the
// tool, and the files the tool lets the user choose: absolute, ending .bmp, .jpg or .jpeg (any
// case), a regular file that opens for reading without blocking, and beginning as such a file
// does ("BM", or the JPEG start of image).
bool IsPictureExtension(const std::filesystem::path& file);
bool IsAcceptablePicturePath(const std::filesystem::path& file);
// The tool's word for a file of another type (UTF-8).
inline constexpr const char* kUnusablePictureText =
    "この種類の画像は使用できません  \nBMP または JPEG の画像を選択してください  ";

// Where the tool's window of size goes: beside the opener's frame (right of it, else left of it,
// else over its middle), top-aligned with it, and wholly within screen (the available area of the
// opener's screen) as far as it fits. No opener: the middle of screen.
QPoint PlaceBeside(const QSize& size, const QRect& opener, const QRect& screen);

}  // namespace qv::imagetool
