// The save dialog of the tests: keeps what it was asked and gives the answers queued (none: closed
// without a file); and the cases of where a dialog for the user's own files starts. Header-only.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBoxService.h"
#include "platform/SaveDialog.h"
#include "platform/testing/TempHome.h"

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

// Where a window's save dialog starts, from the file it wrote last (stored in its settings): in
// that file's folder when it is there, else in the documents folder of home, never in the data
// folder. scratch: a folder of the test's own, in which the cases make what they need.
struct StartFolderCase {
    const char* what;
    std::filesystem::path stored;  // the file written last; empty: none
    std::vector<int> answers;      // to the question about the stored file ("出力先を変更しますか？")
    std::filesystem::path folder;  // where the dialog must start
};

inline std::vector<StartFolderCase> StartFolderCases(const TempHome& home, const std::filesystem::path& scratch,
                                                     const std::string& fileName) {
    const std::filesystem::path earlier = scratch / "earlier";
    std::filesystem::create_directories(earlier);
    return {
        {"nothing written yet", {}, {}, home.Documents()},
        {"the last file's folder is gone", scratch / "gone" / fileName, {}, home.Documents()},
        {"the last file is gone, its folder is there", earlier / fileName, {IDYES}, earlier},
    };
}

}  // namespace qv
