// Loaded into a program by start_bench (LD_PRELOAD). It changes nothing in the program; it notes
//   - when the first window of a main window's size has been painted: QV_START_PROBE_OUT.shown
//     gets that moment (CLOCK_MONOTONIC, nanoseconds);
//   - when the process then went idle: QV_START_PROBE_OUT.idle gets the moment of the last
//     processor work before 500 ms without any, and the processor time of the whole process (every
//     thread, from exec) at that moment, both in nanoseconds.
// The idle watch samples the process's processor clock every 5 ms on a thread of its own, whose
// own time is left out.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::atomic<bool> gShown{false};

long long ClockNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void WriteFile(const char* suffix, const std::string& line) {
    const char* base = std::getenv("QV_START_PROBE_OUT");
    if (!base) return;
    const std::string file = std::string(base) + suffix;
    const std::string tmp = file + ".tmp";
    if (std::FILE* out = std::fopen(tmp.c_str(), "w")) {
        std::fputs(line.c_str(), out);
        std::fclose(out);
        std::rename(tmp.c_str(), file.c_str());
    }
}

class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->width() >= 400 && widget->height() >= 300) {
                done_ = true;
                // After the paint that runs now has reached the screen.
                QTimer::singleShot(0, this, [] {
                    WriteFile(".shown", std::to_string(ClockNs(CLOCK_MONOTONIC)) + "\n");
                    gShown = true;
                });
            }
        }
        return false;
    }

private:
    bool done_ = false;
};

void WatchIdle() {
    constexpr long long kSampleNs = 5'000'000, kBusyNs = 500'000, kQuietNs = 500'000'000;
    long long lastBusy = ClockNs(CLOCK_MONOTONIC);
    long long cpuAtBusy = 0;
    long long before = ClockNs(CLOCK_PROCESS_CPUTIME_ID) - ClockNs(CLOCK_THREAD_CPUTIME_ID);
    for (;;) {
        const timespec pause{0, kSampleNs};
        nanosleep(&pause, nullptr);
        const long long now = ClockNs(CLOCK_MONOTONIC);
        const long long cpu = ClockNs(CLOCK_PROCESS_CPUTIME_ID) - ClockNs(CLOCK_THREAD_CPUTIME_ID);
        if (cpu - before >= kBusyNs) {
            lastBusy = now;
            cpuAtBusy = cpu;
        }
        before = cpu;
        if (gShown && now - lastBusy >= kQuietNs) {
            WriteFile(".idle", std::to_string(lastBusy) + " " + std::to_string(cpuAtBusy) + "\n");
            return;
        }
    }
}

void InstallProbe() {
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
    std::thread(WatchIdle).detach();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
