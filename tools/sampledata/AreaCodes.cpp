/*
 * Merges two source lists, fixed-line codes with their cities and service codes, into one sorted
 * table that is built on first use. Number lookup picks the longest code that fits, hyphenation
 * cuts the digits by that entry's groups, and city lookup searches the entries' city lists. The
 * same table yields runs of code lengths for a dictionary, while the text dictionary is written
 * from a table the caller passes in, followed by national prefixes.
 */
#include "tools/sampledata/AreaCodes.h"

#include <algorithm>
#include <initializer_list>

namespace qv::sampledata {
namespace {

// Length and groups are worked out from the code in BuildAreaCodes. The cities must be spelled
// exactly as CityCode returns them.
struct FixedSource {
    const char* code;
    std::initializer_list<const char*> cities;
};

// Fixed-line codes of the cities of AddressSet.cpp. Some lie inside others (0422 in 042, 01267 in
// 0126, 0465 in 046, 0721 in 072, 0980 in 098), and some stand alone with no shorter code around
// them (0561 and 0565), as in the real numbering plan.
const std::initializer_list<FixedSource> kFixed = {
    {"011", {"01101", "01102"}},
    {"0123", {"01224"}},
    {"0126", {"01210"}},
    {"01267", {"01428", "01429"}},
    {"0138", {"01202"}},
    {"03", {"13101", "13104", "13113"}},
    {"042", {"13201", "13202"}},
    {"0422", {"13203", "13204"}},
    {"04992", {"13361"}},
    {"044", {"14131"}},
    {"045", {"14101", "14104"}},
    {"046", {"14212"}},
    {"0465", {"14206"}},
    {"052", {"23101", "23106"}},
    {"0561", {"23204"}},
    {"0565", {"23211"}},
    {"06", {"27127", "27128"}},
    {"072", {"27141"}},
    {"0721", {"27214"}},
    {"098", {"47201"}},
    {"0980", {"47209"}},
};

// Length and groups are spelled out, since 050 with 3, 4, 4 breaks the fixed-line rule of six
// digits before the last four. The groups must add up to the length.
struct ServiceSource {
    const char* code;
    LineKind kind;
    int length;
    std::array<int, 3> groups;
};

const std::initializer_list<ServiceSource> kServices = {
    {"050", LineKind::IpPhone, 11, {3, 4, 4}},
    {"0570", LineKind::Navigation, 10, {4, 2, 4}},
    {"070", LineKind::Mobile, 11, {3, 4, 4}},
    {"080", LineKind::Mobile, 11, {3, 4, 4}},
    {"0800", LineKind::FreeDial, 11, {4, 7, 0}},
    {"090", LineKind::Mobile, 11, {3, 4, 4}},
    {"0120", LineKind::FreeDial, 10, {4, 6, 0}},
};

std::vector<AreaCode> BuildAreaCodes() {
    std::vector<AreaCode> out;
    for (const auto& f : kFixed) {
        const int len = static_cast<int>(std::string_view(f.code).size());
        // Code and exchange share six digits: 03 gives 2, 4, 4 and 04992 gives 5, 1, 4.
        AreaCode a{f.code, LineKind::Fixed, 10, {len, 6 - len, 4}, {}};
        for (const char* c : f.cities) a.cities.emplace_back(c);
        out.push_back(std::move(a));
    }
    for (const auto& s : kServices) out.push_back(AreaCode{s.code, s.kind, s.length, s.groups, {}});
    // The sources are not in code order (0800 stands before 0120), while the header promises
    // ascending codes.
    std::sort(out.begin(), out.end(), [](const AreaCode& a, const AreaCode& b) { return a.code < b.code; });
    return out;
}

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const std::vector<AreaCode>& AreaCodes() {
    static const std::vector<AreaCode> table = BuildAreaCodes();
    return table;
}

const AreaCode* FindAreaCode(std::string_view digits) {
    if (!AllDigits(digits)) return nullptr;
    const AreaCode* best = nullptr;
    for (const auto& a : AreaCodes()) {
        if (a.length != static_cast<int>(digits.size()) || !digits.starts_with(a.code)) continue;
        // 0422123456 fits both 042 and 0422, and the longer code wins whatever the order of the
        // table.
        if (!best || a.code.size() > best->code.size()) best = &a;
    }
    return best;
}

const AreaCode* AreaCodeOfCity(std::string_view cityCode) {
    for (const auto& a : AreaCodes())
        if (std::find(a.cities.begin(), a.cities.end(), cityCode) != a.cities.end()) return &a;
    return nullptr;
}

std::string HyphenateNumber(std::string_view digits) {
    const AreaCode* a = FindAreaCode(digits);
    if (!a) return {};
    std::string out;
    std::size_t pos = 0;
    for (int g : a->groups) {
        // 0120123456 has groups 4, 6, 0 and becomes 0120-123456; without this stop a trailing
        // hyphen would be added.
        if (g == 0) break;
        if (pos > 0) out += '-';
        out += digits.substr(pos, static_cast<std::size_t>(g));
        pos += static_cast<std::size_t>(g);
    }
    return out;
}

const std::vector<NationalPrefix>& NationalPrefixes() {
    static const std::vector<NationalPrefix> table = {
#include "tools/sampledata/NationalAreaCodes.inc"
    };
    return table;
}

std::string VornekDictionaryText(const std::vector<AreaCode>& codes, std::string_view source) {
    std::string out = "# code length groups - written by ";
    out += source;
    out += "\n";
    auto line = [&out](std::string_view code, int length, const std::array<int, 3>& g) {
        out += std::string(code) + ' ' + std::to_string(length) + ' ' + std::to_string(g[0]) + ' ' +
               std::to_string(g[1]) + ' ' + std::to_string(g[2]) + '\n';
    };
    for (const auto& a : codes) line(a.code, a.length, a.groups);
    out += "# the national numbering plan outside the codes above\n";
    for (const NationalPrefix& n : NationalPrefixes()) {
        const std::string_view prefix = n.prefix;
        // A prefix is dropped only if it begins with a whole fixed-line code: 0422 goes when 042
        // is in codes, but 04 would stay.
        const bool covered = std::any_of(codes.begin(), codes.end(), [&](const AreaCode& a) {
            return a.kind == LineKind::Fixed && prefix.starts_with(a.code);
        });
        if (!covered) line(prefix, 10, n.groups);
    }
    return out;
}

std::vector<HyphenRun> HyphenRuns() {
    std::vector<HyphenRun> runs;
    int current = 0;  // values below the first run have no code
    // Starting at 10000 keeps to_string at five digits, so the prefix test needs no padding.
    for (std::uint32_t v = 10000; v <= 99999; ++v) {
        const std::string five = std::to_string(v);
        int len = 0;
        for (const auto& a : AreaCodes()) {
            if (a.kind != LineKind::Fixed) continue;
            const std::string_view afterZero = std::string_view(a.code).substr(1);
            if (five.starts_with(afterZero)) len = std::max(len, static_cast<int>(a.code.size()));
        }
        // 042 and 0422 give the runs 42000 with 3, 42200 with 4, 42300 with 3 again, and 43000
        // with 0.
        if (len != current) {
            runs.push_back({v, len});
            current = len;
        }
    }
    return runs;
}

}  // namespace qv::sampledata
