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
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../searchlib/ScratchDir.h"
#include "KykbnDicClass.h"
#include "PosDicClass.h"
#include "TelHyphen.h"
#include "addressmaster/Dictionaries.h"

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
// Numbers of the two-digit codes and of longer ones, with cities that share a code (the wards of one
// city) and codes that lie inside others (0721 in 072); the last ones answered right before.
const std::vector<TelCase>& TelCases() {
    static const std::vector<TelCase> cases = {
        {"0312345678", Join(kTokyoWards, {"13219"}), {"13201", "13361", "27127"}},  // 狛江市 is in 03; 八王子市 042, 大島町 04992
        {"0332345678", kTokyoWards, {"13201"}},
        {"0662345678", Join(kOsakaWards, {"27209"}), {"27141", "27214", "13101"}},  // 守口市 too; 堺市 072, 富田林市 0721
        {"0612345678", kOsakaWards, {}},
        {"0722345678", {"27141", "27142"}, {"27214", "27127"}},  // 堺市's wards share 072
        {"0442345678", {"14131", "14132", "14133"}, {}},         // 川崎市's wards share 044
        {"0426234567", {"13201"}, {"13101", "13219"}},
        {"0721234567", {"27214"}, {"27141"}},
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

// The area code of each city, as the dictionary's C records give it.
std::map<std::string, std::string> AreaCodes(const fs::path& lunaro) {
    std::map<std::string, std::string> out;
    std::ifstream in(lunaro, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("C\t")) continue;
        const std::size_t a = line.find('\t', 2), b = line.find('\t', a + 1), c = line.find('\t', b + 1), d = line.find('\t', c + 1);
        out[line.substr(2, a - 2)] = line.substr(c + 1, d - c - 1);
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
        // Every city of the number's area, none of another: the area of its longest code.
        std::string code;
        for (const auto& [jis, area] : areas)
            if (std::string_view(c.number).starts_with(area) && area.size() > code.size()) code = area;
        Codes area;
        for (const auto& [jis, a] : areas)
            if (a == code) area.insert(jis);
        EXPECT_EQ(got, area) << "area code " << code;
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
    static std::string Bin() {
        const char* bin = std::getenv("QV_BIN_DIR");
        return bin ? std::string(bin) + "/" : std::string();
    }
};

TEST_F(DictionaryAnswers, RealRowsOfThePostalTable) {
    const char* source = std::getenv("QV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    using namespace addressmaster;
    const Master m = BuildMaster(ReadPostalTable(fs::path(source) / "tests/dictionaries/data/postal"), {}, {});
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
