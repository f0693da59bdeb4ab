/*
 * Checks the font helpers of AppFont: setting face, size and style, turning text to vertical and
 * back, scaling the character width, and listing faces for a font choice. A font keeps the face
 * name it was given, while an installed family may draw it in its place, and several tests rest on
 * that difference. Those that depend on the IPA fonts are skipped where these are not installed.
 */
#include "app/shared/AppSubFont.h"

#include <QFontDatabase>
#include <QStringList>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace {

using namespace qv;
using text::Sjis;

// The expected families and widths hold only with these fonts; with others the tests would fail
// without any error in the code.
bool HaveIpaFonts() { return QFontDatabase::families().contains("IPAGothic") && QFontDatabase::families().contains("IPAMincho"); }

TEST(FontAttrs, SetsFaceSizeAndStyleBits) {
    EXPECT_EQ(SetFontAttrs(nullptr, kShiftJisCharset, "x", 10, 0), 0);
    AppFont font;
    // Runs through every combination of the four style bits, so that no bit is lost or sets
    // another.
    for (unsigned bits = 0; bits < 16; ++bits) {
        ASSERT_EQ(SetFontAttrs(&font, kShiftJisCharset, Sjis("ＭＳ Ｐゴシック"), 12, bits), 1);
        EXPECT_EQ(GetFontStyleBits(font.font), bits);
    }
    EXPECT_EQ(FaceName(font), Sjis("ＭＳ Ｐゴシック"));  // kept as stored
    EXPECT_EQ(font.font.pointSize(), 12);
    EXPECT_EQ(font.charset, kShiftJisCharset);
}

TEST(FontAttrs, WindowsFacesDrawWithIpaFonts) {
    if (!HaveIpaFonts()) GTEST_SKIP() << "IPA fonts not installed";
    const struct {
        const char* face;
        const char* drawn;
    } cases[] = {
        {"ＭＳ 明朝", "IPAMincho"}, {"@ＭＳ 明朝", "IPAMincho"}, {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ Ｐ明朝", "IPAPMincho"},
    };
    for (const auto& c : cases) {
        AppFont font;
        SetFontAttrs(&font, kShiftJisCharset, Sjis(c.face), 10, 0);
        // QFontInfo reports the family really used for drawing, not the one asked for, so this
        // sees the substitution.
        EXPECT_EQ(QFontInfo(font.font).family().toStdString(), c.drawn) << c.face;
    }
}

TEST(FontDirection, VerticalHorizontalAndTurned) {
    AppFont font;
    SetFontAttrs(&font, kShiftJisCharset, Sjis("ＭＳ 明朝"), 10, 0);
    MakeVerticalFont(font);
    MakeVerticalFont(font);  // only one "@"
    EXPECT_EQ(FaceName(font), Sjis("@ＭＳ 明朝"));
    EXPECT_TRUE(IsVerticalFace(font));
    // Angles are in tenths of a degree: 2700 is 270 degrees, text running downwards. The "@" in
    // front of a face marks its vertical form.
    EXPECT_EQ(font.escapement, 2700);
    EXPECT_EQ(font.orientation, 2700);
    MakeHorizontalFont(font);
    EXPECT_EQ(FaceName(font), Sjis("ＭＳ 明朝"));
    EXPECT_FALSE(IsVerticalFace(font));
    EXPECT_EQ(font.escapement, 0);

    AppFont latin;
    SetFontAttrs(&latin, kAnsiCharset, "Arial", 10, 0);
    MakeVerticalFont(latin);  // a face without Japanese has no vertical form
    EXPECT_EQ(FaceName(latin), "Arial");
    EXPECT_EQ(latin.escapement, 2700);

    // Half a turn adds 1800 and wraps at 3600: 2700 gives 4500, hence 900, and 3599 gives 5399,
    // hence 1799.
    const int turns[][2] = {{0, 1800}, {900, 2700}, {1800, 0}, {2700, 900}, {3599, 1799}};
    for (const auto& t : turns) {
        font.escapement = font.orientation = t[0];
        RotateFont180(font);
        EXPECT_EQ(font.escapement, t[1]);
        EXPECT_EQ(font.orientation, t[1]);
    }
}

TEST(FontWidth, RatioOfTheAverageWidthAndBack) {
    if (!HaveIpaFonts()) GTEST_SKIP() << "IPA fonts not installed";
    DisplayList list;
    TCanvas canvas(list, QtMetrics(), {96, 96});
    AppFont font;
    SetFontAttrs(&font, kShiftJisCharset, Sjis("ＭＳ ゴシック"), 40, 0);
    canvas.SetFont(font);
    const int normal = canvas.TextWidth(u"一");
    // Ratios build on each other: 2.0 doubles the width and 0.5 then halves that, back to normal.
    // The tolerance of 2 allows for rounding; ratio 0 drops the scaling and must restore the width
    // exactly.
    SetFontWidthRatio(canvas, 2.0);
    EXPECT_NEAR(canvas.TextWidth(u"一"), 2 * normal, 2);
    SetFontWidthRatio(canvas, 0.5);  // of the current width
    EXPECT_NEAR(canvas.TextWidth(u"一"), normal, 2);
    SetFontWidthRatio(canvas, 0);
    EXPECT_EQ(canvas.TextWidth(u"一"), normal);
}

TEST(ListFontNames, ListsJapaneseFacesWithTheirCharset) {
    if (!HaveIpaFonts()) GTEST_SKIP() << "IPA fonts not installed";
    auto find = [](const std::vector<FontListEntry>& list, const char* name) {
        for (const auto& e : list)
            if (e.name == name) return e.charset;
        // Stands for a name that is not listed. The fixed-pitch list below relies on it, as it
        // must leave out the proportional IPAPGothic.
        return -1;
    };
    const auto all = ListFontNames(false, false);
    EXPECT_EQ(find(all, "IPAGothic"), kShiftJisCharset);
    EXPECT_EQ(find(all, "IPAPGothic"), kShiftJisCharset);
    for (const auto& e : all) EXPECT_NE(e.name.front(), '@');
    const auto fixed = ListFontNames(true, false);
    EXPECT_EQ(find(fixed, "IPAGothic"), kShiftJisCharset);
    EXPECT_EQ(find(fixed, "IPAPGothic"), -1);
}

// The stored face is looked for first, then the face that draws it: ＭＳ Ｐゴシック is not in the list,
// so IPAPGothic in row 4 is marked. If neither is there the first row is taken, and an empty list
// gives -1.
TEST(FontListRowFor, MarksTheStoredFaceOrTheFaceThatDrawsIt) {
    if (!HaveIpaFonts()) GTEST_SKIP() << "IPA fonts not installed";
    const QStringList installed = {"DejaVu Math TeX Gyre", "DejaVu Sans", "IPAGothic", "IPAMincho", "IPAPGothic"};
    const QStringList latinOnly = {"DejaVu Sans", "Serif"};
    const struct {
        const QStringList* entries;
        const char* face;
        int row;
    } cases[] = {
        {&installed, "DejaVu Sans", 1},      {&installed, "IPAMincho", 3},
        {&installed, "ＭＳ Ｐゴシック", 4},  // lacking on this machine: its drawing face, not the first entry
        {&installed, "@ＭＳ 明朝", 3},       {&installed, "ＭＳ ゴシック", 2},
        {&latinOnly, "ＭＳ 明朝", 0},        {&latinOnly, "Serif", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(FontListRowFor(*c.entries, QString::fromUtf8(c.face)), c.row) << c.face;
    EXPECT_EQ(FontListRowFor(QStringList(), QStringLiteral("IPAGothic")), -1);
}

}  // namespace
