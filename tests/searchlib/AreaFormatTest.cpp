// The area files as the format describes them, built byte by byte here rather than by our writer:
// index keys and the seven-probe page search, the three-level start block, the master's records
// and blocks, keyword normalisation and the house-number key.
#include "searchlib/AreaIndex.h"
#include "searchlib/AreaMaster.h"
#include "searchlib/AreaSearch.h"
#include "searchlib/Engine.h"
#include "tests/searchlib/ScratchDir.h"
#include "searchlib/Scramble.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/WidthTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::text::Sjis;
using zelmot::AreaCodeText;

// The length is passed explicitly so that zero bytes inside a key survive the conversion; the key
// of an empty index entry ends in two of them.
std::string KeyText(const AreaCodeText& key) { return std::string(key.data(), key.size()); }

// Pads a partial area code with '0' on the right to the full 11 characters, so "13102" becomes
// "13102000000", the lowest code under that prefix. A longer code is cut to 11.
AreaCodeText Target(const std::string& code) {
    AreaCodeText t;
    t.fill('0');
    std::memcpy(t.data(), code.data(), std::min(code.size(), t.size()));
    return t;
}

// An index page whose first entries hold these 11-character codes.
std::string IndexPage(const std::vector<std::string>& codes) {
    // Entries that are not written stay zero. A zero first byte marks an entry as empty and gives
    // it a key of nines, so the unused tail of a page still sorts after the used entries and the
    // page can be searched as a whole.
    std::string page(zelmot::kAreaIndexPageSize, '\0');
    for (std::size_t i = 0; i < codes.size(); ++i)
        EXPECT_TRUE(zelmot::EncodeIndexEntry(codes[i], reinterpret_cast<std::uint8_t*>(page.data()) + 8 * i)) << codes[i];
    return page;
}

// An entry takes 8 bytes: the first five digits as a big-endian 16-bit number, then six ASCII
// digits. 0x3355 is 13141, and 0x044D is 1101, which needs a leading zero to fill five digits.
TEST(AreaIndex, EntryKeys) {
    const std::uint8_t tokyo[8] = {0x33, 0x55, '0', '0', '1', '0', '0', '2'};  // 13141
    EXPECT_EQ(KeyText(zelmot::IndexEntryKey(tokyo)), "13141001002");
    const std::uint8_t hokkaido[8] = {0x04, 0x4D, '0', '0', '1', '0', '0', '0'};  // 1101: "0" in front
    EXPECT_EQ(KeyText(zelmot::IndexEntryKey(hokkaido)), "01101001000");
    // The zero high byte alone makes the entry empty; the other bytes are filled in to show that
    // they are ignored.
    const std::uint8_t empty[8] = {0, 0x55, '1', '1', '1', '1', '1', '1'};
    EXPECT_EQ(KeyText(zelmot::IndexEntryKey(empty)), std::string("999999999\0\0", 11));
    std::uint8_t encoded[8];
    ASSERT_TRUE(zelmot::EncodeIndexEntry("01101001000", encoded));
    EXPECT_EQ(std::memcmp(encoded, hokkaido, 8), 0);
}

// The search returns the position of the last key strictly below the target, or 0 when there is
// none. For 13101001002 that is entry 2, the second of two equal keys, not entry 1.
TEST(AreaIndex, SevenProbesTakeTheLastKeyBelowTheTarget) {
    const std::string page = IndexPage({"01101001000", "13101001001", "13101001001", "13102001001", "14101001000"});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.data());
    const struct {
        const char* target;
        std::size_t position;
    } cases[] = {
        {"00000000000", 0},  // below every key
        {"01101001000", 0},  // equal to entry 0: nothing below it
        {"01101001001", 0},
        {"13101001001", 0},  // equal keys are not taken: the area may end the block before them
        {"13101001002", 2},
        {"13102001001", 2},
        {"14101001000", 3},
        {"47000000000", 4},  // after every used entry, before the empty ones
    };
    for (const auto& c : cases) EXPECT_EQ(zelmot::FindInIndexPage(bytes, Target(c.target)), c.position) << c.target;

    // A full page: every entry is reachable, the last one too.
    std::vector<std::string> codes;
    // The codes run from 13100000000 to 13227000000 in ascending order and use all 128 entries,
    // which is as many as seven halvings can tell apart (2 to the 7th).
    for (int i = 0; i < 128; ++i) codes.push_back("13" + std::to_string(100 + i) + "000000");
    const std::string full = IndexPage(codes);
    const auto* fullBytes = reinterpret_cast<const std::uint8_t*>(full.data());
    // Starts at 1 because entry 0 has no entry before it, and i - 1 would wrap around in the
    // unsigned position.
    for (int i = 1; i < 128; ++i) {
        EXPECT_EQ(zelmot::FindInIndexPage(fullBytes, Target(codes[i])), static_cast<std::size_t>(i - 1)) << i;
        // This target lies just above entry i and below entry i + 1, so entry i itself must be
        // found. With i = 127 it shows that the last probe can reach the end of the page.
        EXPECT_EQ(zelmot::FindInIndexPage(fullBytes, Target(codes[i].substr(0, 5) + "000001")), static_cast<std::size_t>(i)) << i;
    }
}

