// The save dialog of the tests: keeps what it was asked and gives the answers queued (none: closed
// without a file). Header-only.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/SaveDialog.h"

namespace qv {

class FakeSaveDialog final : public ISaveDialog {
public:
    std::optional<SaveDialogAnswer> Run(QWidget*, const SaveDialogRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<SaveDialogAnswer>> answers;
    std::vector<SaveDialogRequest> requests;
};

}  // namespace qv
