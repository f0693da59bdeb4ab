// A channel between programs of one user over a Unix socket: the image tool and the manual's viewer
// listen on one each, the program asks them (outside/Feldrin/ImageToolProtocol.h,
// app/help/ManualChannel.h say what they say). Any program of the user can reach such a socket, and
// only his: the rules below keep another user out and bound what one of the user's programs may
// cost the listener.
//
// The socket's place (UserSocketPath), the first of these whose path the system takes for a socket:
//   - the runtime folder ($XDG_RUNTIME_DIR) when it is the user's own folder by the rule of his data
//     folder (folders::RuntimeFolder: his, private, not a link, on a way no other user can change);
//   - the data folder, used only under that rule (folders::AppDataFolder);
//   - a folder of the user's own under /tmp, made 0700 under an unguessable name that his data
//     folder keeps, under the same rule (NotedFolderIn; without a data folder, the one named by his
//     uid, PrivateFolderIn).
// A bare name in a shared folder would let another user put a socket of his own there.
//
// The socket file is made 0600 as it is bound: its mode is given to the socket's descriptor before
// the bind (the file takes it, less the umask), never by its name afterwards, which another name
// in its place (a link) would pass on to whatever the link names.
//
// Lines: UTF-8 of at most kMaxLineBytes bytes (without the line feed). A longer line, or one that is
// not UTF-8, closes the connection (LineBuffer). Each side drops a peer whose uid is not its own
// (PeerIsOwnUser).
//
// The listener (LineConnections): one per user and socket, decided by a lock on a file beside the
// socket, not by the socket. The holder notes its number and start time in the lock file, so that
// a listener that holds the lock and answers no one (stopped, or caught in a loop) can be told
// apart from any other process and ended (ListenerAt, EndListener). What a program of the user may cost it is bounded: at most
// kMaxConnections held (a new one lets the oldest go), an answer that leaves more than
// kMaxUnreadAnswerBytes unread drops its connection, and a lack of descriptors lets connections go
// instead of the listening socket. A socket file removed or replaced behind its back is bound anew;
// should that fail, onUnreachable is called: a process that no one can reach must end.
//
// A peer (PeerWatch) is the process at the other end as the connection is accepted: its own
// descriptor where the kernel hands one out (SO_PEERPIDFD), else its number with its start time
// (process::StartTime), which a later process of the same number does not share.
#pragma once

#include <chrono>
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
#include <QRect>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace qv::channel {

inline constexpr std::size_t kMaxLineBytes = 4096;
// The longest path a Unix socket can be bound to (sun_path less its closing zero).
inline constexpr std::size_t kMaxSocketPathBytes = 107;

// The full path of the socket named name in the first usable place (above); empty when none is.
std::filesystem::path UserSocketPath(std::string_view name);
// The folder of the user's own in the shared folder shared, named by his uid (made 0700 when
// missing); empty when it cannot be made, is not a folder of this user's that only he may enter,
// or lies where another user could swap it (folders::OwnFolder).
std::filesystem::path PrivateFolderIn(const std::filesystem::path& shared);
// A folder of the user's own in shared whose name no one can know before it is made (mkdtemp,
// 0700), noted in his data folder and found again there; made anew, in place of the note, when the
// one noted is gone or is no longer his own by the rule above. Another user can put nothing in its
// way, as he can at a name he can tell in advance. Empty without a data folder, or when none can
// be made.
std::filesystem::path NotedFolderIn(const std::filesystem::path& shared);
// The user's folder under /tmp: the noted one, else (no data folder) the one named by his uid.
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
// (SO_PEERCRED) with the start time of the process that has that number then, and a descriptor of
// it (pidfd_open) where there is one. Only a peer the system says has gone (ESRCH, EINVAL) is
// ended from the start; one whose descriptor it cannot hand out for now is taken the other way.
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

// The process that listens at a socket path as it noted itself in the lock file beside it.
struct Listener {
    int pid = 0;
    std::uint64_t start = 0;  // clock ticks after boot (process::StartTime)
    std::uint64_t space = 0;  // the process namespace pid counts in (process::OwnPidSpace; 0: untold)
};
// The listener at path: the lock beside it is held, and the note in the lock file (the user's own
// file) names a process that runs (process::IsRunning with its start time, which must be known,
// and its namespace). nullopt otherwise, and for this process itself.
std::optional<Listener> ListenerAt(const std::filesystem::path& path);
// Ends that listener (SIGKILL, which a stopped process takes too) when it is still that process,
// waits up to wait for it to be gone, and removes the socket it left at path once the lock is
// free. True when it is gone. A listener whose number counts in another process namespace (a
// sandboxed copy of the program sharing the user's folders) is never sent a signal: its number
// here names another process. False then.
bool EndListener(const std::filesystem::path& path, const Listener& listener, std::chrono::milliseconds wait);

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing beyond
// U+10FFFF.
bool IsUtf8(std::string_view bytes);

// A frame in screen pixels (the asking window's, as both channels carry it) whose every edge is a
// whole number an int holds, from its corner and a positive size; nullopt for anything else (a
// frame past the edge of int has no right or bottom).
std::optional<QRect> FrameOf(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);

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
// which returns false when the rest of what arrived is not to be read (it ends the program).
class LineConnections : public QObject {
public:
    static constexpr std::size_t kMaxConnections = 32;
    static constexpr std::int64_t kMaxUnreadAnswerBytes = 64 * 1024;
    static constexpr int kSocketCheckInterval = 2000;  // ms
    // The socket file's mode (less the umask).
    static constexpr unsigned kSocketMode = 0600;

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

}  // namespace qv::channel