// Writes a small index of three levels. The entry found in one level is the number of the page to
// read in the next, and each page holds 128 entries: entry k of corpai1 leads to page k of
// corpai2, entry j there to page 128k + j of corpai3, and entry i there to block 128(128k + j) +
// i.
class AreaIndexFiles : public ::testing::Test {
protected:
    // corpai1: blocks 0 and 16384; corpai2 page 1: three entries; corpai3 pages 128 to 130.
    void WriteIndex() {
        dir.Write("corpai1", IndexPage({"01101001000", "13101001001"}));
        dir.Write("corpai2", IndexPage({"01101001000"}) + IndexPage({"13101001001", "13102001001", "14101001000"}));
        std::string level3 = IndexPage({"01101001000"});
        // Fills pages 1 to 127 with zeros so that the next page appended is number 128, the one
        // that page 1, entry 0 of corpai2 leads to.
        level3.resize(128 * zelmot::kAreaIndexPageSize, '\0');
        level3 += IndexPage({"13101001001", "13101001002", "13102001001"});
        level3 += IndexPage({"13102001001", "13102001001", "14101001000"});
        level3 += IndexPage({"14101001000", "14101001000", "14101001000"});
        dir.Write("corpai3", level3);
    }
    qv::testing::ScratchDir dir;
};

// Traced for "13102001002": level 1 gives entry 1, page 1 of level 2 gives entry 1, and page 128 +
// 1 of level 3 gives entry 1, because its first two keys are equal and both below the target. The
// block is 128 x 129 + 1 = 16513, written in the table as 16384 + 128 + 1.
TEST_F(AreaIndexFiles, StartBlockWalksThreeLevels) {
    WriteIndex();
    const struct {
        const char* area;
        std::int64_t block;
    } cases[] = {
        {"", 0},
        {"01", 0},
        {"13101001001", 0},          // equal to entry 1 of level 1: the block before it
        {"13101001002", 16384},      // equal to entry 1 of page 128

        {"13102", 16385},            // padded: 13102000000
        {"13102001001", 16385},      // equal to entry 1 of level 2: stays in page 128
        {"13102001002", 16384 + 128 + 1},
        {"14", 16384 + 128 + 1},
        {"47", 16384 + 256 + 2},
    };
    for (const auto& c : cases) {
        // A value that no lookup gives, set anew for each row, so that a call which leaves the
        // block unset cannot pass on the result of the row before.
        std::int64_t block = -1;
        EXPECT_EQ(zelmot::FindStartBlock(dir.Folder(), c.area, false, block), zelmot::kOk) << c.area;
        EXPECT_EQ(block, c.block) << c.area;
    }
}

