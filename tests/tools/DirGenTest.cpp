// The sample directory generator: the same seed gives the same bytes, the category file and
// folders, the number plan of the grown place set, and generated directories read back through
// the search library of this build (QV_BIN_DIR/Zelmot17.so).
#include "tools/dirgen/Categories.h"
#include "tools/dirgen/Generator.h"
#include "tools/dirgen/SampleDirectory.h"
#include "tools/sampledata/ScaledPlaces.h"

#include "platform/testing/FileBytes.h"
#include "tests/searchlib/LoadedZelmot.h"
#include "tests/searchlib/ScratchDir.h"
#include "searchlib/CorpAffix.h"
#include "platform/text/Cp932.h"
#include "platform/text/SjisLiteral.h"
#include "searchlib/include/ZelmotRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace qv::dirgen;
using qv::FileTree;
using qv::ReadFileBytes;
using qv::testing::ScratchDir;

namespace {

// Gives back a reference to the looked-up profile itself, so that &Tiny() can serve as a lasting
// test parameter below.
const Profile& Tiny() { return *FindProfile("tiny"); }

// A small directory of the grown place set: its own dictionaries, numbers of its plan.
const Profile kCountry{"country", 20'000, true, 200, 0.01};

// Spells the plan out by hand instead of asking Categories(), so the tests compare the generator
// with a second source. A code is main * 1000 + sub: category 18, sub 42 becomes 18042. The counts
// add up to 7 + 3 + 6 + 9 + 5 + 42 = 72.
std::set<int> ExpectedCategoryCodes() {
    std::set<int> codes;
    for (const auto& [main, subs] : std::map<int, int>{{13, 7}, {14, 3}, {15, 6}, {16, 9}, {17, 5}, {18, 42}})
        for (int sub = 1; sub <= subs; ++sub) codes.insert(main * 1000 + sub);
    return codes;
}

}  // namespace

// Writes three directories, two with one seed and one with the next seed, and compares them as
// maps from relative path to bytes.
TEST(SampleDirectory, TheSameSeedWritesTheSameBytesAndAnotherSeedOtherData) {
    ScratchDir a, b, c;
    for (const auto* dir : {&a, &b}) WriteSampleDirectory(Tiny(), kDefaultSeed, dir->Path() / "Quvarn215", dir->Path() / "Dic");
    WriteSampleDirectory(Tiny(), kDefaultSeed + 1, c.Path() / "Quvarn215", c.Path() / "Dic");

    // The tree starts at the scratch root, so the comparison covers the dictionaries in Dic as
    // well as the data folder.
    const auto first = FileTree(a.Path());
    EXPECT_EQ(first, FileTree(b.Path()));
    // One differing file is enough to show that the seed reaches the data. at() throws when the
    // file is absent, so a missing corpam also fails the test.
    EXPECT_NE(first.at("Quvarn215/corpam"), FileTree(c.Path()).at("Quvarn215/corpam"));
}

TEST(SampleDirectory, HoldsTheCommonFilesAndEveryCategoryFolderAndNothingElse) {
    ScratchDir dir;
    const fs::path root = dir.Path() / "Quvarn215";
    const WrittenDirectory written = WriteSampleDirectory(Tiny(), kDefaultSeed, root, dir.Path() / "Dic");
    EXPECT_EQ(written.entries, Tiny().entries);

    // The 21 files of the data root. The loop below adds 4 for each of the 72 categories, which
    // makes 21 + 288 = 309 names when the folder names are distinct.
    std::set<std::string> expected = {"corpai1", "corpai2", "corpai3", "corpam", "corpbi1", "corpbi2", "corpbm",
                                      "corpci1", "corpci2", "corpcm", "corpfti1", "corpfti2", "corpftm", "corpkm",
                                      "corpti1", "corpti2", "corptm", "corpfai1", "corpfai2", "corpfai3", "corpfam"};
    for (int code : ExpectedCategoryCodes())
        for (const char* f : {"corpai1", "corpai2", "corpai3", "corpam"}) expected.insert(CategoryFolderName(code) + "/" + f);
    std::set<std::string> files;
    // Collects names and ignores the bytes. Comparing whole sets then catches a surplus file as
    // well as a missing one.
    for (const auto& [name, bytes] : FileTree(root)) files.insert(name);
    EXPECT_EQ(files, expected);
    // The reported count covers the data root alone; the files in Dic are not part of it.
    EXPECT_EQ(written.files, expected.size());
    // Only the root and the dictionaries beside it: no temporary folder left behind.
    std::set<std::string> top;
    for (const auto& f : fs::directory_iterator(dir.Path())) top.insert(f.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"Dic", "Quvarn215"}));

    // A root that exists is never written over.
    EXPECT_THROW(WriteSampleDirectory(Tiny(), kDefaultSeed, root, dir.Path() / "Dic"), std::runtime_error);
    // The refused call must leave the number of files as it was before.
    EXPECT_EQ(files.size(), FileTree(root).size());
}

