// The dictionary wrappers as the program uses them, over the dictionaries in the program's Dic/
// folder (the full address master when ./run.sh or scripts/make-address-master.sh has written it):
// each lookup loads the library, constructs the wrapper, makes one lookup and destroys it again.
// 1,000 different postal codes and 1,000 different address texts, spread over the whole file, and
// a telephone number of each run of exchanges.
// Prints the median and 99th percentile of each (target: both <= 5 ms), and the very first call of
// the process apart, which reads the library's data file once (the libraries stay mapped, so
// their data are read once per process).
// Then the first lookup of each dictionary library (Pamuro, Lunaro, Mebrix, Koduna, Tirvane,
// Sokelt) as a user meets it: in a new process each time (this program started anew, so that
// nothing of this process's memory is copied into it), the library loaded, its data file read and
// one lookup answered; the median wall and processor time of 7 such processes per library beside
// the target of 30 ms, with the machine's load, as the machine may be shared.
//
//     dictionary_bench [PROGRAM-FOLDER]     (default: the folder of this program)
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dictionaries/AdrsDicClass.h"
#include "dictionaries/ConAdrsDicClass.h"
#include "platform/Folders.h"
#include "dictionaries/KanaAdrsDic.h"
#include "dictionaries/KykbnDicClass.h"
#include "dictionaries/PosDicClass.h"
#include "dictionaries/Sokelt.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::vector<std::string>> Records(const std::string& file, char kind) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2 || line[0] != kind || line[1] != '\t') continue;
        std::vector<std::string> f;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        out.push_back(std::move(f));
    }
    return out;
}

// 1,000 entries spread evenly over the list.
template <typename T>
std::vector<T> Spread(const std::vector<T>& all, std::size_t n = 1000) {
    std::vector<T> out;
    for (std::size_t i = 0; i < n && !all.empty(); ++i) out.push_back(all[i * all.size() / n]);
    return out;
}

struct Figures {
    double first = 0, median = 0, p99 = 0;
    int found = 0;
};