// The levels are read in order, so each part damages one file and leaves the ones before it whole;
// otherwise an earlier level's code would hide the one expected.
TEST_F(AreaIndexFiles, EachLevelThatCannotBeReadHasItsCode) {
    std::int64_t block = 0;
    EXPECT_EQ(zelmot::FindStartBlock(dir.Folder(), "13", false, block), zelmot::kAreaIndex1Error);
    WriteIndex();
    EXPECT_EQ(zelmot::FindStartBlock(dir.Folder(), "13", true, block), zelmot::kAreaIndex1Error) << "fax files absent";
    // 1000 bytes are less than the 1024 of a page (128 entries of 8). The fill is not zero, so the
    // failure comes from the length and not from empty entries.
    dir.Write("corpai1", std::string(1000, '\x33'));
    EXPECT_EQ(zelmot::FindStartBlock(dir.Folder(), "13", false, block), zelmot::kAreaIndex1Error) << "short page";
    WriteIndex();
    dir.Write("corpai2", IndexPage({"01101001000"}));  // page 1 missing
    EXPECT_EQ(zelmot::FindStartBlock(dir.Folder(), "14", false, block), zelmot::kAreaIndex2Error);
    // "01" lies below every key, so it takes page 0 at each level and does not need the missing
    // page: a lookup fails on the pages it reads, not on the state of the whole file.
    EXPECT_EQ(zelmot::FindStartBlock(dir.Folder(), "01", false, block), zelmot::kOk);
    WriteIndex();
    std::string level3 = IndexPage({"01101001000"});
    // "14" leads through entry 1 of page 1 to page 128 + 1 = 129 of corpai3, and just 10 bytes of
    // that page exist.
    level3.resize(129 * zelmot::kAreaIndexPageSize + 10, '\0');  // page 129 cut short
    dir.Write("corpai3", level3);
    EXPECT_EQ(zelmot::FindStartBlock(dir.Folder(), "14", false, block), zelmot::kAreaIndex3Error);
}

// Six bytes hold twelve half-bytes: the eleven characters and one more that carries the kind in
// its low two bits. When character 6 is a letter, its low four bits stay in place and the upper
// part of its distance from '0' goes into the two bits above the kind. For 'A' with kind 2 the
// last half-byte is 4 x 1 + 2 = 6.
TEST(AreaRecords, AreaCodesPackAndUnpack) {
    const struct {
        const char* code;
        int kind;
        std::uint8_t bytes[6];
    } cases[] = {
        {"13101001001", 0, {0x13, 0x10, 0x10, 0x01, 0x00, 0x10}},
        {"47201001000", 3, {0x47, 0x20, 0x10, 0x01, 0x00, 0x03}},
        {"13101A01001", 2, {0x13, 0x10, 0x11, 0x01, 0x00, 0x16}},  // 'A' = 0x30 + 1 + 16 x 1
        {"13101o01001", 1, {0x13, 0x10, 0x1F, 0x01, 0x00, 0x1D}},  // 'o' = 0x30 + 15 + 16 x 3
    };
    for (const auto& c : cases) {
        std::uint8_t packed[6];
        ASSERT_TRUE(zelmot::PackAreaCode(c.code, c.kind, packed)) << c.code;
        EXPECT_EQ(std::memcmp(packed, c.bytes, 6), 0) << c.code;
        AreaCodeText code;
        int kind = -1;
        zelmot::UnpackAreaCode(c.bytes, code, kind);
        EXPECT_EQ(KeyText(code), c.code);
        EXPECT_EQ(kind, c.kind);
    }
    std::uint8_t packed[6];
    // 'p' is 0x30 + 16 x 4, and 4 no longer fits the two bits kept for it; 'o' is the last
    // character that can be packed. Kind 4 below fails for the same reason.
    EXPECT_FALSE(zelmot::PackAreaCode("13101p01001", 0, packed));
    EXPECT_FALSE(zelmot::PackAreaCode("1310A001001", 0, packed)) << "only character 6 may be a letter";
    EXPECT_FALSE(zelmot::PackAreaCode("13101001001", 4, packed));
}

// Both routines get the same random block, from a fixed seed so that a failure can be repeated.
// Comparing the whole block also finds a keystream that goes wrong only near its end.
TEST(AreaRecords, PrecomputedKeystreamDescramblesAsTheScrambler) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> block(zelmot::kAreaBlockSize);
    for (auto& b : block) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> expected = block;
    zelmot::DescrambleBlock(expected.data(), expected.size());
    zelmot::DescrambleAreaBlock(block.data());
    EXPECT_EQ(block, expected);
}

