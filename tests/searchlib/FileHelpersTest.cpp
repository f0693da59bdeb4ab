/*
 * Checks helpers for paths, file sizes, digits and BCD, a dictionary file read by offset, and
 * legal forms added to company names. Most tests run a table of inputs and wanted results; those
 * on files write into a scratch folder of their own. Japanese texts are Shift-JIS with two bytes
 * to a kanji, and lengths count bytes.
 */
#include "searchlib/CorpAffix.h"
#include "searchlib/FileHelpers.h"
#include "tests/searchlib/ScratchDir.h"
#include "platform/text/SjisLiteral.h"

#include <gtest/gtest.h>

using namespace zelmot;
using qv::text::Sjis;

TEST(FileHelpers, JoinPathAddsOneDelimiterAtMost) {
    struct Case { const char* folder; const char* name; const char* want; };
    // An empty folder adds no delimiter, which would make the name a path from the root.
    const Case cases[] = {
        {"/data/", "corpam", "/data/corpam"},
        {"/data", "corpam", "/data/corpam"},
        {"", "corpam", "corpam"},
        {"/data/", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.want) << c.folder << " + " << c.name;
}

TEST(FileHelpers, ExistenceAndSizeWithOrWithoutTheDelimiter) {
    qv::testing::ScratchDir dir;
    dir.Write("corpai1", std::string(1024, 'x'));
    std::filesystem::create_directory(dir.Path() / "corpam");
    EXPECT_TRUE(FileExistsIn("corpai1", dir.Folder()));
    EXPECT_TRUE(FileExistsIn("corpai1", dir.Path().string()));
    EXPECT_EQ(FileSizeIn("corpai1", dir.Path().string()), 1024);
    // A missing file, a folder and an empty name all count as no file. The size is then -1, since
    // 0 is the size of an empty file.
    for (const char* name : {"corpai2", "corpam", ""}) {
        EXPECT_FALSE(FileExistsIn(name, dir.Folder())) << name;
        EXPECT_EQ(FileSizeIn(name, dir.Folder()), -1) << name;
    }
}

TEST(FileHelpers, DigitsAndBcd) {
    struct Case { std::string text; std::size_t limit; std::string want; };
    // Full-width digits come out as ASCII, and the limit counts digits given out, not characters
    // read.
    const Case cases[] = {
        {"03-1234-5678", 20, "0312345678"},
        {Sjis("０３－１２"), 20, "0312"},
        {Sjis("電話0３"), 20, "03"},
        {"0312345678", 3, "031"},
        {"", 5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractDigits(c.text, c.limit), c.want);

    // Two digits go into a byte, the first in the high half; an odd count ends with a zero nibble.
    EXPECT_EQ(PackBcd("123"), "\x12\x30");
    EXPECT_EQ(PackBcd("202405"), "\x20\x24\x05");
    const std::uint8_t bytes[] = {0x47, 0x20, 0xAB};
    EXPECT_EQ(UnpackBcd(bytes, 1), "47");
    EXPECT_EQ(UnpackBcd(bytes, 3), "4720:;");  // nibbles above 9 give the characters after '9'
}

TEST(FileHelpers, DicFileReadsExactlyAndKnowsTheEnd) {
    qv::testing::ScratchDir dir;
    dir.Write("dbmtad.dat", "0123456789");
    TDicFile file;
    EXPECT_FALSE(file.Open(dir.Folder(), "missing"));
    ASSERT_TRUE(file.Open(dir.Path().string(), "dbmtad.dat"));
    EXPECT_EQ(file.Length(), 10);

    char buf[16] = {};
    EXPECT_EQ(file.ReadAt(2, buf, 4), ReadStatus::Whole);
    EXPECT_EQ(std::string(buf, 4), "2345");
    EXPECT_EQ(file.Tell(), 6);
    // A base of -1 takes the current position, here 6. The reads and the seek below still count
    // from the start of the file: offset 8 leaves two of the ten bytes, so the read is Short.
    file.SetBase(-1);
    EXPECT_EQ(file.GetBase(), 6);
    EXPECT_EQ(file.ReadAt(8, buf, 4), ReadStatus::Short);
    EXPECT_EQ(file.ReadAt(10, buf, 4), ReadStatus::EndOfFile);
    EXPECT_EQ(file.ReadAt(12, buf, 4), ReadStatus::EndOfFile);
    ASSERT_TRUE(file.Seek(0));
    EXPECT_EQ(file.Read(buf, 3, 4), 3u);  // whole elements, as fread counts them

    // An attached handle stays the caller's.
    std::FILE* handle = std::fopen((dir.Path() / "dbmtad.dat").c_str(), "rb");
    ASSERT_NE(handle, nullptr);
    {
        // The scope ends before the handle is used again, to show that the destructor leaves it
        // open.
        TDicFile attached;
        attached.Attach(handle);
        EXPECT_EQ(attached.GetBase(), 0);
    }
    EXPECT_EQ(std::fseek(handle, 0, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(handle), '0');
    std::fclose(handle);
}

TEST(CorpAffix, OddCodesBeforeEvenCodesAfter) {
    const std::string name = Sjis("山田商事");
    struct Case { int code; std::string want; };
    // Two codes share a form: 13 and 14 both give form 7. Codes outside 1 to 14 leave the name
    // alone.
    const Case cases[] = {
        {1, Sjis("（株）山田商事")}, {2, Sjis("山田商事（株）")}, {4, Sjis("山田商事（有）")},
        {13, Sjis("（社）山田商事")}, {14, Sjis("山田商事（社）")},
        {0, name}, {15, name}, {-1, name},
    };
    for (const auto& c : cases) EXPECT_EQ(AppendCorpAffix(c.code, name), c.want) << c.code;

    EXPECT_EQ(LegalFormAffix(7), Sjis("（社）"));
    EXPECT_TRUE(LegalFormAffix(8).empty());

    // Cut to fit the telephone result's name field, never inside a character.
    std::string longName;
    for (int i = 0; i < 60; ++i) longName += Sjis("社");
    const std::string affixed = AppendCorpAffix(2, longName);
    // Sixty kanji make 120 bytes; 118 hold 59 of them, and the affix at the end is lost.
    EXPECT_EQ(affixed.size(), 118u);
    EXPECT_EQ(affixed, longName.substr(0, 118));

    EXPECT_EQ(GetPrefectureName(13), Sjis("東京都"));
    EXPECT_TRUE(GetPrefectureName(0).empty());
}
