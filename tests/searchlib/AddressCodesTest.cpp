#include "searchlib/AddressCodes.h"
#include "searchlib/FileCache.h"
#include "searchlib/RecordFields.h"
#include "searchlib/ResultCompleter.h"
#include "tests/searchlib/ScratchDir.h"
#include "platform/text/SjisLiteral.h"
#include "tools/dictwriter/DictionaryWriter.h"
#include "tools/sampledata/AddressSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace zelmot;
using qv::sampledata::SamplePrefecture;
using qv::text::Sjis;

namespace {

template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(FieldText(field));
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class AddressCodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::dictwriter::WriteAddressDictionary(dir.Path() / "dbmtad.dat", qv::sampledata::AddressSet());
    }

    int Lookup(std::string_view code, TAddressCodeRecord& r) {
        return LookupAddressCodeWithResult(code, &r, dir.Folder());
    }

    qv::testing::ScratchDir dir;
};


// Every town of the sample set comes back with its texts; among them the last city of every
// prefecture's table and prefecture 47, whose sizes come from the ends of their sections.
TEST_F(AddressCodesTest, EverySamplePlaceIsFound) {
    for (const auto& p : qv::sampledata::AddressSet())
        for (const auto& c : p.cities)
            for (const auto& t : c.towns) {
                const std::string code = qv::sampledata::AddressCode(p, c, t);
                TAddressCodeRecord r{};
                ASSERT_EQ(Lookup(code, r), kAddressFound) << code;
                EXPECT_EQ(Text(r.Pos), t.postalCode) << code;
                EXPECT_EQ(Text(r.Tdfkn), p.name) << code;
                EXPECT_EQ(Text(r.TdfknKana), p.kana) << code;
                EXPECT_EQ(Text(r.City), c.name) << code;
                EXPECT_EQ(Text(r.CityKana), c.kana) << code;
                EXPECT_EQ(Text(r.Town), t.town) << code;
                EXPECT_EQ(Text(r.TownKana), t.townKana) << code;
                EXPECT_EQ(Text(r.Chome), t.chome) << code;
                EXPECT_EQ(Text(r.ChomeKana), t.chomeKana) << code;
                EXPECT_EQ(r.Latitude, t.latitude) << code;
                EXPECT_EQ(r.Longitude, t.longitude) << code;
            }
}

TEST_F(AddressCodesTest, CodesThatAreRefusedOrNotInTheDictionary) {
    const std::string fullWidthOne = Sjis("１");
    const struct {
        std::string code;
        int result;
    } cases[] = {
        {"1310100100", kAddressBadCode},          // 10 characters
        {"131010010010", kAddressBadCode},        // 12
        {"13101-01001", kAddressBadCode},         // a hyphen
        {"131010010" + fullWidthOne.substr(0, 1) + "1", kAddressBadCode},  // half a character
        {"00101001001", kAddressNotFound},
        {"48101001001", kAddressNotFound},
        {"A3101001001", kAddressNotFound},
        {fullWidthOne + "101001001", kAddressNotFound},  // passes the check, no prefecture number
        {"13999001001", kAddressNotFound},        // no such city
        {"13100001001", kAddressNotFound},        // below the first city
        {"13101999999", kAddressNotFound},        // no such town
        {"13101000000", kAddressNotFound},        // below the first town
        {"13101001001", kAddressFound},
        {"01429001003", kAddressFound},           // last city of prefecture 1, last block
        {"47209001002", kAddressFound},           // prefecture 47, last city
    };
    for (const auto& c : cases) {
        TAddressCodeRecord r;
        std::memset(&r, 0xAB, sizeof r);
        EXPECT_EQ(Lookup(c.code, r), c.result) << c.code;
        if (c.result != kAddressFound) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
            EXPECT_TRUE(std::all_of(bytes, bytes + sizeof r, [](unsigned char b) { return b == 0xAB; })) << c.code;
        }
    }
    TAddressCodeRecord r{};
    EXPECT_FALSE(LookupAddressCode("02101001001", &r, dir.Folder()));  // a prefecture without cities
}

TEST_F(AddressCodesTest, FolderWithOrWithoutDelimiterAndMissingFolders) {
    TAddressCodeRecord a{}, b{};
    ASSERT_TRUE(LookupAddressCode("13104002001", &a, dir.Folder()));
    ASSERT_TRUE(LookupAddressCode("13104002001", &b, dir.Path().string()));
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_FALSE(LookupAddressCode("13104002001", &a, ""));
    EXPECT_FALSE(LookupAddressCode("13104002001", &a, dir.Folder() + "nowhere"));
    EXPECT_FALSE(LookupAddressCode("13104002001", nullptr, dir.Folder()));
}

