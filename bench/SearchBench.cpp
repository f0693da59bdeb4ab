// The search library against SQLite on the bench profile (1,000,000 generated entries) and the full
// profile (about 6,000,000).
//
//   search_bench [--data FOLDER] [--no-full] [--make-data]
//
// Makes each profile's data and its SQLite table when absent (SearchData.h; --make-data does only
// that), loads Zelmot17.so from its own folder as the program does (kept mapped, so its caches
// outlive a free), and asks both sides the same questions. SQLite reads its table read-only with
// memory-mapped I/O and a page cache that holds the whole file. Every library call passes the
// program's progress callback and interval. Before a profile's questions, both sides' files are
// brought into the page cache as a disc's would be (SettleInPageCache).
//
// Each question runs once on each side to warm the caches, then 7 pairs, one run of each side in
// turn (which side goes first alternates). For each side it prints the median wall time and the
// median process CPU time (every thread of the process counts), and the median of the per-pair
// ratios SQLite / library, of wall and of CPU time. The counts are asked with the library's scans
// on 1, 2, 4 and 8 threads (ZELMOT_SCAN_THREADS, read at every scan), each number of threads
// against SQLite in its own pairs; before them, the memory-speed floor of the same bytes: the area
// master read with pread into page-aligned windows (as the library reads it) and summed, and
// summed from memory, on as many threads. The whole-country count also runs on the library's own
// number of threads against one thread, in pairs, with wall and processor time of each: on the
// machine as it is, and beside a busy loop on every processor (child processes, ended after it). Telephone lookups are timed one by one over
// 1,000 distinct numbers asked for the first time, then again, then again after the library was
// freed and loaded again, and 15 of them each after a pause of 1.2 s; beside those, the same reads
// and file checks each of them made (recorded through the bench's own pread, stat and poll) made again
// without the library, after the same pause and right after it: what the machine takes for them.
// It stops with status 1 when the two sides count differently. Last, the
// peak memory of a fresh process running one whole-country count on bench and on full. Status 3
// when a target is missed, else 0.
//
// FOLDER defaults to bench-data beside the program folder (build/bench-data).
#include "bench/SearchData.h"

#include "tools/dirgen/Generator.h"
#include "platform/text/SjisLiteral.h"
#include "searchlib/include/ZelmotRecords.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using qv::text::Sjis;

namespace {

fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The library as the program's loader opens it: RTLD_NODELETE keeps it mapped after a free, so what
// it keeps between calls survives the program's free and load cycles.
class Zelmot {
public:
    Zelmot() { Load(); }
    ~Zelmot() { ::dlclose(handle_); }
    Zelmot(const Zelmot&) = delete;
    Zelmot& operator=(const Zelmot&) = delete;

    // Frees the library and loads it again, as the dictionary dialog does around its lookups.
    void Reload() {
        ::dlclose(handle_);
        Load();
    }

    CorpSearchAreaCountFunc count = nullptr;
    CorpSearchAreaFunc search = nullptr;
    CorpSearchTelFunc tel = nullptr;

private:
    void Load() {
        const fs::path lib = ProgramFolder() / "Zelmot17.so";
        handle_ = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle_) throw std::runtime_error(std::string("cannot load ") + lib.string() + ": " + ::dlerror());
        count = Bind<CorpSearchAreaCountFunc>("corp_search_area_count");
        search = Bind<CorpSearchAreaFunc>("corp_search_area");
        tel = Bind<CorpSearchTelFunc>("corp_search_tel");
    }
    template <typename F>
    F Bind(const char* name) {
        auto f = reinterpret_cast<F>(::dlsym(handle_, name));
        if (!f) throw std::runtime_error(std::string("Zelmot17.so does not export ") + name);
        return f;
    }
    void* handle_ = nullptr;
};

// The program's progress callback: every 10,000 records it reads the stop button's flag.
constexpr std::int32_t kInterval = 10000;
std::atomic<bool> stopRequested{false};
std::int32_t Progress(std::int32_t, std::int32_t) { return stopRequested.load(std::memory_order_relaxed) ? 0 : 1; }