// Raw master records, written from the format's table.
class RawBlock {
public:
    // Appends one record: number (4 bytes, high byte first), area code (6), ordinal and form in
    // one byte, month (3), then e, the texts and their lengths. e is how many characters are kept
    // from the previous address; 255 repeats that address whole and leaves out the address length.
    // A record thus takes 17 bytes plus its texts, or 16 plus the name for a repeat.
    RawBlock& Record(std::uint32_t number, const char* code, int kind, int ordinal, int form, const char* month, int e,
                     const std::string& address, const std::string& name) {
        const std::size_t start = bytes_.size();
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<char>(number >> shift));
        std::uint8_t area[6];
        EXPECT_TRUE(zelmot::PackAreaCode(code, kind, area));
        bytes_.append(reinterpret_cast<const char*>(area), 6);
        // Ordinal and form share a byte, four bits each, so both must lie between 0 and 15.
        bytes_.push_back(static_cast<char>(ordinal << 4 | form));
        // Two decimal digits go into each byte: "201004" becomes 0x20, 0x10, 0x04.
        for (int i = 0; i < 6; i += 2) bytes_.push_back(static_cast<char>((month[i] - '0') << 4 | (month[i + 1] - '0')));
        bytes_.push_back(static_cast<char>(e));
        if (e == 255) {
            bytes_.push_back(static_cast<char>(name.size() / 2));
        } else {
            // Lengths are counted in double-byte characters, so a text must have an even number of
            // bytes; an odd last byte would not be counted.
            bytes_.push_back(static_cast<char>(address.size() / 2));
            bytes_ += address;
            bytes_.push_back(static_cast<char>(name.size() / 2));
        }
        bytes_ += name;
        lengths_.push_back(bytes_.size() - start);
        return *this;
    }
    std::size_t Size() const { return bytes_.size(); }
    // The block, zero-filled to 2048 bytes (or cut to it) and scrambled.
    std::string Scrambled() const {
        std::string block = bytes_;
        block.resize(zelmot::kAreaBlockSize, '\0');
        // The same call scrambles and descrambles: applied to plain bytes, it gives the form that
        // the reader turns back with it.
        zelmot::DescrambleBlock(reinterpret_cast<std::uint8_t*>(block.data()), block.size());
        return block;
    }
    // The block before scrambling, for tests that hand it straight to the decoder or change a byte
    // before scrambling it themselves.
    std::string Plain() const {
        std::string block = bytes_;
        block.resize(zelmot::kAreaBlockSize, '\0');
        return block;
    }

private:
    std::string bytes_;
    std::vector<std::size_t> lengths_;
};

TEST(AreaRecords, FrontCodingRebuildsEachAddress) {
    const std::string chiyoda = Sjis("千代田区"), name = Sjis("山田商事"), other = Sjis("鈴木");
    RawBlock raw;
    // Each address builds on the one rebuilt before it, so the records only make sense read in
    // order from the start of the block. The last one keeps two characters of 千代田区大手町 and adds 駅前,
    // which gives 千代駅前.
    raw.Record(312345678, "13101001001", 2, 3, 1, "201004", 0, chiyoda + Sjis("丸の内"), name)
        .Record(312345679, "13101001001", 0, 0, 0, "201005", 255, "", other)     // same address
        .Record(312345680, "13101001002", 1, 0, 14, "199912", 4, Sjis("大手町"), name)  // 4 characters kept
        .Record(312345681, "13101001002", 3, 7, 0, "202112", 2, Sjis("駅前"), other);  // 2 characters kept
    const std::string block = raw.Plain();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());

    zelmot::TAreaBlockDecoder decoder;
    decoder.Start(bytes);
    zelmot::TAreaRecord r;
    const struct {
        std::uint32_t number;
        int ordinal, form;
        const char* month;
        std::string address, name;
    } expected[] = {
        {312345678, 3, 1, "201004", chiyoda + Sjis("丸の内"), name},
        {312345679, 0, 0, "201005", chiyoda + Sjis("丸の内"), other},
        {312345680, 0, 14, "199912", chiyoda + Sjis("大手町"), name},
        {312345681, 7, 0, "202112", Sjis("千代駅前"), other},
    };
    for (const auto& x : expected) {
        ASSERT_EQ(decoder.Next(r), zelmot::TAreaBlockDecoder::Step::Record);
        EXPECT_EQ(r.Number, x.number);
        EXPECT_EQ(r.Ordinal, x.ordinal);
        EXPECT_EQ(r.FormCode, x.form);
        // Exactly six characters with no room for a terminator, so the length is given when the
        // string is made.
        char month[6];
        zelmot::UnpackMonth(r.MonthBcd, month);
        EXPECT_EQ(std::string(month, 6), x.month);
        EXPECT_EQ(std::string(r.AdrsText, r.AdrsLength), x.address);
        EXPECT_EQ(std::string(r.Name, r.NameLength), x.name);
    }
    // The zeros that fill the rest of the block end it; they are not read as a fifth record.
    EXPECT_EQ(decoder.Next(r), zelmot::TAreaBlockDecoder::Step::End);
}

