/*
 * Checks that comparing UTF-8 texts gives the order their CP932 bytes would have, with and without
 * regard to case. The first test builds random texts from every usable CP932 character, converts
 * them to UTF-8 and holds the result against the byte comparison of the originals. The second
 * fixes by hand where characters without a CP932 code and broken UTF-8 belong.
 */
#include "platform/table/Collation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"

namespace {

// Every character CP932 knows, as CP932 bytes.
std::vector<std::string> AllCharacters() {
    std::vector<std::string> out;
    for (unsigned b = 0x20; b < 0x100; ++b) {
        const std::string s(1, static_cast<char>(b));
        if (qv::cp932::IsValid(s)) out.push_back(s);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string s{static_cast<char>(lead), static_cast<char>(trail)};
            // Some characters have more than one CP932 code. Only the code that the way back from
            // UTF-8 yields is kept, since the byte order of another could not be recovered from
            // the UTF-8 text.
            if (qv::cp932::IsValid(s) && qv::cp932::FromUtf8(*qv::cp932::ToUtf8(s)) == s) out.push_back(s);
        }
    return out;
}

// Brings a result down to -1, 0 or 1, so that only the direction is compared.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CollationTest, OrdersUtf8TextsAsTheirCp932Bytes) {
    const std::vector<std::string> chars = AllCharacters();
    ASSERT_GT(chars.size(), 7000u);
    std::mt19937 rng(932);
    auto text = [&]() {
        std::string s;
        // Lengths run from 0 to 3, so empty and equal texts come up as well.
        for (int n = static_cast<int>(rng() % 4); n > 0; --n) {
            // Mostly ASCII letters, so that texts share prefixes and differ in case.
            s += rng() % 2 ? std::string(1, "aAbBzZ"[rng() % 6]) : chars[rng() % chars.size()];
        }
        return s;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::string a = text(), b = text();
        const std::string ua = *qv::cp932::ToUtf8(a), ub = *qv::cp932::ToUtf8(b);
        ASSERT_EQ(Sign(qv::table::CompareUtf8AsCp932(ua, ub, false)), qv::cp932::CompareBytes(a, b)) << ua << " " << ub;
        ASSERT_EQ(Sign(qv::table::CompareUtf8AsCp932(ua, ub, true)), qv::cp932::CompareBytesNoCase(a, b))
            << ua << " " << ub;
    }
}

TEST(CollationTest, CharactersOutsideCp932SortAfterEveryOther) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"😀", "ﾝ", 1},
        {"😀", "熙", 1},
        {"a😀", "a", 1},
        {"😀", "😁", -1},
        {"\xff", "a", 1},  // broken UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(qv::table::CompareUtf8AsCp932(c.a, c.b, false)), c.sign) << c.a;
        EXPECT_EQ(Sign(qv::table::CompareUtf8AsCp932(c.b, c.a, false)), -c.sign) << c.a;
    }
}

}  // namespace
