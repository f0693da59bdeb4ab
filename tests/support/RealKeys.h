// Real keys under a real input method: events run while the X server's keys (xdotool) reach the
// focused window and IBus answers, and Mozc picked and switched on as a Japanese user has it. For
// the tests that run_name_input_method_test.sh starts on a private X server with IBus and Mozc.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>

#include <functional>

namespace qv::realkeys {

// Events are processed until done() holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Real key events from the X server to the window that has the input focus.
inline void Type(const QStringList& xdotoolArguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), xdotoolArguments);
    // The input method answers while xdotool types: events run meanwhile.
    ASSERT_TRUE(WaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 20000)) << "xdotool hangs";
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    // What the input method sends back after the last key.
    WaitFor([] { return false; }, 400);
}

// Whether the test runs where it can: on X11 with IBus.
inline bool UnderIBus() {
    return QGuiApplication::platformName() == QStringLiteral("xcb") && qgetenv("QT_IM_MODULE") == "ibus";
}

// Mozc for the application's input context, as a user picks it from IBus's list. (The ibus tool's
// answer also counts its own keyboard-layout change, which a bare X server may refuse: the engine
// it reports afterwards is what counts.)
inline void PickMozc() {
    auto ibus = [](const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("ibus"), arguments);
        WaitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    };
    ibus({QStringLiteral("engine"), QStringLiteral("mozc-jp")});
    ASSERT_EQ(ibus({QStringLiteral("engine")}), QStringLiteral("mozc-jp")) << "IBus did not take Mozc";
}

// Whether Mozc composes in field, which has the focus: a letter typed there stays composed (and is
// taken back with Escape) when Mozc's input is on, and comes in as it is when it is off.
inline bool MozcComposesIn(QLineEdit& field) {
    field.clear();
    Type({QStringLiteral("key"), QStringLiteral("a")});
    WaitFor([&] { return !field.text().isEmpty(); }, 600);
    if (!field.text().isEmpty()) return false;
    Type({QStringLiteral("key"), QStringLiteral("Escape")});  // the composed あ goes
    WaitFor([&] { return field.text().isEmpty(); });
    return true;
}

// Mozc keeps its input on or off from one field to the next: the 半角/全角 key switches it on in
// field (focused, taking the input method) when it is off. Mozc's conversion server starts with
// the first key, which on a busy machine takes a while.
inline void SwitchMozcOn(QLineEdit& field) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (MozcComposesIn(field)) return;
        field.clear();
        Type({QStringLiteral("key"), QStringLiteral("Zenkaku_Hankaku")});
        WaitFor([] { return false; }, 500 * (attempt + 1));
    }
    FAIL() << "Mozc's input does not switch on";
}

}  // namespace qv::realkeys