// The decoder must report these records as Damaged, not as End: a scan that took damage for the
// end of the data would return too few records without an error.
TEST(AreaRecords, DamagedRecordsAreRefused) {
    const std::string name = Sjis("山田");
    const struct {
        const char* label;
        int e;
        std::string address;
        std::string name;
    } cases[] = {
        {"a prefix at the start of a block", 1, Sjis("町"), name},
        {"an address of 104 characters", 0, std::string(208, '\x88'), name},
        {"a name of 63 characters", 0, Sjis("町"), std::string(126, '\x88')},
    };
    for (const auto& c : cases) {
        RawBlock raw;
        raw.Record(312345678, "13101001001", 0, 0, 0, "201001", c.e, c.address, c.name);
        const std::string block = raw.Plain();
        zelmot::TAreaBlockDecoder decoder;
        decoder.Start(reinterpret_cast<const std::uint8_t*>(block.data()));
        zelmot::TAreaRecord r;
        EXPECT_EQ(decoder.Next(r), zelmot::TAreaBlockDecoder::Step::Damaged) << c.label;
    }
    // A record that runs past the end of its block.
    RawBlock raw;
    while (raw.Size() + 57 + 20 <= zelmot::kAreaBlockSize) raw.Record(312345678, "13101001001", 0, 0, 0, "201001", 0, "", std::string(40, '\x88'));
    std::string block = raw.Plain();
    block.resize(zelmot::kAreaBlockSize);
    // Each record above takes 17 + 40 = 57 bytes, and the loop stops after 35 of them, at byte
    // 1995, with 53 bytes left.
    const std::size_t at = raw.Size();
    RawBlock tail;
    tail.Record(312345678, "13101001001", 0, 0, 0, "201001", 0, "", std::string(100, '\x88'));
    // The tail record needs 117 bytes and gets 53. Its header and name length are complete, but
    // the length promises 100 bytes of name where 36 remain, so the decoder has to check the
    // length against the end of the block.
    block.replace(at, zelmot::kAreaBlockSize - at, tail.Plain().substr(0, zelmot::kAreaBlockSize - at));
    zelmot::TAreaBlockDecoder decoder;
    decoder.Start(reinterpret_cast<const std::uint8_t*>(block.data()));
    zelmot::TAreaRecord r;
    zelmot::TAreaBlockDecoder::Step step;
    // Passes the whole records before the cut one; the step that ends the loop is the one to
    // judge.
    while ((step = decoder.Next(r)) == zelmot::TAreaBlockDecoder::Step::Record) {}
    EXPECT_EQ(step, zelmot::TAreaBlockDecoder::Step::Damaged);
}

// A master of two blocks, the first filled to its last byte (no terminating zero), scanned by the
// engine; then the same master damaged.
class RawMaster : public ::testing::Test {
protected:
    void SetUp() override {
        // Two records with new addresses (odd lengths) and repeats: 17+2F+2G twice, 16+2G after.
        const std::string name = Sjis("山田商事");  // 8 bytes
        // This record takes 17 + 6 + 8 = 31 bytes and the next 17 + 2 + 8 = 27. Two odd lengths
        // make an even sum, which the exact fill below needs because repeats have even lengths.
        full_.Record(312000001, "13101001001", 0, 0, 0, "201001", 0, Sjis("丸の内"), name);
        full_.Record(312000002, "13101001001", 0, 0, 0, "201001", 2, Sjis("一"), name);
        // Adds repeats of 140 bytes while two more would fit. From 1990 free bytes it adds 13 and
        // leaves 170, enough for two more headers and short enough that neither of the last names
        // exceeds the 124 bytes used here.
        while (zelmot::kAreaBlockSize - full_.Size() >= 2 * (16 + 124))
            full_.Record(312000003 + static_cast<std::uint32_t>(count_++), "13101001001", 0, 0, 0, "201001", 255, "", std::string(124, '\x88'));
        // Fill the rest exactly with two repeats.
        const std::size_t rest = zelmot::kAreaBlockSize - full_.Size();
        // Splits what is left after two 16-byte headers into two even lengths. With 170 bytes
        // left, 138 are for names: the first gets 68 and the second 70.
        const std::size_t first = ((rest - 32) / 2 / 2) * 2;
        full_.Record(313000001, "13101001001", 0, 0, 0, "201001", 255, "", std::string(first, '\x88'));
        full_.Record(313000002, "13101001001", 0, 0, 0, "201001", 255, "", std::string(rest - 32 - first, '\x88'));
        ASSERT_EQ(full_.Size(), zelmot::kAreaBlockSize);
        second_.Record(314000001, "13101001002", 1, 0, 0, "201001", 0, Sjis("大手町"), name);
        dir.Write("corpai1", IndexPage({"13101001001"}));
        dir.Write("corpai2", IndexPage({"13101001001"}));
        dir.Write("corpai3", IndexPage({"13101001001", "13101001002"}));
    }
    // Counts through the engine with just an area set. Marker must not be zero or validation
    // refuses the request, and the two empty name lists leave the names unfiltered.
    std::int32_t Count(const char* area, std::int32_t& count) {
        TAreaSearchRequest request{};
        std::strcpy(request.AreaCode, area);
        request.Marker = 1;
        std::strcpy(request.DataPath, dir.Folder().c_str());
        // The request keeps a pointer to the lists, so they have to exist for as long as the
        // request is in use.
        static const TSearchNameLists none = {"", ""};
        request.NameLists = &none;
        return zelmot::CountArea(request, count, zelmot::AreaCall{});
    }
    qv::testing::ScratchDir dir;
    RawBlock full_, second_;
    int count_ = 0;
};

