// What the image-selection tool Feldrin and the program say to each other, shared by both sides.
//
// The tool listens on a Unix socket at a full path of the user's own: $XDG_RUNTIME_DIR/Feldrin.sock,
// or Feldrin.sock in the private data folder (0700) when that variable is not set. A bare name in a
// shared folder would let another user put a socket of his own there.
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
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLocalServer;
class QLocalSocket;

namespace qv::imagetool {

inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr const char* kSocketName = "Feldrin.sock";
inline constexpr const char* kProgramName = "Feldrin";
inline constexpr const char* kSelectArgument = "Select";
inline constexpr const char* kWindowTitle = "画像参照ツール";  // UTF-8

// The socket's full path; empty when neither place is usable.
std::filesystem::path SocketPath();
// The same two places for a socket of another name (the manual's viewer listens on one too).
std::filesystem::path UserSocketPath(std::string_view name);

// True when the process at the other end of a connected Unix socket runs under our own uid.
bool PeerIsOwnUser(int socketDescriptor);
bool PeerIsOwnUser(const QLocalSocket& socket);

// True when a program of our own user already answers at path (one instance of the tool or the
// viewer per user). A socket file nobody answers on is left over from one that ended abruptly and is
// removed: only a socket of our own, nothing else is touched.
bool AnotherInstanceAnswers(const std::filesystem::path& path);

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
// Empty when the path would not fit in one line.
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

// The listening side of such a channel (the tool, the manual's viewer): takes the connections of
// server whose peer is our own user, gathers each one's bytes into lines and hands every whole line
// to onLine, which returns false when the rest of what arrived is not to be read (it dropped the
// connection or ends the program). A line past the limit or not UTF-8 drops its connection.
class LineConnections : public QObject {
public:
    using OnLine = std::function<bool(QLocalSocket* socket, const std::string& line)>;
    LineConnections(QLocalServer& server, OnLine onLine);
    void Drop(QLocalSocket* socket);

private:
    void Accept();
    void Read(QLocalSocket* socket);

    QLocalServer& server_;
    OnLine onLine_;
    std::map<QLocalSocket*, LineBuffer> buffers_;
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
