/*
 * Checks the bytes the dictionary writers put on disk and the input they refuse. Tests write into
 * a ScratchDir of their own and read the file back, comparing it with bytes worked out by hand or
 * looking up fields by offset. The refusal tests run one bad input at a time and expect a
 * DictionaryWriteError that mentions the offending item, with no file left under the target name.
 * The address dictionary tests start from one valid place, which the refusal cases spoil in a
 * single respect.
 */
#include "tools/dictwriter/DictionaryWriter.h"

#include "platform/testing/FileBytes.h"
#include "tests/searchlib/ScratchDir.h"
#include "platform/text/SjisLiteral.h"

#include <gtest/gtest.h>

using namespace qv::dictwriter;
using qv::ReadFileBytes;
using qv::testing::ScratchDir;

namespace {

// Takes unsigned values so that bytes above 0x7F need no cast in the lists; zero bytes count
// towards the string's length.
std::string Bytes(std::initializer_list<unsigned> bytes) {
    std::string s;
    for (unsigned b : bytes) s += static_cast<char>(b);
    return s;
}

}  // namespace

// A record is three bytes: the record's second number in the top nibble, then the code as five
// decimal digits. So {1234, 3} is padded to 01234 and gives 30 12 34, and it comes first although
// it was passed last.
TEST(DictWriter, HyphenTableIsWrittenAscendingInBcd) {
    ScratchDir dir;
    const std::vector<HyphenRecord> records = {{42200, 4}, {31234, 2}, {1234, 3}};
    WriteHyphenTable(dir.Path() / "DBHYP", records);
    EXPECT_EQ(ReadFileBytes(dir.Path() / "DBHYP"), Bytes({0x30, 0x12, 0x34, 0x23, 0x12, 0x34, 0x44, 0x22, 0x00}));
}

// The prefix is padded with F nibbles to five digits, so "3123" with 3 gives 33 12 3F. The date
// takes two bytes: years since 1997 and the month in a nibble each, then the day. 2005-06-15 is 8,
// 6, 15, hence 86 0F.
TEST(DictWriter, HyphenAdditionsKeepTheirOrderAndEndShortPrefixes) {
    ScratchDir dir;
    const std::vector<HyphenAddition> additions = {{"3123", 3, 2005, 6, 15}, {"", 4, 1997, 1, 1}, {"12345", 5, 2012, 12, 31}};
    WriteHyphenAdditions(dir.Path() / "DBHYPADD", additions);
    EXPECT_EQ(ReadFileBytes(dir.Path() / "DBHYPADD"), Bytes({0x33, 0x12, 0x3F, 0x86, 0x0F,  //
                                                            0x4F, 0xFF, 0xFF, 0x01, 0x01,  //
                                                            0x51, 0x23, 0x45, 0xFC, 0x1F}));
}

// Ten- and nine-digit numbers both take four bytes: 0312345678 is stored as 312345678, which is
// 0x129E044E.
TEST(DictWriter, MaskedNumbersAreBigEndianValuesWithoutTheLeadingZero) {
    ScratchDir dir;
    const std::vector<std::string> numbers = {"0312345678", "045123456"};
    WriteMaskedNumbers(dir.Path() / "Dbzormsk", numbers);
    EXPECT_EQ(ReadFileBytes(dir.Path() / "Dbzormsk"), Bytes({0x12, 0x9E, 0x04, 0x4E, 0x02, 0xB0, 0x87, 0x80}));
}

// Input the files cannot hold is refused with the item named, and nothing is written.
TEST(DictWriter, RefusesWhatTheFilesCannotHold) {
    ScratchDir dir;
    // Only DictionaryWriteError is caught, so another exception type fails the test. The cases
    // share one folder, so a file left by one would fail later cases with the same name too.
    auto refused = [&](auto write, const char* name, const std::string& mentions) {
        try {
            write();
            ADD_FAILURE() << "accepted: " << mentions;
        } catch (const DictionaryWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(mentions), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / name)) << mentions;
    };
    // The records are captured by value because the returned lambda runs after this parameter is
    // gone.
    auto table = [&](std::vector<HyphenRecord> r) { return [&dir, r] { WriteHyphenTable(dir.Path() / "DBHYP", r); }; };
    refused(table({{31234, 2}, {31234, 3}}), "DBHYP", "31234");
    refused(table({{100000, 2}}), "DBHYP", "100000");
    refused(table({{31234, 16}}), "DBHYP", "16");

    auto adds = [&](HyphenAddition a) { return [&dir, a] { WriteHyphenAdditions(dir.Path() / "DBHYPADD", std::vector{a}); }; };
    // The year nibble reaches from 1997 to 2012, so the years on either side are refused.
    refused(adds({"31", 2, 1996, 12, 31}), "DBHYPADD", "1996");
    refused(adds({"31", 2, 2013, 1, 1}), "DBHYPADD", "2013");
    refused(adds({"31", 2, 2004, 2, 30}), "DBHYPADD", "\"31\"");
    refused(adds({"3a", 2, 2004, 2, 1}), "DBHYPADD", "\"3a\"");
    refused(adds({"123456", 2, 2004, 2, 1}), "DBHYPADD", "\"123456\"");

    auto masked = [&](std::string n) {
        return [&dir, n] { WriteMaskedNumbers(dir.Path() / "Dbzormsk", std::vector{n}); };
    };
    // In turn: no leading zero, too few digits, too many, hyphens, and empty, where the message
    // must still show the pair of quotes.
    for (const char* bad : {"312345678", "03123456", "00312345678", "03-1234-5678", ""})
        refused(masked(bad), "Dbzormsk", std::string("\"") + bad + "\"");
}

