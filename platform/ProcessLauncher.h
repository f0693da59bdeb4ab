// Starting outside programs: a program path and an argument vector, never a shell, and every
// wait bounded. Callers that hold a Windows-style command line split it with SplitCommandLine.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Splits a command line by the Windows rules: blanks (space, tab) separate arguments, double
// quotes group (the quotes themselves are dropped), "" inside quotes is one literal quote,
// backslashes are literal except before a quote (2n backslashes + quote -> n backslashes and
// the quote groups; 2n+1 -> n backslashes and a literal quote).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

struct ProcessResult {
    bool started = false;         // false: the program could not be started (error says why)
    bool finished = false;        // false: still running when the wait ran out (it keeps running)
    int exitCode = -1;            // valid when finished; 128+signal when ended by a signal
    std::string error;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts program with args (args do not include the program itself), in workingDir when not
    // empty. With a wait, waits at most that long for the end. Without one, returns after start.
    virtual ProcessResult Run(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const std::filesystem::path& workingDir = {},
                              std::optional<std::chrono::milliseconds> wait = std::nullopt) = 0;

    // Opens a document or URL with the desktop's handler; never waits. False when nothing opened.
    virtual bool OpenWithDesktop(const std::string& urlOrPath) = 0;

    static ProcessLauncher& Current();
    static ProcessLauncher* Install(ProcessLauncher* launcher);
};

}  // namespace qv
