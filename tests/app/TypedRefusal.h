// What a window does with a typed character it refuses: text typed into edit, then press; exactly
// one box, message with OK and the information icon, and the text left as it was typed.
#pragma once

#include <functional>

#include <QLineEdit>
#include <QString>
#include <gtest/gtest.h>

#include "platform/testing/ScriptedMessageBox.h"

namespace qv::testing_support {

inline void ExpectTypedTextRefused(QLineEdit& edit, const QString& typed, const std::function<void()>& press,
                                   const char* message) {
    edit.setText(typed);
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    press();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, message));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(edit.text(), typed);
}

}  // namespace qv::testing_support
