// The manual's viewer, this build's beside another's (main's, before a change), in turn:
//   F1: from the help request (the viewer started, as the program starts it, and asked for a page
//       of the manual over its socket) to the first page drawn in its window   target <= 1000 ms
//   the viewer's memory once the page is drawn and its links and outline are read (resident and
//       peak)
//   valid manuals of 48 MiB and of a gigabyte, nearly all of them a stream no page uses, each asked
//       for while another program asks the viewer for its page: that program's answer time, what
//       the viewer answered, and its growth (peak over what it held before)    target <= 1000 ms
// The moment of the drawn page comes from a probe in the viewer (qv_manual_probe, ManualProbe.cpp).
// Both viewers show this build's manual. Prints every run, the medians and the machine's load; ends
// with 1 when a target of this build is missed.
//
//   xvfb-run -a -s '-screen 0 1366x768x24' build/bin/manual_viewer_bench OTHER_PROGRAM_FOLDER [RUNS]
//
// OTHER_PROGRAM_FOLDER holds the other Quvarn215Manual (e.g. /work/main/build/bin); RUNS pairs
// (default 7).
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/help/ManualChannel.h"
#include "app/help/PdfHelp.h"
#include "bench/BenchSupport.h"
#include "platform/process/ProcessFacts.h"
#include "tests/app/LargeManual.h"

namespace fs = std::filesystem;
namespace mv = qv::manualviewer;
using namespace qv::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kPage = 20;

// A process that has ended is not running, whether or not its parent's reaper has collected it.
bool Runs(pid_t pid) { return qv::process::StartTime(pid).has_value(); }

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct Viewer {
    const char* name;
    fs::path folder;
};

struct F1 {
    double drawn = -1;  // ms from the request
    double answered = -1;
    long rss = -1, peak = -1;  // KiB
};

// Starts the viewer of folder as the help request does, to the page drawn; the viewer is closed
// again at the end.
F1 Request(const Viewer& v, const fs::path& manual, const fs::path& socket, const fs::path& probeOut) {
    F1 f;
    std::error_code ec;
    fs::remove(probeOut, ec);
    ::setenv("QV_MANUAL_PROBE_OUT", probeOut.c_str(), 1);
    auto reader = qv::MakeManualReader(v.folder, socket, 20000ms);
    const long long start = MonotonicNs();
    int detail = 0;
    const int code = reader->Open(manual.string(), kPage, &detail);
    f.answered = (MonotonicNs() - start) / 1e6;
    long long drawnAt = 0;
    int pid = 0;
    if (code == 0 && WaitUntil([&] { return std::ifstream(probeOut) >> drawnAt >> pid ? true : false; }, 20000ms)) {
        f.drawn = (drawnAt - start) / 1e6;
        // The links and the outline, read after the page.
        std::this_thread::sleep_for(2000ms);
        f.rss = qv::ProcessMemory(pid, "VmRSS");
        f.peak = qv::ProcessMemory(pid, "VmHWM");
    }
    reader->Close(manual.string());
    if (pid > 0 && !WaitUntil([&] { return !Runs(pid); }, 10000ms)) ::kill(pid, SIGKILL);
    WaitUntil([&] { return !fs::exists(socket); }, 5000ms);
    return f;
}

struct Large {
    double otherAnswered = -1;  // ms
    double answered = -1;       // ms
    std::string answer;
    long grown = -1;  // KiB
};

