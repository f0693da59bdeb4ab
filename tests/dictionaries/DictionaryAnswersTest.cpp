// What the telephone-prefix and postal-code dictionaries answer for real numbers and postal codes,
// through the program's wrappers and the built libraries: over a master made from a small fixture
// of real rows of the national postal table (data/postal, in the package's own JSON form), and over
// the full address master where the build has made it. A number lists every city of its area code;
// an old 5-digit postal code lists the cities of the 7-digit codes that begin with it, nothing
// more.
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/searchlib/ScratchDir.h"
#include "dictionaries/KykbnDicClass.h"
#include "dictionaries/PosDicClass.h"
#include "app/shared/TelHyphen.h"
#include "tests/support/TestFolders.h"
#include "tools/addressmaster/Dictionaries.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Codes = std::set<std::string>;

Codes Range(int first, int last, int prefecture) {
    Codes out;
    for (int c = first; c <= last; ++c) {
        char jis[8];
        std::snprintf(jis, sizeof jis, "%02d%03d", prefecture, c);
        out.insert(jis);
    }
    return out;
}

// The 23 wards of Tokyo, and the 24 wards of Osaka city (27102 to 27128 but for the numbers that
// were never given or went with merged wards).
const Codes kTokyoWards = Range(101, 123, 13);
const Codes kOsakaWards = [] {
    Codes out = Range(102, 128, 27);
    for (const char* gone : {"27105", "27110", "27112"}) out.erase(gone);
    return out;
}();

Codes Join(Codes a, const Codes& b) {
    a.insert(b.begin(), b.end());
    return a;
}

struct TelCase {
    const char* number;
    Codes includes, excludes;
};
// Numbers of two- to five-digit codes with the cities of their areas, as the numbering plan gives
// them: cities that share a code (the wards of one city), codes that lie inside others (0422 in
// 042, 0721 in 072), cities split between areas, listed under each (調布市: 042, 03 and 0422), and
// areas whose numbers begin with the digits of a longer code (04-29xx of 所沢市 begins as 042 does).
const std::vector<TelCase>& TelCases() {
    static const std::vector<TelCase> cases = {
        // 狛江市, and the 03 parts of 三鷹市 and 調布市; not the Tama cities of 042 and 0422.
        {"0312345678", Join(kTokyoWards, {"13219", "13204", "13208"}), {"13201", "13203", "13209", "13361", "27127"}},
        {"0332345678", kTokyoWards, {"13201"}},
        {"0426234567", {"13201", "13209", "13208", "13210", "13219", "13229"}, {"13101", "13203", "11208"}},
        {"0422345678", {"13203", "13204", "13208", "13210", "13229"}, {"13101", "13201", "13209"}},
        {"0429981234", {"11208"}, {"13201", "13209"}},  // 所沢市's 04-2998, not 042's Tama cities
        {"0471631234", {"12217"}, {"13101"}},           // 柏市's 04-7163
        {"0470921234", {"12223"}, {}},                  // 鴨川市's 04-7092
        {"0112345678", {"01101", "01102", "01217", "01234", "01423"}, {"01203", "01210", "01235"}},
        {"0126712345", {"01222", "01210"}, {"01101"}},  // 01267: 三笠市 and a street of 岩見沢市
        {"0154821234", {"01665"}, {"01206"}},           // 弟子屈町's 015-482, not 釧路市's 0154
        {"0662345678", Join(kOsakaWards, {"27203", "27209", "27212"}), {"27141", "27214", "13101"}},
        {"0612345678", kOsakaWards, {}},
        {"0722345678", {"27141", "27142", "27212", "27214"}, {"27127", "27209"}},  // 堺市's wards share 072
        {"0442345678", {"14131", "14132", "14133", "13209"}, {"13101"}},
        {"0721234567", {"27214"}, {"27141"}},
        {"0522345678", {"23101", "23106", "23222", "23230", "23233"}, {"23204"}},
        {"0922345678", {"40131", "40133", "40218"}, {"40101", "40220"}},
        {"0499223456", {"13361"}, {"13101"}},
        {"0888234567", {"39201"}, {}},
    };
    return cases;
}

struct PostalCase {
    const char* code;
    Codes includes;
    bool only;  // nothing but the cities included
};
const std::vector<PostalCase>& PostalCases() {
    static const std::vector<PostalCase> cases = {
        {"78180", {"39201"}, true},  // 高知市 alone, not the offices of the cities around it
        {"7818010", {"39201"}, true},
        {"1000001", {"13101"}, true},
        {"5300001", {"27127"}, true},
        {"100", {"13101", "13361"}, false},  // an old 3-digit code: 千代田区 and the islands
    };
    return cases;
}

