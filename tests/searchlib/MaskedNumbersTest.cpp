/*
 * Tests the lookup of telephone numbers on a list stored as four-byte values without their leading
 * 0. The fixture writes such a list to a scratch folder. One table of cases is put to an opened
 * list, to the static one-shot check and to the library's export, so all three must give the same
 * answers. Other tests overwrite the file with hand-made bytes to reach odd lengths, an empty list
 * and a cut record.
 */
#include "searchlib/MaskedNumbers.h"
#include "tests/searchlib/ScratchDir.h"
#include "searchlib/include/ZelmotRecords.h"
#include "tests/support/TestFolders.h"
#include "tools/dictwriter/DictionaryWriter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

using zelmot::TMaskedNumberList;

namespace {

// One stored record, highest byte first: 1234567 is 0x0012D687 and becomes 00 12 D6 87. The braces
// build the string from four characters, so zero bytes stay in and the length is always 4.
std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

class MaskedNumbersTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::string> numbers = {"0312345678", "045123456", "0120000111"};
        qv::dictwriter::WriteMaskedNumbers(dir.Path() / "Dbzormsk", numbers);
    }
    qv::testing::ScratchDir dir;
};

// In the row with a hyphen after each digit, the first 14 characters hold only the seven digits
// 0312345, too few for a match.
const struct {
    const char* number;
    bool masked;
} kCases[] = {
    {"0312345678", true},
    {"03-1234-5678", true},           // with hyphens and without alike
    {"031-234-5678", true},
    {"045123456", true},              // 9 digits
    {"0120000111", true},
    {"312345678", false},             // its value is listed, but it does not begin with 0
    {"00312345678", false},           // 11 digits
    {"03123456", false},              // 8 digits
    {"0451234567", false},
    {"0-3-1-2-3-4-5-6-7-8", false},   // only the first 14 characters count
    {"", false},
};


TEST_F(MaskedNumbersTest, OnlyValidNumbersOnTheListAreMasked) {
    TMaskedNumberList list;
    list.Open(dir.Folder());
    ASSERT_TRUE(list.IsOpen());
    for (const auto& c : kCases) {
        EXPECT_EQ(list.Contains(c.number), c.masked) << c.number;
        EXPECT_EQ(TMaskedNumberList::IsMasked(c.number, dir.Folder()), c.masked) << c.number;
    }
    // Stored values lack the leading 0, so 045123456 is asked for as 45123456.
    EXPECT_TRUE(list.ContainsStored(312345678));
    EXPECT_TRUE(list.ContainsStored(45123456));
    EXPECT_FALSE(list.ContainsStored(45123457));
    list.Close();
    EXPECT_FALSE(list.Contains("0312345678"));
}

TEST_F(MaskedNumbersTest, StoredNumbersFollowTheSameLengthRule) {
    // 1234567 would be written 01234567, 8 characters: never masked though listed.
    dir.Write("Dbzormsk", BigEndian(1234567) + BigEndian(999999999));
    TMaskedNumberList list;
    list.Open(dir.Folder());
    EXPECT_FALSE(list.ContainsStored(1234567));
    EXPECT_FALSE(list.Contains("01234567"));
    // The longest number that can match: nine digits stored, ten once the 0 is put in front.
    EXPECT_TRUE(list.ContainsStored(999999999));
    EXPECT_TRUE(list.Contains("0999999999"));
}

TEST_F(MaskedNumbersTest, MissingEmptyAndCutListsMaskNothingMore) {
    EXPECT_FALSE(TMaskedNumberList::IsMasked("0312345678", dir.Path().string()));  // no delimiter
    EXPECT_FALSE(TMaskedNumberList::IsMasked("0312345678", dir.Folder() + "nowhere/"));

    dir.Write("Dbzormsk", "");
    EXPECT_FALSE(TMaskedNumberList::IsMasked("0312345678", dir.Folder()));

    // Seven bytes: one whole record and three bytes of a second. The whole one must still be
    // found, the cut one must not match.
    dir.Write("Dbzormsk", BigEndian(312345678) + BigEndian(451234567).substr(0, 3));
    EXPECT_TRUE(TMaskedNumberList::IsMasked("0312345678", dir.Folder()));
    EXPECT_FALSE(TMaskedNumberList::IsMasked("0451234567", dir.Folder()));

    std::filesystem::remove(dir.Path() / "Dbzormsk");
    std::filesystem::create_directory(dir.Path() / "Dbzormsk");
    EXPECT_FALSE(TMaskedNumberList::IsMasked("0312345678", dir.Folder()));
}

// The export, through the built library as the program loads it.
TEST_F(MaskedNumbersTest, ZorTelMaskThroughTheLibrary) {
    const std::string path = (qv::test_folders::Program() / "Zelmot17.so").string();
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto mask = reinterpret_cast<ZorTelMaskFunc>(::dlsym(lib, "zor_tel_mask"));
    ASSERT_NE(mask, nullptr);
    const std::string folder = dir.Folder();
    // Only the low byte of the export's result is compared; the higher bits are left out of
    // account.
    for (const auto& c : kCases) EXPECT_EQ(mask(c.number, folder.c_str()) & 0xFF, c.masked ? 1 : 0) << c.number;
    EXPECT_EQ(mask(nullptr, folder.c_str()) & 0xFF, 0);
    EXPECT_EQ(mask("0312345678", nullptr) & 0xFF, 0);
    EXPECT_EQ(mask("0312345678", dir.Path().c_str()) & 0xFF, 0);
    ::dlclose(lib);
}

}  // namespace
