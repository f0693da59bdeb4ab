// The area search over damaged copies of the tiny generated directory: the writer's data with one
// record changed by hand, the damage a fuzzer found. Each search must end, with 83 where it cannot
// go on, and never read or copy from nowhere.
#include "searchlib/AreaMaster.h"
#include "searchlib/AreaSearch.h"
#include "searchlib/Engine.h"
#include "searchlib/RecordFields.h"
#include "tests/searchlib/ScratchDir.h"
#include "tools/dirgen/SampleDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The 11-character code of packed area bytes (AreaIndex.h: nibbles, character 6 carries k).
std::string AreaCodeOf(const std::uint8_t* area) {
    std::string code;
    for (int i = 0; i < 11; ++i) {
        const int nibble = i % 2 == 0 ? area[i / 2] >> 4 : area[i / 2] & 0x0F;
        code += static_cast<char>(0x30 + nibble);
    }
    code[5] = static_cast<char>(code[5] + 16 * ((area[5] >> 2) & 3));
    return code;
}

// The tiny profile as the writer makes it, in a folder of its own; the test damages a copy.
class TinyDirectory {
public:
    TinyDirectory() {
        qv::dirgen::WriteSampleDirectory(*qv::dirgen::FindProfile("tiny"), qv::dirgen::kDefaultSeed, root_.Path() / "data",
                                         root_.Path() / "dic");
    }
    std::string Data() const { return (root_.Path() / "data").string() + "/"; }
    std::string Dic() const { return (root_.Path() / "dic").string() + "/"; }
    fs::path Master() const { return root_.Path() / "data" / "corpam"; }

    // Calls change(block, offsets) on each block, descrambled, until it gives true; then writes that
    // block back scrambled. The offsets are those of the block's records and, last, of its zero tail.
    template <typename Change>
    void DamageFirstBlockThat(Change change) const {
        std::string master = ReadFile(Master());
        for (std::size_t at = 0; at + zelmot::kAreaBlockSize <= master.size(); at += zelmot::kAreaBlockSize) {
            std::vector<std::uint8_t> block(master.begin() + static_cast<std::ptrdiff_t>(at),
                                            master.begin() + static_cast<std::ptrdiff_t>(at + zelmot::kAreaBlockSize));
            zelmot::DescrambleAreaBlock(block.data());
            std::vector<std::size_t> offsets;
            zelmot::TAreaAddressText previous;
            zelmot::TAreaRecord record;
            std::size_t used = 0;
            for (std::size_t pos = 0; pos < block.size() && block[pos] != 0; pos = used) {
                offsets.push_back(pos);
                used = pos + zelmot::DecodeRecord(block.data(), pos, previous, record);
                ASSERT_GT(used, pos) << "the writer's block " << at / zelmot::kAreaBlockSize << " decodes";
            }
            offsets.push_back(used);
            if (!change(block, offsets)) continue;
            zelmot::DescrambleAreaBlock(block.data());
            master.replace(at, zelmot::kAreaBlockSize, reinterpret_cast<const char*>(block.data()), block.size());
            WriteFile(Master(), master);
            return;
        }
        FAIL() << "no block of the tiny directory takes the damage";
    }

private:
    qv::testing::ScratchDir root_;
};

TAreaSearchRequest Request(const TinyDirectory& dir, const std::string& area, std::int32_t rows, const TSearchNameLists& lists) {
    TAreaSearchRequest r{};
    std::strcpy(r.AreaCode, area.c_str());
    r.Marker = 1;
    r.MaxCount = rows;
    std::strcpy(r.DataPath, dir.Data().c_str());
    std::strcpy(r.DicPath, dir.Dic().c_str());
    r.NameLists = &lists;
    return r;
}

std::int32_t examined = 0;
// Stops a scan that has gone on far longer than the tiny directory could make it.
std::int32_t StopWhenEndless(std::int32_t processed, std::int32_t) {
    examined = processed;
    return processed < 1'000'000 ? 1 : 0;
}

