// Window places and work areas on a window system that tells them (X11) and on one that does not
// (a Wayland compositor, through the platform-name seam).
#include "platform/WindowPlaces.h"

#include <gtest/gtest.h>

#include "platform/IniFile.h"

namespace qv {
namespace {

// Judges the platform named for the scope, the running one again after it.
struct OnPlatform {
    explicit OnPlatform(const char* name) { SetWindowPlatformForTesting(QString::fromLatin1(name)); }
    ~OnPlatform() { SetWindowPlatformForTesting(QString()); }
};

TEST(WindowPlaces, ARememberedPlaceIsNeitherUsedNorOverwrittenWhereThePlatformDoesNotTellIt) {
    const struct {
        const char* platform;
        bool tells;
    } platforms[] = {{"xcb", true}, {"offscreen", true}, {"wayland", false}, {"wayland-egl", false}};
    const QPoint remembered(211, 97), read(0, 0);
    for (const auto& p : platforms) {
        OnPlatform on(p.platform);
        IniFile ini("mem.ini", "[DATA INQUIRY]\r\nLeft=211\r\nTop=97\r\nWidth=700\r\n");
        const std::optional<QPoint> place = ReadWindowPlace(ini, "DATA INQUIRY");
        EXPECT_EQ(place, p.tells ? std::optional<QPoint>(remembered) : std::nullopt) << p.platform;
        // Every window reads as lying at 0,0 there.
        WriteWindowPlace(ini, "DATA INQUIRY", read);
        const QPoint stored(ini.ReadInteger("DATA INQUIRY", "Left", -1), ini.ReadInteger("DATA INQUIRY", "Top", -1));
        EXPECT_EQ(stored, p.tells ? read : remembered) << p.platform;
        EXPECT_EQ(ini.ReadInteger("DATA INQUIRY", "Width", -1), 700) << p.platform;
    }
}

TEST(WindowPlaces, APlaceNotStoredWholeIsNone) {
    for (const char* text : {"", "[S]\r\nLeft=10\r\n", "[S]\r\nTop=10\r\n", "[S]\r\nLeft=x\r\nTop=10\r\n"}) {
        const IniFile ini("mem.ini", text);
        EXPECT_EQ(ReadWindowPlace(ini, "S"), std::nullopt) << text;
    }
}

// A compositor that tells no work area and leaves title bars to the program may keep a panel of
// its own above the windows (weston: 32 pixels at the top): one title bar's height stays free.
TEST(WindowPlaces, TheWorkAreaLeavesAnUntoldPanelFreeWhereTheProgramDrawsTitleBars) {
    const QRect screen(0, 0, 1366, 768), told(0, 0, 1366, 728);
    const struct {
        const char* platform;
        QRect available;
        QRect work;
    } cases[] = {
        {"xcb", told, told},
        {"xcb", screen, screen},  // no panel
        {"wayland", screen, QRect(0, 32, 1366, 736)},
        {"wayland-egl", screen, QRect(0, 32, 1366, 736)},
        {"wayland", told, told},
    };
    for (const auto& c : cases) {
        OnPlatform on(c.platform);
        EXPECT_EQ(WindowWorkArea(screen, c.available), c.work) << c.platform;
    }
}

}  // namespace
}  // namespace qv
