#include "searchlib/Hyphenation.h"
#include "searchlib/ResultCompleter.h"
#include "tests/searchlib/ScratchDir.h"
#include "tools/dictwriter/DictionaryWriter.h"
#include "tools/sampledata/AreaCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

using namespace zelmot;
using qv::dictwriter::HyphenAddition;
using qv::dictwriter::HyphenRecord;

namespace {

struct Hyphenated {
    int code;
    std::string text;
};

class HyphenationTest : public ::testing::Test {
protected:
    void SetUp() override { qv::dictwriter::WriteHyphenTable(dir.Path() / "DBHYP", qv::dictwriter::SampleHyphenRecords()); }

    Hyphenated Run(std::string_view number, CivilDate date = {2005, 6, 15}) {
        char out[kHyphenOutputSize];
        std::memset(out, 'x', sizeof out);
        const int code = HyphenateTel(number, out, dir.Folder() + "DBHYP", dir.Folder() + "DBHYPADD", date);
        EXPECT_EQ(out[kHyphenOutputSize - 1], '\0') << number;
        return {code, out};
    }

    void Additions(std::initializer_list<HyphenAddition> records) {
        qv::dictwriter::WriteHyphenAdditions(dir.Path() / "DBHYPADD", std::vector<HyphenAddition>(records));
    }