// A cut dictionary answers only from the bytes it still holds: a lookup fails or gives exactly
// what the whole file gives.
TEST_F(AddressCodesTest, CutDictionaryNeverAnswersWrongly) {
    const std::string whole = ReadAll(dir.Path() / "dbmtad.dat");
    const char* codes[] = {"47209001002", "13101001001", "01101001001"};
    TAddressCodeRecord expected[3]{};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(LookupAddressCode(codes[i], &expected[i], dir.Folder()));
    int found = 0;
    for (std::size_t size = 0; size < whole.size(); size += 37) {
        dir.Write("dbmtad.dat", whole.substr(0, size));
        for (int i = 0; i < 3; ++i) {
            TAddressCodeRecord r{};
            if (LookupAddressCode(codes[i], &r, dir.Folder())) {
                ++found;
                EXPECT_EQ(std::memcmp(&r, &expected[i], sizeof r), 0) << codes[i] << " cut at " << size;
            }
        }
    }
    EXPECT_LT(found, 10);  // only cuts inside the last names leave anything to find
}

TEST_F(AddressCodesTest, CorruptedDictionaryNeverReadsOutOfBounds) {
    const std::string whole = ReadAll(dir.Path() / "dbmtad.dat");
    std::mt19937 random(20240501);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = whole;
        for (int k = 0; k < 4; ++k)
            damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
        dir.Write("dbmtad.dat", damaged);
        for (const char* code : {"13101001001", "01429001003", "47209001002", "27128002005"}) {
            TAddressCodeRecord r{};
            if (LookupAddressCode(code, &r, dir.Folder())) {
                EXPECT_NE(std::memchr(r.City, 0, sizeof r.City), nullptr);
                EXPECT_NE(std::memchr(r.Chome, 0, sizeof r.Chome), nullptr);
            }
        }
    }
}


std::int32_t Le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return static_cast<std::int32_t>(v);
}

void SetLe32(std::string& s, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}


// The dictionary's lengths are bounded by the reader: a name longer than its field is cut and
// stays terminated; one longer than its pair, or out-of-order sections, fail the lookup.
TEST_F(AddressCodesTest, LengthsAndOffsetsFromTheFileAreBounded) {
    const std::string whole = ReadAll(dir.Path() / "dbmtad.dat");
    const std::size_t section1 = static_cast<std::size_t>(Le32(whole, 4));
    const std::size_t prefecture13 = 24 + 12 * 22;

    std::string damaged = whole;
    damaged[prefecture13 + 1] = 9;  // name length beyond its 8-byte field
    dir.Write("dbmtad.dat", damaged);
    TAddressCodeRecord r{};
    EXPECT_EQ(LookupAddressCodeWithResult("13101001001", &r, dir.Folder()), kAddressDamaged);

    // The first city pair of the file claims a 48-byte name: the next pairs' bytes, cut to fit.
    damaged = whole;
    damaged[section1] = 0;
    damaged[section1 + 1] = 48;
    dir.Write("dbmtad.dat", damaged);
    ASSERT_EQ(LookupAddressCodeWithResult("01101001001", &r, dir.Folder()), kAddressFound);
    EXPECT_LE(std::strlen(r.City), sizeof r.City - 1);
    EXPECT_EQ(Text(r.CityKana), "");

    damaged[section1 + 1] = 49;  // beyond the 50 bytes a city pair may take
    dir.Write("dbmtad.dat", damaged);
    EXPECT_EQ(LookupAddressCodeWithResult("01101001001", &r, dir.Folder()), kAddressDamaged);

    damaged = whole;
    SetLe32(damaged, 8, Le32(whole, 12) + 1);  // section 2 starts after section 3
    dir.Write("dbmtad.dat", damaged);
    EXPECT_EQ(LookupAddressCodeWithResult("13101001001", &r, dir.Folder()), kAddressDamaged);

    damaged = whole;
    SetLe32(damaged, prefecture13 + 18, -40);  // city table before section 0
    dir.Write("dbmtad.dat", damaged);
    EXPECT_EQ(LookupAddressCodeWithResult("13101001001", &r, dir.Folder()), kAddressDamaged);
}


// A place whose texts each take the whole of their dictionary field.
std::vector<SamplePrefecture> LongestPlaces() {
    qv::sampledata::SampleTown town;
    town.key = "001001";
    town.postalCode = "1234567";
    town.town = Sjis("長長長長長長長長長長長長長長長長長長") + "A";        // 37 bytes
    town.townKana = Sjis("ｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵ");  // 35
    town.chome = Sjis("丁丁丁丁丁丁丁丁丁丁丁丁丁丁丁丁丁丁") + "B";        // 37
    town.chomeKana = Sjis("ﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁ");   // 33
    town.latitude = 123;
    town.longitude = -456;
    qv::sampledata::SampleCity city;
    city.code = 101;
    city.name = Sjis("市市市市市市市市市市市市") + "C";  // 25
    city.kana = Sjis("ｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼ");    // 23
    city.towns = {town};
    SamplePrefecture pref;
    pref.number = 13;
    pref.name = Sjis("東京都");
    pref.kana = Sjis("ﾄｳｷﾖｳﾄ");
    pref.cities = {city};
    return {pref};
}


