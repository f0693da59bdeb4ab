#include "platform/text/Cp932.h"

#include <gtest/gtest.h>

#include "platform/text/Cp932Derive.h"
#include "platform/text/Cp932Wide.h"

using namespace qv::cp932;

namespace {
const std::string kN_A = "\x82\xf1\x82\xa0";  // "んあ": the trail byte 0xF1 looks like a lead byte
const std::string kAIU = "\x82\xa0\x82\xa2\x82\xa4";  // "あいう"
}

TEST(Cp932Cut, NeverSplitsADoubleByteCharacter) {
    struct Case { std::string text; std::size_t max; std::string want; };
    const Case cases[] = {
        {kN_A, 2, "\x82\xf1"},              // "ん", never a lone 0x82
        {kN_A, 3, "\x82\xf1"},
        {kN_A, 4, kN_A},
        {kN_A, 1, ""},
        {"a\x82\xf1", 2, "a"},
        {"ab", 5, "ab"},
        {"\xb1\xb2\xb3", 2, "\xb1\xb2"},    // half-width katakana are single bytes
        {"\x82\xa0" "b\x82\xa2", 3, "\x82\xa0" "b"},
        {kAIU, 3, "\x82\xa0"},             // "あいう" cut inside its second character
        {kAIU, 4, "\x82\xa0\x82\xa2"},
        {kAIU, 6, kAIU},
        {kAIU, 9, kAIU},                     // room to spare
        {kAIU, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CutBytes(c.text, c.max), c.want) << "max " << c.max;
    }
}

TEST(Cp932Codec, ConvertsBothWays) {
    struct Case { std::string cp932; std::string utf8; };
    const Case cases[] = {
        {"abc", "abc"},
        {"\x93\xfa\x96\x7b\x8c\xea", "日本語"},
        {"\xb6\xc5", "ｶﾅ"},
        {"\x81\x5b\x81\x7c", "ー－"},
        {"\x81\x60", "～"},        // CP932 wave dash is the full-width tilde
        {"\x87\x40", "①"},        // NEC special characters
        {"\x5c", "\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(c.cp932), c.utf8);
        EXPECT_EQ(FromUtf8(c.utf8), c.cp932);
    }
}

TEST(Cp932Codec, NormalisesDuplicateCodesOnRoundTrip) {
    // ⅰ (small roman numeral one) is 0xEEEF in the NEC-selected IBM range and 0xFA40 in the IBM
    // range; both decode alike and come back as one spelling.
    const auto a = ToUtf8("\xee\xef");
    const auto b = ToUtf8("\xfa\x40");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(FromUtf8(*a), FromUtf8(*b));
}

TEST(Cp932Codec, RefusesInvalidInput) {
    EXPECT_FALSE(IsValid("ab\x82"));            // lone lead byte at the end
    EXPECT_EQ(FirstInvalid("ab\x82"), 2u);
    EXPECT_FALSE(IsValid("\x82\x20"));          // lead byte with a byte that cannot trail
    EXPECT_FALSE(ToUtf8("\x85\x40"));           // undefined double-byte code
    EXPECT_FALSE(FromUtf8("😀"));               // not in CP932
    EXPECT_FALSE(FromUtf8("\xc3"));             // broken UTF-8
    EXPECT_EQ(ToUtf8Lossy("a\x82"), "a\xef\xbf\xbd");
    EXPECT_TRUE(IsValid(""));
}

TEST(Cp932Codec, TheBuiltInTablesAreTheConvertersOwn) {
    // The codec's tables were written down by the build: every code decodes, and every code point
    // of the plane encodes, as the C library's converter says now.
    const DerivedTables converter = DeriveTablesFromConverter();
    for (unsigned code = 0; code < 0x10000; ++code) {
        const bool twoBytes = code > 0xFF;
        if (twoBytes && (!IsLeadByte(static_cast<unsigned char>(code >> 8)) || !IsTrailByte(static_cast<unsigned char>(code))))
            continue;
        if (!twoBytes && IsLeadByte(static_cast<unsigned char>(code))) continue;
        const std::string text = twoBytes ? std::string{static_cast<char>(code >> 8), static_cast<char>(code)}
                                          : std::string(1, static_cast<char>(code));
        const std::optional<char32_t> decoded = DecodeAt(text, 0);
        const bool defined = code == 0 || converter.decode[code] != 0;
        ASSERT_EQ(decoded.has_value(), defined) << std::hex << code;
        if (decoded) {
            ASSERT_EQ(static_cast<std::uint32_t>(*decoded), static_cast<std::uint32_t>(converter.decode[code]))
                << std::hex << code;
        }
    }
    for (std::uint32_t cp = 0; cp < 0x10000; ++cp)
        ASSERT_EQ(EncodeCodePoint(cp), converter.encode[cp]) << std::hex << cp;
}

TEST(Cp932Compare, OrdersByUnsignedBytesAndFoldsAsciiOnly) {
    EXPECT_LT(CompareBytes("a", "\xb1"), 0);             // 0x61 < 0xB1
    EXPECT_GT(CompareBytes("\xb1", "\x82\xa0"), 0);      // hiragana (0x82..) sorts before half-width kana (0xB1)
    EXPECT_EQ(CompareBytesNoCase("abc", "ABC"), 0);
    EXPECT_LT(CompareBytesNoCase("abc", "ABD"), 0);
    // 0x83 0x61 ("ヂ"): the trail byte 'a' must not be folded.
    EXPECT_NE(CompareBytesNoCase("\x83\x61", "\x83\x41"), 0);
}

TEST(Cp932Count, CountsCharacters) {
    EXPECT_EQ(CharCount(kN_A), 2u);
    EXPECT_EQ(CharCount("a\xb1\x82\xa0"), 3u);
}

// What a CP932 file cannot hold becomes '?', counted, and nothing else changes: wide text with
// characters CP932 lacks, and bytes that are no CP932 character.
TEST(Cp932Replace, CountsWhatBecomesAQuestionMark) {
    struct WideCase {
        std::u16string wide;
        std::string cp932;
        std::size_t replaced;
    };
    const WideCase wide[] = {
        {u"山田😀太郎①髙﨑", *FromUtf8("山田?太郎①髙﨑"), 1},  // a surrogate pair is one character
        {u"a\u00e9b\u2603", "a?b?", 2},
        {u"\xd800x", "?x", 1},  // a lone surrogate
        {u"あ", "\x82\xa0", 0},
    };
    for (const WideCase& c : wide) {
        std::size_t replaced = 0;
        EXPECT_EQ(FromWide(c.wide, replaced), c.cp932);
        EXPECT_EQ(replaced, c.replaced);
    }
    struct ByteCase {
        std::string in, out;
        std::size_t replaced;
    };
    const ByteCase bytes[] = {
        {kAIU, kAIU, 0},
        {"ab\x82", "ab?", 1},                        // a lone lead byte at the end
        {"\x82,x", "?,x", 1},                        // the separator after it stays
        {"\x85\x40" + kN_A, "?" + kN_A, 1},          // an undefined code of two bytes is one
        {"\x80\xa0\xfd" + kN_A + "\xff", "???" + kN_A + "?", 4},  // undefined single bytes
        {"", "", 0},
    };
    for (const ByteCase& c : bytes) {
        std::string s = c.in;
        EXPECT_EQ(ReplaceInvalid(s), c.replaced);
        EXPECT_EQ(s, c.out);
    }
}
