// The process launcher double: while it lives it is the installed ProcessLauncher. It records every
// call and answers Run from a queue of results; with the queue empty a run counts as started and,
// when the caller waited, as ended with exit code 0. OpenWithDesktop answers openResult, ShowFolder
// showResult; before either records its call it runs beforeHandOver, where a test may change what
// the caller checked.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ProcessLauncher.h"

namespace qv {

class FakeProcessLauncher final : public ProcessLauncher {
public:
    struct RunCall {
        std::filesystem::path program;
        std::vector<std::string> args;
        std::filesystem::path workingDir;
        std::optional<std::chrono::milliseconds> wait;
    };

    FakeProcessLauncher();
    ~FakeProcessLauncher() override;
    FakeProcessLauncher(const FakeProcessLauncher&) = delete;
    FakeProcessLauncher& operator=(const FakeProcessLauncher&) = delete;

    ProcessResult Run(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir = {},
                      std::optional<std::chrono::milliseconds> wait = std::nullopt) override;
    bool OpenWithDesktop(const std::string& urlOrPath) override;
    bool ShowFolder(const std::string& path) override;

    void QueueResult(ProcessResult result) { results_.push_back(std::move(result)); }
    const std::vector<RunCall>& Runs() const { return runs_; }
    const std::vector<std::string>& Opened() const { return opened_; }
    const std::vector<std::string>& ShownFolders() const { return shownFolders_; }

    bool openResult = true;
    bool showResult = true;
    std::function<void()> beforeHandOver;

private:
    ProcessLauncher* previous_;
    std::deque<ProcessResult> results_;
    std::vector<RunCall> runs_;
    std::vector<std::string> opened_;
    std::vector<std::string> shownFolders_;
};

}  // namespace qv
