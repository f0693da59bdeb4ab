// Starting outside programs: a program path and an argument vector, never a shell, and every
// wait bounded. Callers that hold a Windows-style command line split it with SplitCommandLine.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Splits a command line by the Windows rules: blanks (space, tab) separate arguments, double
// quotes group (the quotes themselves are dropped), "" inside quotes is one literal quote,
// backslashes are literal except before a quote (2n backslashes + quote -> n backslashes and
// the quote groups; 2n+1 -> n backslashes and a literal quote).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The folders a program named without a folder is looked for in. Fixed rather than PATH: an empty
// or relative entry of the user's PATH would name the folder the program was started from.
inline constexpr std::string_view kProgramSearchPath = "/usr/local/bin:/usr/bin:/bin";

// The file a program name means: an absolute path as it is; a bare name ("xdg-open") the first
// executable regular file of that name in the absolute folders of searchPath. Empty for a relative
// path with a folder part ("./x", "bin/x"), which would mean the current folder, and for a bare name
// found nowhere.
std::filesystem::path ResolveProgram(const std::filesystem::path& program, std::string_view searchPath = kProgramSearchPath);

struct ProcessResult {
    bool started = false;         // false: the program could not be started (error says why)
    bool finished = false;        // false: still running when the wait ran out (it keeps running)
    int exitCode = -1;            // valid when finished; 128+signal when ended by a signal
    std::string error;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts program (resolved by ResolveProgram) with args (args do not include the program
    // itself), in workingDir when not empty. With a wait, waits at most that long for the end. Without one, returns after start.
    virtual ProcessResult Run(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const std::filesystem::path& workingDir = {},
                              std::optional<std::chrono::milliseconds> wait = std::nullopt) = 0;

    // Opens a document or URL with the desktop's handler; never waits. False when nothing opened. A
    // string that starts with "/" is a path and opens exactly that file, blanks and all.
    virtual bool OpenWithDesktop(const std::string& urlOrPath) = 0;

    // Shows a folder (an absolute path) in the desktop's file manager, in a way that opens no file
    // even when a file has taken the folder's place (FileManager.h); never waits. False when no
    // file manager answers.
    virtual bool ShowFolder(const std::string& path) = 0;

    static ProcessLauncher& Current();
    static ProcessLauncher* Install(ProcessLauncher* launcher);
};

}  // namespace qv
