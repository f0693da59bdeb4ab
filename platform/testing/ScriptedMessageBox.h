// The message box double: while it lives it is the installed MessageBoxService; it records every
// box and answers from a queue. A box with no answer queued fails the running test and is answered
// as closing it would be; answers still queued when the double goes away fail the test too (the
// box the test waited for never came).
//
// The test main installs one strict double for the whole run, so no real box can block a test;
// a test that expects boxes puts its own on top:
//
//     qv::ScriptedMessageBox boxes;
//     boxes.QueueAnswer(qv::IDYES);
//     form.Delete();
//     EXPECT_TRUE(boxes.TextIs(0, "削除しますか？  "));
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/MessageBoxService.h"

namespace qv {

class ScriptedMessageBox final : public MessageBoxService {
public:
    ScriptedMessageBox();
    ~ScriptedMessageBox() override;
    ScriptedMessageBox(const ScriptedMessageBox&) = delete;
    ScriptedMessageBox& operator=(const ScriptedMessageBox&) = delete;

    int Show(const MsgBoxRequest& request) override;

    // Answers for the next boxes, in order.
    void QueueAnswer(int answer);
    void QueueAnswers(std::initializer_list<int> answers);
    std::size_t PendingAnswers() const { return answers_.size(); }

    const std::vector<MsgBoxRequest>& Requests() const { return requests_; }
    std::size_t Count() const { return requests_.size(); }
    // The text of box index as UTF-8, for messages and quick looks.
    std::string TextUtf8(std::size_t index) const;

    // Checks of box index (0 = the first box since this double was installed). Texts are given as
    // UTF-8 and compared byte for byte with the box's CP932 text, "\r\n" and blanks included.
    ::testing::AssertionResult TextIs(std::size_t index, std::string_view utf8) const;
    ::testing::AssertionResult CaptionIs(std::size_t index, std::string_view utf8) const;
    ::testing::AssertionResult FlagsAre(std::size_t index, unsigned flags) const;

private:
    ::testing::AssertionResult Exists(std::size_t index) const;

    MessageBoxService* previous_;
    std::vector<MsgBoxRequest> requests_;
    std::deque<int> answers_;
};

}  // namespace qv
