// What the timed benchmark programs share: wall and processor time, a scratch folder removed at the
// end, and one figure of both.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace qv::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Processor time of this thread: on a busy machine the wall-clock figures wait for the processor,
// and this one tells how much of them is the work itself.
inline double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A private temporary folder, removed with all it holds when the object goes.
struct Scratch {
    std::filesystem::path path;
    explicit Scratch(const char* prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

struct Figure {
    double wall = 0;  // ms
    double cpu = 0;   // ms
};

// The time f takes.
template <class F>
Figure Time(F f) {
    const auto t = Clock::now();
    const double c = CpuMs();
    f();
    return {Ms(t), CpuMs() - c};
}

}  // namespace qv::bench
