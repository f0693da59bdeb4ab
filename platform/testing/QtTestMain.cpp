// main() of the test programs that need widgets: a QApplication on the offscreen platform (or the
// one QV_TEST_PLATFORM names), and
// the scripted message box installed for every test so that no real box can block a run.
// This one never has answers queued, so any box a test did not expect fails that test; tests that
// expect boxes install their own ScriptedMessageBox on top of it.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/testing/ScriptedMessageBox.h"

int main(int argc, char** argv) {
    // A test program may ask for a platform of its own (the offscreen screen's size, or X11 for a
    // real input method) through QV_TEST_PLATFORM.
    const QByteArray platform = qgetenv("QV_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    qv::ScriptedMessageBox unexpectedBoxes;
    return RUN_ALL_TESTS();
}
