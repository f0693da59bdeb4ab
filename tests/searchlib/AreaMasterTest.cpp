// The master's block reads, through windows that grow while a scan moves forward: every block comes
// back whole and descrambled, and the end of the data reads the same wherever a window ends.
#include "searchlib/AreaMaster.h"
#include "tests/searchlib/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace zelmot;

namespace {

// Block b as the scan should see it: its number in the first four bytes, then a pattern of it.
std::vector<std::uint8_t> PlainBlock(std::int64_t b) {
    std::vector<std::uint8_t> block(kAreaBlockSize);
    const auto n = static_cast<std::uint32_t>(b);
    std::memcpy(block.data(), &n, sizeof n);
    for (std::size_t i = 4; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(b * 7 + i);
    return block;
}

// A master of whole blocks and a tail of extra bytes.
std::string MasterBytes(std::int64_t blocks, std::size_t tail) {
    std::string bytes;
    for (std::int64_t b = 0; b < blocks; ++b) {
        std::vector<std::uint8_t> block = PlainBlock(b);
        DescrambleAreaBlock(block.data());  // the same operation scrambles
        bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
    bytes.append(tail, '\x5A');
    return bytes;
}

// Reads the blocks in the order given; each must come back whole and as written.
void ExpectBlocks(TAreaMaster& master, const std::vector<std::int64_t>& order) {
    for (const std::int64_t b : order) {
        ASSERT_EQ(master.ReadBlock(b), ReadStatus::Whole) << b;
        const std::vector<std::uint8_t> want = PlainBlock(b);
        ASSERT_EQ(std::memcmp(master.Block(), want.data(), want.size()), 0) << b;
        for (std::size_t i = 0; i < kAreaBlockSlack; ++i) ASSERT_EQ(master.Block()[kAreaBlockSize + i], 0) << b;
    }
}

std::vector<std::int64_t> Range(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> order;
    for (std::int64_t b = from; b < to; ++b) order.push_back(b);
    return order;
}

}  // namespace

TEST(AreaMaster, ALongForwardScanReadsEveryBlockAndEndsAsTheFileDoes) {
    // Windows of 32, 64, 128, then 256 blocks: sizes that end the data inside a grown window,
    // exactly at a window's end (the next read is empty), inside the first window, and cut inside
    // a block.
    struct Case {
        std::int64_t blocks;
        std::size_t tail;
        ReadStatus after;
    };
    const Case cases[] = {
        {1000, 0, ReadStatus::EndOfFile},
        {32 + 64 + 128 + 256, 0, ReadStatus::EndOfFile},
        {20, 0, ReadStatus::EndOfFile},
        {1000, 700, ReadStatus::Short},
        {32 + 64 + 128 + 256, 700, ReadStatus::Short},
        {20, 700, ReadStatus::Short},
    };
    for (const Case& c : cases) {
        qv::testing::ScratchDir dir;
        dir.Write("corpam", MasterBytes(c.blocks, c.tail));
        TAreaMaster master;
        ASSERT_TRUE(master.Open(dir.Folder(), false));
        ExpectBlocks(master, Range(0, c.blocks));
        EXPECT_EQ(master.ReadBlock(c.blocks), c.after) << c.blocks << " + " << c.tail;
        EXPECT_EQ(master.ReadBlock(c.blocks + 1), ReadStatus::EndOfFile);
    }
}

TEST(AreaMaster, MovesOtherThanOnwardReadTheBlocksAskedFor) {
    qv::testing::ScratchDir dir;
    dir.Write("corpam", MasterBytes(1500, 0));
    TAreaMaster master;
    ASSERT_TRUE(master.Open(dir.Folder(), false));
    std::vector<std::int64_t> order = Range(0, 700);  // far enough for the largest windows
    for (const std::int64_t b : {699, 650, 10, 11, 1499, 1400}) order.push_back(b);  // back, jumps
    for (std::int64_t b = 1400; b < 1500; ++b) order.push_back(b);
    for (std::int64_t b = 200; b < 1200; ++b) order.push_back(b);  // onward again, growing again
    ExpectBlocks(master, order);
    EXPECT_EQ(master.ReadBlock(-1), ReadStatus::EndOfFile);

    // Opened again in the middle of a scan: the new file's blocks.
    ExpectBlocks(master, Range(0, 400));
    qv::testing::ScratchDir other;
    other.Write("corpfam", MasterBytes(300, 0));
    ASSERT_TRUE(master.Open(other.Folder(), true));
    ExpectBlocks(master, Range(0, 300));
    EXPECT_EQ(master.ReadBlock(300), ReadStatus::EndOfFile);
}
