// Where windows lie: centred on their owner, on the work area, at the size the screen allows.
#include "app/shared/WorkArea.h"

#include <optional>

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace qv;

TEST(CenteredFormPos, CentresOnOwnerInsideTheWorkArea) {
    const QRect work(0, 0, 1280, 1000);
    const struct {
        QSize form;
        std::optional<QRect> owner;
        QPoint pos;
    } cases[] = {
        {{200, 100}, std::nullopt, {540, 450}},                 // no owner: centre of the work area
        {{201, 101}, std::nullopt, {539, 449}},
        {{200, 100}, QRect(100, 100, 400, 300), {200, 200}},
        {{200, 100}, QRect(1200, 100, 400, 300), {1080, 200}},  // owner near the right edge
        {{200, 100}, QRect(-300, 900, 200, 200), {0, 900}},     // owner off the left edge; bottom edge
        {{500, 400}, QRect(10, 10, 100, 100), {0, 0}},          // larger than its owner: not negative
    };
    for (const auto& c : cases) {
        const QRect* owner = c.owner ? &*c.owner : nullptr;
        EXPECT_EQ(CenteredFormPos(c.form, owner, work), c.pos);
    }
    // a work area that does not start at 0
    const QRect shifted(100, 50, 800, 600);
    EXPECT_EQ(CenteredFormPos({200, 100}, nullptr, shifted), QPoint(400, 300));
}

// A panel along the top or the left (the work area starts after it): a form centred on an owner
// near that edge, or larger than the work area, stays below or right of the panel.
TEST(CenteredFormPos, StaysOffAPanelAtTheTopOrLeft) {
    const QRect belowPanel(0, 30, 1366, 738), rightOfPanel(48, 0, 1318, 768);
    const struct {
        QRect work;
        QSize form;
        QRect owner;
        QPoint pos;
    } cases[] = {
        {belowPanel, {400, 300}, QRect(100, 30, 400, 200), {100, 30}},      // owner under the panel
        {belowPanel, {960, 760}, QRect(200, 60, 960, 600), {200, 30}},      // taller than the work area
        {rightOfPanel, {400, 300}, QRect(48, 100, 200, 200), {48, 50}},     // owner against the panel
        {rightOfPanel, {1400, 300}, QRect(100, 100, 600, 400), {48, 150}},  // wider than the work area
    };
    for (const auto& c : cases) EXPECT_EQ(CenteredFormPos(c.form, &c.owner, c.work), c.pos) << c.form.width() << " x " << c.form.height();
}

// A window's frame put on the work area a 30-pixel panel leaves: moved only as far as needed, cut
// to the work area when larger (never below its minimum), its title bar kept on the work area.
TEST(FrameOnWorkArea, MovesAndCutsTheFrameOntoTheWorkArea) {
    const QRect work(0, 0, 1366, 738), belowPanel(0, 30, 1366, 738);
    const struct {
        QRect work;
        QRect frame;
        QSize minimum;
        QRect kept;
    } cases[] = {
        {work, QRect(100, 100, 400, 300), {0, 0}, QRect(100, 100, 400, 300)},      // on it already
        {work, QRect(203, 23, 962, 745), {0, 0}, QRect(203, 0, 962, 738)},         // a frame taller than the work area
        {work, QRect(202, -7, 962, 745), {642, 474}, QRect(202, 0, 962, 738)},
        {work, QRect(203, 47, 962, 710), {0, 0}, QRect(203, 28, 962, 710)},        // reaching under the panel
        {work, QRect(1200, 600, 400, 300), {0, 0}, QRect(966, 438, 400, 300)},     // off the right and bottom
        {work, QRect(-50, -20, 400, 300), {0, 0}, QRect(0, 0, 400, 300)},          // off the left and top
        {work, QRect(0, 0, 1500, 900), {1400, 800}, QRect(0, 0, 1400, 800)},       // its minimum is larger
        {belowPanel, QRect(100, 0, 400, 300), {0, 0}, QRect(100, 30, 400, 300)},  // under a panel at the top
    };
    for (const auto& c : cases) {
        const QRect kept = FrameOnWorkArea(c.frame, c.minimum, c.work);
        EXPECT_EQ(kept, c.kept) << c.frame.x() << "," << c.frame.y() << " " << c.frame.width() << " x " << c.frame.height()
                                << " became " << kept.x() << "," << kept.y() << " " << kept.width() << " x " << kept.height();
    }
}

TEST(CenterFormOnOwner, MovesTheFormKeepingItsSize) {
    QWidget owner;
    owner.setGeometry(100, 100, 400, 300);
    QWidget form;
    form.resize(200, 100);
    CenterFormOnOwner(&form, &owner);
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(200, 200));
    EXPECT_EQ(form.size(), QSize(200, 100));
}

// A dialog centred while it has no size yet (shown and activated before its size came) is centred
// again once it has its size, on its owner and on the work area: not left with its corner where the
// middle of a dialog of no size would be.
TEST(CenterFormOnOwner, CentresADialogAgainOnceItsSizeIsKnown) {
    QWidget owner;
    owner.setGeometry(100, 100, 400, 300);
    owner.show();
    QDialog form(&owner);
    form.resize(0, 0);
    CenterFormOnOwner(&form, &owner);
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    ASSERT_LT(form.width() * form.height(), 100) << "centred for a size of nothing";
    form.resize(200, 100);
    QApplication::processEvents();
    const QPoint off = form.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << "its middle " << off.x() << "," << off.y() << " from its owner's";
    // Centred with its size, the window is the user's to move and size.
    form.move(10, 10);
    form.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(10, 10));
}

// What a stored position or size reads as when the settings do not hold it.
static_assert(UnsetPosition == 2147483647);

TEST(ScaleByDpi, ScalesBetweenDesignAndScreenPixels) {
    const struct {
        int value;
        bool toScreen;
        double dpi;
        int result;
    } cases[] = {
        {100, true, 120, 125}, {125, false, 120, 100}, {100, true, 96, 100}, {100, false, 96, 100},
        {3, true, 144, 5},  // 4.5 rounds up
        {7, false, 144, 5},  // 4.67
        {0, true, 120, 0},
        // Negatives round away from zero too: a window left of the primary monitor keeps its place.
        {-3, true, 144, -5},  // -4.5
        {-7, false, 144, -5},
        {-100, true, 120, -125}, {-125, false, 120, -100},
        {-1, true, 96, -1}, {-1, false, 96, -1}, {-2, false, 120, -2},  // -1.6
        {2147483647, true, 96, 2147483647}, {-2147483647 - 1, false, 96, -2147483647 - 1},
        {2147483647, true, 192, 2147483647},  // beyond the range: its end
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleByDpi(c.value, c.toScreen, c.dpi), c.result) << c.value << " at " << c.dpi;
}

// Equal dpi returns every value unchanged, and design -> screen -> design is a round trip, for
// negative positions as well as positive ones.
TEST(ScaleByDpi, RoundTripsKeepEveryValue) {
    for (int v = -3000; v <= 3000; ++v) {
        ASSERT_EQ(qv::ScaleByDpi(v, true, 96), v);
        ASSERT_EQ(qv::ScaleByDpi(v, false, 96), v);
        for (double dpi : {120.0, 144.0, 192.0})
            ASSERT_EQ(qv::ScaleByDpi(qv::ScaleByDpi(v, true, dpi), false, dpi), v) << v << " at " << dpi;
    }
}

}  // namespace