TEST(CategoryFile, ListsExactlyTheSeventyTwoSubCategoriesOneRunPerMainCategory) {
    ScratchDir dir;
    WriteCategoryFile(dir.Path());
    const std::string text = ReadFileBytes(dir.Path() / "dbctgry.dat");
    // The file on disk must equal the text built in memory. An ASSERT, because the parsing below
    // makes sense for that text alone.
    ASSERT_EQ(text, CategoryFileText());

    std::set<int> codes;
    std::vector<int> mains;
    std::map<int, std::string> mainNames;
    // Each pass cuts out one line and moves pos past its CRLF. A last line without CRLF makes find
    // return npos and stops the test.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "every line ends with CRLF";
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        // Has to come before the field loop, which steps by character length and needs whole
        // characters to do so.
        ASSERT_TRUE(qv::cp932::IsValid(line));
        // The reader counts the commas outside double-byte characters: exactly 3.
        std::vector<std::string> fields(1);
        // Starts with one empty field and opens another at each comma, so 3 commas give 4 fields
        // and two adjacent commas give an empty field. Stepping by whole characters keeps line[i]
        // on a first byte.
        for (std::size_t i = 0; i < line.size(); i += qv::cp932::CharLength(line, i)) {
            if (line[i] == ',')
                fields.emplace_back();
            else
                fields.back().append(line, i, qv::cp932::CharLength(line, i));
        }
        // Must stop the test on failure, since fields[0] to fields[3] are read next.
        ASSERT_EQ(fields.size(), 4u) << line;
        const int main = std::stoi(fields[0]);
        const int sub = std::stoi(fields[1]);
        // Turning the number back into text rejects leading zeros and trailing characters: "013"
        // parses as 13, but "13" is not equal to "013".
        EXPECT_EQ(std::to_string(main), fields[0]);
        EXPECT_EQ(std::to_string(sub), fields[1]);
        // insert reports false for a code already seen, so a repeated line fails here although the
        // final set would look the same.
        EXPECT_TRUE(codes.insert(main * 1000 + sub).second) << line;
        for (const std::string& name : {fields[2], fields[3]}) {
            EXPECT_FALSE(name.empty()) << line;
            // In valid CP932 a character takes one or two bytes, so the sizes agree only if all
            // take two. Three double-byte characters give 6 = 6; with one half-width among them
            // the size is 5.
            EXPECT_EQ(qv::cp932::CharCount(name) * 2, name.size()) << "double-byte names: " << line;
        }
        // Adds a main category whenever it differs from the previous line's. A category split into
        // two runs would appear twice, as in 13, 14, 13, and fail the comparison at the end.
        if (mains.empty() || mains.back() != main) mains.push_back(main);
        // emplace keeps the name from the category's first line; later lines are compared with
        // that one.
        const auto [it, added] = mainNames.emplace(main, fields[2]);
        EXPECT_EQ(it->second, fields[2]) << "one name per main category";
    }
    EXPECT_EQ(codes, ExpectedCategoryCodes());
    EXPECT_EQ(mains, (std::vector<int>{13, 14, 15, 16, 17, 18}));
}

