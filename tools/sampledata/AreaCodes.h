// The one table of telephone area codes of the sample data. The hyphenation dictionary of the
// search library (DBHYP), the hyphenation stand-in of the program and the directory generator all
// derive from it, so every part of the system writes a number with the same groups.
//
// A Japanese fixed-line number has 10 digits: the area code (2 to 5 digits, its leading zero
// included), the local exchange (so that area code and exchange together have 6 digits) and a
// 4-digit subscriber number. Longer codes sit inside shorter ones (0422 inside 042, 01267 inside
// 0126); the longest code that begins a number is its area code. Mobile, IP-phone, free-dial and
// navigation numbers have fixed forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::sampledata {

enum class LineKind { Fixed, Mobile, IpPhone, FreeDial, Navigation };

struct AreaCode {
    std::string code;           // digits, leading zero included: "03", "0422", "01267", "090"
    LineKind kind = LineKind::Fixed;
    int length = 10;            // digits of a whole number with this code
    std::array<int, 3> groups;  // digits of each written group; a last group of 0 is not written
    std::vector<std::string> cities;  // JIS codes of the cities served ("13101"); fixed lines only
};

// The table, ascending by code. Built once; safe to call from any thread.
const std::vector<AreaCode>& AreaCodes();

// The entry of a number given as bare digits: the longest code that begins it among the codes
// for numbers of its length; nullptr when none does.
const AreaCode* FindAreaCode(std::string_view digits);

// The fixed-line code that serves a city (5-digit JIS code); nullptr when none does.
const AreaCode* AreaCodeOfCity(std::string_view cityCode);

// The number written in its groups ("03-1234-5678"); empty when no code of the table fits it.
std::string HyphenateNumber(std::string_view digits);

// The groups of the fixed-line numbers of the whole national numbering plan, as prefixes under
// longest-prefix matching (a prefix need not be an area code: "0829652" holds the numbers that
// begin with it). Made by tools/vornekdic/MakeNationalAreaCodes.
struct NationalPrefix {
    const char* prefix;  // digits, the leading zero included
    std::array<int, 3> groups;
};
const std::vector<NationalPrefix>& NationalPrefixes();

// The dictionary of the hyphenation library Vornek.so (format in outside/Vornek/Vornek.cpp): one
// line per code, "code length group group group", after a comment line naming the source; then
// the national prefixes, so that a number the user keeps from anywhere in the country is written
// in its groups, except those that lie within a fixed-line code of codes: the numbers of the
// sample directory keep the groups the search library gives them.
std::string VornekDictionaryText(const std::vector<AreaCode>& codes, std::string_view source);

// The table as the hyphenation dictionary needs it: for the five digits that follow the leading
// zero of a 10-digit fixed-line number, the length of its area code. Each entry starts a run of
// five-digit values with the same length, which lasts up to the next entry; a length of 0 marks
// values that no code covers. Ascending by value.
struct HyphenRun {
    std::uint32_t value = 0;  // 0 to 99999
    int codeLength = 0;       // digits of the area code, its leading zero included; 0 = none
};
std::vector<HyphenRun> HyphenRuns();

}  // namespace qv::sampledata
