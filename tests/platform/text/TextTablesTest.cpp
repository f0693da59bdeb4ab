// The character tables and the boundary-respecting search of the text library.
#include "platform/text/Cp932.h"
#include "platform/text/MbcsSearch.h"
#include "platform/text/Prefectures.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/WidthTable.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;
using qv::text::Sjis;

// The C runtime table is typed by hand; check it against the Unicode compatibility forms through
// the codec. Only the five signs that the runtime spells with other characters differ.
TEST(WidthTable, RuntimeTableAgreesWithUnicodeFormsExceptItsFiveSigns) {
    // Keys are ASCII bytes, values the CP932 text the byte table gives for them. These entries are
    // compared as bytes, because decoding them would not yield the Unicode full-width form that
    // the code point table returns.
    const std::map<unsigned char, std::string> runtimeSigns = {
        {'"', Sjis("”")}, {'\'', Sjis("’")}, {'\\', Sjis("￥")}, {'`', Sjis("‘")}, {'~', Sjis("￣")},
    };
    for (int b = 0; b < 0x100; ++b) {
        const auto c = static_cast<unsigned char>(b);
        const std::uint16_t code = text::FullWidthCode(c);
        // Printable ASCII and the half-width katakana bytes have a full-width partner. For every
        // other byte, control codes and lead bytes included, the lookup must answer 0, so callers
        // can take 0 as "no such form".
        const bool mapped = (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
        if (!mapped) {
            EXPECT_EQ(code, 0) << "byte " << b;
            continue;
        }
        std::string full;
        cp932::AppendCode(full, code);
        // ASCII bytes equal their code points. The katakana block is shifted as a whole: byte A1
        // is U+FF61, so B1 (ｱ) becomes FF61 + 10 hex = U+FF71.
        const char32_t half = b < 0x80 ? char32_t(b) : char32_t(0xFF61 + b - 0xA1);
        if (auto it = runtimeSigns.find(c); it != runtimeSigns.end()) {
            EXPECT_EQ(full, it->second) << "byte " << b;
        } else {
            EXPECT_EQ(cp932::DecodeAt(full, 0), text::FullWidthCodePoint(half)) << "byte " << b;
        }
        // Both ways back are checked outside the branch above, so the five special signs must
        // return to their own byte as well.
        EXPECT_EQ(text::HalfWidthByte(code), c) << "byte " << b;
        EXPECT_EQ(text::HalfWidthCodePoint(text::FullWidthCodePoint(half)), half) << "byte " << b;
    }
    EXPECT_EQ(text::HalfWidthByte(0x82A0), 0);  // あ has no half-width form
    EXPECT_EQ(text::FullWidthCodePoint(U'あ'), 0u);
}

TEST(WidthTable, VoicedKanaCombineAndSplit) {
    struct Case { char32_t kana, mark, combined; };
    const Case cases[] = {
        {U'カ', U'゛', U'ガ'}, {U'ト', U'゛', U'ド'}, {U'ツ', U'゛', U'ヅ'}, {U'ウ', U'゛', U'ヴ'},
        {U'ハ', U'゜', U'パ'}, {U'ホ', U'゛', U'ボ'}, {U'カ', U'゜', 0}, {U'ア', U'゛', 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::CombineVoiced(c.kana, c.mark), c.combined);
        char32_t kana = 0, mark = 0;
        // A pair that does not combine is split by its bare kana instead, and SplitVoiced must
        // then report false. カ with ゜ has no combined form, so カ itself is passed in.
        EXPECT_EQ(text::SplitVoiced(c.combined ? c.combined : c.kana, kana, mark), c.combined != 0);
        if (c.combined) {
            EXPECT_EQ(kana, c.kana);
            EXPECT_EQ(mark, c.mark);
        }
    }
}

TEST(Prefectures, NamesAndReadingsByCode) {
    EXPECT_EQ(text::PrefectureName(1), Sjis("北海道"));
    EXPECT_EQ(text::PrefectureName(13), Sjis("東京都"));
    EXPECT_EQ(text::PrefectureName(14), Sjis("神奈川県"));
    EXPECT_EQ(text::PrefectureName(47), Sjis("沖縄県"));
    EXPECT_EQ(text::PrefectureReading(13), Sjis("ﾄｳｷﾖｳﾄ"));
    EXPECT_EQ(text::PrefectureReading(26), Sjis("ｷﾖｳﾄﾌ"));
    // Zero, a negative code and the first code past 47 must give empty texts rather than read
    // outside the table.
    for (int code : {0, -1, 48}) {
        EXPECT_TRUE(text::PrefectureName(code).empty());
        EXPECT_TRUE(text::PrefectureReading(code).empty());
    }
    for (int code = 1; code <= text::kPrefectureCount; ++code) {
        // Eight bytes hold four double-byte characters, as in 神奈川県, or eight half-width kana of
        // one byte each, as in ﾄｳｷﾖｳﾄ with room to spare.
        EXPECT_LE(text::PrefectureName(code).size(), 8u) << code;
        EXPECT_LE(text::PrefectureReading(code).size(), 8u) << code;
    }
}

TEST(MbcsSearch, MatchesOnlyAtCharacterBoundaries) {
    const std::string a = Sjis("ア");        // 83 41
    const std::string cA = Sjis("ｃ") + "A";  // 82 83 41: "ア"'s bytes straddle two characters
    struct Case { std::string text, needle; std::size_t from, want; };
    const auto npos = std::string_view::npos;
    // Offsets count bytes, not characters. In 株式会社株 each character takes two bytes, so a search
    // from 2 passes the first 株 and finds the fifth character at 8. An empty needle matches where
    // the search starts, while a start beyond the end of the text finds nothing.
    const Case cases[] = {
        {cA, a, 0, npos},
        {cA, "A", 0, 2},
        {a, "A", 0, npos},                        // trail byte only
        {cA + a, a, 0, 3},                        // the false candidate is skipped, the real one found
        {Sjis("ソ\\"), "\\", 0, 2},               // ソ is 83 5C
        {Sjis("株式会社株"), Sjis("株"), 2, 8},
        {"abc", "", 1, 1},
        {"abc", "c", 4, npos},
        {"", "a", 0, npos},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::FindAtCharBoundary(c.text, c.needle, c.from), c.want)
            << cp932::ToUtf8Lossy(c.text) << " / " << cp932::ToUtf8Lossy(c.needle);
    }
    EXPECT_TRUE(text::ContainsAtCharBoundary(Sjis("（株）山田"), Sjis("山田")));
}

TEST(SjisLiteral, RefusesTextsCp932Lacks) {
    EXPECT_EQ(Sjis("日本"), "\x93\xfa\x96\x7b");
    EXPECT_THROW(Sjis("😀"), std::logic_error);
}