// With no zero after the last record, the end of the block is the only sign to go on to the next.
// The first block holds 4 records besides the count_ repeats and the second holds 1, hence count_
// + 5.
TEST_F(RawMaster, AFullBlockContinuesInTheNext) {
    dir.Write("corpam", full_.Scrambled() + second_.Scrambled());
    std::int32_t count = 0;
    EXPECT_EQ(Count("", count), zelmot::kOk);
    EXPECT_EQ(count, count_ + 5);
    // The index leads to block 0, since the entry for block 1 equals the target and is not taken.
    // The scan must pass all of the first block before it finds the one match.
    EXPECT_EQ(Count("13101001002", count), zelmot::kOk);
    EXPECT_EQ(count, 1);
}

TEST_F(RawMaster, DamageGivesTheMasterCode) {
    std::int32_t count = 7;
    EXPECT_EQ(Count("", count), zelmot::kAreaMasterError) << "no master";
    dir.Write("corpam", full_.Scrambled() + second_.Scrambled().substr(0, 100));
    EXPECT_EQ(Count("", count), zelmot::kAreaMasterError) << "the second block cut short";
    std::string damaged = full_.Plain();
    // Byte 14 is the record's e, after 4 + 6 + 1 + 3 bytes. A block starts with no previous
    // address, so nothing can be kept.
    damaged[14] = 3;  // the first record of the block keeps 3 characters of nothing
    zelmot::DescrambleBlock(reinterpret_cast<std::uint8_t*>(damaged.data()), damaged.size());
    dir.Write("corpam", damaged);
    EXPECT_EQ(Count("", count), zelmot::kAreaMasterError) << "a damaged record";
    dir.Write("corpam", "");
    EXPECT_EQ(Count("", count), zelmot::kNotFound) << "an empty master is the end of the data";
}

// A block holding no keyword's bytes is passed over only for names of double-byte characters: a
// half-width name becomes the keyword only once normalised.
TEST(AreaKeywords, NamesWithSingleBytesAreAlwaysNormalised) {
    qv::testing::ScratchDir dir;
    RawBlock block;
    // The half-width name is four single bytes, stored as a length of two characters. Neither name
    // contains the keyword's bytes as stored, but ﾔﾏﾀﾞ normalises to ヤマタ゛, which begins with the
    // keyword; this gives the count of 1.
    block.Record(312000001, "13101001001", 0, 0, 0, "201001", 0, Sjis("町"), Sjis("ﾔﾏﾀﾞ"))
        .Record(312000002, "13101001001", 0, 0, 0, "201001", 255, "", Sjis("山田"));
    dir.Write("corpam", block.Scrambled());
    for (const char* name : {"corpai1", "corpai2", "corpai3"}) dir.Write(name, IndexPage({"13101001001"}));
    const std::string keyword = Sjis("ヤマタ,");
    const TSearchNameLists lists = {keyword.c_str(), ""};
    TAreaSearchRequest request{};
    request.Marker = 1;
    request.MatchKind = 1;
    std::strcpy(request.DataPath, dir.Folder().c_str());
    request.NameLists = &lists;
    std::int32_t count = 0;
    EXPECT_EQ(zelmot::CountArea(request, count, zelmot::AreaCall{}), zelmot::kOk);
    EXPECT_EQ(count, 1);
}

