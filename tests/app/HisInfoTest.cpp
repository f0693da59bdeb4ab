/*
 * Tests the history list that keeps short texts with a time stamp in a file. A list is built with
 * a path, a largest text size in bytes and a flag that allows the file to be missing, then loaded,
 * edited in memory and saved. Le32 and Item build the expected bytes independently, so saving is
 * checked against the format and loading is also fed damaged files. Bad indexes and unreadable
 * data raise exceptions, while a file that is locked or can't be written gives false.
 */
#include "app/bookdata/HisInfo.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <bit>
#include <cstring>

#include "platform/text/Cp932.h"
#include "platform/testing/FileBytes.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace fs = std::filesystem;
using namespace qv;

namespace {

using text::Sjis;

// Writes the low byte first. The cast to unsigned makes the shifts well defined for negative
// values, so -1 gives four FF bytes.
std::string Le32(std::int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// One item as the file keeps it.
std::string Item(std::string_view text, double stamp) {
    // The length byte counts the 8 stamp bytes plus the text, modulo 256. A text of 247 bytes
    // gives 255, one of 248 gives 0 and one of 255 gives 7. Since the true sum is never below 8,
    // the values 0 to 7 can only mean 248 to 255, and no length is ambiguous.
    std::string s(1, static_cast<char>((text.size() + 8) & 0xFF));
    const auto bits = std::bit_cast<std::uint64_t>(stamp);
    // The stamp is stored as the raw bits of the double, low byte first; only the text bytes are
    // inverted.
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    for (char c : text) s.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
    return s;
}

class HisInfoTest : public ::testing::Test {
protected:
    // The History folder isn't created here, so a test that writes no file first starts without
    // it.
    fs::path File(const char* name = "Dptmnt.mtd") const { return dir_.path() / "History" / name; }
    TempDir dir_;
};

TEST_F(HisInfoTest, SavesTheFileFormatAndReadsItBackTrimmed) {
    THistoryData list(File(), 100, true);
    ASSERT_TRUE(list.LoadFromFile());  // no file yet: an empty list
    EXPECT_TRUE(list.Loaded());
    EXPECT_EQ(list.Count(), 0);
    list.Add(Sjis("  営業部 "), 45000.25);
    list.Add("", 45001.5);
    list.Insert(0, "abc", 1.0);
    ASSERT_TRUE(list.SaveToFile());  // makes the History folder
    EXPECT_EQ(ReadFileBytes(File()),
              Le32(3) + Item("abc", 1.0) + Item(Sjis("  営業部 "), 45000.25) + Item("", 45001.5));

    // The file exists by now, so the list can be built with the flag off.
    THistoryData again(File(), 100, false);
    ASSERT_TRUE(again.LoadFromFile());
    ASSERT_EQ(again.Count(), 3);
    std::string text;
    again.GetText(1, text);
    EXPECT_EQ(text, Sjis("営業部"));  // blanks go when the list is read, not when it is saved
    EXPECT_DOUBLE_EQ((*again.Items())[1].Stamp, 45000.25);
}

TEST_F(HisInfoTest, LengthByteCarriesEveryLengthUpTo255) {
    THistoryData list(File(), 255, true);
    list.LoadFromFile();
    // These lengths lie on both sides of the point where the length byte wraps. The size limit of
    // 255 keeps the texts from being cut.
    for (std::size_t len : {0u, 247u, 248u, 255u}) list.Add(std::string(len, 'x'), 1);
    ASSERT_TRUE(list.SaveToFile());
    THistoryData again(File(), 255, true);
    ASSERT_TRUE(again.LoadFromFile());
    std::vector<std::size_t> lengths;
    for (const THistoryStruct& item : *again.Items()) lengths.push_back(item.Text.size());
    EXPECT_EQ(lengths, (std::vector<std::size_t>{0, 247, 248, 255}));
}

TEST_F(HisInfoTest, EmptyListsAndEmptyFiles) {
    THistoryData list(File(), 10, true);
    list.LoadFromFile();
    ASSERT_TRUE(list.SaveToFile());
    // Saving an empty list still writes the four-byte count, yet a file of no bytes at all also
    // loads as an empty list.
    EXPECT_EQ(ReadFileBytes(File()), Le32(0));
    dir_.WriteFile("History/Honor.mtd", "");
    THistoryData empty(File("Honor.mtd"), 10, true);
    EXPECT_TRUE(empty.LoadFromFile());
    EXPECT_EQ(empty.Count(), 0);
}

// The limit is in bytes, and a double-byte character that would straddle it is dropped whole: 99
// letters and one such character make 101 bytes, of which 99 are kept. In the last case the cut
// falls exactly after a character, so all 100 bytes stay, although the final byte alone could pass
// for a lead byte.
TEST_F(HisInfoTest, InsertCutsTextsWithoutSplittingACharacter) {
    struct Case {
        std::string text;
        std::size_t kept;
    } cases[] = {
        {std::string(99, 'a') + Sjis("あ"), 99},   // byte 100 starts a double-byte character
        {std::string(100, 'a'), 100},              // exactly ItemSize
        {std::string(101, 'a'), 100},
        {std::string(98, 'a') + Sjis("んあ"), 100},  // 82 F1 82 A0: the trail F1 looks like a lead byte
    };
    THistoryData list(File(), 100, true);
    list.LoadFromFile();
    for (const Case& c : cases) {
        list.Add(c.text, 1);
        std::string got;
        list.GetText(list.Count() - 1, got);
        EXPECT_EQ(got.size(), c.kept);
        EXPECT_EQ(got, c.text.substr(0, c.kept));
        EXPECT_TRUE(cp932::IsValid(got));
    }
}

TEST_F(HisInfoTest, IndexesOutsideTheListAreRefused) {
    THistoryData list(File(), 50, true);
    list.LoadFromFile();
    list.Add("abc", 0);
    EXPECT_NE((*list.Items())[0].Stamp, 0.0);  // a stamp of 0 becomes now
    list.Insert(1, "ABC", 5);  // at Count: appends
    EXPECT_EQ(list.IndexOf("ABC"), 1);
    EXPECT_EQ(list.IndexOf("abc"), 0);
    EXPECT_EQ(list.IndexOf("Abc"), -1);
    std::string text;
    const std::string badIndex = Sjis("Indexが範囲外です");
    // Gives true only for the list's own exception with exactly this message. An exception of
    // another type passes through and fails the test.
    auto refused = [&](auto call) {
        try {
            call();
            return false;
        } catch (const EHistoryDataError& e) {
            return e.what() == badIndex;
        }
    };
    EXPECT_TRUE(refused([&] { list.Insert(3, "x", 1); }));
    EXPECT_TRUE(refused([&] { list.Insert(-1, "x", 1); }));
    EXPECT_TRUE(refused([&] { list.Delete(2); }));
    EXPECT_TRUE(refused([&] { list.GetText(2, text); }));
    // One item is left after this, so the refused calls above changed nothing.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
    // Clear empties the list but leaves it loaded; Unload also ends the loaded state.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Loaded());
    list.Unload();
    EXPECT_FALSE(list.Loaded());
}

TEST_F(HisInfoTest, DamagedFilesRaiseAndHeldFilesAnswerFalse) {
    const std::string readError = File().string() + "\r\n" + Sjis("データが読み込めませんでした");
    struct Case {
        const char* what;
        std::string bytes;
        bool lengthError;  // else the read error
    } cases[] = {
        {"count cut short", "\x01\x00", false},
        {"item cut short", Le32(2) + Item("abc", 1) + Item("defg", 2).substr(0, 11), false},
        {"negative count", Le32(-1) + Item("a", 1), true},
        {"count larger than the file", Le32(1000000000) + Item("a", 1), true},
    };
    // A file that ends too early raises the read error with its path in front. A count that is
    // negative or beyond what the file can hold raises std::length_error instead. The item cut to
    // 11 bytes keeps its length byte, its stamp and two of its four text bytes.
    for (const Case& c : cases) {
        dir_.WriteFile("History/Dptmnt.mtd", c.bytes);
        THistoryData list(File(), 100, true);
        if (c.lengthError) {
            EXPECT_THROW(list.LoadFromFile(), std::length_error) << c.what;
        } else {
            try {
                list.LoadFromFile();
                ADD_FAILURE() << c.what << " loaded";
            } catch (const EHistoryDataError& e) {
                EXPECT_EQ(e.what(), readError) << c.what;
            }
        }
    }

    dir_.WriteFile("History/Post.mtd", Le32(0));
    const int fd = ::open(File("Post.mtd").c_str(), O_RDONLY);
    // A flock belongs to the open file description, so this lock also holds against a second open
    // in the same process. Loading answers false while it is held and works once the descriptor is
    // closed.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    THistoryData held(File("Post.mtd"), 50, true);
    EXPECT_FALSE(held.LoadFromFile());
    ::close(fd);
    EXPECT_TRUE(held.LoadFromFile());
}

TEST_F(HisInfoTest, CreationChecksAndSavesThatCannotBeMade) {
    // With the flag off, a missing file is refused on construction. The size limit must lie
    // between 1 and 255, so 0 and 256 are both out of range.
    EXPECT_THROW(THistoryData(File("None.mtd"), 10, false), std::ios_base::failure);
    EXPECT_THROW(THistoryData(File(), 0, true), std::out_of_range);
    EXPECT_THROW(THistoryData(File(), 256, true), std::out_of_range);

    // The History "folder" is a file: the list cannot be saved, and stays as it was.
    dir_.WriteFile("History", "x");
    THistoryData list(File(), 10, true);
    list.LoadFromFile();
    list.Add("abc", 1);
    // A failed save is reported by the return value, not by an exception, and the item added
    // before it is still in the list.
    EXPECT_FALSE(list.SaveToFile());
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
