// What the image-selection tool Feldrin and the program say to each other, shared by both sides.
//
// The tool listens on Feldrin.sock, a channel of the user's own (platform/UserChannel.h: its place,
// its one listener per user, the peers of the user alone, the bounds on lines and connections).
//
// Both ends talk in lines of the channel:
//   program -> tool   SELECT [x y w h]  raise the window beside the asking window (its frame in
//                                     screen pixels, when given) and offer a choice
//                     CLOSE           end the tool
//   tool -> program   PATH <path>     the chosen picture, sent on the connection of the last SELECT
// A line neither side knows closes the connection.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/UserChannel.h"

namespace qv::imagetool {

inline constexpr const char* kSocketName = "Feldrin.sock";
inline constexpr const char* kProgramName = "Feldrin";
inline constexpr const char* kSelectArgument = "Select";
inline constexpr const char* kWindowTitle = "画像参照ツール";  // UTF-8

// The socket's full path (channel::UserSocketPath); empty when no place is usable.
std::filesystem::path SocketPath();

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
