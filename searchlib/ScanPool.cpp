#include "searchlib/ScanPool.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>

namespace zelmot {

struct TScanOffer {
    TScanJob* job = nullptr;
    int wanted = 0;  // helpers that may still join
    int inside = 0;  // helpers in Help now
};

namespace {

std::atomic<int> setThreads{0};

int ProcessorsOfThisProcess() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The helpers and the jobs offered to them. Never destroyed: a helper may still be on its way out
// when the process ends.
class TPool {
public:
    void Offer(TScanOffer& offer, int threads) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (ended_) return;
        // The pool grows to the most threads a scan has asked for; the caller is one of them.
        while (threads_ < threads - 1) {
            std::thread([this] { Serve(); }).detach();
            ++threads_;
        }
        offers_.push_back(&offer);
        const int wanted = offer.wanted;  // helpers change it as soon as the lock is free
        lock.unlock();
        // As many helpers as the job asks for: a helper woken for nothing costs a wake-up and a turn
        // at the lock.
        for (int i = 0; i < wanted; ++i) work_.notify_one();
    }

    void Withdraw(TScanOffer& offer) {
        std::unique_lock<std::mutex> lock(mutex_);
        offer.wanted = 0;
        offers_.remove(&offer);
        left_.wait(lock, [&] { return offer.inside == 0; });
    }

    void End() {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_ = true;
        // A helper may be inside a job whose caller is ending the process right now (from its
        // progress function): it must not wait for that caller.
        for (TScanOffer* offer : offers_) offer->job->Release();
        work_.notify_all();
        left_.wait(lock, [&] { return threads_ == 0; });
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            TScanOffer* offer = nullptr;
            work_.wait(lock, [&] {
                if (ended_) return true;
                for (TScanOffer* o : offers_)
                    if (o->wanted > 0) {
                        offer = o;
                        return true;
                    }
                return false;
            });
            if (ended_) {
                --threads_;
                left_.notify_all();
                return;
            }
            --offer->wanted;
            ++offer->inside;
            lock.unlock();
            offer->job->Help();
            lock.lock();
            if (--offer->inside == 0) left_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;  // an offer or the end
    std::condition_variable left_;  // a helper left a job, or the pool
    std::list<TScanOffer*> offers_;
    int threads_ = 0;
    bool ended_ = false;
};

TPool* pool = nullptr;
std::once_flag poolMade;

// A child of fork has none of the parent's helpers: it starts a pool of its own.
void ForgetPoolInChild() { pool = new TPool; }

TPool& Pool() {
    std::call_once(poolMade, [] {
        pool = new TPool;
        ::pthread_atfork(nullptr, nullptr, ForgetPoolInChild);
    });
    return *pool;
}

// The threads ready to run on the machine now besides the caller, as the system counts them (the
// fourth field of /proc/loadavg, which counts the caller too); -1 when it cannot be read.
int RunnableBesidesCaller() {
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = 0;
    const char* field = text;
    for (int spaces = 0; spaces < 3; ++field) {
        if (*field == 0) return -1;
        if (*field == ' ') ++spaces;
    }
    char* end = nullptr;
    const long runnable = std::strtol(field, &end, 10);
    return end != field && *end == '/' && runnable >= 1 ? static_cast<int>(std::min(runnable - 1, 4096L)) : -1;
}

int FromEnvironment() {
    const char* text = std::getenv("ZELMOT_SCAN_THREADS");
    if (!text || *text == 0) return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return *end == 0 && n >= 1 && n <= kMaxScanThreads ? static_cast<int>(n) : 0;
}

}  // namespace

int ScanThreadsFor(int processors, int online, int runnableBesidesCaller) {
    if (processors <= 2) return 1;
    // A scan reads the master as fast as memory gives it: half the processors already fill the
    // memory bus (on eight processors the area master is read at 38 GB/s on four threads and 40 on
    // eight), and threads beyond that only wait on it, which is processor time taken for nothing
    // (the whole-country count: 13.6 ms and 53 ms of processor time on four threads, 14.2 ms and
    // 57 ms on eight).
    const int threads = std::min((processors + 1) / 2, kMaxScanThreads);
    if (online <= 0 || runnableBesidesCaller < 0) return threads;
    return std::clamp(online - runnableBesidesCaller, 1, threads);
}

int ScanThreads() {
    if (const int n = setThreads.load(std::memory_order_relaxed); n > 0) return n;
    if (const int n = FromEnvironment(); n > 0) return n;
    const int processors = ProcessorsOfThisProcess();
    if (processors <= 2) return 1;
    return ScanThreadsFor(processors, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)), RunnableBesidesCaller());
}

void SetScanThreads(int threads) { setThreads.store(std::clamp(threads, 0, kMaxScanThreads), std::memory_order_relaxed); }

TScanHelp::TScanHelp(TScanJob& job, int helpers) {
    if (helpers <= 0) return;
    offer_ = new TScanOffer{&job, helpers, 0};
    Pool().Offer(*offer_, helpers + 1);
}

TScanHelp::~TScanHelp() {
    if (!offer_) return;
    Pool().Withdraw(*offer_);
    delete offer_;
}

void EndScanPool() {
    if (pool) pool->End();
}

}  // namespace zelmot
