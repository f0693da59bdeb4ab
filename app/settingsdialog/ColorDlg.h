// The colour dialog that every colour choice of the program opens, and the sixteen custom colours
// that all of them share through CstmClr.ini in gUserPath:
//
//   [COMMON]
//   0=BBGGRR ... 15=BBGGRR     six hexadecimal digits of the colour value, blue byte first (the
//                              form of the colour lists of the old system colour dialog); a missing
//                              or unreadable key is black, "000000"
//
// The colours are read before the dialog opens and written back, all sixteen, only when the user
// accepts a colour: a cancelled dialog leaves the file alone.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <QColor>
#include <QPoint>
#include <QRect>

class QColorDialog;
class QWidget;

namespace qv {

inline constexpr const char* kCustomColorFileName = "CstmClr.ini";
inline constexpr std::size_t kCustomColorCount = 16;

// Colours as the settings keep them: an integer 0x00BBGGRR.
QColor ColorFromBgr(int bgr);
int BgrFromColor(const QColor& color);

using CustomColors = std::array<int, kCustomColorCount>;  // BGR values

// The file in gUserPath.
std::filesystem::path CustomColorFile();
// The sixteen slots of file; black for what is missing or not six hexadecimal digits.
CustomColors LoadCustomColors(const std::filesystem::path& file);
// Writes the sixteen slots into file (other sections and keys stay); false when it cannot be written.
bool SaveCustomColors(const std::filesystem::path& file, const CustomColors& colors);
// One slot's text, "BBGGRR" in upper case, and back (nothing for a text that is not one).
std::string CustomColorText(int bgr);
bool ParseCustomColorText(std::string_view text, int& bgr);

// Where a dialog of size goes when asked for topLeft: left and top not below 0, then right and
// bottom not beyond the work area.
QPoint KeepInsideWorkArea(const QPoint& topLeft, const QSize& size, const QRect& workArea);

// The colour dialog over owner, full-open and offering any colour, starting at color, with the
// shared custom colours. With at, its top-left corner goes there (kept inside the work area);
// otherwise where the window system puts it. True, with color set, when the user accepted a colour;
// the custom colours are written back then (a failed write is reported and the colour still taken).
// With CustomColorSave::Always the custom colours are written back also when the user cancels
// (the background and sender-block dialogs keep what was edited in a cancelled dialog).
enum class CustomColorSave { OnAccept, Always };
bool ChooseColorWithCustomColors(QWidget* owner, QColor& color, const QPoint* at = nullptr,
                                 CustomColorSave save = CustomColorSave::OnAccept);

// Runs the dialog instead of exec() (tests): answers QDialog::Accepted or Rejected. nullptr
// restores exec().
void SetColorDialogRunner(std::function<int(QColorDialog&)> runner);

}  // namespace qv