namespace {

// Returns a fresh valid set on each call, so a caller may alter it freely. Half-width kana take
// one byte and kanji two in Shift-JIS, which the length checks below rely on.
std::vector<qv::sampledata::SamplePrefecture> OnePlace() {
    qv::sampledata::SampleTown town{"001001", "1000005", qv::text::Sjis("ﾏﾙﾉｳﾁ"), qv::text::Sjis("丸の内"),
                                    qv::text::Sjis("1ﾁﾖｳﾒ"), qv::text::Sjis("１丁目"), 1, 2};
    qv::sampledata::SampleCity city{101, qv::text::Sjis("ﾁﾖﾀﾞｸ"), qv::text::Sjis("千代田区"), 1, 2, {town}};
    return {{13, qv::text::Sjis("ﾄｳｷﾖｳﾄ"), qv::text::Sjis("東京都"), {city}}};
}

}  // namespace

TEST(DictWriter, AddressDictionaryRefusesPlacesItCannotHold) {
    // Each captureless lambda converts to the function pointer and breaks one rule. The limits
    // come from the layout: there are 47 prefecture records, so 48 is out, and the five-character
    // name needs 10 bytes where the record has 8. The lone "\x82" is a lead byte without its
    // second byte.
    const struct {
        const char* mentions;
        void (*spoil)(std::vector<qv::sampledata::SamplePrefecture>&);
    } cases[] = {
        {"prefecture numbers", [](auto& p) { p[0].number = 48; }},
        {"prefecture numbers", [](auto& p) { p.push_back(p[0]); }},
        {"prefecture 13 name", [](auto& p) { p[0].name = qv::text::Sjis("東京都東京"); }},
        {"city 13101 name", [](auto& p) { p[0].cities[0].name = std::string(26, 'A'); }},
        {"city 13101: reading and name", [](auto& p) { p[0].cities[0].kana = std::string(25, 'A'); p[0].cities[0].name = std::string(24, 'B'); }},
        {"city 13101 has no towns", [](auto& p) { p[0].cities[0].towns.clear(); }},
        {"city 13101: city codes must ascend", [](auto& p) { p[0].cities.push_back(p[0].cities[0]); }},
        {"city 131000", [](auto& p) { p[0].cities[0].code = 1000; }},
        {"13101001001: town keys must ascend", [](auto& p) { p[0].cities[0].towns.push_back(p[0].cities[0].towns[0]); }},
        {"13101001-01: the town key", [](auto& p) { p[0].cities[0].towns[0].key = "001-01"; }},
        {"postal code", [](auto& p) { p[0].cities[0].towns[0].postalCode = "100005"; }},
        {"block reading", [](auto& p) { p[0].cities[0].towns[0].chomeKana = std::string(34, 'A'); }},
        {"town name is not valid", [](auto& p) { p[0].cities[0].towns[0].town = "\x82"; }},
        {"position", [](auto& p) { p[0].cities[0].towns[0].latitude = -1'000'000'000; }},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        auto places = OnePlace();
        c.spoil(places);
        try {
            WriteAddressDictionary(dir.Path() / "dbmtad.dat", places);
            ADD_FAILURE() << "accepted: " << c.mentions;
        } catch (const DictionaryWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "dbmtad.dat")) << c.mentions;
    }
    // Proves the unspoiled set is valid, so the refusals above come from the spoiling. It must
    // stay last, since it leaves the file whose absence the loop checks.
    EXPECT_NO_THROW(WriteAddressDictionary(dir.Path() / "dbmtad.dat", OnePlace()));
}

// The header and the prefecture table of a one-place dictionary, byte for byte.
TEST(DictWriter, AddressDictionaryLayout) {
    ScratchDir dir;
    WriteAddressDictionary(dir.Path() / "dbmtad.dat", OnePlace());
    const std::string f = ReadFileBytes(dir.Path() / "dbmtad.dat");
    // Builds the value from the highest byte down. The cast keeps bytes from 0x80 up from being
    // sign-extended and overwriting the higher bits.
    auto le32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(f[at + i]);
        return v;
    };
    // Stops here if the file is too short for the fixed offsets below: 24 header bytes plus 47
    // records of 22 make 1058.
    ASSERT_GE(f.size(), 1058u);
    EXPECT_EQ(le32(0), 1058u);                 // section 0 right after the 47 prefecture records
    EXPECT_EQ(le32(4), 1058u + 18);            // one city record
    EXPECT_EQ(le32(8), 1058u + 18 + 2 + 5 + 8);  // its name pair
    // Equal neighbours are allowed, as an empty section starts where the next one does.
    for (std::size_t k = 1; k < 6; ++k) EXPECT_LE(le32(4 * (k - 1)), le32(4 * k));
    // Records are placed by prefecture number from 1, so number 13 follows twelve others, at 288.
    const std::size_t tokyo = 24 + 12 * 22;
    EXPECT_EQ(f[tokyo], 6);
    EXPECT_EQ(f[tokyo + 1], 6);
    EXPECT_EQ(f.substr(tokyo + 10, 6), qv::text::Sjis("東京都"));
    // The last field of a prefecture record counts bytes from the start of section 0, not from the
    // start of the file.
    EXPECT_EQ(le32(tokyo + 18), 0u);
    EXPECT_EQ(le32(tokyo + 22 + 18), 18u);     // prefecture 14 starts after Tokyo's one city
    EXPECT_EQ(f.substr(1058, 2), Bytes({101, 0}));
    EXPECT_EQ(f.substr(1058 + 18, 2), Bytes({5, 8}));  // reading and name lengths of 千代田区
}
