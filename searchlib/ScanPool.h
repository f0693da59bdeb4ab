// The threads that help the area scans: a small pool owned by the library, started by the first
// scan that asks for help and ended with the library object (Zelmot17App.cpp).
//
// A scan lends its work to the pool and works on it itself as well: the work is a job that hands
// out pieces to whoever asks, and the caller alone finishes it when no helper is free, when the
// pool has ended or in a child process after fork (whose pool starts afresh). Whatever the job
// reports to the host (progress, stops, results) stays on the caller's thread; helpers only fill
// the job's own slots.
//
// How many threads a scan uses, the caller's included: the environment variable
// ZELMOT_SCAN_THREADS when it holds a number from 1 to kMaxScanThreads (read at every scan, so a
// bench may change it between questions); otherwise the processors this process may run on, 1
// when they are one or two (a second thread there only takes the other program's processor), at
// most kMaxScanThreads, and no more than the machine's processors that other threads ready to run
// leave free at the scan's start (at least the caller's). On a busy machine a helper only takes
// its time from other programs, waits its turn itself, and holds the caller up at its chunk.
#pragma once

namespace zelmot {

inline constexpr int kMaxScanThreads = 8;

int ScanThreads();

// The rule without the environment: processors this process may run on, processors online
// (0 or less: unknown), threads ready to run besides the caller (negative: unknown).
int ScanThreadsFor(int processors, int online, int runnableBesidesCaller);

// For tests: the number of threads from now on, before the environment's (0: back to the rule).
void SetScanThreads(int threads);

// A scan's work as the pool sees it.
class TScanJob {
public:
    virtual ~TScanJob() = default;
    // Runs on a helper: takes pieces of the work until none is left for it.
    virtual void Help() = 0;
    // The pool ends: helpers return from Help as soon as the piece in hand is done (without waiting
    // for the caller), and the caller finishes the work alone.
    virtual void Release() = 0;
};

struct TScanOffer;  // ScanPool.cpp

// Lends up to `helpers` threads of the pool to the job for as long as this object lives. Its
// destruction takes the job back and waits until every helper inside it has returned, so the job
// may be destroyed right after.
class TScanHelp {
public:
    TScanHelp(TScanJob& job, int helpers);
    ~TScanHelp();
    TScanHelp(const TScanHelp&) = delete;
    TScanHelp& operator=(const TScanHelp&) = delete;

private:
    TScanOffer* offer_ = nullptr;
};

// Ends the helpers and waits until they have gone; scans after it run on their callers alone.
void EndScanPool();

}  // namespace zelmot