// The areas of each city, as the dictionary's C records give them (codes separated by commas, an
// area perhaps with a hyphen and the first digits of its exchanges).
std::map<std::string, std::vector<std::string>> AreaCodes(const fs::path& lunaro) {
    std::map<std::string, std::vector<std::string>> out;
    std::ifstream in(lunaro, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("C\t")) continue;
        const std::size_t a = line.find('\t', 2), b = line.find('\t', a + 1), c = line.find('\t', b + 1), d = line.find('\t', c + 1);
        std::stringstream areas(line.substr(c + 1, d - c - 1));
        for (std::string area; std::getline(areas, area, ',');) out[line.substr(2, a - 2)].push_back(area);
    }
    return out;
}

Codes CitiesOfNumber(TKykbnSearch& s, const std::string& number) {
    Codes out;
    if (s.Search(number) != 0) return out;
    for (int i = 0; i < s.GetCityCount(); ++i) out.insert(std::string(dicapi::FieldText(s.GetCity(i)->Code)));
    return out;
}

Codes CitiesOfPostal(TPosSearch& s, const std::string& code) {
    Codes out;
    if (s.Search(code) != 0) return out;
    for (int i = 0; i < s.GetCityCount(); ++i) out.insert(std::string(dicapi::FieldText(s.GetCity(i)->Code)));
    return out;
}

std::string Listed(const Codes& c) {
    std::string out;
    for (const auto& s : c) out += s + " ";
    return out;
}

// The codes of wanted that got lacks.
std::string Missing(const Codes& wanted, const Codes& got) {
    Codes missing;
    for (const auto& jis : wanted)
        if (!got.contains(jis)) missing.insert(jis);
    return Listed(missing);
}

// Every case over the dictionaries of a folder.
void CheckAnswers(const std::string& bin, const std::string& dic) {
    const auto areas = AreaCodes(fs::path(dic) / "Lunaro.dat");
    ASSERT_FALSE(areas.empty()) << dic;
    TKykbnSearch tel(bin, dic);
    for (const TelCase& c : TelCases()) {
        SCOPED_TRACE(c.number);
        const Codes got = CitiesOfNumber(tel, c.number);
        EXPECT_EQ(Missing(c.includes, got), "") << "listed: " << Listed(got);
        for (const auto& jis : c.excludes) EXPECT_FALSE(got.contains(jis)) << jis << " listed";
        // Every city of the number's area, none of another: the area whose digits (its code and
        // the exchange digits after its hyphen) are the longest to begin the number.
        std::string longest, prefix;
        for (const auto& [jis, list] : areas)
            for (const auto& area : list) {
                std::string digits = area;
                std::erase(digits, '-');
                if (std::string_view(c.number).starts_with(digits) && digits.size() > prefix.size()) {
                    longest = area;
                    prefix = digits;
                }
            }
        Codes area;
        for (const auto& [jis, list] : areas)
            if (std::find(list.begin(), list.end(), longest) != list.end()) area.insert(jis);
        EXPECT_EQ(got, area) << "area " << longest;
    }
    // No city has the code 020 or 0120.
    for (const char* none : {"0200000000", "0120123456"}) EXPECT_EQ(tel.Search(none), 8) << none;

    TPosSearch pos(bin, dic);
    for (const PostalCase& c : PostalCases()) {
        SCOPED_TRACE(c.code);
        const Codes got = CitiesOfPostal(pos, c.code);
        if (c.only)
            EXPECT_EQ(got, c.includes) << Listed(got);
        else
            EXPECT_EQ(Missing(c.includes, got), "") << "listed: " << Listed(got);
    }
}

class DictionaryAnswers : public ::testing::Test {
protected:
    void TearDown() override { FinalizeHyphenDll(); }
    static std::string Bin() { return test_folders::Program().string() + "/"; }
};

TEST_F(DictionaryAnswers, RealRowsOfThePostalTable) {
    using namespace addressmaster;
    const Master m = BuildMaster(ReadPostalTable(test_folders::Source() / "tests/dictionaries/data/postal"), {}, {});
    ASSERT_EQ(CheckMaster(m), std::vector<std::string>{});
    testing::ScratchDir dir;
    WriteAllDictionaries(m, {}, dir.Path() / "Dic");
    ASSERT_EQ(CheckAgreement(dir.Path() / "Dic"), std::vector<std::string>{});
    CheckAnswers(Bin(), dir.Folder() + "Dic/");
}

// The full master is made by scripts/make-address-master.sh (run.sh runs it); a plain build has none.
TEST_F(DictionaryAnswers, TheFullAddressMaster) {
    const std::string dic = Bin() + "Dic/";
    std::ifstream master(dic + "AddressMaster.txt", std::ios::binary);
    std::size_t towns = 0;
    for (std::string line; std::getline(master, line);) towns += line.starts_with("T\t");
    if (towns < 100'000)
        GTEST_SKIP() << "the full address master is not in " << dic << " (scripts/make-address-master.sh " << Bin()
                     << " writes it)";
    CheckAnswers(Bin(), dic);
}

}  // namespace
}  // namespace qv