// The viewer of folder, running with the manual shown, asked for the large file while another
// program asks for its page.
Large AskLarge(const Viewer& v, const fs::path& manual, const fs::path& large, const fs::path& socket,
               const fs::path& probeOut) {
    Large l;
    std::error_code ec;
    fs::remove(probeOut, ec);
    ::setenv("QV_MANUAL_PROBE_OUT", probeOut.c_str(), 1);
    auto reader = qv::MakeManualReader(v.folder, socket, 20000ms);
    int detail = 0, pid = 0;
    long long drawnAt = 0;
    if (reader->Open(manual.string(), kPage, &detail) != 0 ||
        !WaitUntil([&] { return std::ifstream(probeOut) >> drawnAt >> pid ? true : false; }, 20000ms))
        return l;
    std::this_thread::sleep_for(2000ms);
    const long before = qv::ProcessMemory(pid, "VmRSS");
    const auto asked = Clock::now();
    std::thread shower([&] {
        const mv::Exchange shown = mv::Ask(socket, mv::ShowLine(large, 0, {}), 120000ms);
        l.answered = Ms(asked);
        l.answer = shown.answer.command == mv::Command::At       ? "shown"
                   : shown.answer.command == mv::Command::Failed ? "FAILED " + std::to_string(shown.answer.error)
                                                                 : "none";
    });
    std::this_thread::sleep_for(20ms);
    const auto other = Clock::now();
    if (mv::Ask(socket, mv::PageLine(), 120000ms).answer.command == mv::Command::At) l.otherAnswered = Ms(other);
    shower.join();
    std::this_thread::sleep_for(1000ms);
    l.grown = qv::ProcessMemory(pid, "VmHWM") - before;
    reader->Close(manual.string());
    if (!WaitUntil([&] { return !Runs(pid); }, 10000ms)) ::kill(pid, SIGKILL);
    WaitUntil([&] { return !fs::exists(socket); }, 5000ms);
    return l;
}

double Median(std::vector<double> v) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: manual_viewer_bench OTHER_PROGRAM_FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QApplication app(argc, argv);
    const Viewer viewers[] = {{"other", fs::path(argv[1])}, {"this", fs::path(QV_BIN_DIR)}};
    const fs::path manual = fs::path(QV_BIN_DIR) / "Quvarn215.pdf";
    Scratch scratch("manual-bench");
    const fs::path runtime = scratch.path / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("LD_PRELOAD", QV_MANUAL_PROBE, 1);
    const fs::path socket = runtime / mv::kSocketName;
    const fs::path probeOut = scratch.path / "drawn";

    std::printf("F1 to the first page drawn (page %d of %s), the viewer started each time; load %s\n", kPage + 1,
                manual.c_str(), LoadAverage().c_str());
    std::vector<double> drawn[2], rss[2], peak[2];
    for (int run = 0; run < runs; ++run) {
        // In turn, each first every other run.
        for (int k = 0; k < 2; ++k) {
            const int i = (run + k) % 2;
            const F1 f = Request(viewers[i], manual, socket, probeOut);
            std::printf("  run %d %-5s  answered %7.0f ms  drawn %7.0f ms  memory %6ld KiB (peak %6ld KiB)\n", run + 1,
                        viewers[i].name, f.answered, f.drawn, f.rss, f.peak);
            drawn[i].push_back(f.drawn);
            rss[i].push_back(double(f.rss));
            peak[i].push_back(double(f.peak));
        }
    }
    for (int i = 0; i < 2; ++i)
        std::printf("median %-5s  drawn %7.0f ms  memory %6.0f KiB (peak %6.0f KiB)\n", viewers[i].name, Median(drawn[i]),
                    Median(rss[i]), Median(peak[i]));

    bool othersAnswered = true;
    for (const int mib : {48, 1024}) {
        const fs::path folder = scratch.path / std::to_string(mib);
        fs::create_directory(folder);
        const fs::path large = qv::WriteLargeManual(folder, std::int64_t(mib) << 20);
        std::printf("A manual of %d MiB (a stream no page uses), while another program asks; load %s\n", mib,
                    LoadAverage().c_str());
        for (int i = 0; i < 2; ++i) {
            const Large l = AskLarge(viewers[i], manual, large, socket, probeOut);
            std::printf("  %-5s  the other answered in %7.0f ms; %-10s in %7.0f ms; the viewer grew by %7ld KiB\n",
                        viewers[i].name, l.otherAnswered, l.answer.c_str(), l.answered, l.grown);
            if (i == 1) othersAnswered = othersAnswered && l.otherAnswered >= 0 && l.otherAnswered <= 1000;
        }
    }
    const bool met = Median(drawn[1]) >= 0 && Median(drawn[1]) <= 1000 && othersAnswered;
    std::printf("targets (this build): F1 <= 1000 ms, the other answered <= 1000 ms: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
