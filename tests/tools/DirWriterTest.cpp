// The directory-data writer: entry limits, the numbering that ties the files together, whole-or-
// nothing output, blocks, and the TSV command line.
#include "tools/dirwriter/CommandLine.h"
#include "tools/dirwriter/DirectoryWriter.h"
#include "tools/dirwriter/OutputFiles.h"
#include "tools/dirwriter/PreparedDirectory.h"
#include "tools/dirwriter/TsvReader.h"

#include "tests/searchlib/ScratchDir.h"
#include "searchlib/FileHelpers.h"
#include "searchlib/Scramble.h"
#include "platform/text/SjisLiteral.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qv::dirwriter;
using qv::testing::ScratchDir;
using qv::text::Sjis;

namespace {

// Counts copies, not bytes: 57 copies of a double-byte character make 114 bytes. Zero copies give
// an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The baseline for the tests here: an entry that passes CheckEntry, so that after one change a
// reported problem can be put down to that change.
DirectoryEntry Valid() {
    DirectoryEntry e;
    e.tel = "0312345678";
    e.telKind = 0;
    e.areaCode = "13101001001";
    e.corpForm = 1;
    e.pubMonth = "202401";
    e.name = Sjis("山田商事");
    e.nameKana = Sjis("ﾔﾏﾀﾞｼｮｳｼﾞ");
    e.address = Sjis("千代田区丸の内一丁目２－３");
    e.detail = Sjis("丸の内ビル１Ｆ");
    return e;
}

// Puts a space after each name, the last one included, hence "corpam " below. The iterator
// promises no order, so the exact comparison suits a folder with one file or none.
std::string FilesIn(const std::filesystem::path& dir) {
    std::string names;
    for (const auto& f : std::filesystem::directory_iterator(dir)) names += f.path().filename().string() + " ";
    return names;
}

}  // namespace