TEST(ResultCompleterTest, AddressTextsAreCutToWhatTheResultKeeps) {
    qv::testing::ScratchDir dir;
    qv::dictwriter::WriteAddressDictionary(dir.Path() / "dbmtad.dat", LongestPlaces());
    TTelSearchResult result;
    std::memset(&result, 0x5A, sizeof result);
    TResultCompleter().CompleteAddress("13101001001", &result, dir.Folder());
    EXPECT_EQ(Text(result.Pos), "1234567");
    EXPECT_EQ(Text(result.Tdfkn), Sjis("東京都"));
    EXPECT_EQ(Text(result.City), Sjis("市市市市市市市市市市市市"));       // 24 of 25 bytes
    EXPECT_EQ(Text(result.CityKana), Sjis("ｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼｼ"));
    EXPECT_EQ(Text(result.Town), Sjis("長長長長長長長長長長長長長長長長長長"));  // 36 of 37
    EXPECT_EQ(Text(result.TownKana), Sjis("ｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵｱｲｳｴｵ"));
    EXPECT_EQ(Text(result.Chome), Sjis("丁丁丁丁丁丁丁丁丁丁丁丁丁丁丁丁丁丁"));
    EXPECT_EQ(Text(result.ChomeKana), Sjis("ﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁﾁ"));  // 32 of 33
    EXPECT_EQ(result.Latitude, 123);
    EXPECT_EQ(result.Longitude, -456);
    EXPECT_EQ(result.City[24], '\0');
    EXPECT_EQ(result.City[25], '\0');
    EXPECT_EQ(static_cast<unsigned char>(result.Name[0]), 0x5A);  // other fields untouched

    TTelSearchResult untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    TTelSearchResult copy = untouched;
    TResultCompleter().CompleteAddress("13101001002", &untouched, dir.Folder());
    EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
}

// Once the file has settled, lookups go through what the library keeps of it: the file's bytes and
// marks in the town blocks of the cities asked, each block decoded only as far as the towns asked
// for. Asked in any order, before the marks, between them and past them, every code gets the
// answer that the file itself gives.
TEST(KeptAddressDictionary, AnswersAsTheFileDoesInAnyOrder) {
    qv::testing::ScratchDir dir;
    std::vector<SamplePrefecture> prefs(2);
    prefs[0].number = 13;
    prefs[1].number = 47;
    for (auto& p : prefs) {
        p.kana = Sjis("ﾄｳｷﾖｳ");
        p.name = Sjis("東京都");
    }
    const int townsOf[] = {300, 1, 40};  // cities 101, 102 of prefecture 13, then 201 of 47
    for (int c = 0; c < 3; ++c) {
        qv::sampledata::SampleCity city;
        city.code = c < 2 ? 101 + c : 201;
        city.kana = Sjis("ｼ");
        city.name = Sjis("市") + std::to_string(c);
        for (int t = 0; t < townsOf[c]; ++t) {
            qv::sampledata::SampleTown town;
            char key[16];
            std::snprintf(key, sizeof key, "%03d%03d", 1 + 2 * t, t % 7);  // odd towns: the even ones are gaps
            town.key = key;
            town.postalCode = "1000001";
            town.townKana = Sjis("ﾁﾖｳ");
            town.town = Sjis("町") + std::to_string(t);
            town.latitude = 1000 * c + t;
            city.towns.push_back(town);
        }
        prefs[c < 2 ? 0 : 1].cities.push_back(city);
    }
    qv::dictwriter::WriteAddressDictionary(dir.Path() / "dbmtad.dat", prefs);

    std::vector<std::string> codes;
    for (const auto& p : prefs)
        for (const auto& c : p.cities)
            for (const auto& t : c.towns) {
                const std::string code = qv::sampledata::AddressCode(p, c, t);
                codes.push_back(code);
                char gap[16];
                std::snprintf(gap, sizeof gap, "%03d", std::stoi(t.key.substr(0, 3)) + 1);
                codes.push_back(code.substr(0, 5) + gap + t.key.substr(3));
            }
    codes.push_back("13101000000");  // before the first town
    codes.push_back("13101999999");  // after the last
    struct Answer {
        int rc;
        TAddressCodeRecord record;
    };
    const auto ask = [&](const std::string& code) {
        Answer a{0, {}};
        a.rc = LookupAddressCodeWithResult(code, &a.record, dir.Folder());
        return a;
    };
    std::vector<Answer> fresh;
    for (const auto& code : codes) fresh.push_back(ask(code));  // the file is new: nothing is kept yet
    ASSERT_EQ(fresh.front().rc, kAddressFound);

    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleSeconds * 1000 + 200));
    std::vector<std::size_t> order(codes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 dice(7);
    // First the far end of the long city (marks all the way), then any order, twice.
    for (int round = 0; round < 3; ++round) {
        std::shuffle(order.begin(), order.end(), dice);
        if (round == 0) std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return i == 598; });
        for (const std::size_t i : order) {
            const Answer kept = ask(codes[i]);
            ASSERT_EQ(kept.rc, fresh[i].rc) << codes[i] << " round " << round;
            EXPECT_EQ(std::memcmp(&kept.record, &fresh[i].record, sizeof kept.record), 0) << codes[i];
        }
    }
}

}  // namespace
