/*
 * Swaps itself in on construction and puts the launcher it displaced back on destruction, so
 * nested doubles must go in the reverse order of their making. Calls in between are only recorded
 * and answered; no process starts here.
 */
#include "platform/testing/FakeProcessLauncher.h"

namespace qv {

FakeProcessLauncher::FakeProcessLauncher() : previous_(ProcessLauncher::Install(this)) {}

FakeProcessLauncher::~FakeProcessLauncher() { ProcessLauncher::Install(previous_); }

ProcessResult FakeProcessLauncher::Run(const std::filesystem::path& program, const std::vector<std::string>& args,
                                       const std::filesystem::path& workingDir,
                                       std::optional<std::chrono::milliseconds> wait) {
    // Recorded before an answer is chosen, so runs with a queued result show in Runs() too.
    runs_.push_back({program, args, workingDir, wait});
    if (!results_.empty()) {
        ProcessResult result = std::move(results_.front());
        results_.pop_front();
        return result;
    }
    ProcessResult result;
    result.started = true;
    // Without a wait the run stays unfinished, with exit code -1.
    result.finished = wait.has_value();
    result.exitCode = wait ? 0 : -1;
    return result;
}

bool FakeProcessLauncher::OpenWithDesktop(const std::string& urlOrPath) {
    if (beforeHandOver) beforeHandOver();
    opened_.push_back(urlOrPath);
    return openResult;
}

bool FakeProcessLauncher::ShowFolder(const std::string& path) {
    if (beforeHandOver) beforeHandOver();
    shownFolders_.push_back(path);
    return showResult;
}

}  // namespace qv
