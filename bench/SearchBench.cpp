// The search library against SQLite on the bench profile (1,000,000 generated entries).
//
//   search_bench [--data FOLDER] [--no-full]
//
// Makes the bench profile's data and its SQLite table when absent (SearchData.h), loads
// Zelmot17.so from its own folder as the program does, asks both sides the same questions, and
// prints for each the median of 5 warm runs (one run first to warm the caches), the ratio and the
// target. It stops with status 1 when the two sides count differently. Last, the peak memory of a
// fresh process running one whole-country count on bench and on full (made when absent, about
// 6,000,000 entries; --no-full leaves this out). Status 3 when a target is missed, else 0.
//
// FOLDER defaults to bench-data beside the program folder (build/bench-data).
#include "SearchData.h"

#include "dirgen/Generator.h"
#include "SjisLiteral.h"
#include "ZelmotRecords.h"

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qv::text::Sjis;

namespace {

fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class Zelmot {
public:
    Zelmot() {
        const fs::path lib = ProgramFolder() / "Zelmot17.so";
        handle_ = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(std::string("cannot load ") + lib.string() + ": " + ::dlerror());
        count = Bind<CorpSearchAreaCountFunc>("corp_search_area_count");
        search = Bind<CorpSearchAreaFunc>("corp_search_area");
        tel = Bind<CorpSearchTelFunc>("corp_search_tel");
    }
    ~Zelmot() { ::dlclose(handle_); }
    Zelmot(const Zelmot&) = delete;
    Zelmot& operator=(const Zelmot&) = delete;

    CorpSearchAreaCountFunc count;
    CorpSearchAreaFunc search;
    CorpSearchTelFunc tel;

private:
    template <typename F>
    F Bind(const char* name) {
        auto f = reinterpret_cast<F>(::dlsym(handle_, name));
        if (!f) throw std::runtime_error(std::string("Zelmot17.so does not export ") + name);
        return f;
    }
    void* handle_ = nullptr;
};

void Copy(char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

std::string Folder(const fs::path& p) { return p.string() + "/"; }

// An area request over the whole data with the benchmark's filters.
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

private:
    sqlite3_stmt* stmt_ = nullptr;
};

struct Timing {
    double ms = 0;
    std::int64_t count = 0;
};

// One run to warm the caches, then the median of 5; every run must give the same count.
Timing Median(const std::function<std::int64_t()>& run) {
    Timing t;
    t.count = run();
    std::array<double, 5> ms{};
    for (double& m : ms) {
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t n = run();
        m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (n != t.count) throw std::runtime_error("a question gave " + std::to_string(n) + " and " + std::to_string(t.count));
    }
    std::sort(ms.begin(), ms.end());
    t.ms = ms[2];
    return t;
}

struct Row {
    explicit Row(std::string q) : question(std::move(q)) {}
    std::string question;
    Timing ours, sqlite;
    std::string target;
    bool met = true;
};

bool missed = false;

void Print(const Row& r) {
    char ratio[32] = "";
    if (r.ours.ms > 0) {
        const double x = r.sqlite.ms / r.ours.ms;
        std::snprintf(ratio, sizeof ratio, x >= 1 ? "%.1fx" : "%.2fx", x);
    }
    std::printf("%-52s %9lld %10.3f %10.3f %8s  %-10s %s\n", r.question.c_str(), static_cast<long long>(r.ours.count),
                r.ours.ms, r.sqlite.ms, ratio, r.target.c_str(), r.met ? "ok" : "MISSED");
    std::fflush(stdout);
    missed = missed || !r.met;
}

void CheckCounts(const Row& r, const fs::path& folder) {
    if (r.ours.count == r.sqlite.count) return;
    std::fprintf(stderr,
                 "search_bench: \"%s\": the library counts %lld, SQLite %lld; stopped.\n"
                 "(Data of an older generator? Remove %s and run again.)\n",
                 r.question.c_str(), static_cast<long long>(r.ours.count), static_cast<long long>(r.sqlite.count),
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
    const std::int32_t rc = z.count(&r, &count, 10000, nullptr);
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

int Run(const fs::path& folder, bool withFull) {
    using qv::dirgen::FindProfile;
    const auto data = qv::bench::EnsureProfileData(*FindProfile("bench"), folder, true);
    Zelmot z;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(data.database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + data.database.string());
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, sqlite3_close);

    // Other work on the machine slows both sides: the load average says how far to trust a run.
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("Search library against SQLite: profile bench, data %s, load average %s\n", folder.string().c_str(),
                load.substr(0, load.find(' ')).c_str());
    std::printf("%-52s %9s %10s %10s %8s  %-10s\n", "question (median of 5 warm runs)", "count", "ours ms", "SQLite ms",
                "ratio", "target");

    // Whole-country counts: kinds 0 and 3, stock companies, first published 2000-2010.
    const std::string filters =
        "SELECT count(*) FROM e WHERE kind IN (0,3) AND (form IN (1,2) OR instr(nname, ?1) > 0) AND month BETWEEN 200001 AND 201012";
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
         " AND (instr(aname, ?2) > 0 OR instr(aname, ?3) > 0 OR instr(aname, ?4) > 0)"
         " AND instr(aname, ?5) = 0 AND instr(aname, ?6) = 0",
         4},
    };
    for (const CountCase& c : counts) {
        AreaQuestion q{"", 1 | 8, 1, "200001", "201012", c.include.empty() ? "" : Sjis(c.include + ","),
                       c.exclude.empty() ? "" : Sjis(c.exclude + ","), 0};
        TSearchNameLists lists{};
        const TAreaSearchRequest request = Request(q, data, lists);
        Statement stmt(db, filters + c.sqlKeywords);
        stmt.Blob(1, stock);
        int param = 2;
        for (const std::string& list : {c.include, c.exclude}) {
            for (std::size_t from = 0; from < list.size();) {
                const std::size_t comma = std::min(list.find(',', from), list.size());
                stmt.Blob(param++, qv::bench::NormaliseName(Sjis(list.substr(from, comma - from))));
                from = comma + 1;
            }
        }
        Row row{c.question};
        row.ours = Median([&] {
            std::int32_t n = 0;
            const std::int32_t rc = z.count(&request, &n, 10000, nullptr);
            if (rc != 0 && rc != 1) throw std::runtime_error("corp_search_area_count returned " + std::to_string(rc));
            return static_cast<std::int64_t>(n);
        });
        row.sqlite = Median([&] { return stmt.Run(true); });
        char target[32];
        std::snprintf(target, sizeof target, ">= %.0fx", c.minRatio);
        row.target = target;
        row.met = row.sqlite.ms >= c.minRatio * row.ours.ms;
        CheckCounts(row, folder);
        Print(row);
    }

