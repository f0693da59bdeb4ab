/*
 * Exercises the text helpers that filter, cut, split, replace and convert Japanese text, and the
 * number helpers beside them. Sjis turns the readable literals into CP932 input, and Utf8 turns
 * results back so that failures can be read; the wide helpers take UTF-16 directly. Sizes and cut
 * positions count CP932 bytes, two for a full-width kana or kanji and one for half-width kana.
 * Several cases use characters whose trail byte equals an ASCII character or looks like a lead
 * byte, so code that walks byte by byte fails them.
 */
#include "app/shared/AppSubText.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/text/Cp932.h"
#include "platform/text/Cp932Wide.h"
#include "platform/text/SjisLiteral.h"

namespace {

using namespace qv;
using text::Sjis;

std::string Utf8(std::string_view sj) { return cp932::ToUtf8Lossy(sj); }

TEST(ExtractNumChars, KeepsSelectedSingleByteCharacters) {
    // The flags are combined, and what is kept stays in its order: digits with hyphen turn
    // "12-3.4ab" into "12-34".
    const struct {
        const char* in;
        std::uint8_t flags;
        const char* out;
    } cases[] = {
        {"12-3.4ab", kNumDigits, "1234"},
        {"12-3.4ab", kNumDigits | kNumHyphen, "12-34"},
        {"12-3.4ab", kNumDigits | kNumHyphen | kNumPeriod, "12-3.4"},
        {"12-3.4ab", kNumPeriod, "."},
        {"１2－3ｱ4", kNumDigits | kNumHyphen, "234"},  // double-byte and half-width kana dropped
        {"", kNumDigits, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractNumChars(Sjis(c.in), c.flags), c.out) << c.in;
}

TEST(RemoveBlanksW, DropsBothBlanksAndConverts) {
    // The blanks at both ends and before the A are ASCII, the one inside the name is full-width;
    // both kinds go, and the UTF-16 text comes back as CP932.
    EXPECT_EQ(RemoveBlanksW(u" 山田　太郎 A "), Sjis("山田太郎A"));
    EXPECT_EQ(RemoveBlanksW(u""), "");
}

TEST(CopyMbcsSafe, NeverSplitsACharacter) {
    // max is a byte count and an upper limit. "あいう" takes six bytes, so 3 leaves room for one
    // whole character and 4 for two; a max beyond the end returns the whole text.
    const struct {
        const char* in;
        std::size_t max;
        const char* out;
    } cases[] = {
        {"あいう", 3, "あ"},
        {"あいう", 4, "あい"},
        {"あいう", 6, "あいう"},
        {"あいう", 9, "あいう"},
        {"あいう", 0, ""},
        {"aあ", 2, "a"},
        // the trail byte of ん (0xF1) looks like a lead byte: a test of the byte at the cut alone
        // would keep a lone 0x82
        {"んあ", 2, "ん"},
        {"んあ", 3, "ん"},
        {"ｱｲｳ", 2, "ｱｲ"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8(CopyMbcsSafe(Sjis(c.in), c.max)), c.out) << c.in << " " << c.max;
}

TEST(ReverseMbcsString, KeepsDoubleByteCharactersWhole) {
    // Reversing plain bytes would swap lead and trail bytes and yield different characters.
    EXPECT_EQ(ReverseMbcsString(Sjis("aあbい")), Sjis("いbあa"));
    EXPECT_EQ(ReverseMbcsString(""), "");
    // A lead byte at the very end has no trail byte, so it moves as a single byte. The expected
    // literal is split because "\x82a" would be read as one longer hex escape.
    EXPECT_EQ(ReverseMbcsString(std::string("a\x82", 2)), std::string("\x82" "a", 2));  // lone lead byte
}

TEST(CountSubstr, CountsAtCharacterBoundaries) {
    // An empty search text counts as 0, although it could be said to match everywhere.
    const struct {
        const char* s;
        const char* sub;
        int count;
    } cases[] = {
        {"abcabc", "bc", 2},
        {"aaa", "aa", 2},  // each search continues one character after the last match's start
        {"abc", "", 0},
        {"", "a", 0},
        {"ア", "A", 0},        // 0x83 0x41: the trail byte is not an "A"
        {"ソ\\", "\\", 1},     // 0x83 0x5C: nor a "\"
        {"東京都東京", "東京", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(CountSubstr(Sjis(c.s), Sjis(c.sub)), c.count) << c.s << " / " << c.sub;
}

TEST(SplitText, Modes) {
    // The result has exactly the requested number of parts, with empty ones filling up the end. In
    // "abあい" a cut at 3 falls inside あ, which takes bytes 2 and 3 counted from 0, so the first
    // part is "ab" plus one blank. In the unquoting mode only the outer quotes go: doubled quotes
    // inside stay doubled, and a quote that is never closed stays in the text and hides the
    // separators after it.
    const struct {
        const char* in;
        std::size_t parts;
        int mode;
        int pos;
        const char* sep;
        std::vector<const char*> out;
    } cases[] = {
        // mode 0: a character straddling the cut moves to the second part, the first is padded
        {"abあい", 3, kSplitAtByte, 3, "", {"ab ", "あい", ""}},
        {"abあい", 2, kSplitAtByte, 4, "", {"abあ", "い"}},
        {"abあい", 2, kSplitAtByte, 6, "", {"abあい", ""}},
        {"abあい", 2, kSplitAtByte, 9, "", {"abあい", ""}},
        // the trail byte of ん looks like a lead byte; walking from the start cuts after ん
        {"んあい", 2, kSplitAtByte, 3, "", {"ん ", "あい"}},
        // mode 1: at most parts - 1 cuts, the rest (separators included) in the last part
        {"a,b,c,d", 3, kSplitBySeparator, 0, ",", {"a", "b", "c,d"}},
        {"a,b", 4, kSplitBySeparator, 0, ",", {"a", "b", "", ""}},
        {"a\\ソ\\b", 3, kSplitBySeparator, 0, "\\", {"a", "ソ", "b"}},
        {"abc", 2, kSplitBySeparator, 0, "", {"abc", ""}},
        // modes 2 and 3: separators inside double quotes do not count
        {"a,\"b,c\",d", 3, kSplitCsvUnquote, 0, ",", {"a", "b,c", "d"}},
        {"a,\"b,c\",d", 3, kSplitCsvKeepQuotes, 0, ",", {"a", "\"b,c\"", "d"}},
        {"\"x\"\"y\",\"\"", 2, kSplitCsvUnquote, 0, ",", {"x\"\"y", ""}},
        {"\"a\",b,c,d", 2, kSplitCsvUnquote, 0, ",", {"a", "b,c,d"}},
        {"\"", 2, kSplitCsvUnquote, 0, ",", {"\"", ""}},
        {"\"a,b", 2, kSplitCsvUnquote, 0, ",", {"\"a,b", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " mode " + std::to_string(c.mode));
        const auto parts = SplitText(Sjis(c.in), c.parts, c.mode, c.pos, c.sep);
        // Must be an ASSERT: the loop indexes c.out by the number of parts returned.
        ASSERT_EQ(parts.size(), c.out.size());
        for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(Utf8(parts[i]), c.out[i]) << "part " << i;
    }
    // Measured on the raw CP932 result: the padding brings the first part up to the cut position.
    EXPECT_EQ(SplitText(Sjis("abあい"), 2, kSplitAtByte, 3, "")[0].size(), 3u);
}

TEST(SplitPrefecture, MatchesNamesAndReadingsAtTheStart) {
    // Only a full name at the very start matches: "東京" lacks its 都, and "千代田区東京都" has the name too
    // late. Readings must be spelled with large kana, so "ﾄｳｷｮｳﾄ" with its small ｮ is not found.
    // Without a match the rest is the whole address.
    const struct {
        const char* address;
        bool kana;
        bool found;
        const char* prefecture;
        const char* rest;
    } cases[] = {
        {"京都府京都市", false, true, "京都府", "京都市"},
        {"北海道札幌市", false, true, "北海道", "札幌市"},
        {"沖縄県", false, true, "沖縄県", ""},
        {"東京", false, false, "", "東京"},
        {"千代田区東京都", false, false, "", "千代田区東京都"},
        {"ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸ", true, true, "ﾄｳｷﾖｳﾄ", "ﾁﾖﾀﾞｸ"},
        {"ｷﾖｳﾄﾌｷﾖｳﾄｼ", true, true, "ｷﾖｳﾄﾌ", "ｷﾖｳﾄｼ"},
        {"ﾄｳｷｮｳﾄ", true, false, "", "ﾄｳｷｮｳﾄ"},
    };
    for (const auto& c : cases) {
        // Starts with text so that a failed match must clear it to pass.
        std::string prefecture = "x";
        std::string rest;
        const std::string address = Sjis(c.address);
        const bool found = c.kana ? SplitPrefectureKana(address, prefecture, rest) : SplitPrefecture(address, prefecture, rest);
        EXPECT_EQ(found, c.found) << c.address;
        EXPECT_EQ(Utf8(prefecture), c.prefecture) << c.address;
        EXPECT_EQ(Utf8(rest), c.rest) << c.address;
    }
}

TEST(WidthConversion, ConvertsTextsBothWays) {
    // The half-width voiced mark is a character of its own: ｶ and ﾞ join into one ガ, and the way
    // back splits them again. The text is 7 bytes in half width and 12 in full width.
    EXPECT_EQ(Utf8(ToFullWidth(Sjis("ｶﾞｽ 1-2"))), "ガス　１－２");
    EXPECT_EQ(Utf8(ToHalfWidth(Sjis("ガス　１－２"))), "ｶﾞｽ 1-2");
    EXPECT_TRUE(ToFullWidthW(u"ﾊﾟﾝ a") == u"パン　ａ");
}

TEST(TableReplacements, ReplaceEveryOccurrenceInTableOrder) {
    const struct {
        // These replacements share one signature, so a single table can drive them through a
        // function pointer.
        std::u16string (*fn)(std::u16string_view);
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {RemovePrefectureNames, u"東京都千代田区と大阪府大阪市と東京都", u"千代田区と大阪市と"},
        {RemovePrefectureNames, u"東京", u"東京"},
        {ExpandCorpType, u"（株）山田", u"株式会社山田"},
        {ExpandCorpType, u"（株山田", u"株式会社山田"},
        {ExpandCorpType, u"山田株）", u"山田株式会社"},
        {ExpandCorpType, u"(有)山田(株)", u"有限会社山田株式会社"},
        {ExpandCorpType, u"(学山田", u"学校法人山田"},
        {ExpandCorpType, u"株山田", u"株山田"},  // the key character alone is a name
        {ToChineseNumeral, u"平成２０１７年9月", u"平成二〇一七年9月"},
    };
    // The input is converted only to label a failure.
    for (const auto& c : cases) EXPECT_TRUE(c.fn(c.in) == c.out) << cp932::FromWide(c.in);

    // The flag chooses the brackets of the short form: true gives full-width ones, false ASCII
    // ones.
    EXPECT_TRUE(OmitCorpType(u"株式会社山田・有限会社川", true) == u"（株）山田・（有）川");
    EXPECT_TRUE(OmitCorpType(u"宗教法人山田", false) == u"(宗)山田");
    // Three different hyphen characters are replaced, but the ASCII hyphen between 4 and 5 stays.
    EXPECT_TRUE(ConvertConnectHyphen(u"1－2―3‐4-5", kHyphenToLongVowel) == u"1ー2ー3ー4-5");
    EXPECT_TRUE(ConvertConnectHyphen(u"1－2―3‐4-5", kHyphenToNo) == u"1の2の3の4-5");
}

TEST(HexEncodings, RoundTripAndRefuseBadDigits) {
    // The length is given because the text begins with a zero byte, which would end a C string.
    // The literal is split because A is a hex digit and would extend the escape before it.
    EXPECT_EQ(StrToHex(std::string("\x00\xFF" "A", 3)), "00FF41");
    EXPECT_EQ(HexToStr("00FF41"), std::string("\x00\xFF" "A", 3));
    EXPECT_EQ(HexToStr("4142f"), std::string("AB\x0F", 3));  // an odd last digit is a byte alone
    EXPECT_EQ(HexToStr(""), "");
    // One bad digit refuses the whole text, with no partial result; nullopt thus differs from the
    // empty string that empty input gives.
    EXPECT_EQ(HexToStr("41G2"), std::nullopt);
    // The blank is refused, not skipped, although "4" alone would pass as an odd last digit.
    EXPECT_EQ(HexToStr("4 "), std::nullopt);
}

TEST(WideHex, EncodesAndDecodesGroups) {
    // Each UTF-16 unit becomes "@" and four upper-case hex digits; decoding also takes lower-case
    // ones.
    EXPECT_EQ(EncodeWideHex(u"Aあ"), "@0041@3042");
    EXPECT_TRUE(DecodeWideHex("@0041@3042") == u"Aあ");
    EXPECT_TRUE(DecodeWideHex("@0041@30a2") == u"Aア");
    EXPECT_EQ(EncodeWideHex(u""), "");
    EXPECT_TRUE(DecodeWideHex("").empty());
    // Four digits hold one UTF-16 unit, so this character needs two groups, and decoding must put
    // both halves back in order.
    const std::u16string beyondBmp = u"\U00020B9F";  // 𠮟, a surrogate pair
    EXPECT_TRUE(DecodeWideHex(EncodeWideHex(beyondBmp)) == beyondBmp);

    // Texts that are not made of "@XXXX" groups are ordinary CP932 texts, also when they begin
    // with "@" (an imported "@home" used to decode into garbage).
    for (const char* plain : {"@home", "@0041x", "@0041@30", "@", "abc", "山田"})
        EXPECT_TRUE(DecodeWideHex(Sjis(plain)) == cp932::ToWide(Sjis(plain))) << plain;
}

TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
    // Values beyond the range of std::int64_t stop at its limits, and NaN gives 0, where a plain
    // cast would be undefined.
    const struct {
        long double x;
        std::int64_t r;
    } cases[] = {
        {2.5L, 3}, {-2.5L, -3}, {-0.5L, -1}, {0.5L, 1}, {0.49L, 0}, {-0.49L, 0}, {0, 0}, {1234.4999L, 1234},
        {1e30L, std::numeric_limits<std::int64_t>::max()},
        {-1e30L, std::numeric_limits<std::int64_t>::min()},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.r) << static_cast<double>(c.x);
}

TEST(CheckMyNumberDigit, ChecksDigitsLengthAndCheckDigit) {
    // Digits are checked before length: "1234-5678-9018" has 14 characters but is reported as not
    // digits. Blanks and tabs around the number are ignored. For 123456789018 the first eleven
    // digits, weighted 2 to 7 and again 2 to 6 from the right, sum to 212; 212 mod 11 is 3, and 11
    // - 3 gives the final 8. A corporate number has its check digit in front: 000012050002,
    // weighted 1 and 2 in turn from the right, sums to 11; 11 mod 9 is 2, and 9 - 2 gives the
    // leading 7.
    const struct {
        const char* text;
        int kind;
        int result;
    } cases[] = {
        {"123456789018", kIndividualNumber, kNumberValid},
        {" 123456789018\t", kIndividualNumber, kNumberValid},
        {"123456789019", kIndividualNumber, kNumberWrongCheckDigit},
        {"12345678901", kIndividualNumber, kNumberWrongLength},
        {"12345678901a", kIndividualNumber, kNumberNotDigits},
        {"1234-5678-9018", kIndividualNumber, kNumberNotDigits},
        {"１２３４５６７８９０１８", kIndividualNumber, kNumberNotDigits},
        {"", kIndividualNumber, kNumberWrongLength},
        {"000000000019", kIndividualNumber, kNumberValid},  // remainder 2: 11 - 2
        {"000000000400", kIndividualNumber, kNumberValid},  // remainder 1: 0
        {"000000000000", kIndividualNumber, kNumberValid},  // remainder 0: 0
        {"7000012050002", kCorporateNumber, kNumberValid},
        {"8000012050002", kCorporateNumber, kNumberWrongCheckDigit},
        {"123456789018", kCorporateNumber, kNumberWrongLength},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckMyNumberDigit(Sjis(c.text), c.kind), c.result) << c.text;
}

}  // namespace
