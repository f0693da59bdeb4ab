#include "platform/QtText.h"

#include <gtest/gtest.h>

TEST(QtText, RoundTripsJapaneseAndRefusesWhatCp932Lacks) {
    const std::string cp932 = "\x93\xfa\x96\x7b\xb1";  // 日本 + half-width ｱ
    const QString q = qv::FromCp932(cp932);
    EXPECT_EQ(q, QString::fromUtf8("日本ｱ"));
    EXPECT_EQ(qv::ToCp932(q), cp932);

    std::string out;
    EXPECT_FALSE(qv::TryToCp932(QString::fromUtf8("😀"), out));
    EXPECT_EQ(qv::ToCp932(QString::fromUtf8("a😀")), "a?");
    // A path's bytes are UTF-8, whatever the locale.
    EXPECT_EQ(qv::PathToCp932(std::filesystem::path("/tmp/日本😀.txt")), "/tmp/\x93\xfa\x96\x7b?.txt");
}

TEST(QtText, CutToCp932BytesNeverSplitsACharacter) {
    struct Case { const char* text; std::size_t maxBytes; const char* expected; };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"日本語", 5, "日本"},       // two bytes each: the third would need 6
        {"aｱ日", 4, "aｱ日"},         // half-width katakana takes one byte
        {"aｱ日", 3, "aｱ"},
        {"a😀b", 2, "a😀"},           // a character CP932 lacks counts as its one '?'
        {"日本", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::CutToCp932Bytes(QString::fromUtf8(c.text), c.maxBytes), QString::fromUtf8(c.expected))
            << c.text << " / " << c.maxBytes;
}

#include "platform/text/Cp932.h"
#include "platform/text/Cp932Wide.h"
#include "platform/NonCp932.h"

// Input methods and web pages spell seven characters as JIS X 0208 does, CP932 with other code
// points for the same codes: every road from the screen to CP932 takes them to CP932's code.
TEST(QtText, TheJisSpellingsOfSevenCharactersEncodeToTheirCp932Codes) {
    struct Case {
        char16_t typed;
        const char* code;
        char16_t shown;  // what the code reads back as
    };
    const Case cases[] = {
        {u'\u2212', "\x81\x7c", u'\uFF0D'},  // − MINUS SIGN, as Mozc gives "-"
        {u'\u301C', "\x81\x60", u'\uFF5E'},  // 〜 WAVE DASH, as Mozc gives "~"
        {u'\u2016', "\x81\x61", u'\u2225'},  // ‖
        {u'\u2014', "\x81\x5c", u'\u2015'},  // —
        {u'\u00A2', "\x81\x91", u'\uFFE0'},  // ¢
        {u'\u00A3', "\x81\x92", u'\uFFE1'},  // £
        {u'\u00AC', "\x81\xca", u'\uFFE2'},  // ¬
    };
    for (const Case& c : cases) {
        const QString typed = QStringLiteral("1") + QChar(c.typed) + QStringLiteral("2");
        const std::string expected = std::string("1") + c.code + "2";
        EXPECT_EQ(qv::ToCp932(typed), expected) << std::hex << unsigned(c.typed);
        std::string tried;
        EXPECT_TRUE(qv::TryToCp932(typed, tried)) << std::hex << unsigned(c.typed);
        EXPECT_EQ(tried, expected);
        EXPECT_EQ(qv::cp932::FromWide(typed.toStdU16String()), expected);
        EXPECT_FALSE(qv::FirstNonCp932(typed)) << std::hex << unsigned(c.typed);
        EXPECT_EQ(qv::FromCp932(expected), QStringLiteral("1") + QChar(c.shown) + QStringLiteral("2"));
    }
    // A one-way mapping that is not one of them stays out: a stored text decodes to what was typed.
    EXPECT_EQ(qv::cp932::EncodeCodePoint(U'\u00A5'), 0);
}

TEST(QtText, FirstNonCp932NamesThePlaceAndCodePoint) {
    struct Case {
        const char* text;
        int position;  // 0: CP932 holds it all
        char32_t codePoint;
    };
    const Case cases[] = {
        {"東京都千代田区1−1", 0, 0},
        {"", 0, 0},
        {"a😀", 2, U'\U0001F600'},
        {"𠮷野家", 1, U'\U00020BB7'},   // a pair of surrogates is one character
        {"山𠮷𠮷", 2, U'\U00020BB7'},
        {"김철수", 1, U'\uAE40'},
        {"①②x\u00E9", 4, U'\u00E9'},   // ① and ② are in CP932 (NEC row 13)
    };
    for (const Case& c : cases) {
        const auto gap = qv::FirstNonCp932(QString::fromUtf8(c.text));
        ASSERT_EQ(gap.has_value(), c.position != 0) << c.text;
        if (!gap) continue;
        EXPECT_EQ(gap->position, c.position) << c.text;
        EXPECT_EQ(static_cast<std::uint32_t>(gap->codePoint), static_cast<std::uint32_t>(c.codePoint)) << c.text;
    }
    const QString lone(QChar(0xD800));
    ASSERT_TRUE(qv::FirstNonCp932(lone));
    EXPECT_EQ(qv::FirstNonCp932(lone)->position, 1);
}
