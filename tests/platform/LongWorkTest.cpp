/*
 * Checks how long-running work makes itself known: nothing at first, then a wait cursor, then a
 * progress dialog. The threshold table is checked on its own, with elapsed times passed straight
 * in. The other tests drive a work object through a clock they move by hand, so no real time has
 * to pass. They advance the clock, call Step, then look at the cursor, the dialog or the returned
 * value.
 */
#include "platform/LongWork.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace qv;
using namespace std::chrono_literals;
using Sign = TLongWorkTimes::Sign;

TEST(LongWorkTimes, SignsByTheTimeTaken) {
    // Left untouched to pin the defaults: 499 ms still gives None, 500 ms gives WaitCursor and
    // 2000 ms gives Progress, so a threshold belongs to the later sign.
    const TLongWorkTimes standard;
    TLongWorkTimes deletes;
    deletes.WaitCursorAfter = 0ms;
    deletes.ProgressAfter = 500ms;
    const struct {
        const TLongWorkTimes& times;
        std::chrono::milliseconds elapsed;
        Sign sign;
    } cases[] = {
        {standard, 0ms, Sign::None},       {standard, 499ms, Sign::None},       {standard, 500ms, Sign::WaitCursor},
        {standard, 1999ms, Sign::WaitCursor}, {standard, 2000ms, Sign::Progress}, {standard, 60s, Sign::Progress},
        {deletes, 0ms, Sign::WaitCursor},  {deletes, 499ms, Sign::WaitCursor}, {deletes, 500ms, Sign::Progress},
    };
    for (const auto& c : cases) EXPECT_EQ(c.times.At(c.elapsed), c.sign) << c.elapsed.count() << " ms";
}

// A clock that the test moves.
struct TestClock {
    std::chrono::steady_clock::time_point now{};
    TLongWork::Clock Fn() {
        // Captures this, so the TestClock must outlive the work that holds the function; the tests
        // declare it first.
        return [this] { return now; };
    }
};

TEST(LongWork, TheCursorAndThenTheDialogShowOnlyOnceTheirTimeHasCome) {
    TestClock clock;
    TLongWork::Options options;
    options.Caption = QString::fromUtf8("題");
    options.Label = QString::fromUtf8("検索しています...");
    options.Now = clock.Fn();
    {
        TLongWork work(nullptr, options);
        clock.now += 400ms;
        EXPECT_TRUE(work.Step(1, 10));
        EXPECT_FALSE(work.ShowsWaitCursor());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // 600 ms in all, past the default 500 ms for the cursor but short of the dialog's 2000 ms.
        clock.now += 200ms;
        EXPECT_TRUE(work.Step(2, 10));
        EXPECT_TRUE(work.ShowsWaitCursor());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_EQ(work.Dialog(), nullptr);
        // 2100 ms in all, which brings the dialog.
        clock.now += 1500ms;
        EXPECT_TRUE(work.Step(5, 10));
        QProgressDialog* dialog = work.Dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("題"));
        EXPECT_EQ(dialog->labelText(), QString::fromUtf8("検索しています..."));
        // 5 of 10 steps is half, measured against the dialog's own maximum so that its scale may
        // change.
        EXPECT_EQ(dialog->value(), dialog->maximum() / 2);
        // Nothing to cancel with.
        EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);
    }
    // Both go with the work.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().empty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->objectName() == "LongWorkProgress"; }));
}

TEST(LongWork, CancelStopsTheWorkAtItsNextStep) {
    TestClock clock;
    TLongWork::Options options;
    options.Times.ProgressAfter = 500ms;
    options.CanCancel = true;
    options.Now = clock.Fn();
    TLongWork work(nullptr, options);
    // Past the shortened 500 ms, so the very first step already brings up the dialog.
    clock.now += 600ms;
    EXPECT_TRUE(work.Step(0, 0));  // a total of nothing is no trouble
    ASSERT_NE(work.Dialog(), nullptr);
    auto* cancel = work.Dialog()->findChild<QPushButton*>(QStringLiteral("btnCancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QString::fromUtf8("キャンセル"));
    cancel->click();
    EXPECT_FALSE(work.Step(1, 2));
    EXPECT_TRUE(work.Cancelled());
    // The refusal lasts: later steps return false too, even the final 2 of 2.
    EXPECT_FALSE(work.Step(2, 2));
}

}  // namespace
