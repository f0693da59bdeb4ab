// The message box as one service: every box of the program goes through MessageBoxService::Current(),
// so tests replace it with a scripted double (platform/testing/ScriptedMessageBox.h) that records
// each box and answers from a queue.
//
// Flags, answers and placement keep the Windows numeric values, because callers compare against
// them and some are stored. The flags are plain unsigned constants (not enumerators) so that
// combining a button set with an icon is an ordinary unsigned "|".
#pragma once

#include <string>

class QWidget;

namespace qv {

// Button sets (low nibble of the flags).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;

// Icons.
inline constexpr unsigned MB_ICONHAND = 0x10;  // error / stop
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;  // warning
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;  // information
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;

// Default button.
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Answers.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// Where the box goes.
enum class MsgBoxPlacement {
    CenterOnOwner,  // centred on the owner's frame, not clamped to the screen
    AtPoint,        // top-left corner at (x, y) in screen coordinates
    System,         // wherever the window system puts it
};

struct MsgBoxRequest {
    QWidget* owner = nullptr;
    std::string text;     // CP932; "\r\n" separates lines (turned into line breaks for display only)
    std::string caption;  // CP932
    unsigned flags = MB_OK;
    MsgBoxPlacement placement = MsgBoxPlacement::CenterOnOwner;
    int x = 0;
    int y = 0;
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;

    // Shows the box modally and returns the Windows identifier of the button pressed. Closing the
    // box without a button answers as its cancel button would (IDCANCEL, or IDNO for Yes/No,
    // or IDOK for a lone OK).
    virtual int Show(const MsgBoxRequest& request) = 0;

    // The service in force; a Qt implementation unless a test installed another.
    static MessageBoxService& Current();

    // Installs a service (not owned) and returns the previous one; nullptr restores the default.
    static MessageBoxService* Install(MessageBoxService* service);
};

// Shorthand for the plain case.
int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags);

}  // namespace qv
