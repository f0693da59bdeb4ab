// The program's message boxes: one placed over its owner (or at a point), and the messages in the
// program's words that many windows show (a file not saved, not read, an output refused or failed).
// Where windows lie and the sizes they remember are app/shared/WorkArea.h's.
#pragma once

#include <filesystem>
#include <string>

class QWidget;

namespace qv {

class TLineFile;

// ShowMsgBoxPos placement modes.
enum : int {
    kMsgBoxCenter = 0,   // centred on the owner, not clamped to the screen
    kMsgBoxAtPoint = 1,  // top-left corner at (x, y); so is any mode other than 0 and 2
    kMsgBoxSystem = 2,   // where the window system puts it (hidden owners)
};

// Shows a message box (text and caption CP932, flags the MB_* values) over owner and returns the
// answer (IDOK, IDYES ...). An empty caption shows the product title. Afterwards the window that
// was active before is active again.
int ShowMsgBoxPos(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags,
                  int mode = kMsgBoxCenter, int x = 0, int y = 0);

// The error message of a file that could not be written: "保存できませんでした  \r\n", the file's
// path and two blanks (error icon, product title), over owner.
void ShowSaveFailed(QWidget* owner, const std::filesystem::path& file);
// Its text (CP932).
std::string SaveFailedText(const std::filesystem::path& file);
// An output refused because another output (of this program or another) is writing file.
void ShowOutputBusy(QWidget* owner, const std::filesystem::path& file);
// What the program says of a disk without room: "空き容量が足りません  " (CP932).
std::string NoRoomText();
// An output into file that failed (opened or written) as out tells: busy, no room for the copy
// of the old contents, left as it is because another writer wrote it too, not put back, the disk
// full (ShowSaveFailed's text and NoRoomText); else ShowSaveFailed.
void ShowOutputFailed(QWidget* owner, const std::filesystem::path& file, const TLineFile& out);
// The line of such a message that says where a file's old contents are kept ("" when nowhere).
std::string KeptCopyLine(const std::filesystem::path& kept);

// The error message of a file that is there but cannot be read: the file's path and
// " が読み込めません  " (error icon, product title), where the window system puts it.
void ShowReadFailed(const std::filesystem::path& file);

// From now on the ini files report a failed read with ShowReadFailed, once per file in the run.
void InstallReadFailureReport();

}  // namespace qv