    qv::testing::ScratchDir dir;
};


TEST_F(HyphenationTest, NumbersOfEveryLengthWithTheSampleTable) {
    const struct {
        const char* number;
        int code;
        const char* text;
    } cases[] = {
        {"0312345678", kHyphenated, "03-1234-5678"},
        {"03-1234-5678", kHyphenated, "03-1234-5678"},      // hyphens are left out first
        {"0-3-1-2-3-4-5-6-7-8", kNotHyphenated, ""},       // only the first 14 characters count
        {"031234", kHyphenated, "03-1234"},                 // the beginning of a number
        {"0111234567", kHyphenated, "011-123-4567"},
        {"0422123456", kHyphenated, "0422-12-3456"},
        {"0426123456", kHyphenated, "042-612-3456"},
        {"0126712345", kHyphenated, "01267-1-2345"},
        {"0499212345", kHyphenated, "04992-1-2345"},
        {"0562123456", kHyphenated, "0562123456"},          // no code: unhyphenated, digits agree
        {"09012345678", kHyphenated, "090-1234-5678"},
        {"08001234567", kHyphenated, "0800-1234567"},
        {"0120123456", kHyphenated, "0120-123456"},
        {"0990123456", kHyphenated, "0990-1-23456"},
        {"0180123456", kHyphenated, "0180-12-3456"},
        {"0570123456", kHyphenated, "0570-12-3456"},
        {"031234567", kHyphenated, "031234567"},            // 9 digits below every record: as given
        {"03123", kHyphenated, "03123"},
        {"5312345678", kNotHyphenated, ""},                 // the leading digit would be lost
        {"012345678901", kNotHyphenated, ""},
        {"0312345", kNotHyphenated, ""},
        {"", kNotHyphenated, ""},
    };
    for (const auto& c : cases) {
        const Hyphenated h = Run(c.number);
        EXPECT_EQ(h.code, c.code) << c.number;
        EXPECT_EQ(h.text, c.text) << c.number;
    }
}

// The program's hyphenation stand-in writes numbers from the same area-code table; the library must
// agree with it on every kind of number the sample directory holds.
TEST_F(HyphenationTest, AgreesWithTheSampleAreaCodeTable) {
    for (const auto& a : qv::sampledata::AreaCodes()) {
        for (const char* tail : {"1234567890", "9876543210", "5555555555"}) {
            std::string number = a.code + tail;
            number.resize(static_cast<std::size_t>(a.length));
            const std::string expected = qv::sampledata::HyphenateNumber(number);
            if (expected.empty()) continue;  // a shorter code's number that falls into a longer code
            const Hyphenated h = Run(number);
            EXPECT_EQ(h.code, kHyphenated) << number;
            EXPECT_EQ(h.text, expected) << number;
        }
    }
}

TEST_F(HyphenationTest, ServiceNumbersNeedNoTable) {
    std::filesystem::remove(dir.Path() / "DBHYP");
    EXPECT_EQ(Run("0120123456").text, "0120-123456");
    EXPECT_EQ(Run("08001234567").text, "0800-1234567");
    EXPECT_EQ(Run("0570123456").text, "0570-12-3456");
    EXPECT_EQ(Run("09012345678").text, "090-1234-5678");
    const Hyphenated fixed = Run("0312345678");
    EXPECT_EQ(fixed.code, kTableMissing);
    EXPECT_EQ(fixed.text, "");
}

TEST_F(HyphenationTest, TableThatCannotBeReadOrEndsInsideARecord) {
    std::filesystem::remove(dir.Path() / "DBHYP");
    std::filesystem::create_directory(dir.Path() / "DBHYP");
    EXPECT_EQ(Run("0312345678").code, kTableUnreadable);

    std::filesystem::remove(dir.Path() / "DBHYP");
    // 31234 -> 2, then two bytes of a cut record.
    dir.Write("DBHYP", std::string("\x23\x12\x34\x44\x22", 5));
    EXPECT_EQ(Run("0312345678").text, "03-1234-5678");                 // found before the cut
    EXPECT_EQ(Run("0111234567").text, "0111234567");                   // below the first record
    EXPECT_EQ(Run("0451234567").code, kTableCut);                      // above the last whole record
    EXPECT_EQ(Run("0312355678").code, kTableCut);
}

TEST_F(HyphenationTest, AdditionsTakeEffectOnTheirDay) {
    Additions({{"3123", 3, 2005, 6, 15}});
    EXPECT_EQ(Run("0312345678", {2005, 6, 14}).text, "03-1234-5678");
    EXPECT_EQ(Run("0312345678", {2005, 6, 15}).text, "031-234-5678");
    EXPECT_EQ(Run("031234", {2005, 6, 15}).text, "031-234");
    EXPECT_EQ(Run("0312455678", {2005, 6, 15}).text, "03-1245-5678");  // prefix differs
}

TEST_F(HyphenationTest, FirstMatchingAdditionWinsAndAnEmptyPrefixMatchesAll) {
    Additions({{"4", 5, 2012, 12, 31}, {"", 4, 1997, 1, 1}, {"31", 2, 1997, 1, 1}});
    EXPECT_EQ(Run("0312345678").text, "0312-34-5678");
    EXPECT_EQ(Run("0451234567").text, "0451-23-4567");       // the 2012 record is not in effect yet
    EXPECT_EQ(Run("0451234567", {2013, 1, 1}).text, "04512-3-4567");
    EXPECT_EQ(Run("0120123456").text, "0120-123456");        // service numbers never reach them
}

// An addition whose groups would not spell the number again is refused like the table's.
TEST_F(HyphenationTest, AdditionThatWouldChangeTheDigitsIsRefused) {
    Additions({{"", 7, 1997, 1, 1}});
    EXPECT_EQ(Run("0312345678").code, kNotHyphenated);
    std::filesystem::remove(dir.Path() / "DBHYPADD");
    Additions({{"", 2, 1997, 1, 1}});
    const Hyphenated h = Run("512345");  // would come out as 01-2345
    EXPECT_EQ(h.code, kNotHyphenated);
    EXPECT_EQ(h.text, "");
}

CivilDate FixedDay() { return {2010, 3, 10}; }

TEST_F(HyphenationTest, CompleterWritesTheNumberAsGivenWhenItCannotHyphenate) {
    TResultCompleter completer(FixedDay);
    char dest[16];
    const struct {
        const char* number;
        int code;
        const char* written;
    } cases[] = {
        {"0312345678", kHyphenated, "03-1234-5678"},
        {"03-1234-5678", kHyphenated, "03-1234-5678"},
        {"5312345678", kNotHyphenated, "5312345678"},
        {"0-3-1-2-3-4-5-6-7-8", kNotHyphenated, "0-3-1-2-3-4-5-6"},  // cut to keep its zero byte
        {"abcdefghijklmnopq", kNotHyphenated, "abcdefghijklmno"},
    };
    for (const auto& c : cases) {
        std::memset(dest, 'x', sizeof dest);
        EXPECT_EQ(completer.CompleteTel(c.number, dest, sizeof dest, dir.Folder()), c.code) << c.number;
        EXPECT_EQ(completer.LastCode(), c.code);
        EXPECT_EQ(std::string(dest), c.written) << c.number;
        EXPECT_EQ(dest[15], '\0');
    }
    std::memset(dest, 'x', sizeof dest);
    EXPECT_EQ(completer.CompleteTel("0312345678", dest, sizeof dest, dir.Path().string()), kTableMissing);
    EXPECT_EQ(std::string(dest), "0312345678");  // the folder lacks its delimiter: no table
}

TEST_F(HyphenationTest, CompleterTakesTheDateFromItsSource) {
    Additions({{"3123", 3, 2010, 3, 11}});
    TResultCompleter completer(FixedDay);
    char dest[16];
    completer.CompleteTel("0312345678", dest, sizeof dest, dir.Folder());
    EXPECT_STREQ(dest, "03-1234-5678");  // dated tomorrow
    std::filesystem::remove(dir.Path() / "DBHYPADD");
    Additions({{"3123", 3, 2010, 3, 10}});
    completer.CompleteTel("0312345678", dest, sizeof dest, dir.Folder());
    EXPECT_STREQ(dest, "031-234-5678");  // dated today
}

// Today's date is reckoned without the C library; it must name the day gmtime names, across month,
// leap-day, century and era boundaries and the last second of a day.
TEST(UtcDate, AgreesWithTheCLibrary) {
    const std::int64_t times[] = {
        0,           86'399,      86'400,      951'782'399, 951'782'400,  951'868'800,  // 2000-02-29 and 03-01
        978'307'199, 978'307'200, 1'709'164'800, 1'709'251'199, 1'798'761'600,  // 2024-02-29, 2027
        4'107'542'399, 4'107'542'400, 4'102'444'800,  // 2100-02-28/03-01 (no leap day), 2100-01-01
        13'569'465'600,  // 2400-01-01
    };
    for (const std::int64_t t : times) {
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm {};
        ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
        const CivilDate expected{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
        EXPECT_EQ(UtcDateOf(t), expected) << t;
    }
    // Every day of four years, at its first and last second.
    for (std::int64_t day = 10'950; day < 10'950 + 4 * 366; ++day) {
        for (const std::int64_t t : {day * 86'400, day * 86'400 + 86'399}) {
            const std::time_t tt = static_cast<std::time_t>(t);
            std::tm tm {};
            gmtime_r(&tt, &tm);
            ASSERT_EQ(UtcDateOf(t), (CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday})) << t;
        }
    }
}

}  // namespace
