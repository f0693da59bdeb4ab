// What the program and its manual viewer Quvarn215Manual say to each other.
//
// The viewer is a program of its own in the program folder, so that the manual stays usable while
// one of the program's dialogs is modal (a dialog's modal loop would hold a window of the same
// process). It listens on Quvarn215Manual.sock, a channel of the user's own
// (platform/UserChannel.h: its place, its one listener per user, the peers of the user alone, the
// bounds on lines and connections). It ends with the programs that asked it for a page.
//
// UTF-8 lines of at most channel::kMaxLineBytes bytes (without the line feed):
//   program -> viewer   SHOW <page> <x> <y> <w> <h> <file>   show file (an absolute path) at page
//                                         (0-based), placed over the asking window's frame x y w h
//                                         (0 0 0 0: none) when the window is new
//                       PAGE                 which page is shown
//                       NEXT                 the next page, as the window's own button turns it
//                       CLOSE                close the manual and end
//   viewer -> program   AT <page> <count>    the page shown and the document's page count
//                       FAILED <error>       SHOW could not open the file (QPdfDocument's error, or
//                                            one of the viewer's own, from kFileTooLarge up)
// The viewer shows one file alone, the manual of its program folder (ProgramManual): any program
// of the user can say SHOW, and no file but the one the build put there reaches the PDF library.
// A line neither side knows closes the connection.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include <QRect>

#include "app/help/PdfLinks.h"

namespace qv::manualviewer {

inline constexpr const char* kProgramName = "Quvarn215Manual";
inline constexpr const char* kSocketName = "Quvarn215Manual.sock";
// The manual's name in the program folder.
inline constexpr const char* kManualFile = "Quvarn215.pdf";

// The manual of the program folder (folders::ProgramFolder), the one file the viewer shows.
std::filesystem::path ProgramManual();

// The socket's full path; empty when no private place is usable.
std::filesystem::path SocketPath();

enum class Command { Show, Page, Next, Close, At, Failed, Unknown };

struct Message {
    Command command = Command::Unknown;
    int page = 0;         // Show, At
    int count = 0;        // At
    int error = 0;        // Failed
    QRect opener{};       // Show: the asking window's frame; empty when not given
    std::filesystem::path file{};  // Show
};

// One line without its line feed (a trailing carriage return is tolerated).
Message ParseLine(std::string_view line);
// Empty when the line would be too long, the file is not an absolute path or ends in a carriage
// return (which the reader takes for part of the line's end).
std::string ShowLine(const std::filesystem::path& file, int page, const QRect& opener);
std::string PageLine();
std::string NextLine();
std::string CloseLine();
std::string AtLine(int page, int count);
std::string FailedLine(int error);
// FAILED's errors for a file the document never read (QPdfDocument's own errors are below them):
// larger than the viewer reads, a page tree that is not a manual's (pdf::JudgePageTree): one the
// viewer cannot read whole, one of more pages or nodes, one deeper; and a file that is not the
// program folder's manual (a copy of it included).
inline constexpr int kFileTooLarge = 100;
inline constexpr int kPageTreeUnreadable = 101;
inline constexpr int kTooManyPages = 102;
inline constexpr int kPageTreeTooDeep = 103;
inline constexpr int kNotTheManual = 104;
int PageTreeError(pdf::PageTreeFault fault);

// One question to the viewer and its answer, the whole exchange (connecting, saying, waiting for the
// answer) within answerWait: connected is false when no viewer of ours listens; answer.command is
// Unknown when it said nothing (or nothing we know) in time.
struct Exchange {
    bool connected = false;
    Message answer;
};
Exchange Ask(const std::filesystem::path& socket, const std::string& line,
             std::chrono::milliseconds answerWait = std::chrono::milliseconds(10000));
// Says line and waits only until it is written (CLOSE has no answer). False when no viewer listens.
bool Tell(const std::filesystem::path& socket, const std::string& line);

}  // namespace qv::manualviewer
