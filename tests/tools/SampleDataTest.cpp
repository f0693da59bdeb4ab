/*
 * Checks the tables from which sample data are generated: the address set, the telephone area
 * codes and the exchanges derived from them. The first two tests walk the whole set, comparing it
 * with field limits and with the area codes in both directions. The others pin down how a number
 * finds its code, first by written examples, then by comparing the compact hyphen runs with a
 * direct search, and last with a small code table of their own.
 */
#include "tools/sampledata/AddressSet.h"
#include "tools/sampledata/AreaCodes.h"
#include "tools/sampledata/ScaledPlaces.h"

#include "platform/text/Cp932.h"
#include "platform/text/Prefectures.h"
#include "platform/text/SjisLiteral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace qv::sampledata;

namespace {

bool Digits(const std::string& s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Half-width katakana and digits, with small kana written large as the directory spells readings.
bool HalfWidthKana(const std::string& s) {
    // The byte range A1 to DF below also takes in the small kana, A7 to AF, so they have to be
    // ruled out by this list. An empty text passes, which a town without a chome relies on.
    static const std::string small = qv::text::Sjis("ｧｨｩｪｫｬｭｮｯ");
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return ((b >= 0xA1 && b <= 0xDF) || (b >= '0' && b <= '9')) && small.find(c) == std::string::npos;
    });
}

// Steps two bytes at a time, so s[i] stands where a lead byte must be. A text of odd length fails
// at its last byte, which has no partner, and an empty text passes.
bool DoubleByteOnly(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); i += 2)
        if (!qv::cp932::IsLeadByte(s[i]) || i + 1 >= s.size()) return false;
    return true;
}

}  // namespace

// The dictionaries store these texts in fixed fields and the directory masters hold double-byte
// names only; a sample text that breaks a limit would be cut or refused by a writer.
TEST(SampleAddressSet, KeysOrderAndTextsFitTheDictionaryFields) {
    // Starting at 0 and asking for strictly greater numbers checks order and uniqueness together;
    // the city codes and town keys below are checked the same way.
    int lastPref = 0;
    for (const auto& p : AddressSet()) {
        EXPECT_GT(p.number, lastPref);
        EXPECT_LE(p.number, 47);
        lastPref = p.number;
        EXPECT_EQ(p.name, qv::text::PrefectureName(p.number));
        EXPECT_EQ(p.kana, qv::text::PrefectureReading(p.number));
        int lastCity = 0;
        for (const auto& c : p.cities) {
            const std::string where = CityCode(p, c);
            EXPECT_GT(c.code, lastCity) << where;
            EXPECT_LE(c.code, 999) << where;
            lastCity = c.code;
            EXPECT_LE(c.name.size(), 24u) << where;
            EXPECT_LE(c.kana.size(), 24u) << where;
            EXPECT_TRUE(HalfWidthKana(c.kana)) << where;
            EXPECT_TRUE(DoubleByteOnly(c.name)) << where;
            ASSERT_FALSE(c.towns.empty()) << where;
            std::string lastKey;
            for (const auto& t : c.towns) {
                const std::string code = AddressCode(p, c, t);
                EXPECT_TRUE(Digits(code, 11)) << code;
                EXPECT_GT(t.key, lastKey) << code;
                lastKey = t.key;
                EXPECT_TRUE(Digits(t.postalCode, 7)) << code;
                EXPECT_LE(t.town.size(), 36u) << code;
                EXPECT_LE(t.townKana.size(), 36u) << code;
                EXPECT_LE(t.chome.size(), 36u) << code;
                EXPECT_LE(t.chomeKana.size(), 32u) << code;
                EXPECT_TRUE(HalfWidthKana(t.townKana) && HalfWidthKana(t.chomeKana)) << code;
                EXPECT_TRUE(DoubleByteOnly(t.town) && DoubleByteOnly(t.chome)) << code;
                // Holds in both directions: a key ending in 000 is the town as a whole and has no
                // chome, and any other key must have one.
                EXPECT_EQ(t.chome.empty(), t.key.ends_with("000")) << code;
                EXPECT_GT(t.latitude, 0);
                EXPECT_GT(t.longitude, 0);
            }
        }
    }
    ASSERT_FALSE(AddressSet().empty());
    EXPECT_EQ(AddressSet().front().number, 1);
    EXPECT_EQ(AddressSet().back().number, 47);
}

// Every city has its telephone area code and every code serves cities of the set, so a generated
// company's number always fits its address.
TEST(SampleAreaCodes, EveryCityHasExactlyOneFixedCode) {
    std::set<std::string> cities;
    for (const auto& p : AddressSet())
        for (const auto& c : p.cities) {
            const std::string code = CityCode(p, c);
            cities.insert(code);
            const AreaCode* a = AreaCodeOfCity(code);
            // Stops the test when a city has no code, before the count below is read as a
            // meaningful result.
            ASSERT_NE(a, nullptr) << code;
            int servers = 0;
            // Counts entries, not codes, so a city listed twice under one code also gives 2 and
            // fails.
            for (const auto& b : AreaCodes()) servers += std::count(b.cities.begin(), b.cities.end(), code);
            EXPECT_EQ(servers, 1) << code;
        }
    for (const auto& a : AreaCodes()) {
        // Only fixed lines belong to a place: a fixed code without cities fails, and so does a
        // service code with some.
        EXPECT_EQ(a.kind == LineKind::Fixed, !a.cities.empty()) << a.code;
        for (const auto& c : a.cities) EXPECT_TRUE(cities.count(c)) << a.code << " serves unknown " << c;
    }
}

