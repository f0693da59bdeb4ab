// A message box service for runs that look at windows, not at boxes: each box is answered as
// closing it would be (or with the one answer given), and its text is noted. While it lives it is
// the installed MessageBoxService; a test that checks its boxes uses ScriptedMessageBox instead.
//
//     qv::AnsweringBoxes boxes;          // every box closed
//     qv::AnsweringBoxes yes(qv::IDYES); // every box answered はい
#pragma once

#include <string>
#include <vector>

#include "platform/MessageBoxService.h"
#include "platform/QtMessageBox.h"

namespace qv {

class AnsweringBoxes : public MessageBoxService {
public:
    AnsweringBoxes() : previous_(Install(this)) {}
    explicit AnsweringBoxes(int answer) : answer_(answer), previous_(Install(this)) {}
    ~AnsweringBoxes() override { Install(previous_); }
    AnsweringBoxes(const AnsweringBoxes&) = delete;
    AnsweringBoxes& operator=(const AnsweringBoxes&) = delete;

    int Show(const MsgBoxRequest& request) override {
        texts.push_back(request.text);
        return answer_ ? answer_ : MsgBoxCloseAnswer(request.flags);
    }

    std::vector<std::string> texts;  // CP932, in the order the boxes came

private:
    int answer_ = 0;
    MessageBoxService* previous_;
};

}  // namespace qv
