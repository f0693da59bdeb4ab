// The block memory of the book's copy: blocks that share huge pages must never overlap, whatever
// the order in which they come and go.
#include "app/books/BlockMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace qv {
namespace {

constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;

struct Block {
    std::uint8_t* p = nullptr;
    std::size_t bytes = 0;
    std::uint8_t mark = 0;
};

void Take(Block& b) {
    b.p = static_cast<std::uint8_t*>(AllocateBlock(b.bytes));
    ASSERT_NE(b.p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % alignof(std::max_align_t), 0u) << b.bytes;
    std::memset(b.p, b.mark, b.bytes);
}

// Every block still holds its own mark from its first byte to its last.
void ExpectIntact(const std::vector<Block>& blocks) {
    for (const Block& b : blocks) {
        if (!b.p) continue;
        const bool intact = std::all_of(b.p, b.p + b.bytes, [&](std::uint8_t v) { return v == b.mark; });
        EXPECT_TRUE(intact) << "block of " << b.bytes << " bytes, mark " << int(b.mark);
    }
}

struct PoolCase {
    const char* name;
    std::vector<std::size_t> sizes;
    std::vector<std::size_t> freedFirst;  // indexes freed, then taken again at other sizes
    std::vector<std::size_t> sizesAfter;
};

TEST(BlockMemory, BlocksNeverOverlapWhileTheyComeAndGo) {
    const std::vector<PoolCase> cases = {
        // A book's open: slots that grow, RecNos and groups, then the slots go and an order and
        // the rows come.
        {"an open", {64 * KiB, 256 * KiB, 128 * KiB, 512 * KiB, 400 * KiB, 400 * KiB}, {0, 1, 2, 3}, {400 * KiB, 400 * KiB}},
        {"odd sizes between the orders", {65 * KiB, 300 * KiB, 1 * MiB + 1, 70 * KiB, 2 * MiB}, {1, 3}, {129 * KiB, 64 * KiB, 600 * KiB}},
        {"small blocks and blocks beyond a page",
         {100, 63 * KiB, 2 * MiB + 1, 5 * MiB, 64 * KiB},
         {0, 2},
         {3 * MiB, 10}},
        {"more whole pages than are kept", {2 * MiB, 2 * MiB, 2 * MiB, 2 * MiB, 1 * MiB}, {0, 1, 2, 3}, {1 * MiB, 1 * MiB, 512 * KiB, 2 * MiB}},
        {"eighths freed out of order", std::vector<std::size_t>(16, 128 * KiB), {15, 0, 7, 8, 3, 4, 11, 12}, {256 * KiB, 512 * KiB, 128 * KiB, 1 * MiB}},
    };
    for (const PoolCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Block> blocks;
        std::uint8_t mark = 1;
        for (std::size_t bytes : c.sizes) blocks.push_back({nullptr, bytes, mark++});
        for (Block& b : blocks) Take(b);
        ExpectIntact(blocks);
        for (std::size_t i : c.freedFirst) {
            FreeBlock(blocks[i].p, blocks[i].bytes);
            blocks[i].p = nullptr;
        }
        for (std::size_t bytes : c.sizesAfter) {
            blocks.push_back({nullptr, bytes, mark++});
            Take(blocks.back());
        }
        ExpectIntact(blocks);
        for (Block& b : blocks)
            if (b.p) FreeBlock(b.p, b.bytes);
    }
}

TEST(BlockMemory, ARandomRunOfBlocksKeepsEveryBlockApart) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> order(0, 6);
    std::vector<Block> live;
    std::uint8_t mark = 1;
    for (int step = 0; step < 3000; ++step) {
        if (!live.empty() && random() % 2 == 0) {
            const std::size_t at = random() % live.size();
            ExpectIntact({live[at]});
            FreeBlock(live[at].p, live[at].bytes);
            live[at] = live.back();
            live.pop_back();
            continue;
        }
        // Around the pool's sizes: from below its smallest block to beyond a huge page.
        const std::size_t bytes = (std::size_t{48} * KiB << order(random)) + random() % (40 * KiB);
        live.push_back({nullptr, bytes, mark});
        mark = static_cast<std::uint8_t>(mark % 250 + 1);
        Take(live.back());
        std::vector<Block> byAddress = live;
        std::sort(byAddress.begin(), byAddress.end(), [](const Block& a, const Block& b) { return a.p < b.p; });
        for (std::size_t i = 1; i < byAddress.size(); ++i)
            ASSERT_LE(byAddress[i - 1].p + byAddress[i - 1].bytes, byAddress[i].p) << "step " << step;
    }
    ExpectIntact(live);
    for (Block& b : live) FreeBlock(b.p, b.bytes);
}

TEST(BlockMemory, VectorsGrowingSideBySideKeepTheirValues) {
    // Two arrays that grow in turn, as the copy's slots do: each reallocation frees a block that
    // the other array's next one may take.
    TBlockVector<std::int32_t> a, b;
    for (std::int32_t i = 0; i < 300000; ++i) {
        a.push_back(i);
        b.push_back(-i);
    }
    for (std::int32_t i = 0; i < 300000; ++i) {
        ASSERT_EQ(a[static_cast<std::size_t>(i)], i);
        ASSERT_EQ(b[static_cast<std::size_t>(i)], -i);
    }
}

}  // namespace
}  // namespace qv
