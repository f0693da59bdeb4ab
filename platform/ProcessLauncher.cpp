#include "platform/ProcessLauncher.h"

#include "platform/FileManager.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace qv {

// The command line is UTF-8 (it holds file-system paths), where a blank, a quote or a backslash is
// never part of a multi-byte character, so walking bytes is safe.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool inQuotes = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!inQuotes && (c == ' ' || c == '\t')) {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            std::size_t end = i;
            while (end < line.size() && line[end] == '\\') ++end;
            const std::size_t count = end - i;
            if (end < line.size() && line[end] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current.push_back('"');  // escaped: a literal quote
                    ++end;
                }  // else the quote is read as a quote on the next turn
            } else {
                current.append(count, '\\');
            }
            i = end;
        } else if (c == '"') {
            if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                current.push_back('"');
                i += 2;
            } else {
                inQuotes = !inQuotes;
                ++i;
            }
        } else {
            current.push_back(c);
            ++i;
        }
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

std::filesystem::path ResolveProgram(const std::filesystem::path& program, std::string_view searchPath) {
    if (program.is_absolute()) return program;
    if (program.empty() || program.has_parent_path()) return {};
    for (std::size_t begin = 0; begin <= searchPath.size();) {
        std::size_t end = searchPath.find(':', begin);
        if (end == std::string_view::npos) end = searchPath.size();
        const std::filesystem::path folder(searchPath.substr(begin, end - begin));
        begin = end + 1;
        if (!folder.is_absolute()) continue;
        const std::filesystem::path candidate = folder / program;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

namespace {

// What the child reports through its close-on-exec pipe when it cannot become the program. A
// successful exec closes the pipe, so the parent reads end-of-file instead.
struct StartFailure {
    int step;  // kChdir or kExec
    int error;
};
constexpr int kChdir = 1;
constexpr int kExec = 2;

std::string ErrorText(int error) { return std::generic_category().message(error); }

// A process the caller no longer waits for is still our child: waiting for it on a thread of
// its own keeps it from staying a zombie once it ends.
void ReapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the zombie is collected when the program ends.
    }
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

class PosixLauncher final : public ProcessLauncher {
public:
    ProcessResult Run(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir,
                      std::optional<std::chrono::milliseconds> wait) override;
    bool OpenWithDesktop(const std::string& urlOrPath) override;
    bool ShowFolder(const std::string& path) override;
};

ProcessResult PosixLauncher::Run(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& workingDir,
                                 std::optional<std::chrono::milliseconds> wait) {
    ProcessResult result;
    if (program.empty()) {
        result.error = "no program named";
        return result;
    }
    // Resolved here, before the child changes its folder; never against the current folder.
    const std::filesystem::path path = ResolveProgram(program);
    if (path.empty()) {
        result.error = "cannot start " + program.string() + ": " +
                       (program.has_parent_path() ? std::string("a program is named by an absolute path")
                                                  : "not found in " + std::string(kProgramSearchPath));
        return result;
    }

    // Everything the child needs is prepared before fork: between fork and exec the child may
    // only make async-signal-safe calls.
    const std::string pathText = path.string();
    const std::string folder = workingDir.string();
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(pathText.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = "cannot start " + pathText + ": " + ErrorText(errno);
        return result;
    }

    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(pipeFds[0]);
        close(pipeFds[1]);
        result.error = "cannot start " + pathText + ": " + ErrorText(error);
        return result;
    }
    if (pid == 0) {
        close(pipeFds[0]);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef CLOSE_RANGE_CLOEXEC
        // Descriptors we opened without close-on-exec (table files hold flock locks) must not
        // live on in the program we start.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
        StartFailure failure{kChdir, 0};
        if (folder.empty() || chdir(folder.c_str()) == 0) {
            execv(pathText.c_str(), argv.data());
            failure.step = kExec;
        }
        failure.error = errno;
        [[maybe_unused]] ssize_t written = write(pipeFds[1], &failure, sizeof failure);
        _exit(127);
    }

    close(pipeFds[1]);
    StartFailure failure{};
    ssize_t got;
    do {
        got = read(pipeFds[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(pipeFds[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.error = failure.step == kChdir
                           ? "cannot change to the working folder " + folder + ": " + ErrorText(failure.error)
                           : "cannot start " + pathText + ": " + ErrorText(failure.error);
        return result;
    }
    result.started = true;

    if (!wait) {
        ReapLater(pid);
        return result;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + *wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.finished = true;
            result.exitCode = ExitCodeOf(status);
            return result;
        }
        if (done < 0 && errno != EINTR) {
            // Someone else collected it (SIGCHLD ignored): it ended, its code is lost.
            result.finished = true;
            result.error = "the end of " + pathText + " could not be observed: " + ErrorText(errno);
            return result;
        }
        const auto now = Clock::now();
        if (now >= deadline) break;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    ReapLater(pid);
    return result;
}

bool PosixLauncher::OpenWithDesktop(const std::string& urlOrPath) {
    if (urlOrPath.empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QString text = QString::fromUtf8(urlOrPath.data(), static_cast<qsizetype>(urlOrPath.size()));
    // A path is opened as exactly that file: fromUserInput would trim blanks that end its name.
    const QUrl url = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl::fromUserInput(text);
    if (!url.isValid()) return false;
    return QDesktopServices::openUrl(url);
}

bool PosixLauncher::ShowFolder(const std::string& path) {
    return ShowInFileManager(QDBusConnection::sessionBus(), QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
}

ProcessLauncher* g_installedLauncher = nullptr;

}  // namespace

ProcessLauncher& ProcessLauncher::Current() {
    if (g_installedLauncher) return *g_installedLauncher;
    static PosixLauncher launcher;
    return launcher;
}

ProcessLauncher* ProcessLauncher::Install(ProcessLauncher* launcher) {
    ProcessLauncher* previous = g_installedLauncher;
    g_installedLauncher = launcher;
    return previous;
}

}  // namespace qv