TEST(SampleAreaCodes, NumbersAreWrittenInTheGroupsOfTheirLongestCode) {
    const struct {
        const char* digits;
        const char* written;
    } cases[] = {
        {"0312345678", "03-1234-5678"},
        {"0612345678", "06-1234-5678"},
        {"0111234567", "011-123-4567"},
        {"0451234567", "045-123-4567"},
        {"0426123456", "042-612-3456"},
        {"0422123456", "0422-12-3456"},   // inside 042
        {"0126212345", "0126-21-2345"},
        {"0126712345", "01267-1-2345"},   // inside 0126
        {"0499212345", "04992-1-2345"},
        {"0561123456", "0561-12-3456"},
        {"0562123456", ""},               // no code around 0561 and 0565
        {"09012345678", "090-1234-5678"},
        {"05012345678", "050-1234-5678"},
        {"0120123456", "0120-123456"},
        {"08001234567", "0800-1234567"},
        {"0570123456", "0570-12-3456"},
        {"031234567", ""},                // 9 digits
        {"03123456789", ""},              // 11 digits with a fixed-line code
        {"03-1234-5678", ""},             // bare digits only
    };
    // An empty expected text means that the number is refused, whether for its length, an unknown
    // code or a character that is not a digit.
    for (const auto& c : cases) EXPECT_EQ(HyphenateNumber(c.digits), c.written) << c.digits;
}

TEST(SampleAreaCodes, HyphenRunsGiveTheLongestCodeOfEveryPrefix) {
    const auto runs = HyphenRuns();
    ASSERT_FALSE(runs.empty());
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_LT(runs[i - 1].value, runs[i].value);
        // Neighbours of equal length would be one run split in two, so the table must be as short
        // as it can be.
        EXPECT_NE(runs[i - 1].codeLength, runs[i].codeLength);
    }
    // A run holds from its value up to the next run's value. The last run starting at or below v
    // therefore decides, which is right only because the values ascend, and 0 is the answer before
    // the first run.
    auto lengthAt = [&](std::uint32_t v) {
        int len = 0;
        for (const auto& r : runs)
            if (r.value <= v) len = r.codeLength;
        return len;
    };
    for (std::uint32_t v = 10000; v <= 99999; v += 7) {
        // v is the five digits after the leading zero, so the number has 1 + 5 + 4 = 10 digits.
        // The step of 7 shares no factor with 10, so it meets all final digits of v.
        const AreaCode* a = FindAreaCode("0" + std::to_string(v) + "0000");
        // Runs cover fixed lines only; a prefix that belongs to a service code is expected to give
        // 0, like one without a code.
        const int expected = a && a->kind == LineKind::Fixed ? static_cast<int>(a->code.size()) : 0;
        ASSERT_EQ(lengthAt(v), expected) << v;
    }
    // 0422 takes 42200 to 42299 out of the range of 042, so the length goes 3, 4, 3. In the same
    // way 01267 takes 12670 to 12679 out of 0126.
    EXPECT_EQ(lengthAt(42199), 3);
    EXPECT_EQ(lengthAt(42200), 4);
    EXPECT_EQ(lengthAt(42300), 3);
    EXPECT_EQ(lengthAt(12670), 5);
    EXPECT_EQ(lengthAt(12680), 4);
    EXPECT_EQ(lengthAt(56200), 0);
}

// An area whose numbers begin with the digits of a longer code of another area (04-29xx-xxxx
// begins as 042 does) is known by those digits, 0429, in the groups of its own code: its numbers
// are hyphenated 04-2998-1234, and it alone gives them exchanges.
TEST(SampleAreaCodes, AnAreaKnownByItsExchangeDigitsKeepsItsOwnGroups) {
    const std::vector<qv::sampledata::AreaCode> codes = {
        {"042", qv::sampledata::LineKind::Fixed, 10, {3, 3, 4}, {"13201"}},
        {"0429", qv::sampledata::LineKind::Fixed, 10, {2, 4, 4}, {"11208"}},
    };
    const auto lengths = qv::sampledata::CodeLengthTable(codes);
    EXPECT_EQ(lengths[42899], 3);
    // The entry is 2, the first group of {2, 4, 4}, although the code that matches has four
    // digits. 43000 begins with neither code and gives 0.
    EXPECT_EQ(lengths[42900], 2);
    EXPECT_EQ(lengths[42999], 2);
    EXPECT_EQ(lengths[43000], 0);
    const auto set = qv::sampledata::PlaceSetOf({}, codes);
    ASSERT_EQ(set.exchanges.size(), 2u);
    // Without this the loop over the second code's exchanges could pass by having nothing to
    // visit.
    EXPECT_FALSE(set.exchanges[1].empty());
    for (const std::uint32_t v : set.exchanges[1]) EXPECT_TRUE(v >= 42900 && v <= 42999) << v;
    for (const std::uint32_t v : set.exchanges[0]) EXPECT_TRUE(v < 42900 || v > 42999) << v;
}
