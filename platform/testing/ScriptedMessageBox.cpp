/*
 * Stands in for the message box service during tests. Constructing a double installs it and keeps
 * the service it displaced, so doubles nest like a stack and have to be destroyed in reverse
 * order. Show stores each request and takes its answer from the front of a queue; the checks read
 * the stored requests later by index. Expected texts come in as UTF-8 and are encoded to CP932 for
 * the comparison, while failure messages are decoded the other way.
 */
#include "platform/testing/ScriptedMessageBox.h"

#include "platform/text/Cp932.h"
#include "platform/QtMessageBox.h"

namespace qv {

namespace {

// CP932 text as readable UTF-8, line breaks spelled out so that a message stays on one line.
std::string Printable(std::string_view cp932) {
    std::string out = "\"";
    // The parameter hides the namespace of the same name, but a name before :: is looked up only
    // among namespaces and types, so the call still resolves. Going byte by byte is enough, as CR
    // and LF never occur inside a multi-byte UTF-8 sequence.
    for (char c : cp932::ToUtf8Lossy(cp932)) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

::testing::AssertionResult SameText(const char* what, std::size_t index, const std::string& actual,
                                    std::string_view expectedUtf8) {
    // The expected text is encoded rather than the actual one decoded: lossy decoding turns
    // different invalid bytes into the same U+FFFD and would let unequal texts pass.
    auto expected = cp932::FromUtf8(expectedUtf8);
    if (!expected)
        return ::testing::AssertionFailure() << "expected " << what << " is not CP932-encodable UTF-8: \""
                                             << expectedUtf8 << "\"";
    if (*expected == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " of message box " << index << " is " << Printable(actual)
                                         << ", expected " << Printable(*expected);
}

}  // namespace

ScriptedMessageBox::ScriptedMessageBox() : previous_(MessageBoxService::Install(this)) {}

ScriptedMessageBox::~ScriptedMessageBox() {
    MessageBoxService::Install(previous_);
    if (!answers_.empty())
        ADD_FAILURE() << answers_.size() << " message box answer(s) queued but never asked for; "
                      << requests_.size() << " box(es) shown";
}

int ScriptedMessageBox::Show(const MsgBoxRequest& request) {
    // Recorded before the queue is looked at, so an unexpected box takes an index too and the
    // checks count boxes in the order shown.
    requests_.push_back(request);
    if (answers_.empty()) {
        ADD_FAILURE() << "Unexpected message box " << Printable(request.text) << " (caption "
                      << Printable(request.caption) << ", flags 0x" << std::hex << request.flags << std::dec << ")";
        // ADD_FAILURE does not leave the function, so the calling code still needs an answer to go
        // on with.
        return MsgBoxCloseAnswer(request.flags);
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedMessageBox::QueueAnswer(int answer) { answers_.push_back(answer); }

void ScriptedMessageBox::QueueAnswers(std::initializer_list<int> answers) {
    // Goes behind answers already queued, so several calls add up in order.
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

std::string ScriptedMessageBox::TextUtf8(std::size_t index) const {
    // A box that was never shown gives an empty string, just as an empty text does; TextIs tells
    // the two apart.
    return index < requests_.size() ? cp932::ToUtf8Lossy(requests_[index].text) : std::string();
}

::testing::AssertionResult ScriptedMessageBox::Exists(std::size_t index) const {
    if (index < requests_.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "message box " << index << " was not shown (" << requests_.size()
                                         << " shown)";
}

::testing::AssertionResult ScriptedMessageBox::TextIs(std::size_t index, std::string_view utf8) const {
    // Has to come before requests_[index], which does no range check of its own.
    if (auto r = Exists(index); !r) return r;
    return SameText("text", index, requests_[index].text, utf8);
}

::testing::AssertionResult ScriptedMessageBox::CaptionIs(std::size_t index, std::string_view utf8) const {
    if (auto r = Exists(index); !r) return r;
    return SameText("caption", index, requests_[index].caption, utf8);
}

::testing::AssertionResult ScriptedMessageBox::FlagsAre(std::size_t index, unsigned flags) const {
    if (auto r = Exists(index); !r) return r;
    if (requests_[index].flags == flags) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "flags of message box " << index << " are 0x" << std::hex
                                         << requests_[index].flags << ", expected 0x" << flags;
}

}  // namespace qv