// The grown place set's number plan: every exchange in use belongs to its own code (no longer
// code begins it), cities are small enough for the address-code dictionary and the telephone
// master, and the hyphenation table has the size of a national one.
TEST(LargePlaceSet, NumberPlanAndSizesStayWithinTheFormats) {
    using namespace qv::sampledata;
    const PlaceSet& set = LargePlaceSet();
    std::size_t largest = 0;
    for (const auto& p : set.prefectures)
        for (const auto& c : p.cities) largest = std::max(largest, c.towns.size());
    // Equality, not an upper bound: the largest city has to reach the limit exactly, so the set
    // exercises it.
    EXPECT_EQ(largest, kMaxTownKeysPerCity);
    EXPECT_LT(TownKeyCount(set), std::size_t{1} << 18) << "address rows of the telephone master";
    EXPECT_EQ(set.prefectures.size(), 47u);

    // The table is indexed by the five digits after a number's leading 0 and gives the length of
    // the area code, that 0 included.
    const auto lengths = CodeLengthTable(set.areaCodes);
    for (std::size_t i = 0; i < set.areaCodes.size(); ++i) {
        const AreaCode& code = set.areaCodes[i];
        // exchanges runs parallel to areaCodes. A code without cities may have no exchanges, but
        // one that serves a city needs at least one.
        if (!code.cities.empty()) {
            EXPECT_FALSE(set.exchanges[i].empty()) << code.code;
        }
        for (const std::uint32_t v : set.exchanges[i]) {
            char digits[8];
            // Pads to five digits, so an exchange value with leading zeros keeps its place: 3123
            // becomes "03123". The leading 0 of the number is put back for the comparison below.
            std::snprintf(digits, sizeof digits, "%05u", v);
            EXPECT_TRUE(("0" + std::string(digits)).starts_with(code.code)) << code.code << " " << v;
            // Looking the value up must lead back to this same code length. For code "03", value
            // 32345 has to give 2.
            EXPECT_EQ(lengths[v], code.code.size()) << code.code << " " << v;
            // digits lacks the leading 0, so this index is the first digit after the code: for
            // "03" and "32345" it is digits[1], '2'. A six-digit code would hit the terminating
            // zero and fail, so a code must leave room for an exchange digit.
            EXPECT_GE(digits[code.code.size() - 1], '2') << code.code << " " << v;
        }
        if (code.kind == LineKind::Fixed) {
            for (const char* service : {"0120", "0570", "0800", "0990", "0180", "050", "070", "080", "090"})
                EXPECT_FALSE(code.code.starts_with(service)) << code.code;
        }
    }
    const std::size_t records = HyphenRecords(set).size();
    EXPECT_GT(records, 19'000u);
    EXPECT_LT(records, 22'000u);
}

// Numbers, masks and names of generated directories, on both place sets.
TEST(Generator, NumbersFollowThePlanAndSharesAndMasksHaveTheirSizes) {
    for (const Profile* profile : {&Tiny(), &kCountry}) {
        SCOPED_TRACE(profile->name);
        // The length table and the code search below must use the set the profile was generated
        // from, or the numbers would be split by a foreign plan.
        const auto& set = profile->wholeCountry ? qv::sampledata::LargePlaceSet() : qv::sampledata::SamplePlaceSet();
        const auto lengths = qv::sampledata::CodeLengthTable(set.areaCodes);
        const GeneratedDirectory g = Generate(*profile);
        ASSERT_EQ(g.entries.size(), profile->entries);

        std::map<std::string, int> perNumber;
        int rare = 0;
        for (const auto& e : g.entries) {
            ++perNumber[e.tel];
            ASSERT_EQ(e.tel.size(), 10u);
            // The longest code that begins the number serves the entry's city.
            const std::size_t length = lengths[std::stoul(e.tel.substr(1, 5))];
            const auto code = std::find_if(set.areaCodes.begin(), set.areaCodes.end(),
                                           [&](const auto& a) { return a.code == e.tel.substr(0, length); });
            ASSERT_NE(code, set.areaCodes.end()) << e.tel;
            // The first five characters of the area code name the city, and that city must be
            // among those the code serves.
            EXPECT_NE(std::find(code->cities.begin(), code->cities.end(), e.areaCode.substr(0, 5)), code->cities.end())
                << e.tel << " " << e.areaCode;
            if (e.name.starts_with(qv::text::Sjis(kRareWord))) ++rare;
        }
        std::size_t shared = 0;
        for (const auto& [tel, n] : perNumber) {
            // Eight is also the most entries of one number that the directory writer accepts.
            EXPECT_LE(n, 8) << tel;
            // Counts numbers, not entries: with 3, 1, 1 and 2 entries per number, 2 of 4 are
            // shared and the part is 0.5.
            shared += n > 1;
        }
        const double part = static_cast<double>(shared) / static_cast<double>(perNumber.size());
        // The share is random, so it gets a band: for a target of 0.01 it must lie between 0.006
        // and 0.015.
        EXPECT_GT(part, profile->sharedNumbers * 0.6);
        EXPECT_LT(part, profile->sharedNumbers * 1.5);
        // About one company in 1,000 (groups and fax lines repeat its name).
        EXPECT_GT(rare, 0);
        EXPECT_LT(rare, static_cast<int>(profile->entries / 200));

        EXPECT_EQ(g.maskedNumbers.size(), profile->maskedNumbers);
        // A set drops duplicates, so equal sizes mean that no number is masked twice.
        EXPECT_EQ(std::set<std::string>(g.maskedNumbers.begin(), g.maskedNumbers.end()).size(), g.maskedNumbers.size());
        // A masked number must belong to an entry, otherwise masking it would hide nothing.
        for (const auto& m : g.maskedNumbers) EXPECT_TRUE(perNumber.contains(m)) << m;
    }
}

// Generated directories read through the library: counts by area, filter and category agree with
// the entries, and the telephone search finds every entry of a number, written with the groups of
// its own code and with the address of its code.
class GeneratedThroughLibrary : public ::testing::TestWithParam<const Profile*> {
protected:
    // Keeps the scratch folder together with the entries written to it, so the files last as long
    // as the data they are compared with.
    struct Written {
        ScratchDir dir;
        GeneratedDirectory generated;
    };
    // Builds a profile's directory on first use and keeps it for the rest of the run, so the tests
    // of one profile share it. The tests must therefore leave the folder unchanged.
    static Written& Data(const Profile& p) {
        static std::map<std::string, std::unique_ptr<Written>> cache;
        auto& slot = cache[p.name];
        if (!slot) {
            slot = std::make_unique<Written>();
            // Called without a seed while the directory is written with kDefaultSeed. The
            // comparisons depend on both giving the same entries.
            slot->generated = Generate(p);
            WriteSampleDirectory(p, kDefaultSeed, slot->dir.Path() / "Quvarn215", slot->dir.Path() / "Dic");
        }
        return *slot;
    }
    // Fills the two path fields of a request, each ending in a slash. sub selects a folder below
    // the data root and brings its own slash; the dictionary path stays the same. Taking the
    // arrays by reference makes sizeof yield 256 rather than a pointer's size.
    static void Folders(char (&data)[256], char (&dic)[256], const ScratchDir& dir, const std::string& sub = "") {
        std::snprintf(data, sizeof data, "%s/Quvarn215/%s", dir.Path().c_str(), sub.c_str());
        std::snprintf(dic, sizeof dic, "%s/Dic/", dir.Path().c_str());
    }
    qv::testing::LoadedZelmot lib_;
};

TEST_P(GeneratedThroughLibrary, CountsAgreeWithTheEntries) {
    const Profile& profile = *GetParam();
    const Written& w = Data(profile);
    const auto count = lib_.Bind<CorpSearchAreaCountFunc>("corp_search_area_count");
    const std::set<std::string> masked(w.generated.maskedNumbers.begin(), w.generated.maskedNumbers.end());

    struct Case {
        const char* what;
        const char* area;
        int kinds, form;
        int category;  // 0: the data root
    };
    // In the third case kinds 2 is the bit 1 << 1, so it selects telKind 1, and form 1 selects
    // corpForm 1 and 2.
    std::vector<Case> cases = {{"whole country", "", 0, 0, 0},
                               {"Tokyo", "13", 0, 0, 0},
                               {"fax lines of stock companies", "", 2, 1, 0}};
    for (const Category& c : Categories()) cases.push_back({"category", "", 0, 0, c.Code()});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.category));
        // The expected count comes from a plain scan of the entries, independent of the index
        // files the library reads. An empty area matches everything, and entries with a masked
        // number are left out.
        std::int32_t expected = 0;
        for (const auto& e : w.generated.entries) {
            const bool inCategory = c.category == 0 || std::find(e.categories.begin(), e.categories.end(), c.category) != e.categories.end();
            const bool kind = c.kinds == 0 || (c.kinds & (1 << e.telKind));
            // One form in the request covers two corpForm values, 2 * form - 1 and 2 * form: form
            // 1 takes 1 and 2, form 3 would take 5 and 6. Zero means no filter.
            const bool form = c.form == 0 || e.corpForm == 2 * c.form - 1 || e.corpForm == 2 * c.form;
            expected += inCategory && kind && form && e.areaCode.starts_with(c.area) && !masked.contains(e.tel);
        }
        // The request stores a pointer to this object, so it has to live until the call returns.
        TSearchNameLists lists{"", ""};
        TAreaSearchRequest r{};
        std::strcpy(r.AreaCode, c.area);
        r.Marker = 1;
        r.TelKindMask = c.kinds;
        r.CorpForm = c.form;
        r.NameLists = &lists;
        // A category is chosen through the data path alone; no field of the request carries its
        // code.
        Folders(r.DataPath, r.DicPath, w.dir, c.category ? CategoryFolderName(c.category) + "/" : "");
        // Starts at -1, which no expected count equals, so a call that leaves n untouched is
        // noticed.
        std::int32_t n = -1;
        ASSERT_EQ(count(&r, &n, 10000, nullptr), expected > 0 ? 0 : 1);
        EXPECT_EQ(n, expected);
        // Keeps a case from passing merely because both sides are zero.
        EXPECT_GT(expected, 0) << "every category has entries";
    }
}