    // The first page of the largest prefecture (Tokyo) with a keyword that about one name in
    // 1,000 holds.
    {
        AreaQuestion q{"13", 0, 0, "", "", Sjis(std::string(qv::dirgen::kRareWord) + ","), "", 200};
        TSearchNameLists lists{};
        const TAreaSearchRequest request = Request(q, data, lists);
        std::vector<TAreaSearchRow> rows(200);
        Statement stmt(db, "SELECT number FROM e WHERE area >= '13' AND area < '14' AND instr(nname, ?1) > 0 LIMIT 200");
        stmt.Blob(1, Sjis(qv::dirgen::kRareWord));
        Row row{"Tokyo, first 200-row page, keyword in 1 of 1,000"};
        row.ours = Median([&] {
            TAreaSearchCursor cursor{};
            std::int32_t n = 0;
            const std::int32_t rc = z.search(&request, rows.data(), &n, &cursor, 10000, nullptr);
            if (rc != 0 && rc != 1) throw std::runtime_error("corp_search_area returned " + std::to_string(rc));
            return static_cast<std::int64_t>(n);
        });
        row.sqlite = Median([&] { return stmt.Run(false); });
        row.target = "<= 15 ms";
        row.met = row.ours.ms <= 15;
        CheckCounts(row, folder);
        Print(row);
    }

    // Telephone search, warm, for a number of one entry and one of eight.
    for (const auto& [entries, limit] : {std::pair{1, 0.3}, std::pair{8, 1.0}}) {
        Statement pick(db, "SELECT number FROM e GROUP BY number HAVING count(*) = ?1 ORDER BY number LIMIT 1 OFFSET ?2");
        pick.Int(1, entries);
        pick.Int(2, entries == 1 ? 1000 : 0);
        const std::int64_t number = pick.Run(true);
        if (number == 0) throw std::runtime_error("the bench data hold no number of " + std::to_string(entries) + " entries");
        TTelSearchRequest request{};
        Copy(request.Tel, sizeof request.Tel, "0" + std::to_string(number));
        request.AddAffix = 1;
        Copy(request.DataPath, sizeof request.DataPath, Folder(data.dataRoot));
        Copy(request.DicPath, sizeof request.DicPath, Folder(data.dicFolder));
        std::array<TTelSearchResult, kTelResultSlots> results{};
        Statement stmt(db, "SELECT count(*) FROM e WHERE number = ?1");
        stmt.Int(1, number);
        Row row{"corp_search_tel 0" + std::to_string(number) + ", " + std::to_string(entries) + " entr" +
                (entries == 1 ? "y" : "ies")};
        row.ours = Median([&] {
            std::int32_t n = 0;
            const std::int32_t rc = z.tel(&request, results.data(), &n);
            if (rc != 0) throw std::runtime_error("corp_search_tel returned " + std::to_string(rc));
            return static_cast<std::int64_t>(n);
        });
        row.sqlite = Median([&] { return stmt.Run(true); });
        char target[32];
        std::snprintf(target, sizeof target, "<= %.1f ms", limit);
        row.target = target;
        row.met = row.ours.ms <= limit;
        CheckCounts(row, folder);
        Print(row);
    }

    // Peak memory of one whole-country count: it must not grow with the size of the data.
    if (withFull) {
        const auto full = qv::bench::EnsureProfileData(*FindProfile("full"), folder, false);
        std::int32_t benchCount = 0, fullCount = 0;
        const long benchKb = PeakMemory(data, benchCount);
        const long fullKb = PeakMemory(full, fullCount);
        const bool met = std::labs(fullKb - benchKb) < 1024;
        std::printf("peak memory of a whole-country count (VmHWM): bench %ld kB (%d entries), full %ld kB (%d entries), "
                    "difference %ld kB; target < 1024 kB %s\n",
                    benchKb, benchCount, fullKb, fullCount, fullKb - benchKb, met ? "ok" : "MISSED");
        missed = missed || !met;
    } else {
        std::printf("peak memory check left out (--no-full)\n");
    }
    return missed ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--count-once") return CountOnce(args[1], args[2]);
    fs::path folder = ProgramFolder().parent_path() / "bench-data";
    bool withFull = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--no-full") {
            withFull = false;
        } else {
            std::cerr << "usage: search_bench [--data FOLDER] [--no-full]\n";
            return 2;
        }
    }
    try {
        return Run(fs::absolute(folder), withFull);
    } catch (const std::exception& e) {
        std::cerr << "search_bench: " << e.what() << "\n";
        return 1;
    }
}