TEST(Normalisation, KeywordsAndNames) {
    // NormaliseKeyword works in place, so the text is copied to a buffer of the size it expects.
    // The copy leaves at least the last byte zero, which keeps the text terminated.
    const auto normalised = [](const std::string& text) {
        char buffer[zelmot::kNormaliseBuffer] = {};
        std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
        zelmot::NormaliseKeyword(buffer);
        return std::string(buffer);
    };
    // Small kana are folded only where the input already holds them in full width: ッ becomes ツ,
    // while ｯ is widened to ッ and stays so. Sixty single-byte letters stop at fifty characters,
    // 100 bytes, but a double-byte text beyond 100 bytes keeps its length.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"abc", Sjis("ａｂｃ")},
        {Sjis("ｶﾌﾞｼｷ"), Sjis("カフ゛シキ")},  // the voiced mark stays a character of its own
        {Sjis("キャッチ"), Sjis("キヤツチ")},
        {Sjis("ぁぃぅぇぉっゃゅょゎ"), Sjis("あいうえおつやゆよわ")},
        {Sjis("ァィゥェォッャュョヮ"), Sjis("アイウエオツヤユヨワ")},
        {Sjis("ヶ丘ヵ所"), Sjis("ケ丘カ所")},
        {Sjis("ｯ"), Sjis("ッ")},  // a half-width small kana becomes the small full-width one
        {"A\x01" "B\x7F" "C\x80\xA0\xFD", Sjis("ＡＢＣ")},
        {"1\x82", Sjis("１")},  // a lone lead byte at the end is dropped
        {std::string(60, 'a'), [] { std::string s; for (int i = 0; i < 50; ++i) s += Sjis("ａ"); return s; }()},
        // Only the first 100 bytes are replaced: the 51st character on stays as it was.
        {[] { std::string s; for (int i = 0; i < 62; ++i) s += Sjis("ッ"); return s; }(),
         [] { std::string s; for (int i = 0; i < 50; ++i) s += Sjis("ツ"); for (int i = 0; i < 12; ++i) s += Sjis("ッ"); return s; }()},
    };
    for (const auto& c : cases) EXPECT_EQ(normalised(c.text), c.expected) << c.text;
}

TEST(HouseNumbers, Keys) {
    // A key is three numbers of five digits. Digits and hyphens are read up to the first other
    // character, and a fourth number is ignored. A first number of more than five digits becomes
    // 99999 and the rest is dropped, while a second one that long sets the whole key to zeros.
    const struct {
        std::string text;
        const char* key;
    } cases[] = {
        {"", "00000,00000,00000"},
        {"12-3", "00012,00003,00000"},
        {Sjis("１２－３"), "00012,00003,00000"},
        {Sjis("１２－３番地"), "00012,00003,00000"},
        {Sjis("番地１２"), "00000,00000,00000"},
        {"1-2-3-4", "00001,00002,00003"},
        {"1-2-3-123456", "00001,00002,00003"},
        {"12-", "00012,00000,00000"},
        {"-7", "00000,00007,00000"},
        {"123456", "99999,00000,00000"},
        {"123456-1", "99999,00000,00000"},
        {"1-123456", "00000,00000,00000"},
        {"99999-1", "99999,00001,00000"},
        {Sjis("１ー２"), "00001,00000,00000"},  // the long vowel mark is no hyphen
    };
    for (const auto& c : cases) {
        const zelmot::HouseKey key = zelmot::HouseNumberKey(c.text);
        EXPECT_EQ(std::string(key.data(), key.size()), c.key) << c.text;
    }
    // The zero padding makes comparison by characters agree with comparison by number: 00010 sorts
    // after 00002, although "10" would sort before "2".
    EXPECT_GT(zelmot::HouseNumberKey(Sjis("１０－１")), zelmot::HouseNumberKey(Sjis("２－３")));
}