TEST_P(GeneratedThroughLibrary, TelephoneSearchFindsEveryEntryOfANumberWithItsCodeAndAddress) {
    const Profile& profile = *GetParam();
    const Written& w = Data(profile);
    const auto tel = lib_.Bind<CorpSearchTelFunc>("corp_search_tel");
    const auto& set = profile.wholeCountry ? qv::sampledata::LargePlaceSet() : qv::sampledata::SamplePlaceSet();
    const auto lengths = qv::sampledata::CodeLengthTable(set.areaCodes);
    const std::set<std::string> masked(w.generated.maskedNumbers.begin(), w.generated.maskedNumbers.end());

    // Each list keeps the generated order, which the result's Index refers to. The pointers stay
    // valid because the cached entries are not changed.
    std::map<std::string, std::vector<const qv::dirwriter::DirectoryEntry*>> byNumber;
    for (const auto& e : w.generated.entries) byNumber[e.tel].push_back(&e);
    int checked = 0;
    // The counter is reached only for unmasked numbers with a single entry, so the 20th, 40th and
    // so on of those are searched.
    for (const auto& [number, entries] : byNumber) {
        // All numbers shared by several entries, every masked one, and a sample of the rest.
        if (entries.size() == 1 && !masked.contains(number) && ++checked % 20 != 0) continue;
        SCOPED_TRACE(number);
        TTelSearchRequest r{};
        std::strcpy(r.Tel, number.c_str());
        r.AddAffix = 1;
        Folders(r.DataPath, r.DicPath, w.dir);
        std::array<TTelSearchResult, kTelResultSlots> results{};
        std::int32_t n = 0;
        if (masked.contains(number)) {
            // A masked number has its own return value, 2, and its results are not looked at.
            EXPECT_EQ(tel(&r, results.data(), &n), 2);
            continue;
        }
        ASSERT_EQ(tel(&r, results.data(), &n), 0);
        // Stops before the loop, which reads n results and uses their Index as a subscript.
        ASSERT_EQ(n, static_cast<int>(entries.size()));
        const std::size_t codeLength = lengths[std::stoul(number.substr(1, 5))];
        // Code and exchange together fill the first six digits and the last four form their own
        // group. With code length 2, "0323456789" becomes "03-2345-6789"; with 4, "0467234567"
        // becomes "0467-23-4567".
        const std::string hyphenated = number.substr(0, codeLength) + "-" + number.substr(codeLength, 6 - codeLength) + "-" + number.substr(6);
        for (int i = 0; i < n; ++i) {
            // Finds the entry by the result's Index instead of its position, so the check does not
            // depend on the order of the results.
            const auto& e = *entries[static_cast<std::size_t>(results[i].Index)];
            EXPECT_STREQ(results[i].Tel, hyphenated.c_str());
            EXPECT_EQ(std::string(results[i].AdrsCode), e.areaCode + "000");
            // AddAffix was set in the request, so the name is expected with the affix for the
            // entry's corpForm.
            EXPECT_EQ(std::string(results[i].Name), zelmot::AppendCorpAffix(e.corpForm, e.name));
            EXPECT_EQ(std::string(results[i].Pos).size(), 7u) << "the dictionary knows the code";
            EXPECT_EQ(std::string(results[i].AdrsDetail), e.detail);
            EXPECT_EQ(results[i].TelKind, e.telKind);
        }
    }
}

// Runs both tests for each profile and names them after it. gtest needs these suffixes to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Profiles, GeneratedThroughLibrary, ::testing::Values(&Tiny(), &kCountry),
                         [](const auto& info) { return std::string(info.param->name); });
