// The reading rules of the name edits: the half-width reading, the romaji watch, byte positions.
#include "dictionaries/NameReading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(ToHalfKana, KanaSignsAndFullWidthLettersBecomeHalfWidth) {
    struct Case {
        const char* wide;
        const char* half;
    } const cases[] = {
        {"たなか", "ﾀﾅｶ"},
        {"きょうこ", "ｷｮｳｺ"},          // small kana stay small
        {"がっこう", "ｶﾞｯｺｳ"},          // voiced kana split into kana and mark, small tsu
        {"ぱぴぷぺぽ", "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
        {"ヴ", "ｳﾞ"},
        {"らーめん、。", "ﾗｰﾒﾝ､｡"},       // long vowel and the two stops
        {"タナカ", "ﾀﾅｶ"},              // katakana through the system's half-width mapping
        {"ガンダム", "ｶﾞﾝﾀﾞﾑ"},
        {"ｔａｎ", "tan"},              // romaji not yet kana
        {"１２　", "12 "},
        {"田中さん", "田中ｻﾝ"},          // kanji stay
        {"ゐ", "ゐ"},                   // no half-width form
    };
    for (const Case& c : cases) EXPECT_EQ(ToHalfKana(Q(c.wide)), Q(c.half)) << c.wide;
}

TEST(ToHalfKana, EveryHiraganaOfTheTablesHasItsOwnHalfWidthForm) {
    const QString plain = Q("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんぁぃぅぇぉっゃゅょ");
    for (const QChar c : plain) {
        const QString half = ToHalfKana(QString(c));
        EXPECT_EQ(half.size(), 1) << QString(c).toStdString();
        EXPECT_TRUE(half.at(0).unicode() >= 0xFF61 && half.at(0).unicode() <= 0xFF9F) << QString(c).toStdString();
    }
    // The katakana counterpart gives the same reading.
    for (const QChar c : plain) EXPECT_EQ(ToHalfKana(QString(QChar(c.unicode() + 0x60))), ToHalfKana(QString(c)));
}

TEST(DropDoubleByte, KeepsOnlyTheSingleByteCharacters) {
    EXPECT_EQ(DropDoubleByte(text::Sjis("ﾀ田ﾅ中ｶa")), text::Sjis("ﾀﾅｶa"));
    EXPECT_EQ(DropDoubleByte(text::Sjis("漢字")), "");
}

// Each step is the reading after one more key; asks says whether the candidates are asked for.
TEST(RomajiAsks, AsksOnceTheRomajiHasBecomeKanaOrCannotBecomeOne) {
    struct Step {
        const char* reading;
        bool asks;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"tanaka", {{"t", false}, {"ﾀ", true}, {"ﾀn", false}, {"ﾀﾅ", true}, {"ﾀﾅk", false}, {"ﾀﾅｶ", true}}},
        {"kky waits for its kana", {{"k", false}, {"kk", false}, {"kky", false}, {"ｯｷｬ", true}}},
        {"ttt", {{"t", false}, {"tt", false}, {"ttt", true}}},
        {"small tsu typed alone", {{"ｶ", true}, {"ｶl", false}, {"ｶlt", false}, {"ｶｯ", true}}},
        {"n before a vowel", {{"n", false}, {"ﾅ", true}}},
        {"n doubled", {{"ｶ", true}, {"ｶn", false}, {"ｶnn", false}, {"ｶﾝ", true}}},
        {"long vowel", {{"ｶ", true}, {"ｶｰ", true}}},
        {"sh ch th wh wait", {{"s", false}, {"sh", false}, {"c", false}, {"ch", false}, {"w", false}, {"wh", false}}},
        {"other h asks", {{"f", false}, {"fh", true}}},
        {"hhh", {{"h", false}, {"hh", false}, {"hhh", true}}},
        {"t after another letter asks", {{"x", false}, {"xt", true}}},
        {"y after a vowel asks", {{"a", false}, {"ay", true}}},
        {"y after a consonant waits", {{"k", false}, {"ky", false}}},
        {"yyy", {{"y", false}, {"yy", false}, {"yyy", true}}},
        {"two different letters ask", {{"q", false}, {"qk", true}}},
        {"a doubled letter waits, a third asks", {{"k", false}, {"kk", false}, {"kkk", true}}},
    };
    for (const Case& c : cases) {
        bool pending = false;
        for (const Step& s : c.steps) {
            const bool asks = RomajiAsks(pending, text::Sjis(s.reading));
            EXPECT_EQ(asks, s.asks) << c.name << " at " << s.reading;
            if (asks) pending = false;
        }
    }
}

TEST(BytePositions, DoubleByteCharactersCountTwice) {
    const QString t = Q("田中abc");
    EXPECT_EQ(CharsToBytes(t, 0), 0);
    EXPECT_EQ(CharsToBytes(t, 2), 4);
    EXPECT_EQ(CharsToBytes(t, 3), 5);
    EXPECT_EQ(BytesToChars(t, 4), 2);
    EXPECT_EQ(BytesToChars(t, 5), 3);
    EXPECT_EQ(BytesToChars(t, 3), 2);  // inside 中
    EXPECT_EQ(BytesToChars(t, 99), 5);
}

}  // namespace
}  // namespace qv
