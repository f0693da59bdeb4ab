/*
 * Decides from the window platform's name whether window places are kept and how much of a screen
 * a window may fill. Under Wayland, places are neither read nor written, and an otherwise uncut
 * work area gives up a strip at its top.
 */
#include "platform/WindowPlaces.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/IniFile.h"

namespace qv {

namespace {

QString& PlatformForTesting() {
    static QString name;
    return name;
}

// Qt names its Wayland platforms "wayland", "wayland-egl", "wayland-brcm" and so on.
bool IsWayland() { return WindowPlatformName().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive); }

}  // namespace

QString WindowPlatformName() {
    if (!PlatformForTesting().isEmpty()) return PlatformForTesting();
    // Without an application object the name is empty, which counts as not Wayland.
    return qGuiApp ? QGuiApplication::platformName() : QString();
}

void SetWindowPlatformForTesting(const QString& name) { PlatformForTesting() = name; }

bool WindowPlacesKnown() { return !IsWayland(); }

bool ClientDrawsTitleBar() { return IsWayland(); }

QRect WindowWorkArea(const QRect& screen, const QRect& available) {
    // Only an area equal to the whole screen is cut: 1920x1080 at 0,0 loses
    // kClientTitleBarAllowance rows from its top, its bottom edge staying put.
    if (!ClientDrawsTitleBar() || available != screen) return available;
    return available.adjusted(0, kClientTitleBarAllowance, 0, 0);
}

QRect WindowWorkArea(const QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return WindowWorkArea(screen->geometry(), screen->availableGeometry());
}

std::optional<QPoint> ReadWindowPlace(const IniFile& ini, std::string_view section) {
    if (!WindowPlacesKnown()) return std::nullopt;
    // A key that is missing or holds no number reads as this.
    constexpr int kUnset = 2147483647;
    const int left = ini.ReadInteger(section, "Left", kUnset);
    const int top = ini.ReadInteger(section, "Top", kUnset);
    // Half a place is none: Left=40 without Top gives nullopt.
    if (left == kUnset || top == kUnset) return std::nullopt;
    return QPoint(left, top);
}

void WriteWindowPlace(IniFile& ini, std::string_view section, QPoint place) {
    // Leaves a place saved under another platform as it was.
    if (!WindowPlacesKnown()) return;
    ini.WriteInteger(section, "Left", place.x());
    ini.WriteInteger(section, "Top", place.y());
}

}  // namespace qv
