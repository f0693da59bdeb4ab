// The dictionary wrappers as the program uses them, over the dictionaries in the program's Dic/
// folder (the full address master when ./run.sh or scripts/make-address-master.sh has written it):
// each lookup loads the library, constructs the wrapper, makes one lookup and destroys it again.
// 1,000 different postal codes and 1,000 different address texts, spread over the whole file, and
// a telephone number of each run of exchanges.
// Prints the median and 99th percentile of each (target: both <= 5 ms), and the very first call of
// the process apart, which reads the library's data file once (the libraries stay mapped, so
// their data are read once per process).
// Then the first lookup of each dictionary library (Pamuro, Lunaro, Mebrix, Koduna, Tirvane,
// Sokelt) as a user meets it: in a new process each time, the library loaded, its data file read
// and one lookup answered; the median of 7 such processes per library beside the target of 30 ms.
//
//     dictionary_bench [PROGRAM-FOLDER]     (default: the folder of this program)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AdrsDicClass.h"
#include "ConAdrsDicClass.h"
#include "Folders.h"
#include "KanaAdrsDic.h"
#include "KykbnDicClass.h"
#include "PosDicClass.h"
#include "Sokelt.h"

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

// The time of one call of lookup in a new process that has loaded no dictionary yet, in ms; a
// negative figure when the lookup failed.
double FirstCallInNewProcess(const std::function<bool()>& lookup) {
    int pipe[2];
    if (::pipe(pipe) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const auto t0 = Clock::now();
        const bool ok = lookup();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!ok) ms = -1;
        [[maybe_unused]] const ssize_t n = ::write(pipe[1], &ms, sizeof ms);
        ::_exit(0);
    }
    ::close(pipe[1]);
    double ms = -1;
    if (child < 0 || ::read(pipe[0], &ms, sizeof ms) != sizeof ms) ms = -1;
    ::close(pipe[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return ms;
}

void PrintFirstCalls(const char* what, const std::function<bool()>& lookup) {
    constexpr double kTarget = 30;
    std::vector<double> ms;
    for (int i = 0; i < 7; ++i) ms.push_back(FirstCallInNewProcess(lookup));
    std::sort(ms.begin(), ms.end());
    if (ms.front() < 0) {
        std::printf("first lookup, %-36s failed\n", what);
        return;
    }
    const double median = ms[ms.size() / 2];
    std::printf("first lookup, %-36s median %6.1f ms (min %.1f, max %.1f) (target <= %.0f ms) %s\n", what, median, ms.front(),
                ms.back(), kTarget, median <= kTarget ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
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

    // The first lookups, before this process has loaded any dictionary.
    const std::string town = towns[towns.size() / 2][1] + towns[towns.size() / 2][2];
    PrintFirstCalls("kana addresses (Pamuro.so)", [&] {
        qv::TKanaAdrsSearch s(bin, dic);
        return s.SearchCities(13, 1000) == 0;
    });
    PrintFirstCalls("telephone number (Lunaro.so)", [&] {
        qv::TKykbnSearch s(bin, dic);
        return !numbers.empty() && s.Search(numbers[numbers.size() / 2]) == 0 && s.SelectCity(0) == 0;
    });
    PrintFirstCalls("postal code (Mebrix.so)", [&] {
        qv::TPosSearch s(bin, dic);
        return s.Search(postal[postal.size() / 2]) == 0 && s.SelectCity(0, 0) == 0;
    });
    PrintFirstCalls("address text (Koduna.so)", [&] {
        qv::TAdrsSearch s(bin, dic);
        return s.Search(address[address.size() / 2]) == 0 && s.SelectCity(0, 0) == 0;
    });
    PrintFirstCalls("address continuation (Tirvane.so)", [&] {
        qv::TContinualAdrsSearch s(bin, dic);
        return s.Search(address[address.size() / 2]) == 0 && s.GetResult(false) != nullptr;
    });
    PrintFirstCalls("address code (Sokelt.so)", [&] {
        if (qv::LoadSokelt(bin) != qv::kSokeltLoaded) return false;
        qv::TSokeltRecord rec{};
        const bool found = qv::SokeltLookup(town, rec, dic) == 0;
        qv::FreeSokelt();
        return found;
    });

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