void Copy(char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

std::string Folder(const fs::path& p) { return p.string() + "/"; }

// An area request with the benchmark's filters.
struct AreaQuestion {
    std::string area;
    std::int32_t kinds = 0;
    std::int32_t form = 0;
    std::string from, to;
    std::string include, exclude;  // CP932 keyword lists, each keyword followed by ","
    std::int32_t maxCount = 0;
};

TAreaSearchRequest Request(const AreaQuestion& q, const qv::bench::ProfileData& data, TSearchNameLists& lists) {
    TAreaSearchRequest r{};
    Copy(r.AreaCode, sizeof r.AreaCode, q.area);
    r.Marker = 1;
    r.TelKindMask = q.kinds;
    Copy(r.PubFrom, sizeof r.PubFrom, q.from);
    Copy(r.PubTo, sizeof r.PubTo, q.to);
    r.CorpForm = q.form;
    r.AddAffix = 1;
    r.MatchKind = 1;
    r.MaxCount = q.maxCount;
    Copy(r.DataPath, sizeof r.DataPath, Folder(data.dataRoot));
    Copy(r.DicPath, sizeof r.DicPath, Folder(data.dicFolder));
    lists = {q.include.c_str(), q.exclude.c_str()};
    r.NameLists = &lists;
    return r;
}

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error("SQLite: " + sql + ": " + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void Blob(int i, const std::string& b) { sqlite3_bind_blob(stmt_, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT); }
    void Int(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    // Rows of the query, or the value of its first column in its only row when scalar.
    std::int64_t Run(bool scalar) {
        sqlite3_reset(stmt_);
        std::int64_t n = 0;
        while (sqlite3_step(stmt_) == SQLITE_ROW) n = scalar ? sqlite3_column_int64(stmt_, 0) : n + 1;
        return n;
    }
    // The first column of every row.
    std::vector<std::int64_t> Column() {
        sqlite3_reset(stmt_);
        std::vector<std::int64_t> values;
        while (sqlite3_step(stmt_) == SQLITE_ROW) values.push_back(sqlite3_column_int64(stmt_, 0));
        return values;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The table opened read-only with SQLite's best settings for reading: the file memory-mapped and a
// page cache larger than the file, so a warm query touches no system call.
std::unique_ptr<sqlite3, decltype(&sqlite3_close)> OpenTable(const fs::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string());
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> handle(db, sqlite3_close);
    const auto kib = static_cast<long long>(fs::file_size(file) / 1024 + 64 * 1024);
    const std::string pragmas = "PRAGMA query_only=1; PRAGMA temp_store=MEMORY; PRAGMA mmap_size=" +
                                std::to_string(kib * 1024) + "; PRAGMA cache_size=-" + std::to_string(kib) + ";";
    if (sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
    return handle;
}

double CpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Side {
    double wall = 0, cpu = 0;  // medians, ms
    std::int64_t count = 0;
};

struct Pairing {
    Side ours, sqlite;
    double wallRatio = 0, cpuRatio = 0;  // medians of SQLite / library per pair
};

// One warming run of each side, then `pairs` pairs in turn; every run must give its side's count.
Pairing Interleaved(const std::function<std::int64_t()>& ours, const std::function<std::int64_t()>& sqlite, int pairs = 7) {
    Pairing p;
    p.ours.count = ours();
    p.sqlite.count = sqlite();
    std::vector<double> oursWall, oursCpu, sqlWall, sqlCpu, wallRatio, cpuRatio;
    const auto timed = [](const std::function<std::int64_t()>& run, std::int64_t expected, std::vector<double>& wall,
                          std::vector<double>& cpu) {
        const double w = WallMs(), c = CpuMs();
        const std::int64_t n = run();
        wall.push_back(WallMs() - w);
        cpu.push_back(CpuMs() - c);
        if (n != expected) throw std::runtime_error("a question gave " + std::to_string(n) + " and " + std::to_string(expected));
    };
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            timed(ours, p.ours.count, oursWall, oursCpu);
            timed(sqlite, p.sqlite.count, sqlWall, sqlCpu);
        } else {
            timed(sqlite, p.sqlite.count, sqlWall, sqlCpu);
            timed(ours, p.ours.count, oursWall, oursCpu);
        }
        wallRatio.push_back(sqlWall.back() / std::max(oursWall.back(), 1e-6));
        cpuRatio.push_back(sqlCpu.back() / std::max(oursCpu.back(), 1e-6));
    }
    p.ours.wall = MedianOf(oursWall);
    p.ours.cpu = MedianOf(oursCpu);
    p.sqlite.wall = MedianOf(sqlWall);
    p.sqlite.cpu = MedianOf(sqlCpu);
    p.wallRatio = MedianOf(wallRatio);
    p.cpuRatio = MedianOf(cpuRatio);
    return p;
}

bool missed = false;

std::string Ratio(double x) {
    char text[32];
    std::snprintf(text, sizeof text, x >= 1 ? "%.2fx" : "%.3fx", x);
    return text;
}

void PrintHeader() {
    std::printf("%-46s %7s %9s %9s %9s %9s %9s %7s %7s  %-30s\n", "question", "threads", "count", "ours ms", "ours cpu",
                "SQL ms", "SQL cpu", "ratio", "cpu", "target");
}

// threads 0: the library's own choice.
void PrintRow(const std::string& question, int threads, const Pairing& p, const std::string& target, bool met) {
    const std::string shown = threads > 0 ? std::to_string(threads) : "";
    std::printf("%-46s %7s %9lld %9.3f %9.3f %9.3f %9.3f %7s %7s  %-30s %s\n", question.c_str(), shown.c_str(),
                static_cast<long long>(p.ours.count), p.ours.wall, p.ours.cpu, p.sqlite.wall, p.sqlite.cpu,
                Ratio(p.wallRatio).c_str(), Ratio(p.cpuRatio).c_str(), target.c_str(), met ? "ok" : "MISSED");
    std::fflush(stdout);
    missed = missed || !met;
}

constexpr int kThreadCounts[] = {1, 2, 4, 8};

// The library's scans on this many threads from now on (0: its own choice).
void UseThreads(int threads) {
    if (threads > 0) {
        ::setenv("ZELMOT_SCAN_THREADS", std::to_string(threads).c_str(), 1);
    } else {
        ::unsetenv("ZELMOT_SCAN_THREADS");
    }
}

// The load average over a minute and the threads ready to run now (/proc/loadavg).
std::string LoadNow() {
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    const std::size_t first = load.find(' ');
    std::size_t runnable = first;
    for (int i = 0; i < 2 && runnable != std::string::npos; ++i) runnable = load.find(' ', runnable + 1);
    if (first == std::string::npos || runnable == std::string::npos) return load;
    const std::size_t slash = load.find('/', runnable);
    return load.substr(0, first) + ", " + load.substr(runnable + 1, slash - runnable - 1) + " ready to run";
}

// A busy loop on each of n processors while the object lives: child processes, which also end by
// themselves after a minute should the bench end without ending them.
class BusyLoops {
public:
    explicit BusyLoops(int n) {
        for (int i = 0; i < n; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::alarm(60);
                volatile std::uint64_t spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) children_.push_back(pid);
        }
        ::usleep(200'000);  // every loop running before the first count
    }
    ~BusyLoops() {
        for (const pid_t pid : children_) ::kill(pid, SIGKILL);
        for (const pid_t pid : children_) ::waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> children_;
};

// The count on the library's own number of threads against the same count on one thread, in pairs:
// on the full profile the own threads keep 25 ms of wall time and take at most 50 ms of processor
// time and 1.25 times one thread's; beside busy loops on every processor they are not slower than
// one thread (the median of the pairs' ratios at most 1.05, the pairs' noise; more pairs there, as
// every run is held up by the loops).
void OwnThreadsAgainstOne(const std::function<std::int64_t()>& count, bool full) {
    const auto on = [&count](int threads) {
        return [&count, threads] {
            UseThreads(threads);
            return count();
        };
    };
    const int processors = static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    for (const bool busy : {false, true}) {
        Pairing p;
        std::string load;
        {
            const BusyLoops loops(busy ? processors : 0);
            load = LoadNow();
            p = Interleaved(on(0), on(1), busy ? 15 : 7);
        }
        UseThreads(0);
        if (p.ours.count != p.sqlite.count) {
            std::fprintf(stderr, "search_bench: the count gives %lld on the library's threads, %lld on one; stopped.\n",
                         static_cast<long long>(p.ours.count), static_cast<long long>(p.sqlite.count));
            std::exit(1);
        }
        const double cpuShare = p.ours.cpu / std::max(p.sqlite.cpu, 1e-6);
        const double wallShare = 1 / std::max(p.wallRatio, 1e-6);  // median of own / one
        char target[64];
        bool met = true;
        if (busy) {
            std::snprintf(target, sizeof target, "wall <= 1.05x one thread's");
            met = wallShare <= 1.05;
        } else if (full) {
            std::snprintf(target, sizeof target, "<= 25 ms, cpu <= 50 ms and <= 1.25x");
            met = p.ours.wall <= 25 && p.ours.cpu <= 50 && cpuShare <= 1.25;
        } else {
            std::snprintf(target, sizeof target, "cpu <= 1.25x one thread's");
            met = cpuShare <= 1.25;
        }
        std::printf("  %s (load %s):\n    own threads %.3f ms, cpu %.3f ms; one thread %.3f ms, cpu %.3f ms; "
                    "wall %.2fx, cpu %.2fx one thread's (target %s) %s\n",
                    busy ? ("beside " + std::to_string(processors) + " busy loops").c_str() : "as the machine is",
                    load.c_str(), p.ours.wall, p.ours.cpu, p.sqlite.wall, p.sqlite.cpu, wallShare, cpuShare, target,
                    met ? "ok" : "MISSED");
        std::fflush(stdout);
        missed = missed || !met;
    }
}

// Reading the bytes of the area master as fast as this machine moves them: pread into a page-aligned
// window of 512 KiB per thread and an XOR over every byte (what a scan cannot do with less), and
// the XOR alone over a copy in memory. The file is cut into one run per thread. Best of 5: wall,
// process CPU, GB/s.
struct FloorFigure {
    double wall = 0, cpu = 0;
};

std::uint64_t XorOf(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t x = 0;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, sizeof w);
        x ^= w;
    }
    return x;
}

FloorFigure Floor(int threads, const std::function<std::uint64_t(std::size_t from, std::size_t to)>& run, std::size_t size) {
    FloorFigure best{std::numeric_limits<double>::max(), 0};
    std::atomic<std::uint64_t> sink{0};
    for (int r = 0; r < 5; ++r) {
        const double w = WallMs(), c = CpuMs();
        std::vector<std::thread> workers;
        const std::size_t piece = (size / static_cast<std::size_t>(threads) + 4095) / 4096 * 4096;
        for (int t = 0; t < threads; ++t) {
            const std::size_t from = std::min(size, piece * static_cast<std::size_t>(t));
            const std::size_t to = std::min(size, from + piece);
            workers.emplace_back([&, from, to] { sink ^= run(from, to); });
        }
        for (std::thread& worker : workers) worker.join();
        const double wall = WallMs() - w;
        if (wall < best.wall) best = {wall, CpuMs() - c};
    }
    return best;
}

void PrintFloor(const fs::path& master) {
    const int fd = ::open(master.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + master.string());
    const auto size = static_cast<std::size_t>(fs::file_size(master));
    const auto fromFile = [fd](std::size_t from, std::size_t to) {
        constexpr std::size_t kWindow = 512 * 1024;
        auto* window = static_cast<std::uint8_t*>(std::aligned_alloc(4096, kWindow));
        std::uint64_t x = 0;
        for (std::size_t at = from; at < to;) {
            const ssize_t n = ::pread(fd, window, std::min(kWindow, to - at), static_cast<off_t>(at));
            if (n <= 0) break;
            x ^= XorOf(window, static_cast<std::size_t>(n));
            at += static_cast<std::size_t>(n);
        }
        std::free(window);
        return x;
    };
    std::vector<std::uint8_t> copy(size);
    for (std::size_t at = 0; at < size;) {
        const ssize_t n = ::pread(fd, copy.data() + at, size - at, static_cast<off_t>(at));
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    const auto fromMemory = [&copy](std::size_t from, std::size_t to) { return XorOf(copy.data() + from, to - from); };
    std::printf("memory-speed floor of the area master (%.0f MiB), best of 5:", static_cast<double>(size) / (1 << 20));
    for (const int threads : kThreadCounts) {
        const FloorFigure file = Floor(threads, fromFile, size);
        const FloorFigure memory = Floor(threads, fromMemory, size);
        std::printf("\n  %d thread%s: read with pread %.1f ms wall, %.1f ms cpu (%.1f GB/s); from memory %.1f ms (%.1f GB/s)",
                    threads, threads == 1 ? " " : "s", file.wall, file.cpu, static_cast<double>(size) / file.wall / 1e6,
                    memory.wall, static_cast<double>(size) / memory.wall / 1e6);
    }
    std::printf("\n");
    ::close(fd);
}

void CheckCounts(const std::string& question, const Pairing& p, const fs::path& folder) {
    if (p.ours.count == p.sqlite.count) return;
    std::fprintf(stderr,
                 "search_bench: \"%s\": the library counts %lld, SQLite %lld; stopped.\n"
                 "(Data of an older generator? Remove %s and run again.)\n",
                 question.c_str(), static_cast<long long>(p.ours.count), static_cast<long long>(p.sqlite.count),
                 folder.string().c_str());
    std::exit(1);
}

// --count-once DATA DIC: one whole-country count in this fresh process; prints its peak memory.
int CountOnce(const std::string& dataRoot, const std::string& dic) {
    Zelmot z;
    TSearchNameLists lists{"", ""};
    TAreaSearchRequest r{};
    r.Marker = 1;
    Copy(r.DataPath, sizeof r.DataPath, dataRoot + "/");
    Copy(r.DicPath, sizeof r.DicPath, dic + "/");
    r.NameLists = &lists;
    std::int32_t count = 0;
    const std::int32_t rc = z.count(&r, &count, kInterval, Progress);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) std::printf("%d %d %s\n", rc, count, line.substr(6).c_str());
    return rc == 0 ? 0 : 1;
}

// Peak memory in kB of a fresh process counting the whole of one profile.
long PeakMemory(const qv::bench::ProfileData& data, std::int32_t& count) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        const std::string self = (ProgramFolder() / "search_bench").string();
        ::execl(self.c_str(), self.c_str(), "--count-once", data.dataRoot.c_str(), data.dicFolder.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    int rc = -1;
    long kb = -1;
    if (std::sscanf(out.c_str(), "%d %d %ld", &rc, &count, &kb) != 3 || rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the counting process failed: " + out);
    return kb;
}

// The reads and file checks of the telephone lookups, recorded while `recording` points somewhere,
// so that the same system calls can be made again without the library: what a lookup after a
// pause costs the machine before the library does anything of its own. The bench defines pread,
// stat and poll itself (and exports them), so the library's calls come here.
struct SystemCall {
    int fd = -1;       // pread's; -1 for a stat, -2 for a poll
    std::size_t size = 0;
    off_t offset = 0;
    std::string path;  // stat's
    std::array<struct pollfd, 4> polled{};  // poll's (at most four), each asked without waiting
    nfds_t pollCount = 0;
};
std::vector<SystemCall>* recording = nullptr;

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) {
    if (recording) recording->push_back({fd, size, offset, {}, {}, 0});
    return ::syscall(SYS_pread64, fd, buffer, size, offset);
}

extern "C" int stat(const char* path, struct stat* st) {
    if (recording) recording->push_back({-1, 0, 0, path, {}, 0});
    return static_cast<int>(::syscall(SYS_newfstatat, AT_FDCWD, path, st, 0));
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    if (recording && count <= 4) {
        SystemCall call{-2, 0, 0, {}, {}, count};
        std::copy(fds, fds + count, call.polled.begin());
        recording->push_back(call);
    }
    return static_cast<int>(::syscall(SYS_poll, fds, count, timeout));
}

namespace {

// The recorded calls made again: wall time in ms.
double Replay(const std::vector<SystemCall>& calls) {
    static std::array<char, 64 * 1024> buffer;
    const double start = WallMs();
    for (const SystemCall& call : calls) {
        struct stat st {};
        if (call.fd >= 0) {
            ::syscall(SYS_pread64, call.fd, buffer.data(), std::min(call.size, buffer.size()), call.offset);
        } else if (call.fd == -2) {
            std::array<struct pollfd, 4> fds = call.polled;
            ::syscall(SYS_poll, fds.data(), call.pollCount, 0);
        } else {
            ::syscall(SYS_newfstatat, AT_FDCWD, call.path.c_str(), &st, 0);
        }
    }
    return WallMs() - start;
}

// The telephone lookups of one pass over the numbers, one by one: median and 99th percentile in ms.
struct TelFigures {
    double median = 0, p99 = 0;
    // Pauses only: the lookup's own reads and checks made again without the library, after the
    // same pause and right after that.
    double bareMedian = 0, bareInARowMedian = 0;
    std::size_t calls = 0;  // a lookup's reads and checks (the last one's)
};

// Before each lookup: nothing, a free and load of the library, or a pause longer than the one
// after which the library once closed its data files (a user types one number at a time).
enum class Before { Nothing, Reload, Pause };
constexpr useconds_t kPauseMicroseconds = 1'200'000;

TelFigures TelPass(Zelmot& z, const std::vector<std::int64_t>& numbers, const qv::bench::ProfileData& data,
                   Before before) {
    TTelSearchRequest request{};
    request.AddAffix = 1;
    Copy(request.DataPath, sizeof request.DataPath, Folder(data.dataRoot));
    Copy(request.DicPath, sizeof request.DicPath, Folder(data.dicFolder));
    std::array<TTelSearchResult, kTelResultSlots> results{};
    std::vector<double> ms, bare, bareInARow;
    ms.reserve(numbers.size());
    std::vector<SystemCall> calls;
    for (const std::int64_t number : numbers) {
        if (before == Before::Reload) z.Reload();
        if (before == Before::Pause) ::usleep(kPauseMicroseconds);
        Copy(request.Tel, sizeof request.Tel, "0" + std::to_string(number));
        std::int32_t n = 0;
        calls.clear();
        if (before == Before::Pause) recording = &calls;
        const double start = WallMs();
        const std::int32_t rc = z.tel(&request, results.data(), &n);
        ms.push_back(WallMs() - start);
        recording = nullptr;
        if (rc != 0 || n < 1)
            throw std::runtime_error("corp_search_tel 0" + std::to_string(number) + " returned " + std::to_string(rc));
        if (before == Before::Pause) {
            ::usleep(kPauseMicroseconds);
            bare.push_back(Replay(calls));
            bareInARow.push_back(Replay(calls));
        }
    }
    std::sort(ms.begin(), ms.end());
    return {MedianOf(ms), ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], MedianOf(bare), MedianOf(bareInARow),
            calls.size()};
}

// Brings the profile's files into the page cache as the directory comes into it on a user's
// machine: read from the disc or the hard-disk copy in one sequential pass. Files the generator has
// just written sit there in 4 KiB pieces, which made every pread of them about three times dearer
// here (SQLite's mapped reads were the same either way); so each file is written back, dropped
// from the cache and read through once. A sequential read on a machine with free memory leaves a
// file in large pieces; where free memory is cut up (as on a machine where other work runs all
// day) the kernel falls back to 4 KiB pieces (a pread of the full profile's master then moved 3.7
// GB/s instead of 15), so the file is read in through a mapping advised for huge pages, for which
// the kernel makes room. Both sides' files get the same treatment.
void SettleInPageCache(const qv::bench::ProfileData& data) {
    std::vector<fs::path> files{data.database};
    for (const fs::path& root : {data.dataRoot, data.dicFolder})
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::vector<char> buffer(1 << 20);
    for (const fs::path& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        const auto size = static_cast<std::size_t>(fs::file_size(file));
        void* mapped = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
        const bool populated = mapped != MAP_FAILED && ::madvise(mapped, size, MADV_HUGEPAGE) == 0 &&
                               ::madvise(mapped, size, MADV_POPULATE_READ) == 0;
        if (mapped != MAP_FAILED) ::munmap(mapped, size);
        if (!populated) {
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
        }
        ::close(fd);
    }
}

// The targets hold on the full profile (about 6 million entries): full says whether this is
// it.
void RunProfile(Zelmot& z, const char* profile, bool full, const qv::bench::ProfileData& data, const fs::path& folder) {
    SettleInPageCache(data);
    const auto db = OpenTable(data.database);
    // Other work on the machine slows both sides: the load average says how far to trust a run.
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("\nSearch library against SQLite: profile %s, data %s, load average %s\n", profile,
                data.dataRoot.parent_path().string().c_str(), load.substr(0, load.find(' ')).c_str());
    PrintFloor(data.dataRoot / "corpam");
    PrintHeader();

    const auto count = [&z](const TAreaSearchRequest& request) {
        return [&z, request] {
            std::int32_t n = 0;
            const std::int32_t rc = z.count(&request, &n, kInterval, Progress);
            if (rc != 0 && rc != 1) throw std::runtime_error("corp_search_area_count returned " + std::to_string(rc));
            return static_cast<std::int64_t>(n);
        };
    };

    // Whole-country counts: kinds 0 and 3, stock companies, first published 2000-2010.
    const std::string filters =
        "SELECT count(*) FROM e WHERE kind IN (0,3) AND (form IN (1,2) OR instr(nname, ?1) > 0) AND month BETWEEN 200001 AND 201012";
    const std::string affixed = "(" + qv::bench::AffixedNameSql() + ")";
    const std::string stock = Sjis("（株）");
    struct CountCase {
        const char* question;
        std::string include, exclude;  // UTF-8 keywords
        std::string sqlKeywords;
        double minRatio;
    };
    const CountCase counts[] = {
        {"whole country, kinds + legal form + period", "", "", "", 4},
        {"  ... and one include keyword", "工業", "", " AND instr(nname, ?2) > 0", 3},
        {"  ... and 3 include, 2 exclude keywords", "建設,工業,商事", "不動産,運輸",
         " AND (instr(" + affixed + ", ?2) > 0 OR instr(" + affixed + ", ?3) > 0 OR instr(" + affixed +
             ", ?4) > 0) AND instr(" + affixed + ", ?5) = 0 AND instr(" + affixed + ", ?6) = 0",
         4},
    };
    for (const CountCase& c : counts) {
        AreaQuestion q{"", 1 | 8, 1, "200001", "201012", c.include.empty() ? "" : Sjis(c.include + ","),
                       c.exclude.empty() ? "" : Sjis(c.exclude + ","), 0};
        TSearchNameLists lists{};
        const TAreaSearchRequest request = Request(q, data, lists);
        Statement stmt(db.get(), filters + c.sqlKeywords);
        stmt.Blob(1, stock);
        int param = 2;
        for (const std::string& list : {c.include, c.exclude}) {
            for (std::size_t from = 0; from < list.size();) {
                const std::size_t comma = std::min(list.find(',', from), list.size());
                stmt.Blob(param++, qv::bench::NormaliseName(Sjis(list.substr(from, comma - from))));
                from = comma + 1;
            }
        }
        for (const int threads : kThreadCounts) {
            UseThreads(threads);
            const Pairing p = Interleaved(count(request), [&] { return stmt.Run(true); });
            CheckCounts(c.question, p, folder);
            // The count with cheap filters alone must also win in CPU time; on the full profile it
            // takes at most 50 ms of CPU on one thread, and on eight at most 25 ms of wall time,
            // 20 times less than SQLite's.
            const bool cpuToo = c.include.empty();
            char target[64];
            std::snprintf(target, sizeof target, cpuToo ? ">= %.0fx, cpu >= %.0fx" : ">= %.0fx", c.minRatio, c.minRatio);
            bool met = p.wallRatio >= c.minRatio && (!cpuToo || p.cpuRatio >= c.minRatio);
            if (full && cpuToo && threads == 1) {
                std::snprintf(target, sizeof target, ">= %.0fx, cpu <= 50 ms", c.minRatio);
                met = p.wallRatio >= c.minRatio && p.ours.cpu <= 50;
            } else if (full && cpuToo && threads == 8) {
                std::snprintf(target, sizeof target, "<= 25 ms, >= 20x");
                met = p.ours.wall <= 25 && p.wallRatio >= 20;
            }
            PrintRow(threads == 1 ? c.question : "", threads, p, target, met);
        }
        UseThreads(0);
        if (&c == &counts[0]) {
            std::printf("%s: the library's own number of threads against one thread\n", c.question);
            OwnThreadsAgainstOne(count(request), full);
        }
    }

    // Tokyo: the count against SQLite's covering index on area, the plain first page, and the first
    // page with a keyword that about one name in 1,000 holds.
    {
        AreaQuestion q{"13", 0, 0, "", "", "", "", 0};
        TSearchNameLists lists{};
        const TAreaSearchRequest request = Request(q, data, lists);
        Statement stmt(db.get(), "SELECT count(*) FROM e WHERE area >= '13' AND area < '14'");
        for (const int threads : kThreadCounts) {
            UseThreads(threads);
            const Pairing p = Interleaved(count(request), [&] { return stmt.Run(true); });
            CheckCounts("Tokyo count", p, folder);
            const bool fast = !full || threads != 8 || p.ours.wall <= 5;
            PrintRow(threads == 1 ? "Tokyo count (SQLite: covering index)" : "", threads, p,
                     full && threads == 8 ? ">= 0.5x, <= 5 ms" : ">= 0.5x", p.wallRatio >= 0.5 && fast);
        }
        UseThreads(0);
    }
    for (const bool keyword : {false, true}) {
        AreaQuestion q{"13", 0, 0, "", "", keyword ? Sjis(std::string(qv::dirgen::kRareWord) + ",") : "", "", 200};
        TSearchNameLists lists{};
        const TAreaSearchRequest request = Request(q, data, lists);
        std::vector<TAreaSearchRow> rows(200);
        Statement stmt(db.get(), keyword ? "SELECT number FROM e WHERE area >= '13' AND area < '14' AND instr(nname, ?1) > 0 LIMIT 200"
                                         : "SELECT number FROM e WHERE area >= '13' AND area < '14' LIMIT 200");
        if (keyword) stmt.Blob(1, Sjis(qv::dirgen::kRareWord));
        const Pairing p = Interleaved(
            [&] {
                TAreaSearchCursor cursor{};
                std::int32_t n = 0;
                const std::int32_t rc = z.search(&request, rows.data(), &n, &cursor, kInterval, Progress);
                if (rc != 0 && rc != 1) throw std::runtime_error("corp_search_area returned " + std::to_string(rc));
                return static_cast<std::int64_t>(n);
            },
            [&] { return stmt.Run(false); });
        const std::string question = keyword ? "Tokyo, first 200-row page, keyword in 1 of 1,000" : "Tokyo, first 200-row page";
        CheckCounts(question, p, folder);
        const double limit = keyword ? 15 : 5;
        char target[32];
        std::snprintf(target, sizeof target, "<= %.0f ms", limit);
        PrintRow(question, 0, p, target, p.ours.wall <= limit);
    }

    // Telephone lookups over 1,000 distinct numbers spread over the data, each asked for the first
    // time; then again; then again with the library freed and loaded before each.
    {
        Statement pick(db.get(),
                       "SELECT number FROM (SELECT DISTINCT number FROM e) ORDER BY (number * 2654435761) % 1000003 LIMIT 1000");
        const std::vector<std::int64_t> numbers = pick.Column();
        // The page cache warm, as for every other question: the telephone side's files read once.
        for (const char* name : {"corpti1", "corpti2", "corptm", "corpci1", "corpci2", "corpcm", "corpbi1", "corpbi2",
                                 "corpbm", "corpkm", "corpfti1", "corpfti2", "corpftm"})
            std::ifstream(data.dataRoot / name, std::ios::binary).ignore(std::numeric_limits<std::streamsize>::max());
        for (const char* name : {"dbmtad.dat", "DBHYP", "Dbzormsk"})
            std::ifstream(data.dicFolder / name, std::ios::binary).ignore(std::numeric_limits<std::streamsize>::max());
        Statement one(db.get(), "SELECT count(*) FROM e WHERE number = ?1");
        std::vector<double> sqlMs;
        for (const std::int64_t number : numbers) {
            one.Int(1, number);
            const double start = WallMs();
            one.Run(true);
            sqlMs.push_back(WallMs() - start);
        }
        // The very first lookup reads the dictionaries and marks the town blocks: timed by itself.
        const std::vector<std::int64_t> opening(numbers.begin(), numbers.begin() + 1);
        const std::vector<std::int64_t> rest(numbers.begin() + 1, numbers.end());
        const TelFigures start = TelPass(z, opening, data, Before::Nothing);
        const TelFigures first = TelPass(z, rest, data, Before::Nothing);
        const TelFigures again = TelPass(z, numbers, data, Before::Nothing);
        const TelFigures reloaded = TelPass(z, numbers, data, Before::Reload);
        const std::vector<std::int64_t> paused(numbers.begin(), numbers.begin() + std::min<std::size_t>(15, numbers.size()));
        const TelFigures afterPause = TelPass(z, paused, data, Before::Pause);
        const bool met = first.median <= 0.15 && first.p99 <= 0.5;
        const bool pauseMet = afterPause.median <= 0.15;
        std::printf("corp_search_tel, %zu distinct numbers: first median %.3f ms, p99 %.3f ms (target <= 0.15, <= 0.5) %s\n"
                    "  the process's very first lookup %.3f ms; again: median %.3f ms, p99 %.3f ms; after a free and "
                    "load: median %.3f ms, p99 %.3f ms; SQLite count by number: median %.3f ms\n"
                    "  each after a pause of 1.2 s (%zu numbers): median %.3f ms (target <= 0.15) %s\n"
                    "    its %zu reads and file checks made again without the library: after the same pause median "
                    "%.3f ms, right after that %.3f ms\n",
                    rest.size(), first.median, first.p99, met ? "ok" : "MISSED", start.median, again.median, again.p99,
                    reloaded.median, reloaded.p99, MedianOf(sqlMs), paused.size(), afterPause.median,
                    pauseMet ? "ok" : "MISSED", afterPause.calls, afterPause.bareMedian, afterPause.bareInARowMedian);
        missed = missed || !met || !pauseMet;
    }
}

int Run(const fs::path& folder, bool withFull, bool makeDataOnly) {
    using qv::dirgen::FindProfile;
    const auto bench = qv::bench::EnsureProfileData(*FindProfile("bench"), folder, true);
    const auto full = withFull ? qv::bench::EnsureProfileData(*FindProfile("full"), folder, true) : qv::bench::ProfileData{};
    if (makeDataOnly) return 0;
    Zelmot z;
    RunProfile(z, "bench", false, bench, folder);
    if (withFull) RunProfile(z, "full", true, full, folder);

    // Peak memory of one whole-country count: it must not grow with the size of the data.
    if (withFull) {
        std::int32_t benchCount = 0, fullCount = 0;
        const long benchKb = PeakMemory(bench, benchCount);
        const long fullKb = PeakMemory(full, fullCount);
        const bool met = std::labs(fullKb - benchKb) < 1024;
        std::printf("\npeak memory of a whole-country count (VmHWM): bench %ld kB (%d entries), full %ld kB (%d entries), "
                    "difference %ld kB; target < 1024 kB %s\n",
                    benchKb, benchCount, fullKb, fullCount, fullKb - benchKb, met ? "ok" : "MISSED");
        missed = missed || !met;
    } else {
        std::printf("\nfull profile and peak memory check left out (--no-full)\n");
    }
    return missed ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--count-once") return CountOnce(args[1], args[2]);
    fs::path folder = ProgramFolder().parent_path() / "bench-data";
    bool withFull = true;
    bool makeDataOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--no-full") {
            withFull = false;
        } else if (args[i] == "--make-data") {
            makeDataOnly = true;
        } else {
            std::cerr << "usage: search_bench [--data FOLDER] [--no-full] [--make-data]\n";
            return 2;
        }
    }
    try {
        return Run(fs::absolute(folder), withFull, makeDataOnly);
    } catch (const std::exception& e) {
        std::cerr << "search_bench: " << e.what() << "\n";
        return 1;
    }
}
