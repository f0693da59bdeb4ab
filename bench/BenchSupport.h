// What the timed benchmark programs share: wall and processor time, a scratch folder removed at the
// end, and one figure of both.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace qv::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The monotonic clock in nanoseconds, which a program under measure and the bench read alike.
inline long long MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Processor time of this thread: on a busy machine the wall-clock figures wait for the processor,
// and this one tells how much of them is the work itself.
inline double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Every thread's of the process: for work that hands some of itself to threads of its own.
inline double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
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

// The machine's load over 1, 5 and 15 minutes, as uptime shows it: the figures of a loaded machine
// are read beside it.
inline std::string LoadAverage() {
    double load[3] = {};
    if (::getloadavg(load, 3) != 3) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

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