Figures Measure(const std::vector<std::string>& inputs, const std::function<bool(const std::string&)>& lookup) {
    std::vector<double> ms;
    Figures f;
    for (const std::string& in : inputs) {
        const auto t0 = Clock::now();
        f.found += lookup(in);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    if (ms.empty()) return f;
    f.first = ms.front();
    std::vector<double> rest(ms.begin() + 1, ms.end());
    std::sort(rest.begin(), rest.end());
    if (rest.empty()) rest = ms;
    f.median = rest[rest.size() / 2];
    f.p99 = rest[std::min(rest.size() - 1, rest.size() * 99 / 100)];
    return f;
}

void Print(const char* what, std::size_t n, const Figures& f) {
    const bool met = f.median <= 5 && f.p99 <= 5;
    std::printf("%-44s %4zu lookups (%d found): median %.3f ms, p99 %.3f ms (target <= 5, <= 5) %s; first call %.1f ms\n", what, n,
                f.found, f.median, f.p99, met ? "met" : "MISSED", f.first);
}

double Milliseconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The first lookups, one per library: what the child process runs.
const std::map<std::string, std::function<bool(const std::string& bin, const std::string& dic, const std::string& input)>>&
FirstLookups() {
    static const std::map<std::string, std::function<bool(const std::string&, const std::string&, const std::string&)>> lookups = {
        {"Pamuro", [](const std::string& bin, const std::string& dic, const std::string& input) {
             qv::TKanaAdrsSearch s(bin, dic);
             return s.SearchCities(std::stoi(input), 1000) == 0;
         }},
        {"Lunaro", [](const std::string& bin, const std::string& dic, const std::string& input) {
             qv::TKykbnSearch s(bin, dic);
             return s.Search(input) == 0 && s.SelectCity(0) == 0;
         }},
        {"Mebrix", [](const std::string& bin, const std::string& dic, const std::string& input) {
             qv::TPosSearch s(bin, dic);
             return s.Search(input) == 0 && s.SelectCity(0, 0) == 0;
         }},
        {"Koduna", [](const std::string& bin, const std::string& dic, const std::string& input) {
             qv::TAdrsSearch s(bin, dic);
             return s.Search(input) == 0 && s.SelectCity(0, 0) == 0;
         }},
        {"Tirvane", [](const std::string& bin, const std::string& dic, const std::string& input) {
             qv::TContinualAdrsSearch s(bin, dic);
             return s.Search(input) == 0 && s.GetResult(false) != nullptr;
         }},
        {"Sokelt", [](const std::string& bin, const std::string& dic, const std::string& input) {
             if (qv::LoadSokelt(bin) != qv::kSokeltLoaded) return false;
             qv::TSokeltRecord rec{};
             const bool found = qv::SokeltLookup(input, rec, dic) == 0;
             qv::FreeSokelt();
             return found;
         }},
    };
    return lookups;
}

// The child: one first lookup, its wall and processor time in ms on standard output.
int RunFirstLookup(char** argv) {
    const auto lookup = FirstLookups().find(argv[2]);
    if (lookup == FirstLookups().end()) return 2;
    const double wall = Milliseconds(CLOCK_MONOTONIC), cpu = Milliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const bool ok = lookup->second(argv[3], argv[4], argv[5]);
    std::printf("%.3f %.3f\n", Milliseconds(CLOCK_MONOTONIC) - wall, Milliseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
    return ok ? 0 : 1;
}

struct FirstCall {
    double wall = -1, cpu = -1;  // negative when the lookup failed
};

// One first lookup in a new process of this program.
FirstCall FirstCallInNewProcess(const std::string& library, const std::string& bin, const std::string& dic, const std::string& input) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = "/proc/self/exe", flag = "--first-lookup";
    std::vector<std::string> args = {self, flag, library, bin, dic, input};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const bool started = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[128];
    for (ssize_t n; started && (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 1;
    if (started) ::waitpid(child, &status, 0);
    FirstCall f;
    if (!started || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%lf %lf", &f.wall, &f.cpu) != 2) return {};
    return f;
}

std::string Load() {
    double load[3] = {};
    if (::getloadavg(load, 3) != 3) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", load[0], load[1], load[2]);
    return text;
}

void PrintFirstCalls(const char* what, const std::string& library, const std::string& bin, const std::string& dic,
                     const std::string& input) {
    constexpr double kTarget = 30;
    std::vector<double> wall, cpu;
    for (int i = 0; i < 7; ++i) {
        const FirstCall f = FirstCallInNewProcess(library, bin, dic, input);
        if (f.wall < 0) {
            std::printf("first lookup, %-36s failed\n", what);
            return;
        }
        wall.push_back(f.wall);
        cpu.push_back(f.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    const double median = wall[wall.size() / 2];
    std::printf("first lookup, %-36s median %5.1f ms wall (min %.1f, max %.1f), %5.1f ms processor (target <= %.0f ms) %s\n",
                what, median, wall.front(), wall.back(), cpu[cpu.size() / 2], kTarget, median <= kTarget ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--first-lookup") return RunFirstLookup(argv);
    const std::string bin = argc > 1 ? std::string(argv[1]) + "/" : qv::folders::ProgramFolder().string() + "/";
    const std::string dic = bin + "Dic/";
    const auto towns = Records(dic + "Mebrix.dat", 'T');
    const auto prefectures = Records(dic + "Tirvane.dat", 'P');
    const auto cities = Records(dic + "Tirvane.dat", 'C');
    if (towns.empty() || cities.empty()) {
        std::fprintf(stderr, "dictionary_bench: no dictionaries in %s\n", dic.c_str());
        return 1;
    }
    std::printf("dictionaries in %s: %zu towns, %zu cities\n", dic.c_str(), towns.size(), cities.size());

    std::vector<std::string> postal;
    for (const auto& t : Spread(towns)) postal.push_back(t[3]);

    // Address texts as typed: prefecture, city and town names of towns spread over the file.
    std::vector<std::string> address;
    {
        const auto all = Records(dic + "Tirvane.dat", 'T');
        std::map<std::string, std::string> cityText;
        std::map<int, std::string> prefName;
        for (const auto& p : prefectures) prefName[std::stoi(p[1])] = p[2];
        for (const auto& c : cities) cityText[c[1]] = prefName[std::stoi(c[1].substr(0, 2))] + c[2];
        for (const auto& t : Spread(all)) address.push_back(cityText[t[1]] + t[4]);
    }

    // Telephone numbers: one in each city's run of exchanges (Lunaro.dat, A records).
    std::vector<std::string> numbers;
    for (const auto& a : Spread(Records(dic + "Lunaro.dat", 'A'))) numbers.push_back("0" + a[2] + "6789");

    // The first lookups, each in a process that has loaded no dictionary yet.
    const std::string town = towns[towns.size() / 2][1] + towns[towns.size() / 2][2];
    std::printf("load average before the first lookups: %s\n", Load().c_str());
    PrintFirstCalls("kana addresses (Pamuro.so)", "Pamuro", bin, dic, "13");
    if (!numbers.empty()) PrintFirstCalls("telephone number (Lunaro.so)", "Lunaro", bin, dic, numbers[numbers.size() / 2]);
    PrintFirstCalls("postal code (Mebrix.so)", "Mebrix", bin, dic, postal[postal.size() / 2]);
    PrintFirstCalls("address text (Koduna.so)", "Koduna", bin, dic, address[address.size() / 2]);
    PrintFirstCalls("address continuation (Tirvane.so)", "Tirvane", bin, dic, address[address.size() / 2]);
    PrintFirstCalls("address code (Sokelt.so)", "Sokelt", bin, dic, town);
    std::printf("load average after the first lookups: %s\n", Load().c_str());

    Print("postal code (TPosSearch, Mebrix.so)", postal.size(), Measure(postal, [&](const std::string& code) {
              qv::TPosSearch s(bin, dic);
              return s.Search(code) == 0 && s.SelectCity(0, 0) == 0;
          }));
    Print("address text (TAdrsSearch, Koduna.so)", address.size(), Measure(address, [&](const std::string& text) {
              qv::TAdrsSearch s(bin, dic);
              return s.Search(text) == 0 && s.SelectCity(0, 0) == 0;
          }));
    Print("address continuation (TContinualAdrsSearch)", address.size(), Measure(address, [&](const std::string& text) {
              qv::TContinualAdrsSearch s(bin, dic);
              return s.Search(text) == 0 && s.GetResult(false) != nullptr;
          }));
    Print("telephone number (TKykbnSearch, Lunaro.so)", numbers.size(), Measure(numbers, [&](const std::string& number) {
              qv::TKykbnSearch s(bin, dic);
              return s.Search(number) == 0 && s.SelectCity(0) == 0;
          }));
    return 0;
}
