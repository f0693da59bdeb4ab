// The replay of a fuzz target without libFuzzer: runs LLVMFuzzerTestOneInput over every file of the
// folders and files named on its command line, each under a time limit, after writing the target's
// seed corpus when asked. ctest runs it in the sanitizer tree.
//
//   replay_<target> [--seeds FOLDER] [--timeout SECONDS] FILE-OR-FOLDER...
//
// --seeds empties FOLDER, writes the seeds into it and replays them first. Exit status 0 when every
// input ran; a fault ends the program with the sanitizer's report, an input that runs longer than the
// limit (10 s unless given) with the name of that input.
//
// The limit counts the processor time of the input, not the clock: ctest runs many programs at once,
// and on a loaded machine a picture that decodes in a few seconds of processor time takes several
// times that on the clock. An input that waits without computing is caught by the clock, at
// kWaitFactor times the limit.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/time.h>
#include <unistd.h>

#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

// A single allocation beyond what libFuzzer allows a run (-rss_limit_mb=2048) is a fault here too.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=2048"; }

namespace {

char gCurrent[4096];
constexpr unsigned kWaitFactor = 6;

void TooLong(int) {
    const char head[] = "replay: an input ran past the time limit: ";
    (void)!::write(STDERR_FILENO, head, sizeof head - 1);
    (void)!::write(STDERR_FILENO, gCurrent, std::strlen(gCurrent));
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(3);
}

// Starts the limits of one input (seconds of processor time, and the clock's), or stops them (0).
void Arm(unsigned seconds) {
    itimerval processor{};
    processor.it_value.tv_sec = seconds;
    ::setitimer(ITIMER_PROF, &processor, nullptr);
    ::alarm(seconds * kWaitFactor);
}

void Replay(const fs::path& file, unsigned timeout) {
    std::snprintf(gCurrent, sizeof gCurrent, "%s", file.c_str());
    std::fprintf(stderr, "replay: %s\n", gCurrent);
    const std::string bytes = qv::fuzz::FileBytes(file);
    Arm(timeout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    Arm(0);
}

// The files of a folder in name order (so that runs are alike), or the file itself.
std::vector<fs::path> FilesOf(const fs::path& path) {
    std::vector<fs::path> files;
    if (fs::is_directory(path)) {
        for (const auto& entry : fs::directory_iterator(path))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGALRM, TooLong);
    std::signal(SIGPROF, TooLong);
    unsigned timeout = 10;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--timeout" && i + 1 < argc) {
            timeout = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (arg == "--seeds" && i + 1 < argc) {
            const fs::path folder = argv[++i];
            fs::remove_all(folder);
            fs::create_directories(folder);
            qv::fuzz::WriteSeeds(folder);
            if (fs::is_empty(folder)) {
                std::fprintf(stderr, "replay: the target wrote no seeds\n");
                return 2;
            }
            inputs.push_back(folder);
        } else {
            inputs.push_back(arg);
        }
    }
    std::size_t count = 0;
    for (const fs::path& input : inputs) {
        if (!fs::exists(input)) {
            std::fprintf(stderr, "replay: %s is missing\n", input.c_str());
            return 2;
        }
        for (const fs::path& file : FilesOf(input)) {
            Replay(file, timeout);
            ++count;
        }
    }
    std::fprintf(stderr, "replay: %zu inputs ran\n", count);
    return 0;
}