// Two records of one block with the same number and ordinal (a record written twice): the cursor
// cannot tell them apart, so paging that would resume at the second ends with 83 instead of
// handing out the same page for ever.
TEST(DamagedArea, ARecordWrittenTwiceInABlockEndsPagingWith83) {
    TinyDirectory dir;
    std::string area;
    // A record in the middle of a block whose zero tail has room for its copy, placed right after it.
    dir.DamageFirstBlockThat([&](std::vector<std::uint8_t>& block, const std::vector<std::size_t>& offsets) {
        if (offsets.size() < 4) return false;
        const std::size_t record = offsets[offsets.size() / 2];
        const std::size_t length = offsets[offsets.size() / 2 + 1] - record;
        const std::size_t used = offsets.back();
        if (used + length > block.size()) return false;
        // The copy repeats the address (E = 255) so that it decodes the same after its original.
        std::vector<std::uint8_t> copy(block.begin() + static_cast<std::ptrdiff_t>(record),
                                       block.begin() + static_cast<std::ptrdiff_t>(record + length));
        zelmot::TAreaAddressText previous;
        zelmot::TAreaRecord decoded;
        for (std::size_t pos = 0; pos <= record;) pos += zelmot::DecodeRecord(block.data(), pos, previous, decoded);
        std::vector<std::uint8_t> repeated(copy.begin(), copy.begin() + 14);
        repeated.push_back(255);
        repeated.push_back(static_cast<std::uint8_t>(decoded.NameLength / 2));
        repeated.insert(repeated.end(), decoded.Name, decoded.Name + decoded.NameLength);
        if (used + repeated.size() > block.size()) return false;
        std::vector<std::uint8_t> rest(block.begin() + static_cast<std::ptrdiff_t>(record + length),
                                       block.begin() + static_cast<std::ptrdiff_t>(used));
        std::copy(repeated.begin(), repeated.end(), block.begin() + static_cast<std::ptrdiff_t>(record + length));
        std::copy(rest.begin(), rest.end(), block.begin() + static_cast<std::ptrdiff_t>(record + length + repeated.size()));
        area = AreaCodeOf(decoded.AreaBytes);
        return true;
    });
    ASSERT_EQ(area.size(), 11u);
    const TSearchNameLists none{"", ""};

    struct Case {
        const char* what;
        std::int32_t rows;
        const char* houseNo;  // house-number paging inside the first call
    };
    // One row a page: every record of the area begins a page, the copy too.
    for (const Case& c : {Case{"plain paging", 1, ""}, Case{"house-number paging", 1, "99999"}}) {
        SCOPED_TRACE(c.what);
        TAreaSearchRequest request = Request(dir, area, c.rows, none);
        std::strcpy(request.HouseNo, c.houseNo);
        std::vector<TAreaSearchRow> rows(static_cast<std::size_t>(c.rows));
        TAreaSearchCursor cursor{};
        std::int32_t count = 0;
        zelmot::AreaCall call;
        call.interval = 1;
        call.progress = StopWhenEndless;
        std::int32_t code = zelmot::SearchAreaPage(request, rows, count, cursor, call);
        int pages = 1;
        for (; code == zelmot::kOk && cursor.AreaEnded == 0 && pages < 100'000; ++pages) {
            request.SearchMode = 1;
            code = zelmot::SearchAreaPage(request, rows, count, cursor, call);
        }
        EXPECT_EQ(code, zelmot::kAreaMasterError) << "after " << pages << " pages";
    }
}

// A record whose prefecture digits are outside 1-47 (here 48) has no prefecture name: its row's
// address is its address text alone.
TEST(DamagedArea, ARecordOutsideThePrefecturesGivesItsAddressTextAlone) {
    TinyDirectory dir;
    zelmot::TAreaAddressText text;
    zelmot::TAreaRecord first;
    dir.DamageFirstBlockThat([&](std::vector<std::uint8_t>& block, const std::vector<std::size_t>&) {
        block[4] = 0x48;  // prefecture digits "48", the city's first digit 8
        zelmot::DecodeRecord(block.data(), 0, text, first);
        return true;
    });
    const std::string expected(text.Text, text.Length);
    const TSearchNameLists none{"", ""};
    const TAreaSearchRequest request = Request(dir, "", 1, none);
    std::vector<TAreaSearchRow> rows(1);
    TAreaSearchCursor cursor{};
    std::int32_t count = 0;
    ASSERT_EQ(zelmot::SearchAreaPage(request, rows, count, cursor, {}), zelmot::kOk);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(zelmot::FieldText(rows[0].Address), expected);
}

}  // namespace