TEST(DirectoryEntry, EveryLimitOfTheFormatIsEnforcedWithTheFieldNamed) {
    // If the baseline itself were refused, the cases below would prove nothing, so the test stops
    // here.
    ASSERT_EQ(CheckEntry(Valid()), std::nullopt);
    using Change = void (*)(DirectoryEntry&);
    struct Case { const char* what; Change change; const char* field; };
    // Many rows sit just past a limit. 016777215 is 2^24 - 1. Month 262201 lies above 2^18 =
    // 262,144. The address limit includes the prefecture name, 6 bytes for area 13 and 8 for area
    // 14, so 50 characters (6 + 100) and 49 (8 + 98) both come to 106 bytes and are refused.
    const Case cases[] = {
        {"hyphens", [](DirectoryEntry& e) { e.tel = "03-1234-5678"; }, "tel"},
        {"11 digits", [](DirectoryEntry& e) { e.tel = "09012345678"; }, "tel"},
        {"8 digits", [](DirectoryEntry& e) { e.tel = "03123456"; }, "tel"},
        {"no leading 0", [](DirectoryEntry& e) { e.tel = "3123456789"; }, "tel"},
        {"00 prefix", [](DirectoryEntry& e) { e.tel = "0012345678"; }, "tel"},
        {"9 digits below 2^24", [](DirectoryEntry& e) { e.tel = "016777215"; }, "tel"},
        {"kind 4", [](DirectoryEntry& e) { e.telKind = 4; }, "kind"},
        {"area of 10", [](DirectoryEntry& e) { e.areaCode = "1310100100"; }, "area"},
        {"prefecture 48", [](DirectoryEntry& e) { e.areaCode = "48101001001"; }, "area"},
        {"prefecture 00", [](DirectoryEntry& e) { e.areaCode = "00101001001"; }, "area"},
        {"character 6 beyond o", [](DirectoryEntry& e) { e.areaCode = "13101p01001"; }, "area"},
        {"letter at 7", [](DirectoryEntry& e) { e.areaCode = "131010A1001"; }, "area"},
        {"form 16", [](DirectoryEntry& e) { e.corpForm = 16; }, "form"},
        {"month 13", [](DirectoryEntry& e) { e.pubMonth = "202413"; }, "month"},
        {"year only", [](DirectoryEntry& e) { e.pubMonth = "2024"; }, "month"},
        {"month beyond 18 bits", [](DirectoryEntry& e) { e.pubMonth = "262201"; }, "month"},
        {"empty name", [](DirectoryEntry& e) { e.name.clear(); }, "name"},
        {"half-width in name", [](DirectoryEntry& e) { e.name = Sjis("山田ABC"); }, "name"},
        {"lone lead byte", [](DirectoryEntry& e) { e.name = Sjis("山田") + "\x82"; }, "name"},
        {"57 characters", [](DirectoryEntry& e) { e.name = Repeat(Sjis("社"), 57); }, "name"},
        {"full-width reading", [](DirectoryEntry& e) { e.nameKana = Sjis("ヤマダ"); }, "reading"},
        {"62-byte reading", [](DirectoryEntry& e) { e.nameKana = Repeat(Sjis("ｱ"), 62); }, "reading"},
        {"half-width digit in address", [](DirectoryEntry& e) { e.address = Sjis("千代田区1"); }, "address"},
        {"address 6 + 100 bytes", [](DirectoryEntry& e) { e.address = Repeat(Sjis("町"), 50); }, "address"},
        {"address 8 + 98 bytes", [](DirectoryEntry& e) { e.areaCode = "14101001001"; e.address = Repeat(Sjis("町"), 49); }, "address"},
        {"detail of 82 bytes", [](DirectoryEntry& e) { e.detail = Repeat(Sjis("号"), 41); }, "detail"},
        {"half-width detail", [](DirectoryEntry& e) { e.detail = "12-3"; }, "detail"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh valid entry, so changes do not pile up and the field
        // reported is the one just altered.
        DirectoryEntry e = Valid();
        c.change(e);
        const auto problem = CheckEntry(e);
        ASSERT_TRUE(problem.has_value()) << c.what;
        EXPECT_EQ(problem->field, c.field) << c.what << ": " << problem->message;
    }

    // The accepted side of the same limits: 016777216 is exactly 2^24, month 262112 is still below
    // 262,144, a name may have 56 characters, and an address of 6 + 98 = 104 bytes fits. Detail,
    // reading and address may be empty, unlike the name.
    const Change fine[] = {
        [](DirectoryEntry& e) { e.tel = "016777216"; },
        [](DirectoryEntry& e) { e.areaCode = "13101A01001"; },
        [](DirectoryEntry& e) { e.name = Repeat(Sjis("社"), 56); },
        [](DirectoryEntry& e) { e.address = Repeat(Sjis("町"), 49); },  // 6 + 98 bytes
        [](DirectoryEntry& e) { e.detail.clear(); e.nameKana.clear(); e.address.clear(); },
        [](DirectoryEntry& e) { e.pubMonth = "262112"; },
    };
    for (const auto& change : fine) {
        DirectoryEntry e = Valid();
        change(e);
        // The message is read only if there is a problem; an empty optional must not be
        // dereferenced.
        EXPECT_EQ(CheckEntry(e), std::nullopt) << (CheckEntry(e) ? CheckEntry(e)->message : "");
    }
}

// Follows four entries through Prepare: three share a number, and the one with the higher number
// is given first, so sorting, numbering and shared keys all show in one result.
TEST(PreparedDirectory, OrdinalsKeysAndRowsStartAtOneAndFollowTheNumberOrder) {
    std::vector<DirectoryEntry> entries;
    auto add = [&](const char* tel, const char* area, const std::string& detail) {
        DirectoryEntry e = Valid();
        e.tel = tel;
        e.areaCode = area;
        e.detail = detail;
        entries.push_back(e);
    };
    const std::string building = Sjis("ビル"), hall = Sjis("館");
    add("0612345678", "27100001001", building);  // 0: second number, given first
    add("0312345678", "13101001001", "");    // 1: first number, first given -> Index 0
    add("0312345678", "13101001001", building);  // 2: same number, Index 1
    add("0312345678", "13101001002", hall);    // 3: Index 2
    const PreparedDirectory d = Prepare(entries);

    ASSERT_EQ(d.telephoneOrder.size(), 4u);
    // entry is the position in the input and ordinal the place among entries of the same number,
    // counted from 0. name, detail and row count from 1, and detail 0 stands for an empty text.
    struct Want { std::size_t entry; int ordinal; bool follows; std::uint32_t name, detail, row; };
    // Number 0312345678 sorts before 0612345678, giving entries 3, 2, 1, 0. Keys are handed out in
    // that order: "館" gets detail 1, "ビル" 2, and entry 0 reuses 2. Area 13101001002 gets row 1,
    // 13101001001 row 2 for two entries, 27100001001 row 3. The follows flag is false on the last
    // entry of each number.
    const Want want[] = {
        // The master lists one number's entries last-given first.
        {3, 2, true, 1, 1, 1}, {2, 1, true, 2, 2, 2}, {1, 0, false, 3, 0, 2}, {0, 0, false, 4, 2, 3},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& p = d.telephoneOrder[i];
        EXPECT_EQ(p.entry, want[i].entry) << i;
        EXPECT_EQ(p.ordinal, want[i].ordinal) << i;
        EXPECT_EQ(p.sameNumberFollows, want[i].follows) << i;
        EXPECT_EQ(p.nameOrdinal, want[i].name) << i;
        EXPECT_EQ(p.detailKey, want[i].detail) << i;  // identical texts share one key
        EXPECT_EQ(p.addressRow, want[i].row) << i;
    }
    // The number is kept as an integer, so the leading 0 disappears.
    EXPECT_EQ(d.telephoneOrder[0].number, 312345678u);
    // Key k is found at position k - 1, so the empty text has no place in this list.
    EXPECT_EQ(d.details, (std::vector<std::string>{hall, building}));
    EXPECT_EQ(d.addressCodes, (std::vector<std::string>{"13101001002", "13101001001", "27100001001"}));
}

TEST(PreparedDirectory, RefusesANinthEntryOfOneNumberAndNamesTheEntry) {
    // Nine entries with one number, then a tenth with another, which shows that the error points
    // to the ninth and not to the end of the input.
    std::vector<DirectoryEntry> entries(9, Valid());
    entries.push_back(Valid());
    entries.back().tel = "0612345678";
    try {
        Prepare(entries);
        FAIL() << "nine entries of one number were accepted";
    } catch (const DirWriterError& e) {
        EXPECT_EQ(std::string(e.what()), "entry 9 (tel 0312345678): tel: more than 8 entries carry this number");
    }
    // Drops the ninth and the tenth entry and leaves exactly the 8 that are allowed.
    entries.resize(8);
    EXPECT_NO_THROW(Prepare(entries));

    std::vector<DirectoryEntry> bad = {Valid(), Valid()};
    // Index 1 is reported as "entry 2", because messages count entries from 1.
    bad[1].telKind = 7;
    try {
        Prepare(bad);
        FAIL();
    } catch (const DirWriterError& e) {
        EXPECT_EQ(std::string(e.what()), "entry 2 (tel 0312345678): kind: must be 0-3");
    }
}

TEST(OutputFiles, TheFolderGetsEveryFileOrNone) {
    ScratchDir dir;
    const auto folder = dir.Path() / "data";
    {
        // The folder does not exist yet. It is created along the way and remains, empty, after the
        // set is dropped; listing it below would throw otherwise.
        OutputFileSet files(folder);
        const std::vector<std::uint8_t> bytes = {1, 2, 3};
        files.Create("corpam").Write(bytes);
        files.Create("corpai1").Write(bytes);
        // A second file of the same name within one set is refused.
        EXPECT_THROW(files.Create("corpam"), DirWriterError);
        // Dropped without a commit: a writer failed.
    }
    EXPECT_EQ(FilesIn(folder), "");

    // The old content has 3 bytes and the new one 4, so the size alone tells which of them is in
    // place.
    dir.Write("data/corpam", "old");
    {
        OutputFileSet files(folder);
        const std::vector<std::uint8_t> bytes = {'n', 'e', 'w', '!'};
        files.Create("corpam").Write(bytes);
        EXPECT_EQ(zelmot::FileSizeIn("corpam", folder.string()), 3);  // the old file until the commit
        files.CommitAll();
    }
    EXPECT_EQ(zelmot::FileSizeIn("corpam", folder.string()), 4);
    // The commit replaced the old file and left no temporary file beside it.
    EXPECT_EQ(FilesIn(folder), "corpam ");
}

// Writes the same records once scrambled and once plain, so that the plain file serves as the
// expected text for the scrambled one.
TEST(OutputFiles, BlocksAreWholeZeroFilledAndScrambledByThemselves) {
    ScratchDir dir;
    {
        OutputFileSet files(dir.Path());
        BlockWriter scrambled(files.Create("corpam"), 2048, true);
        BlockWriter plain(files.Create("corptm"), 2048, false);
        const std::vector<std::uint8_t> record = {0x12, 0x34, 0x56, 0x78, 0x31};
        for (int i = 0; i < 2; ++i) {
            // WriteBlock returns the number of the block it wrote, counted from 0.
            EXPECT_EQ(scrambled.WriteBlock(record), static_cast<std::uint32_t>(i));
            plain.WriteBlock(record);
        }
        // One byte more than a block holds. The refused record must add nothing, which the length
        // of 4096 confirms below.
        EXPECT_THROW(scrambled.WriteBlock(std::vector<std::uint8_t>(2049, 1)), DirWriterError);
        files.CommitAll();
    }
    zelmot::TDicFile am, tm;
    ASSERT_TRUE(am.Open(dir.Folder(), "corpam"));
    ASSERT_TRUE(tm.Open(dir.Folder(), "corptm"));
    // Two records of 5 bytes still take two whole blocks, 2 * 2048 bytes.
    EXPECT_EQ(am.Length(), 4096);
    std::vector<std::uint8_t> block(2048), raw(2048);
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(am.ReadAt(b * 2048, block.data(), 2048), zelmot::ReadStatus::Whole);
        ASSERT_EQ(tm.ReadAt(b * 2048, raw.data(), 2048), zelmot::ReadStatus::Whole);
        EXPECT_NE(block, raw);
        // Descrambles one block at a time with nothing carried over from the block before. If
        // scrambling ran on across blocks, block 1 would not match.
        zelmot::DescrambleBlock(block.data(), block.size());
        EXPECT_EQ(block, raw) << "block " << b;
        // Checks the padding at its edges: byte 4 is the last of the record, byte 5 the first zero
        // and byte 2047 the last.
        EXPECT_EQ(raw[4], 0x31);
        EXPECT_EQ(raw[5], 0);
        EXPECT_EQ(raw[2047], 0);
    }
}

