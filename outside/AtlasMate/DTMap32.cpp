// DTMap32.so stand-in: the position of a telephone number, from the number table numbers.dat in
// the AtlasMate data folder (qv-install-standins writes it from the dictionaries' exchange runs).
//
// numbers.dat: CP932 text lines ending in LF. The first line is "# DTMap numbers 1"; every further
// line is one run of numbers, fields separated by one tab:
//     R  area code (with its leading 0)  first  last  latitude  longitude
// A number belongs to the run whose area code begins it and whose first and last (five digits
// each) hold the five digits after its leading zero; its position (ms, Tokyo datum) is the run's.
// A number of a known area code that no run holds gets the position of the first run of that code
// (code 1, a position near it).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "outside/AtlasMate/MeshScheme.h"
#include "outside/mapstandin/StandInLog.h"

using namespace atlasmate;

namespace {

struct Run {
    std::string area, first, last;
    long long latitude = 0, longitude = 0;
};

bool ReadRuns(const std::string& file, std::vector<Run>& runs) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line) || line != "# DTMap numbers 1") return false;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        if (f.size() != 6 || f[0] != "R") continue;
        Run r{f[1], f[2], f[3]};
        try {
            r.latitude = std::stoll(f[4]);
            r.longitude = std::stoll(f[5]);
        } catch (...) {
            continue;
        }
        runs.push_back(std::move(r));
    }
    return true;
}

int Answer(const char* tel, TDTMapAdrsResult* result, const char* dataFolder) {
    if (!tel || !result || !dataFolder) return kDTMapBadNumber;
    const std::string number(tel);
    if (number.size() < 10 || number.size() > 11 || number[0] != '0' ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return kDTMapBadNumber;
    std::vector<Run> runs;
    if (!ReadRuns(std::string(dataFolder) + "numbers.dat", runs)) return kDTMapWrongDisc;
    const std::string five = number.substr(1, 5);
    const Run* near = nullptr;
    const Run* found = nullptr;
    for (const Run& r : runs) {
        if (number.compare(0, r.area.size(), r.area) != 0) continue;
        if (!near) near = &r;
        if (r.first <= five && five <= r.last) {
            found = &r;
            break;
        }
    }
    const Run* at = found ? found : near;
    if (!at) return kDTMapNotFound;
    const TAtlasMeshPos m = MeshOf(at->latitude, at->longitude);
    char text[16];
    std::snprintf(text, sizeof text, "%04X%02X%02X", m.Primary, m.Sub1, m.Sub2);
    std::memcpy(result->Mesh, text, 8);
    std::snprintf(text, sizeof text, "%d", m.X);
    std::memcpy(result->X, text, std::strlen(text));
    std::snprintf(text, sizeof text, "%d", m.Y);
    std::memcpy(result->Y, text, std::strlen(text));
    return found ? kDTMapFound : kDTMapNearOnly;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int DTMapAdrs(const char* tel, TDTMapAdrsResult* result,
                                                                const char* dataFolder) {
    const int code = Answer(tel, result, dataFolder);
    qv::standin::AppendLog({"DTMap32", "DTMapAdrs", tel ? tel : "", std::to_string(code)});
    return code;
}
