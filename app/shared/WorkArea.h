// Where the program's windows lie and how large they open: on the work area of their screen (the
// screen less its panels), the window manager's frame included; a dialog centred on its owner; a
// window whose controls need more room than the screen has scrolls its body, its command buttons
// kept in view; and a size the screen cut is not remembered as the size the user chose.
//
// The rule: a window is kept whole on the work area where it fits, and its title bar on it where it
// does not; what decides (CenteredFormPos, FrameOnWorkArea, ChosenSize) is apart from the widgets
// it moves, so that tests call it without a screen.
#pragma once

#include <functional>

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace qv {

// Top-left corner for a form of size formSize: centred on owner, then kept inside the work area
// (the screen less the panels), its left and top edges first when it is larger; with no owner,
// centred in the work area. Divisions truncate toward zero.
QPoint CenteredFormPos(const QSize& formSize, const QRect* owner, const QRect& workArea);

// Where a window's frame goes so that it lies on the work area: its own size, or the work area's
// where it is larger (never below minimumFrame), moved no further than needed. When it cannot lie
// whole on the work area, its left and top edges (the title bar) stay on it.
QRect FrameOnWorkArea(const QRect& frame, const QSize& minimumFrame, const QRect& workArea);

// From now on every window (main windows, dialogs, tool windows) is kept on the work area of its
// screen when it is shown, again when it is first activated, once the window manager has framed
// it, again when the window manager changes that frame soon after (a grip it adds once the window
// may be resized), and whenever the program resizes it while it is shown: whatever size and place it was given,
// a kept one or one for another screen, the window manager's frame included. A window whose layout
// will not let it be that small gets its body scrolled first (ScrollBodyToFit). Call once, after
// the application object exists.
void KeepWindowsOnWorkArea();

// Runs then once window (shown) lies on the work area with the frame the window manager gave it:
// for a message a window shows as it opens, which would otherwise stand over a window not yet
// framed and put in its place (it is put there on its first activation, which the message takes).
// Where windows get no frame from a window manager, at once; else when the frame has come, or
// after a second at most. Nothing runs when window is gone by then.
void PlaceOnWorkAreaThen(QWidget& window, std::function<void()> then);

// Puts window's body (a main window's central widget) into a scroll area, so that the window can
// be smaller than its controls need and fit room (the client area it may have): the rows or
// columns of command buttons that end its layout (OK, 閉じる ...) stay outside it, always in
// view. False when the body was scrolled already or cannot be (a window without layout or central
// widget).
bool ScrollBodyToFit(QWidget& window, const QSize& room);

// Moves form (keeping its size) as CenteredFormPos says, on the work area of form's screen. A form
// not shown yet is centred again once shown, when its layout has given it its size, and on its
// first activation, when it has its frame, and once more when it gets its size if it still had none
// then: call it any time before the form is shown.
void CenterFormOnOwner(QWidget* form, const QWidget* owner);

// What a window manager adds around a window's client area (its border and title bar), as far as it
// can be told before the window is mapped: frameGeometry() knows it only afterwards.
inline constexpr QSize kWindowFrameAllowance{8, 34};
// The same where the program runs: under a compositor that leaves the title bar to the program, the
// bar and border the program draws.
QSize WindowFrameAllowance();

// The largest client area a window can have on the work area of form's screen (the primary screen
// without a form): the work area less the frame.
QSize MaxClientSize(const QWidget* form);
// wanted, cut to MaxClientSize where it is larger.
QSize FitClientSize(const QSize& wanted, const QWidget* form);

// Resizes window to wanted (its client size), cut as FitClientSize cuts it; where the screen cut
// it, window keeps the size asked for, which ChosenSize gives back. Windows that remember their
// size open at it this way.
void ResizeWithinScreen(QWidget& window, const QSize& wanted);
// The size a window remembers, given its client size now (the normal one of a maximised window):
// that size, but in each direction in which the screen cut it (ResizeWithinScreen, or the keeping
// on the work area) and the user has not changed it since, the size it was asked for. A small
// screen never makes a window remember a smaller size than the user chose.
QSize ChosenSize(const QWidget& window, const QSize& current);

// The value a stored window coordinate or size reads as when the settings do not hold it.
inline constexpr int UnsetPosition = 2147483647;

// Design pixels (96 per inch) to screen pixels (toScreen) or back, rounded half away from zero (as
// MulDiv): at 96 pixels per inch every value comes back unchanged.
int ScaleByDpi(int value, bool toScreen);
// The same for a given number of screen pixels per inch.
int ScaleByDpi(int value, bool toScreen, double screenDpi);

// Brings wnd's window to the front and activates it.
void ForceForegroundWindow(QWidget* wnd);


}  // namespace qv
