#include "platform/text/WidthConvert.h"

#include <gtest/gtest.h>

#include "platform/text/Cp932.h"
#include "platform/text/Cp932Wide.h"
#include "platform/text/SjisLiteral.h"

namespace {

using namespace qv;

using text::Sjis;
std::string Utf8(std::string_view sj) { return cp932::ToUtf8Lossy(sj); }

struct WidthCase {
    const char* half;  // UTF-8
    const char* full;  // UTF-8
};

// Pairs that convert both ways, in CP932 text and in wide text alike.
const WidthCase kBothWays[] = {
    {"ABC xyz 019", "ＡＢＣ　ｘｙｚ　０１９"},
    {"!\"#$%&'()*+,-./:;<=>?@[]^_`{|}~", "！＂＃＄％＆＇（）＊＋，－．／：；＜＝＞？＠［］＾＿｀｛｜｝～"},
    {"ｱｲｳｴｵ ﾜｦﾝ ｧｨｩｪｫｬｭｮｯ", "アイウエオ　ワヲン　ァィゥェォャュョッ"},
    {"ｶﾞｷﾞｸﾞｹﾞｺﾞ ｻﾞｼﾞｽﾞｾﾞｿﾞ ﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ", "ガギグゲゴ　ザジズゼゾ　ダヂヅデド"},
    {"ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞ ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ ｳﾞ", "バビブベボ　パピプペポ　ヴ"},
    {"｡｢｣､･ｰﾞﾟ", "。「」、・ー゛゜"},
    {"ﾄｳｷﾖｳﾄ ﾁﾖﾀﾞｸ", "トウキヨウト　チヨダク"},
};

TEST(WidthConvert, PairsConvertBothWays) {
    for (const auto& c : kBothWays) {
        SCOPED_TRACE(c.half);
        EXPECT_EQ(Utf8(width::ToFullWidthCp932(Sjis(c.half))), c.full);
        EXPECT_EQ(Utf8(width::ToHalfWidthCp932(Sjis(c.full))), c.half);
        const std::u16string half = cp932::ToWide(Sjis(c.half));
        const std::u16string full = cp932::ToWide(Sjis(c.full));
        EXPECT_TRUE(width::ToFullWidth(half) == full);
        EXPECT_TRUE(width::ToHalfWidth(full) == half);
    }
}

TEST(WidthConvert, OneWayAndUnchanged) {
    const struct {
        const char* in;
        bool toFull;
        const char* out;
    } cases[] = {
        // the yen key: 0x5C is ¥ to a CP932 user
        {"\\100", true, "￥１００"},
        {"￥＼", false, "\\\\"},
        // a mark after a kana without a voiced form stays a separate mark
        {"ｱﾞﾏﾟ", true, "ア゛マ゜"},
        // no half-width form: hiragana, kanji, small ヵヶ, ヰヱ
        {"ひらがな漢字ヵヶヰヱ", false, "ひらがな漢字ヵヶヰヱ"},
        {"ひらがな漢字", true, "ひらがな漢字"},
        // full-width voiced marks typed apart do not join
        {"カ゛", true, "カ゛"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string in = Sjis(c.in);
        EXPECT_EQ(Utf8(c.toFull ? width::ToFullWidthCp932(in) : width::ToHalfWidthCp932(in)), c.out);
    }
}

TEST(WidthConvert, WideSignsFollowUnicode) {
    EXPECT_TRUE(width::ToFullWidth(u"\\~") == u"＼～");
    EXPECT_TRUE(width::ToHalfWidth(u"＼～") == u"\\~");
    // surrogate pairs pass untouched
    EXPECT_TRUE(width::ToFullWidth(u"a\U0001F600b") == u"ａ\U0001F600ｂ");
}

TEST(WidthConvert, BytesThatAreNotCp932AreKept) {
    const std::string broken = std::string("A\x82", 2);        // lone lead byte at the end
    EXPECT_EQ(width::ToFullWidthCp932(broken), Sjis("Ａ") + "\x82");
    const std::string badTrail = std::string("\x82\x20" "B", 3);  // lead byte with an invalid trail
    EXPECT_EQ(width::ToHalfWidthCp932(badTrail), badTrail);
}

TEST(WidthConvert, FullWidthNumberWritesEachDigitFullWidth) {
    for (const auto& [n, expected] : {std::pair{0, "０"}, std::pair{7, "７"}, std::pair{10, "１０"}, std::pair{2024, "２０２４"}})
        EXPECT_EQ(Utf8(width::FullWidthNumber(n)), expected) << n;
}

TEST(Cp932Wide, ConvertsWithSystemDefaults) {
    EXPECT_TRUE(cp932::ToWide(Sjis("Aあ漢ｱ")) == u"Aあ漢ｱ");
    EXPECT_EQ(cp932::FromWide(u"Aあ漢ｱ"), Sjis("Aあ漢ｱ"));
    EXPECT_EQ(cp932::FromWide(u"a\u00E9\U0001F600\xD800z"), "a???z");
    EXPECT_TRUE(cp932::ToWide(std::string("a\x82", 2)) == u"a\uFFFD");
}

}  // namespace
