// The 'vert' substitutions read from a GSUB table: a small table built here, every cut of it, and
// the IPA fonts' own tables; the vertical face made from a face's tables.
#include <QFontDatabase>
#include <gtest/gtest.h>

#include <ctime>

#include "platform/draw/Canvas.h"
#include "platform/draw/QtFonts.h"
#include "platform/draw/VertGlyphs.h"
#include "platform/testing/FileBytes.h"
#include "tests/support/GsubTables.h"
#include "tests/support/ReproFiles.h"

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

// A table of a few kilobytes whose 'vert' lookup sends 1,200 subtables through one coverage of every
// glyph (glyph -> glyph + 1): the first is read whole and the read stops within the glyphs a font
// could need, rather than visiting 78 million (minutes under the sanitizers; the replays run it too).
TEST(VertGlyphs, SubtablesOverEveryGlyphAreReadWithinABudget) {
    const GlyphMap map = ReadVertSubstitutions(ReadFileBytes(ReproFile("vertglyphs-1200-subtables-over-every-glyph.gsub")));
    ASSERT_EQ(map.size(), 65536u);
    EXPECT_EQ(map.at(0), 1);
    EXPECT_EQ(map.at(65535), 0);
}

// Lookups and subtables cost a read as glyphs do, whether or not their coverages hold any: a 'vert'
// feature that lists one lookup of many empty subtables thousands of times, or a feature that many
// records name, stops within the budget and leaves the substitution that follows it unread, where
// walking it all took seconds (the crafted table of 96,040 bytes: 256 million subtables).
TEST(VertGlyphs, LookupsAndSubtablesCountAgainstTheBudget) {
    struct Case {
        const char* what;
        std::size_t records, lookups, subtables;
        bool readToTheEnd;
    } const cases[] = {
        {"one of each", 1, 1, 1, true},
        {"810,000 subtables", 1, 900, 900, true},
        {"1,210,000 subtables", 1, 1100, 1100, false},
        {"1,200 records of one feature of 1,000 lookups", 1200, 1000, 1, false},
        {"the crafted table's shape", 1, 16000, 16000, false},
    };
    for (const Case& c : cases) {
        const GlyphMap map = ReadVertSubstitutions(SharedLookupsGsub(c.records, c.lookups, c.subtables));
        EXPECT_EQ(map, (c.readToTheEnd ? GlyphMap{{10, 110}} : GlyphMap{})) << c.what;
    }
    const std::string crafted = ReadFileBytes(ReproFile("vertglyphs-16000-lookups-over-empty-subtables.gsub"));
    ASSERT_EQ(crafted.size(), 96040u);
    const std::clock_t start = std::clock();
    EXPECT_TRUE(ReadVertSubstitutions(crafted).empty());
    // Seconds before; milliseconds now (the bound leaves room for a loaded machine).
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 0.5);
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

// The vertical face draws every vertical form of the face under the same index with the same
// outline, at a printer's size and emboldened, and reads each back as its character, the one CP932
// text holds where two characters share a glyph. It draws nothing else.
TEST(VertGlyphs, VerticalFaceDrawsTheFormsAsTheFaceDoes) {
    ASSERT_TRUE(HaveIpaFonts()) << "install fonts-ipafont-mincho and fonts-ipafont-gothic";
    for (const char* face : {"@ＭＳ 明朝", "@ＭＳ Ｐゴシック"}) {
        for (bool bold : {false, true}) {
            SCOPED_TRACE(std::string(face) + (bold ? " bold" : ""));
            AppFont font;
            font.font.setFamily(QString::fromUtf8(face));
            font.font.setBold(bold);
            font.height = -110;
            for (char32_t c : {U'ー', U'、', U'―', U'∥', U'～', U'ッ', U'の'}) {
                const GlyphInfo g = QtGlyph(font, 110, c);
                if (g.vertGlyph == 0) continue;
                const QRawFont vertical = QtVerticalFace(font, 110, g);
                ASSERT_TRUE(vertical.isValid()) << int(c);
                EXPECT_NE(vertical.familyName(), g.raw.familyName());
                EXPECT_EQ(vertical.pathForGlyph(g.vertGlyph), g.raw.pathForGlyph(g.vertGlyph)) << int(c);
                EXPECT_EQ(vertical.advancesForGlyphIndexes(QList<quint32>{g.vertGlyph}),
                          g.raw.advancesForGlyphIndexes(QList<quint32>{g.vertGlyph})) << int(c);
                EXPECT_EQ(vertical.glyphIndexesForString(QString::fromUcs4(&c, 1)), QList<quint32>{g.vertGlyph}) << int(c);
            }
        }
    }
    // The vertical faces are the application's fonts now; a face that lacks these characters
    // still finds them among the installed faces, across the page.
    for (const char* face : {"DejaVu Sans", "Nimbus Roman"}) {
        AppFont font;
        font.font.setFamily(QString::fromUtf8(face));
        font.height = -110;
        for (char32_t c : {U'ー', U'、', U'―', U'∥', U'～', U'の'}) {
            const GlyphInfo g = QtGlyph(font, 110, c);
            EXPECT_FALSE(g.raw.familyName().startsWith(u'@')) << face << " " << int(c);
        }
    }
}

// A face that lacks what drawing needs, or has no vertical forms, gives no vertical face.
TEST(VertGlyphs, NoVerticalFaceWithoutOutlinesMetricsOrForms) {
    const VerticalFaceNames names{u"@Face vertical forms", u"Regular", "Face-Regular-VerticalForms"};
    auto tag = [](const char* t) {
        return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
               (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
    };
    struct Case {
        const char* what;
        std::vector<const char*> tables;
        std::vector<std::pair<char16_t, std::uint16_t>> forms;
        bool made;
    };
    const std::vector<const char*> all = {"head", "hhea", "hmtx", "maxp", "glyf", "loca"};
    const Case cases[] = {
        {"whole", all, {{u'ー', 7}}, true},
        {"no forms", all, {}, false},
        {"only a surrogate", all, {{char16_t(0xD800), 7}}, false},
        {"no outlines", {"head", "hhea", "hmtx", "maxp"}, {{u'ー', 7}}, false},
        {"no header", {"hhea", "hmtx", "maxp", "glyf", "loca"}, {{u'ー', 7}}, false},
        {"no widths", {"head", "hhea", "maxp", "glyf", "loca"}, {{u'ー', 7}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string face = BuildVerticalFace(
            [&](std::uint32_t t) {
                for (const char* name : c.tables)
                    if (tag(name) == t) return std::string(t == tag("head") ? 54 : 8, '\1');
                return std::string();
            },
            c.forms, names);
        EXPECT_EQ(!face.empty(), c.made);
    }
}

}  // namespace