TEST(TsvReader, ReadsColumnsByNameIntoCp932Entries) {
    // Mixes what the reader has to accept: a byte order mark before a comment, a blank line,
    // comments around the header and between entries, both CRLF and LF, and columns in an order of
    // their own.
    std::istringstream in(
        "\xEF\xBB\xBF# hand-made fixture\r\n"
        "name\ttel\tmonth\tarea\treading\r\n"
        "\r\n"
        "山田商事\t0312345678\t202401\t13101001001\tﾔﾏﾀﾞ\r\n"
        "# a comment between entries\n"
        "鈴木工業\t0612345678\t199912\t27100001001\t\n");
    const auto entries = ReadTsv(in);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, Sjis("山田商事"));
    EXPECT_EQ(entries[0].nameKana, Sjis("ﾔﾏﾀﾞ"));
    EXPECT_EQ(entries[0].tel, "0312345678");
    EXPECT_EQ(entries[0].telKind, 0);  // optional columns take their defaults
    EXPECT_EQ(entries[0].corpForm, 0);
    EXPECT_EQ(entries[1].pubMonth, "199912");
    // The line ends in a tab, so the fifth field is present but empty and the field count still
    // matches the header.
    EXPECT_TRUE(entries[1].nameKana.empty());
}

TEST(TsvReader, ErrorsNameTheLineAndTheColumn) {
    const std::string header = "tel\tarea\tmonth\tname\tkind\n";
    struct Case { std::string text; std::string message; };
    const Case cases[] = {
        {"", "the input has no header line"},
        {"tel\tarea\tmonth\tname\tcolour\n", "line 1: unknown column \"colour\""},
        {"tel\tarea\tmonth\tname\ttel\n", "line 1: column \"tel\" appears twice"},
        {"tel\tarea\tname\n", "line 1: the header lacks the column \"month\""},
        {header + "0312345678\t13101001001\t202401\t山田\n", "line 2: has 4 fields; the header names 5"},
        {header + "0312345678\t13101001001\t202401\t山田\tx\n", "line 2: kind: must be a number"},
        {header + "# ok\n0312345678\t13101001001\t202401\t山田😀\t0\n",
         "line 3: name: is not UTF-8 text that CP932 can hold"},
        {header + "0312345678\t13101001001\t202401\tYamada\t0\n",
         "line 2: name: must be double-byte (full-width) characters only"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        try {
            ReadTsv(in);
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining cases.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const DirWriterError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(DirWriterCommandLine, ChecksTheInputAndWritesTheFolder) {
    ScratchDir dir;
    dir.Write("good.tsv", "tel\tarea\tmonth\tname\n0312345678\t13101001001\t202401\t山田商事\n");
    // The same text as good.tsv except for month 13, so the refusal can only concern the month.
    dir.Write("bad.tsv", "tel\tarea\tmonth\tname\n0312345678\t13101001001\t202413\t山田商事\n");
    std::ostringstream out, err;
    const std::string folder = (dir.Path() / "out").string();

    const std::vector<std::string> good = {(dir.Path() / "good.tsv").string(), folder};
    EXPECT_EQ(RunCommandLine(good, out, err), 0) << err.str();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The number of files is left open; just the entry count and the folder are fixed.
    EXPECT_TRUE(out.str().starts_with("1 entries checked, ")) << out.str();
    EXPECT_TRUE(out.str().ends_with(" files written to " + folder + "\n")) << out.str();

    const std::vector<std::string> bad = {(dir.Path() / "bad.tsv").string(), folder};
    // Return values: 0 for success, 1 for input that is refused or cannot be opened, 2 for a wrong
    // number of arguments. out and err are not cleared between runs, so the message is searched
    // for within err, and out was checked before this run.
    EXPECT_EQ(RunCommandLine(bad, out, err), 1);
    EXPECT_NE(err.str().find("line 2: month: must be a month"), std::string::npos) << err.str();

    const std::vector<std::string> missing = {(dir.Path() / "none.tsv").string(), folder};
    EXPECT_EQ(RunCommandLine(missing, out, err), 1);
    EXPECT_EQ(RunCommandLine(std::vector<std::string>{"only-one"}, out, err), 2);
}
