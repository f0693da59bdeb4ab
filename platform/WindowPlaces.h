// What the window system tells a program about its windows' places. An X11 window manager reports
// where a window is and honours a place the program asks for; a Wayland compositor does neither
// (every window reads as lying at 0,0, and the compositor places it), gives no work area (the
// screen is all there is) and leaves the title bar to the program, which draws it inside the
// window's own surface.
#pragma once

#include <optional>
#include <string_view>

#include <QPoint>
#include <QRect>
#include <QString>

class QScreen;

namespace qv {

class IniFile;

// Whether the platform the program runs on reports and honours window places.
bool WindowPlacesKnown();
// Whether the program draws its windows' title bars itself (a client-side decoration).
bool ClientDrawsTitleBar();

// The platform name the two questions above judge: Qt's own, unless a test named another.
QString WindowPlatformName();
// For tests: the platform to judge instead of the running one ("wayland", "xcb"); an empty name
// goes back to the running one.
void SetWindowPlatformForTesting(const QString& name);

// The title bar and borders a client-side decoration adds (Qt's Wayland decoration draws a bar of
// 30 pixels and 3-pixel borders); a window may not know them before it is shown.
inline constexpr int kClientTitleBarAllowance = 32;
inline constexpr int kClientBorderAllowance = 4;

// The part of a screen that windows may take: the work area the window system tells (available).
// A compositor that draws no title bars tells none (available is the whole screen) yet may keep a
// panel of its own and put windows below it (weston's desktop keeps 32 pixels at the top): there
// one title bar's height at the top is left free.
QRect WindowWorkArea(const QRect& screen, const QRect& available);
// The same for a screen (the primary one when screen is null).
QRect WindowWorkArea(const QScreen* screen);

// A window's remembered place, the "Left" and "Top" of section: nothing when none is stored (or
// not as a number) or when the window system places windows itself, so that a window is not placed by it there.
std::optional<QPoint> ReadWindowPlace(const IniFile& ini, std::string_view section);
// Remembers place as section's "Left" and "Top". Where the window system does not tell places,
// the place read is meaningless (0,0) and the remembered one stays as it is.
void WriteWindowPlace(IniFile& ini, std::string_view section, QPoint place);

}  // namespace qv
