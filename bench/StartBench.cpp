// The program's start beside a bare Qt window (bare_qt_window: a 30 x 100 table), started in turn
// on the same display, against the targets:
//   start to the list window painted            <= 1.3 x the bare window painted
//   processor time until the process is idle    <= 1.5 x the bare window's
// The program starts as a user's would: its settings file names a book of 100,000 generated
// entries, the news and update checks are on (their service, on this machine, refuses the
// connection at once, so that no dialog waits), no splash. Both programs get the probe
// (qv_start_probe, StartProbe.cpp), which notes the first paint and the idle moment; wall times
// count from the spawn. Prints every run, the medians, the median of the per-pair ratios, and the
// machine's load; ends with 1 when a target is missed.
//
//   xvfb-run -a -s '-screen 0 1366x768x24' build/bin/start_bench [RUNS] [BOOK_FOLDER]
//
// RUNS pairs (default 9); BOOK_FOLDER holds an Adrs.DB to start with (copied), else one is
// written (QV_BENCH_ENTRIES sets its size).
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchBook.h"
#include "bench/BenchSupport.h"
#include "app/books/DBInfo.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace qv::bench;

namespace {

// A port on this machine where nothing listens.
int RefusingPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

struct Run {
    double shown = 0;  // ms from the spawn
    double idle = 0;   // ms from the spawn
    double cpu = 0;    // ms of processor time until idle
    bool ok = false;
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Run Start(const fs::path& program, const fs::path& probe, const fs::path& report, const std::vector<std::string>& extraEnv) {
    std::error_code ec;
    fs::remove(report.string() + ".shown", ec);
    fs::remove(report.string() + ".idle", ec);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back("LD_PRELOAD=" + probe.string());
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("QV_START_PROBE_OUT=" + report.string());
    for (const std::string& e : extraEnv) env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};

    Run run;
    const long long t0 = MonotonicNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return run;
    const long long deadline = t0 + 30'000'000'000LL;
    while (MonotonicNs() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string shown = ReadFile(report.string() + ".shown");
        const std::string idle = ReadFile(report.string() + ".idle");
        if (shown.empty() || idle.empty()) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return run;  // it ended by itself
            continue;
        }
        long long idleNs = 0, cpuNs = 0;
        std::istringstream(idle) >> idleNs >> cpuNs;
        run.shown = (std::stoll(shown) - t0) / 1e6;
        run.idle = (idleNs - t0) / 1e6;
        run.cpu = cpuNs / 1e6;
        run.ok = true;
        break;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return run;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A data folder with one book and the settings of a user who starts the program on it.
std::vector<std::string> PrepareProgramFolder(const fs::path& root, const fs::path& bookFolder) {
    const fs::path data = root / "Data";
    fs::create_directories(data / "Adrs" / "Bench");
    fs::create_directories(root / "dir");
    fs::copy_file(bookFolder / qv::kAdrsTableName, data / "Adrs" / "Bench" / qv::kAdrsTableName);
    std::ofstream ini(root / "Quvarn215.ini", std::ios::binary);
    ini << "[BASE]\r\nDataPath=" << data.string() << "/\r\nAdrsName=Bench\r\nInfo=1\r\n"
        << "[OPERATION]\r\nViewSplash=0\r\n"
        << "[UPDATE]\r\nUpdateCheck=1\r\n"
        << "[UPDATE PARAMETER]\r\nDomain=localhost:" << RefusingPort() << "\r\n"
        << "[HIDDEN PARAMETER]\r\nPath=" << (root / "dir").string() << "\r\n";
    return {"QUVARN_APPDATA=" + root.string(), "QUVARN_REGISTRY=" + (root / "registry.ini").string()};
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no display: run it under xvfb-run -a -s '-screen 0 1366x768x24'\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const fs::path program = bin / "Quvarn215", bare = bin / "bare_qt_window", probe = bin / "libqv_start_probe.so";
    Scratch scratch("qvstartbench");
    char* bookArgv[] = {argv[0], argc > 2 ? argv[2] : nullptr};
    const fs::path book = BenchBookFolder(argc > 2 ? 2 : 1, bookArgv, scratch);
    const std::vector<std::string> programEnv = PrepareProgramFolder(scratch.path / "program", book);
    const fs::path report = scratch.path / "probe";

    std::printf("load before: %s\n", LoadAverage().c_str());
    std::vector<double> bareShown, bareCpu, appShown, appIdle, appCpu, bareIdle, shownRatio, cpuRatio;
    for (int i = 0; i < runs; ++i) {
        // Each pair in turn, the order swapped every time, so that neither side has the warmer cache.
        Run b, a;
        if (i % 2 == 0) {
            b = Start(bare, probe, report, {});
            a = Start(program, probe, report, programEnv);
        } else {
            a = Start(program, probe, report, programEnv);
            b = Start(bare, probe, report, {});
        }
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "run %d: %s did not report its first paint and idle moment\n", i + 1, a.ok ? "the bare window" : "the program");
            return 2;
        }
        std::printf("run %d: bare shown %6.1f idle %6.1f cpu %6.1f | program shown %6.1f idle %6.1f cpu %6.1f ms\n", i + 1,
                    b.shown, b.idle, b.cpu, a.shown, a.idle, a.cpu);
        bareShown.push_back(b.shown), bareIdle.push_back(b.idle), bareCpu.push_back(b.cpu);
        appShown.push_back(a.shown), appIdle.push_back(a.idle), appCpu.push_back(a.cpu);
        shownRatio.push_back(a.shown / b.shown);
        cpuRatio.push_back(a.cpu / b.cpu);
    }
    std::printf("load after:  %s\n", LoadAverage().c_str());
    std::printf("medians of %d runs         bare window      program\n", runs);
    std::printf("  shown (wall, ms)          %8.1f      %8.1f\n", Median(bareShown), Median(appShown));
    std::printf("  idle (wall, ms)           %8.1f      %8.1f\n", Median(bareIdle), Median(appIdle));
    std::printf("  processor until idle (ms) %8.1f      %8.1f\n", Median(bareCpu), Median(appCpu));
    const double shown = Median(shownRatio), cpu = Median(cpuRatio);
    const bool shownOk = shown <= 1.3, cpuOk = cpu <= 1.5;
    std::printf("shown window, program / bare (median of pairs):      %.2f  target <= 1.30 %s\n", shown, shownOk ? "ok" : "OVER");
    std::printf("processor until idle, program / bare (median):       %.2f  target <= 1.50 %s\n", cpu, cpuOk ? "ok" : "OVER");
    return shownOk && cpuOk ? 0 : 1;
}
