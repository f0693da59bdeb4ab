// Writes tools/sampledata/NationalAreaCodes.inc, the groups of every fixed-line number of the
// national numbering plan, from the Japanese metadata of libphonenumber (Debian's libphonenumber-dev;
// the table in the repository was made with 8.12.57): MakeNationalAreaCodes > NationalAreaCodes.inc.
//
// Each 10-digit number 0 + six digits + "123" is written in its national form; a fixed-line number
// comes out as 2-4-4, 3-3-4, 4-2-4 or 5-1-4 groups (service numbers in other forms, and numbers
// that cannot be had, are left out). The six-digit prefixes are then folded into few prefixes under
// longest-prefix matching: a prefix is written only where its groups differ from those of the
// prefix that holds it.
#include <phonenumbers/phonenumberutil.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

using Groups = std::string;  // "3 3 4"
std::map<std::string, std::map<Groups, int>> gCount;  // prefix after the 0 -> groups -> numbers

constexpr const char* kNotFixed = "-";  // no fixed-line number (a service, or unassigned)

void Fold(const std::string& prefix, const Groups& inherited) {
    const std::map<Groups, int>& counts = gCount[prefix];
    const bool someNotFixed = counts.count(kNotFixed) > 0;
    Groups best;
    int most = -1, kinds = 0;
    for (const auto& [g, n] : counts) {
        if (g == kNotFixed) continue;
        ++kinds;
        if (n > most) best = g, most = n;
    }
    if (kinds == 0) return;
    Groups mine = inherited;
    // A prefix that also holds numbers of no fixed line is not written: its fixed ranges are, one
    // by one, so that a number nobody can have stays unhyphenated.
    if (!someNotFixed) {
        if (best != inherited) {
            std::printf("    {\"0%s\", %c, %c, %c},\n", prefix.c_str(), best[0], best[2], best[4]);
            mine = best;
        }
        if (kinds == 1) return;
    }
    for (char d = '0'; d <= '9'; ++d) Fold(prefix + d, mine);
}

}  // namespace

int main() {
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    const std::set<Groups> fixed = {"2 4 4", "3 3 4", "4 2 4", "5 1 4"};
    for (int v = 100000; v <= 999999; ++v) {
        PhoneNumber number;
        std::string written;
        if (util->Parse("0" + std::to_string(v) + "123", "JP", &number) == PhoneNumberUtil::NO_PARSING_ERROR)
            util->Format(number, PhoneNumberUtil::NATIONAL, &written);
        Groups g;
        int digits = 0;
        for (char c : written) {
            if (c == '-') {
                g += std::to_string(digits) + " ";
                digits = 0;
            } else if (c >= '0' && c <= '9') {
                ++digits;
            }
        }
        g += std::to_string(digits);
        if (!fixed.count(g)) g = kNotFixed;
        const std::string six = std::to_string(v);
        for (std::size_t n = 1; n <= six.size(); ++n) ++gCount[six.substr(0, n)][g];
    }
    std::printf("// Written by MakeNationalAreaCodes from the Japanese metadata of libphonenumber (Apache License 2.0).\n");
    for (char d = '1'; d <= '9'; ++d) Fold(std::string(1, d), "");
    return 0;
}
