// The 'vert' substitutions read from a GSUB table: a small table built here, every cut of it, and
// the IPA fonts' own tables.
#include <QFontDatabase>
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"
#include "platform/draw/QtFonts.h"
#include "platform/draw/VertGlyphs.h"

namespace {

using namespace qv;

struct Bytes {
    std::string b;
    std::size_t U16(int v) {
        b.push_back(char((v >> 8) & 0xFF));
        b.push_back(char(v & 0xFF));
        return b.size() - 2;
    }
    void U32(std::uint32_t v) {
        U16(int(v >> 16));
        U16(int(v & 0xFFFF));
    }
    void Tag(const char* t) { b.append(t, 4); }
    void Set16(std::size_t at, int v) {
        b[at] = char((v >> 8) & 0xFF);
        b[at + 1] = char(v & 0xFF);
    }
};

// GSUB 1.0 with features 'vert' (lookups 0, 2) and 'liga' (lookup 1):
// lookup 0: single substitution format 1, coverage format 1 {10, 11}, delta +100;
// lookup 1: format 1, coverage {20}, delta +1 (not 'vert': ignored);
// lookup 2: extension (type 7) to format 2, coverage format 2 range 30..31, substitutes {300, 310}.
std::string SampleGsub() {
    Bytes t;
    t.U16(1);
    t.U16(0);
    const auto scriptList = t.U16(0), featureList = t.U16(0), lookupList = t.U16(0);
    t.Set16(scriptList, int(t.b.size()));
    t.U16(0);  // no scripts
    const std::size_t fl = t.b.size();
    t.Set16(featureList, int(fl));
    t.U16(2);
    t.Tag("vert");
    const auto f0 = t.U16(0);
    t.Tag("liga");
    const auto f1 = t.U16(0);
    t.Set16(f0, int(t.b.size() - fl));
    t.U16(0);
    t.U16(2);
    t.U16(0);
    t.U16(2);
    t.Set16(f1, int(t.b.size() - fl));
    t.U16(0);
    t.U16(1);
    t.U16(1);

    const std::size_t ll = t.b.size();
    t.Set16(lookupList, int(ll));
    t.U16(3);
    const auto l0 = t.U16(0), l1 = t.U16(0), l2 = t.U16(0);
    auto singleFormat1 = [&](std::size_t slot, int glyph1, int glyph2, int delta) {
        const std::size_t lookup = t.b.size();
        t.Set16(slot, int(lookup - ll));
        t.U16(1);
        t.U16(0);
        t.U16(1);
        const auto sub = t.U16(0);
        const std::size_t st = t.b.size();
        t.Set16(sub, int(st - lookup));
        t.U16(1);
        const auto cov = t.U16(0);
        t.U16(delta);
        t.Set16(cov, int(t.b.size() - st));
        t.U16(1);
        t.U16(glyph2 ? 2 : 1);
        t.U16(glyph1);
        if (glyph2) t.U16(glyph2);
    };
    singleFormat1(l0, 10, 11, 100);
    singleFormat1(l1, 20, 0, 1);
    const std::size_t lookup2 = t.b.size();
    t.Set16(l2, int(lookup2 - ll));
    t.U16(7);
    t.U16(0);
    t.U16(1);
    const auto ext = t.U16(0);
    const std::size_t et = t.b.size();
    t.Set16(ext, int(et - lookup2));
    t.U16(1);
    t.U16(1);
    t.U32(8);
    const std::size_t st = t.b.size();
    t.U16(2);
    const auto cov = t.U16(0);
    t.U16(2);
    t.U16(300);
    t.U16(310);
    t.Set16(cov, int(t.b.size() - st));
    t.U16(2);
    t.U16(1);
    t.U16(30);
    t.U16(31);
    t.U16(0);
    return t.b;
}

TEST(VertGlyphs, SingleSubstitutionsOfTheVertFeatureOnly) {
    const GlyphMap map = ReadVertSubstitutions(SampleGsub());
    EXPECT_EQ(map, (GlyphMap{{10, 110}, {11, 111}, {30, 300}, {31, 310}}));
}

TEST(VertGlyphs, ACutOrDamagedTableNeverReadsPastItsEnd) {
    const std::string whole = SampleGsub();
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::string cut = whole.substr(0, n);
        const GlyphMap map = ReadVertSubstitutions(cut);
        for (const auto& [from, to] : map) EXPECT_TRUE(from == 10 || from == 11 || from == 30 || from == 31) << n;
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
        std::string bad = whole;
        bad[i] = char(0xFF);
        ReadVertSubstitutions(bad);  // no crash, no endless walk
    }
}

bool HaveIpaFonts() { return QFontDatabase::families().contains("IPAMincho") && QFontDatabase::families().contains("IPAGothic"); }

TEST(VertGlyphs, IpaFontsHaveVerticalForms) {
    ASSERT_TRUE(HaveIpaFonts()) << "install fonts-ipafont-mincho and fonts-ipafont-gothic";
    for (const char* face : {"@ＭＳ 明朝", "@ＭＳ ゴシック"}) {
        SCOPED_TRACE(face);
        AppFont font;
        font.font.setFamily(QString::fromUtf8(face));
        font.height = -40;
        for (char32_t c : {U'ー', U'、', U'。', U'ッ', U'（'}) {
            EXPECT_TRUE(QtMetrics().HasVerticalForm(font, c)) << int(c);
            const GlyphInfo g = QtGlyph(font, 40, c);
            EXPECT_NE(g.vertGlyph, g.glyph);
        }
        EXPECT_FALSE(QtMetrics().HasVerticalForm(font, U'東'));
        EXPECT_FALSE(QtMetrics().HasVerticalForm(font, U'A'));
    }
}

}  // namespace