// Every double-byte character counts as the single byte the C runtime's table gives it.
TEST(HouseNumbers, CharactersCountAsTheirSingleByteForms) {
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        // Walks the lead and trail bytes that Shift_JIS allows: leads 0x81 to 0x9F and 0xE0 to
        // 0xFC, trails from 0x40 on without 0x7F.
        if (lead > 0x9F && lead < 0xE0) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const unsigned char single = qv::text::HalfWidthByte(static_cast<std::uint16_t>(lead << 8 | trail));
            const std::string text = std::string("1") + static_cast<char>(lead) + static_cast<char>(trail) + "2";
            // The character stands between "1" and "2". A digit joins them, so ５ gives 152 and the
            // key 00152; a hyphen starts a second number; anything else ends the reading after the
            // 1.
            std::string expected = "00001,00000,00000";
            if (single >= '0' && single <= '9') expected = std::string("001") + static_cast<char>(single) + "2,00000,00000";
            if (single == '-') expected = "00001,00002,00000";
            const zelmot::HouseKey key = zelmot::HouseNumberKey(text);
            // Stops at the first mismatch, so that one wrong rule does not report thousands of
            // characters.
            ASSERT_EQ(std::string(key.data(), key.size()), expected) << std::hex << lead << trail;
        }
    }
}

TEST(AreaValidation, EachRuleRefuses) {
    // A zeroed request is valid except for its Marker, so each row below starts from a fresh copy
    // with that set and changes a single field; a refusal can then come from that field alone.
    const auto base = [] {
        TAreaSearchRequest r{};
        r.Marker = 1;
        return r;
    };
    EXPECT_EQ(zelmot::ValidateAreaRequest(base()), zelmot::kOk);
    // An area code may have 0, 2, 5, 8 or 11 characters, and a month bound 0, 4 or 6. The
    // 12-character row writes no terminator, so the check must not look for the end of the text
    // beyond the field.
    const struct {
        const char* label;
        void (*change)(TAreaSearchRequest&);
        std::int32_t expected;
    } cases[] = {
        {"area 2", [](TAreaSearchRequest& r) { std::strcpy(r.AreaCode, "13"); }, zelmot::kOk},
        {"area 5", [](TAreaSearchRequest& r) { std::strcpy(r.AreaCode, "13101"); }, zelmot::kOk},
        {"area 8", [](TAreaSearchRequest& r) { std::strcpy(r.AreaCode, "13101001"); }, zelmot::kOk},
        {"area 11", [](TAreaSearchRequest& r) { std::strcpy(r.AreaCode, "13101001001"); }, zelmot::kOk},
        {"area 1", [](TAreaSearchRequest& r) { std::strcpy(r.AreaCode, "1"); }, zelmot::kInvalidRequest},
        {"area 3", [](TAreaSearchRequest& r) { std::strcpy(r.AreaCode, "131"); }, zelmot::kInvalidRequest},
        {"area 10", [](TAreaSearchRequest& r) { std::strcpy(r.AreaCode, "1310100100"); }, zelmot::kInvalidRequest},
        {"area 12, unterminated", [](TAreaSearchRequest& r) { std::memcpy(r.AreaCode, "131010010011", 12); }, zelmot::kInvalidRequest},
        {"marker 0", [](TAreaSearchRequest& r) { r.Marker = 0; }, zelmot::kInvalidRequest},
        {"mode 3", [](TAreaSearchRequest& r) { r.SearchMode = 3; }, zelmot::kOk},
        {"mode 4", [](TAreaSearchRequest& r) { r.SearchMode = 4; }, zelmot::kInvalidRequest},
        {"mode -1", [](TAreaSearchRequest& r) { r.SearchMode = -1; }, zelmot::kInvalidRequest},
        {"match 4", [](TAreaSearchRequest& r) { r.MatchKind = 4; }, zelmot::kInvalidRequest},
        {"from 4", [](TAreaSearchRequest& r) { std::strcpy(r.PubFrom, "2010"); }, zelmot::kOk},
        {"from 5", [](TAreaSearchRequest& r) { std::strcpy(r.PubFrom, "20101"); }, zelmot::kInvalidRequest},
        {"to 6", [](TAreaSearchRequest& r) { std::strcpy(r.PubTo, "201003"); }, zelmot::kOk},
        {"to 2", [](TAreaSearchRequest& r) { std::strcpy(r.PubTo, "20"); }, zelmot::kInvalidRequest},
        {"form 8", [](TAreaSearchRequest& r) { r.CorpForm = 8; }, zelmot::kOk},
        {"form 9", [](TAreaSearchRequest& r) { r.CorpForm = 9; }, zelmot::kInvalidRequest},
        {"form -1", [](TAreaSearchRequest& r) { r.CorpForm = -1; }, zelmot::kInvalidRequest},
    };
    for (const auto& c : cases) {
        TAreaSearchRequest r = base();
        c.change(r);
        EXPECT_EQ(zelmot::ValidateAreaRequest(r), c.expected) << c.label;
    }
}

}  // namespace
