#include "searchlib/Scramble.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using zelmot::DescrambleBlock;

namespace {
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> data) {
    DescrambleBlock(data.data(), data.size());
    return data;
}
}  // namespace

// The keystream is part of the data format: a change to the constants must fail here, not in the
// field with every master file unreadable.
TEST(Scramble, GoldenBytes) {
    std::vector<std::uint8_t> block(2048, 0);
    DescrambleBlock(block.data(), block.size());
    const std::vector<std::uint8_t> head(block.begin(), block.begin() + 16);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0x9a, 0xb0, 0xcb, 0x10, 0x31, 0x47, 0x2e, 0x7e,
                                               0xdc, 0x16, 0xef, 0x08, 0x8b, 0xc4, 0x2a, 0x2f}));
    EXPECT_EQ(Scrambled({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
              (std::vector<std::uint8_t>{0x9b, 0xb2, 0xc8, 0x14, 0x34, 0x41, 0x29, 0x76, 0xd5, 0x1c}));
}

TEST(Scramble, ShortTailTakesTheLowBytesOfTheNextState) {
    // 6 bytes: the first four with the first state word, the last two with the low-order bytes of
    // the second, in order.
    EXPECT_EQ(Scrambled({'A', 'B', 'C', 'D', 'E', 'F'}),
              (std::vector<std::uint8_t>{0xdb, 0xf2, 0x88, 0x54, 0x74, 0x01}));
    EXPECT_EQ(Scrambled({0, 0, 0, 0, 0, 0}), (std::vector<std::uint8_t>{0x9a, 0xb0, 0xcb, 0x10, 0x31, 0x47}));
    EXPECT_TRUE(Scrambled({}).empty());
}

TEST(Scramble, TwiceRestoresTheBlockAndEveryBlockStartsAfresh) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> block(2048);
    for (auto& b : block) b = static_cast<std::uint8_t>(random());
    const auto once = Scrambled(block);
    EXPECT_NE(once, block);
    EXPECT_EQ(Scrambled(once), block);
    // Two blocks scrambled one after the other equal the same block scrambled twice apart.
    std::vector<std::uint8_t> two(block);
    two.insert(two.end(), block.begin(), block.end());
    DescrambleBlock(two.data(), 2048);
    DescrambleBlock(two.data() + 2048, 2048);
    EXPECT_TRUE(std::equal(two.begin(), two.begin() + 2048, two.begin() + 2048));
}
