// What every window of the program must keep on a small screen, as checks a test runs on a shown
// window: it fits the client area a 1366 x 768 screen leaves (a 40-pixel panel and the window's own
// title bar and border), no label, button or check box is cut (narrower than its text), no tool bar
// hides buttons behind its extension arrow, a dialog with an OK button has it as its default
// button, a window opens on the screen, Tab moves through it as the screen reads, and a screen
// reader can name every control and tell what the window is.
#pragma once

#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace qv::windowfit {

// The client area a window may take at its first-start size.
inline constexpr QSize kMaxClient{1358, 694};

// Each check returns what it found wrong, one line per fault, naming the control.
std::vector<std::string> SizeFaults(const QWidget& window);
// Looks at every page of the window's tab widgets and stacks in turn.
std::vector<std::string> CutTextFaults(QWidget& window);
std::vector<std::string> ToolBarFaults(const QWidget& window);
// Focuses each text field of the dialog in turn: Enter there must press OK.
std::vector<std::string> DefaultButtonFaults(QWidget& window);
// The frame lies inside workArea and, when the window has an owner, centred on the owner's frame
// as far as the work area lets it be.
std::vector<std::string> PlacementFaults(const QWidget& window, const QRect& workArea);

// The fields of digits of a window of class windowClass (telephone and FAX numbers, postal codes,
// counts, copies, sizes, margins, angles): the fields its class is known to hold, the spin boxes,
// and the edits that ask for digits (input-method hints, a number validator) or are number fields
// (IsNumberInput, platform/InputMethod.h). Each is the widget that takes the keys. The faults: a
// known field the window lacks, and a writable field of digits that is not a number field.
struct DigitFields {
    std::vector<QWidget*> fields;
    std::vector<std::string> faults;
};
DigitFields FieldsOfDigits(QWidget& window, const std::string& windowClass);
// What a screen reader says a control is: its accessible name, none when that is only what the
// control holds (Qt names a combo box by its item when nothing else names it) or only signs.
QString SpokenName(QWidget& control);
// Every control of the window a user can move the focus to (shown; enabled or not), on every page
// of its tab widgets and stacks, has a spoken name.
std::vector<std::string> UnnamedControlFaults(QWidget& window);
// The shown controls Tab moves through (enabled or not), in the order of the window's focus chain;
// each button of a group of choices where it stands, whether it is its group's one stop now or not.
std::vector<QWidget*> TabStops(QWidget& window);
// Tab reaches every shown control that takes the focus by Tab, and reads the window as the screen
// does, on every page of its tab widgets and stacks: of two controls on one row (each one's middle
// within the other's height) the left one comes first, and of two that stand over one another
// (side by side they overlap) the upper one.
std::vector<std::string> TabOrderFaults(QWidget& window);
// Tab pressed as a user presses it (on the control that has the focus), from where the window puts
// the focus, three rounds, and then Shift+Tab as many times, on every page of its tab widgets and
// stacks: every shown, enabled control that takes the focus by Tab is reached once a round, each
// round the same, Tab leaves every control (a table, a multi-line field), and Shift+Tab goes the
// same way back.
std::vector<std::string> TabRoundFaults(QWidget& window);
// The same on the page the window shows now.
std::vector<std::string> TabRoundFaultsOnThisPage(QWidget& window);
// A window of its own says it is a window, a dialog that it is a dialog.
std::vector<std::string> RoleFaults(const QWidget& window);

// qt6ct's "darker" colour scheme, as a dark desktop hands it to the program under Fusion.
QPalette DarkerPalette();
// The caption of every check box and radio button the user can use, on every page, reads (a
// contrast of 4.5 or more): the palette's text on the window colour, the blue of a checked one on
// what is drawn under it (a tab widget's pane on its pages).
std::vector<std::string> FaintCaptionFaults(QWidget& window);

}  // namespace qv::windowfit
