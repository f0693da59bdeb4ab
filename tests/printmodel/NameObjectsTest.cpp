/*
 * Checks where name, company line and addition objects put their text, and how they are read from
 * and written to streams. A drawing test fills an object through its setters, calls Prepare, and
 * then reads the text back from the recorded display list, not from pixels. Fixed text metrics
 * give coordinates that can be worked out by hand, as the traces beside the tests do. A stream
 * test turns hex into bytes, puts a file version in force, loads an object and checks that no
 * bytes are left over. Setters have to run before Prepare, since the list reflects the values it
 * finds.
 */
#include <functional>

#include <gtest/gtest.h>

#include "printmodel/AdditionRect.h"
#include "app/shared/AppSubFont.h"
#include "platform/draw/Canvas.h"
#include "printmodel/CorpRect.h"
#include "platform/text/Cp932Wide.h"
#include "printmodel/NameRect.h"
#include "platform/draw/PrinterMetrics.h"

namespace {

using namespace qv;

// Member order matters: useMetrics is built from metrics, so metrics must be declared first and is
// destroyed after it. The globals hold the current file version, which the stream tests replace
// for single cases.
struct NameFixture : ::testing::Test {
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    ScopedLayoutGlobals globals{PrintFileVersion, 1480};
};

AppFont NameMincho() {
    AppFont f;
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(u"ＭＳ 明朝"), 12, 0);
    return f;
}

// Copies the text operations in drawing order, so that tests can index them (a name, then its
// honorific) and keep them after the object is laid out again or swapped.
std::vector<TextOp> NameTexts(const TMetaRect& r) {
    std::vector<TextOp> out;
    for (const DrawOp& op : r.Metafile().List().Ops())
        if (const auto* t = std::get_if<TextOp>(&op)) out.push_back(*t);
    return out;
}

// Each drawn character but the blanks: its text, its column's right edge and its top.
struct Placed {
    std::u16string text;
    // x is one past the box's last pixel: a box 45 wide from 27 ends at pixel 71 and gives 72, the
    // column position the traces arrive at.
    int x, y;
    bool operator==(const Placed&) const = default;
};
// Walks the cells of the whole list, so names and honorifics come out as one sequence. Only the
// half-width blank is dropped; a full-width one would be listed.
std::vector<Placed> Characters(const TMetaRect& r) {
    std::vector<Placed> out;
    for (const TextCell& c : r.Metafile().List().Cells())
        if (c.text != u" ") out.push_back({c.text, c.box.right() + 1, c.box.top()});
    return out;
}

// ---- the break rule ----

TEST(WideBlankBreak, Table) {
    struct Case {
        std::u16string line;
        bool broken;
        std::u16string first, second;
    } cases[] = {
        {u"ＡＢＣ　ＤＥＦ", true, u"ＡＢＣ", u"ＤＥＦ"},
        {u"ＡＢ　ＣＤＥＦ", false, u"ＡＢ　ＣＤＥＦ", u""},           // a part under three characters
        {u"ＡＢＣＤＥＦ", false, u"ＡＢＣＤＥＦ", u""},               // no blank
        {u"ＡＢＣ　ＤＥ　ＦＧＨ", true, u"ＡＢＣ　ＤＥ", u"ＦＧＨ"},  // middle Ｅ: the blank after is nearer
        {u"ＡＢＣ　Ｄ　ＥＦＧ", true, u"ＡＢＣ", u"Ｄ　ＥＦＧ"},      // middle Ｄ: a tie takes the earlier
        {u"ＡＢＣＤ　ＥＦ　Ｇ", true, u"ＡＢＣＤ", u"ＥＦ　Ｇ"},      // the middle character is a blank
        {u"ＡＢＣ　Ｄ", false, u"ＡＢＣ　Ｄ", u""},
    };
    for (const Case& c : cases) {
        // Both start empty in each round, so an unbroken line has to put its whole text into
        // first, and nothing from the round before can satisfy a check.
        std::u16string first, second;
        EXPECT_EQ(BreakAtWideBlank(c.line, first, second), c.broken);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

// ---- personal names ----

struct PersonalFixture : NameFixture {
    TNameRect name;
    // Vertical, at 96 dpi: along 292, across 92; font -40 ("一": 40 along, 45 across).
    void SetUpName(std::uint8_t type, const std::u16string& main, std::initializer_list<std::u16string> joints,
                   std::uint8_t align = kAlignSpread) {
        // The frame of 100 by 300 loses 4 on each side, which gives the 92 across and 292 along
        // used in the traces. Notes, posts and the company ratio are not touched here, so a test
        // can set them beforehand.
        name.SetFont(NameMincho());
        name.RecalcFontHeight();
        name.SetLayoutRect({0, 0, 100, 300});
        name.SetPrivCorp(type);
        name.SetNameAlign(align);
        name.SetName(main);
        name.SetHonor(u"様");
        // The count goes in before the names: with a count of 1, index 1 already lies past the
        // array.
        name.SetJointCount(int(joints.size()));
        int i = 0;
        for (const std::u16string& j : joints) {
            name.SetJointName(i, j);
            // The index moves on only here, so a joint name and its honorific share one slot.
            name.SetJointHonor(i++, u"様");
        }
        name.Prepare(false);
    }
};

// The step from character to character is 40 + 16 = 56, so the family name stands at 4 and 60, the
// given name from 4 + 132 = 136, and the honorific at 4 + 250 = 254. It ends at 294, two short of
// the frame's 296, because 38 div 4 drops a remainder of 2.
TEST_F(PersonalFixture, OneNameSpreadOverTheFrame) {
    SetUpName(0, u"山田 太郎", {});
    // F 2, G 2, v 4; sp = Round(40 / 6) = 7; len = 160 + 21 + " " 20 + honorific (13 + 40) = 254;
    // B = 7 + (292 - 254) div 4 = 16. gs = 20 + 2 x 56 = 132; ho = 13 + 132 + 112 - 7 = 250.
    // Column x = 4 + (92 - 45) div 2 + 45 = 72.
    EXPECT_EQ(Characters(name), (std::vector<Placed>{{u"山", 72, 4}, {u"田", 72, 60}, {u"太", 72, 136},
                                                     {u"郎", 72, 192}, {u"様", 72, 254}}));
}

// A name without a blank gets one in front, so the family part is empty and the whole word counts
// as the given name. The step is 40 + 83 = 123, and the honorific at 4 + 252 = 256 ends exactly at
// 296.
TEST_F(PersonalFixture, OneWordNameAlignsAsAGivenName) {
    SetUpName(0, u"太郎", {});
    EXPECT_EQ(name.Name(), u" 太郎");
    // F 0, v 2: len = 80 + 7 + 53 = 140, B = 7 + 152 div 2 = 83; ho = 13 + 2 x 123 - 7 = 252.
    EXPECT_EQ(Characters(name), (std::vector<Placed>{{u"太", 72, 4}, {u"郎", 72, 127}, {u"様", 72, 256}}));
}

// The main name takes the rightmost column and the joint names follow to the left. All given names
// begin at 4 + 112 = 116, whatever their family names, and are aligned within the 125 that the
// longest one, 美智子, needs: three characters of 25 at a step of 50.
TEST_F(PersonalFixture, JointNamesSpreadOrFlushEnd) {
    // Three columns: across 92 against 3 x 45 + 2 x 5: -25 (cw 25, th 28). F 2, G 3, v 5, sp 4;
    // len = 125 + 16 + 12 + (8 + 25) = 186; B = 4 + 106 div 5 = 25. gs = 12 + 2 x 50 = 112, Sg = 75
    // + 50 = 125. Columns: middle 4 + 32 + 28 = 64, pitch 31: 95, 64, 33.
    struct Case {
        std::uint8_t align;
        std::vector<int> taro, hana;  // tops of 太郎 and of 花
    } cases[] = {
        {kAlignSpread, {116, 216}, {166}},  // 太郎 over the span (advance 100); 花 in its middle
        {kAlignEnd, {166, 216}, {216}},     // flush with the end of 美智子
        {kAlignStart, {116, 166}, {116}},
        {kAlignCentre, {141, 191}, {166}},  // (125 - 25 - 50) div 2 = 25; (125 - 25) div 2 = 50
    };
    for (const Case& c : cases) {
        TNameRect fresh;
        // Puts a newly built object into the fixture, so that nothing set in the round before
        // carries over; the old one goes away with fresh at the end of the round.
        std::swap(name, fresh);
        SetUpName(kNamePrivate, u"山田 太郎", {u"山田 花", u"山田 美智子"}, c.align);
        std::vector<int> taro, hana, michiko;
        for (const Placed& p : Characters(name)) {
            // Columns are told apart by the characters of the given names, which the three do not
            // share. The family name and the honorific occur in several columns and are passed
            // over.
            std::vector<int>* column = p.text == u"太" || p.text == u"郎"                   ? &taro
                                       : p.text == u"花"                                   ? &hana
                                       : p.text == u"美" || p.text == u"智" || p.text == u"子" ? &michiko
                                                                                          : nullptr;
            if (!column) continue;
            column->push_back(p.y);
            EXPECT_EQ(p.x, column == &taro ? 95 : column == &hana ? 64 : 33);
        }
        // The cast prints the alignment as a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(taro, c.taro) << int(c.align);
        EXPECT_EQ(hana, c.hana) << int(c.align);
        // The longest given name fills the span by itself, so its tops are the same under every
        // alignment in the table.
        EXPECT_EQ(michiko, (std::vector<int>{116, 166, 216}));
    }
}

// Honorifics of one or two characters keep their full width, while one of three is narrowed to
// 0.75.
TEST_F(PersonalFixture, LongHonorificsAtThreeQuarterWidth) {
    struct Case {
        std::u16string honor;
        double ratio;
    } cases[] = {{u"様", 1}, {u"御中", 1}, {u"先生方", 0.75}};
    for (const Case& c : cases) {
        TNameRect fresh;
        std::swap(name, fresh);
        SetUpName(0, u"山田 太郎", {});
        name.SetHonor(c.honor);
        // SetUpName has already laid the object out with 様, so the new honorific needs a second
        // Prepare before it shows in the list.
        name.Prepare(false);
        const auto texts = NameTexts(name);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_NEAR(texts[1].widthRatio, c.ratio, 0.03);  // the width is set in whole pixels
    }
}

TEST_F(PersonalFixture, NotesOnlyForPrivatePersons) {
    for (std::uint8_t type : {std::uint8_t(0), std::uint8_t(kNamePrivate)}) {
        TNameRect fresh;
        std::swap(name, fresh);
        // The note goes in after the swap, which would discard it, and before SetUpName, which
        // ends with Prepare.
        name.SetNote(u"方");
        SetUpName(type, u"山田 太郎", {});
        bool note = false;
        for (const Placed& p : Characters(name)) note = note || p.text == u"方";
        EXPECT_EQ(note, type == kNamePrivate);
    }
}

TEST_F(PersonalFixture, BlanksAndJointIndexes) {
    name.SetName(u"山田 太郎　様方");  // holds a half-width blank: as given
    EXPECT_EQ(name.Name(), u"山田 太郎　様方");
    name.SetName(u"山田　太郎");
    EXPECT_EQ(name.Name(), u"山田 太郎");
    // With this set, the same input keeps its full-width blank.
    name.SetIgnoreName(1);
    name.SetName(u"山田　太郎");
    EXPECT_EQ(name.Name(), u"山田　太郎");

    name.SetJointCount(1);
    name.SetJointName(-1, u"山田 花子");  // neither end of the array is passed
    name.SetJointName(1, u"山田 花子");
    name.SetJointHonor(-1, u"様");
    EXPECT_EQ(name.GetJointName(0), u"");
    EXPECT_EQ(name.GetJointHonor(0), u"");
    // IgnoreName is still 1 here, yet the joint name gets its leading blank: the setting does not
    // reach the joint names.
    name.SetJointName(0, u"花子");
    EXPECT_EQ(name.GetJointName(0), u" 花子");
}

TEST_F(PersonalFixture, SettersRedrawOnlyOnChange) {
    SetUpName(kNamePrivate, u"山田 太郎", {u"花子"});
    struct Case {
        const char* what;
        // same passes the value the object already holds and must leave it valid; changed passes
        // another and must invalidate it. The ratio 0.7, the empty post and the spacing 1 are not
        // set by SetUpName, so those rows also pin the initial values.
        std::function<void(TNameRect&)> same, changed;
    } cases[] = {
        {"type", [](TNameRect& n) { n.SetPrivCorp(kNamePrivate); }, [](TNameRect& n) { n.SetPrivCorp(0); }},
        {"honorific", [](TNameRect& n) { n.SetHonor(u"様"); }, [](TNameRect& n) { n.SetHonor(u"殿"); }},
        {"joint honorific", [](TNameRect& n) { n.SetJointHonor(0, u"様"); }, [](TNameRect& n) { n.SetJointHonor(0, u"殿"); }},
        {"alignment", [](TNameRect& n) { n.SetNameAlign(kAlignSpread); }, [](TNameRect& n) { n.SetNameAlign(kAlignEnd); }},
        {"company ratio", [](TNameRect& n) { n.SetCorpRatio(0.7); }, [](TNameRect& n) { n.SetCorpRatio(0.5); }},
        {"post", [](TNameRect& n) { n.SetPost(u""); }, [](TNameRect& n) { n.SetPost(u"部長"); }},
        {"spacing", [](TNameRect& n) { n.SetCharSpace(1); }, [](TNameRect& n) { n.SetCharSpace(0); }},
        {"joint count", [](TNameRect& n) { n.SetJointCount(1); }, nullptr},  // never by itself
    };
    for (const Case& c : cases) {
        // Makes the object valid again after the previous row's change. The changed values stay,
        // which is harmless because each row has a property of its own.
        name.Prepare(false);
        c.same(name);
        EXPECT_TRUE(name.Valid()) << c.what;
        // The nullptr of the last row gives an empty std::function, which tests as false; calling
        // it would throw.
        if (!c.changed) continue;
        c.changed(name);
        EXPECT_FALSE(name.Valid()) << c.what;
    }
    name.Prepare(false);
    name.SetName(u"山田 太郎");  // always
    EXPECT_FALSE(name.Valid());
    // The object is still invalid from SetName, so the next Prepare lays it out without an
    // honorific. Going from 殿 to 先生 is then a real change of value, but one that leaves the
    // drawing valid.
    name.ShowHonor = 0;
    name.Prepare(false);
    name.SetHonor(u"先生");  // not drawn: nothing to redraw
    EXPECT_TRUE(name.Valid());
}

// After 4 is taken off each side, a width of 9 leaves 1 pixel across. The list must then stay
// empty rather than hold tiny text.
TEST_F(PersonalFixture, FrameTooSmallDrawsNothing) {
    name.SetFont(NameMincho());
    name.RecalcFontHeight();
    name.SetLayoutRect({0, 0, 9, 300});
    name.SetName(u"山田 太郎");
    name.Prepare(false);
    EXPECT_TRUE(name.Metafile().List().IsEmpty());
}

// ---- company entries ----

struct CompanyFixture : NameFixture {
    TNameRect name;
    // Horizontal at 96 dpi: across 192; font -40 (cw 40, th 45).
    void SetUpCompany(int width, const std::u16string& person, const std::u16string& corp, const std::u16string& dept,
                      const std::u16string& post, std::uint8_t corpBreak = 0) {
        name.SetFont(NameMincho());
        name.RecalcFontHeight();
        name.SetHorizontal(1);
        name.SetLayoutRect({0, 0, width, 200});
        name.SetPrivCorp(kNameCompany);
        name.SetName(person);
        name.SetCorpName(corp);
        // Only item 0 is written, so a second department set before this call stays in place.
        name.SetCorpItem(0, dept);
        name.SetPost(post);
        name.SetCorpBreak(corpBreak);
        name.Prepare(false);
    }
    struct Run {
        std::u16string text;
        QPoint at;
        int height;
    };
    // Gives one run per text operation, in drawing order: company, departments or post, then the
    // name. The position is that of the first cell, so an operation must hold at least one.
    std::vector<Run> Runs() const {
        std::vector<Run> out;
        for (const TextOp& t : NameTexts(name)) {
            std::u16string text;
            for (const TextCell& c : t.cells) text += c.text;
            out.push_back({text, t.cells[0].box.topLeft(), t.font.height});
        }
        return out;
    }
};

// Six characters at 20 make the post 120 long and leave it beside the name; a seventh moves it to
// a line of its own.
TEST_F(CompanyFixture, ShortPostOnTheNameLineLongPostOnItsOwn) {
    SetUpCompany(400, u"山田 太郎", u"ＡＢＣ商事", u"", u"営業部長代理");
    // Company at -28 (th 31): block 45 + 31 + 45 div 4 = 87, top (192 - 87) div 2 + 4 = 56. Name
    // line top 4 + 192 - 52 - 45 = 99; the post at -20 (th 22) centred on it: 99 + 23 - 11 = 111;
    // the name after it: 4 + 120 + 20 = 144, B = 7 + (392 - 341) div 3 = 24.
    auto runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, u"ＡＢＣ商事");
    EXPECT_EQ(runs[0].at, QPoint(4, 56));
    EXPECT_EQ(runs[0].height, -28);
    EXPECT_EQ(runs[1].text, u"営業部長代理");
    EXPECT_EQ(runs[1].at, QPoint(4, 111));
    EXPECT_EQ(runs[1].height, -20);
    EXPECT_EQ(runs[2].at, QPoint(144, 99));
    // Cells counts blanks too: five company cells, six post cells, then 山, 田 and the blank put 太
    // at index 14.
    EXPECT_EQ(name.Metafile().List().Cells()[runs[0].text.size() + runs[1].text.size() + 3].box.left(), 292);  // 太: 144 + 2 x 64 + the blank (20)

    TNameRect fresh;
    std::swap(name, fresh);
    // The block grows by 24, from 87 to 111. As it is centred, its top rises by 12 (56 to 44) and
    // the name line drops by 12 (99 to 111).
    SetUpCompany(400, u"山田 太郎", u"ＡＢＣ商事", u"", u"営業部長代理補");
    // Block 45 + 42 + (22 + 45 div 16) = 111, top 44; company at 44, then 44 + 31 + 2 = 77 and the
    // post a further 10 - 2 lower: 85. Name line top 4 + 192 - 40 - 45 = 111, from 4 + 20.
    runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].at, QPoint(4, 44));
    EXPECT_EQ(runs[1].text, u"営業部長代理補");
    EXPECT_EQ(runs[1].at, QPoint(4, 85));
    EXPECT_EQ(runs[1].height, -20);
    EXPECT_EQ(runs[2].at, QPoint(24, 111));
}

TEST_F(CompanyFixture, BreaksOnlyWithCorpBreakAndRejoinsWhenItFits) {
    // In numbers, for 142 along: nine characters give 252 - 40 = 212, so the line is broken, and
    // 196 for the two parts keeps it so. Seven give 156, still too long, but their parts need only
    // 140 and are joined again.
    struct Case {
        const char* what;
        std::u16string corp;
        std::uint8_t corpBreak;
        std::vector<std::u16string> lines;
    } cases[] = {
        // along 142 against 9 x 28 - 40: broken; 112 + 112 - 28 does not fit: kept
        {"broken", u"ＡＢＣＤ　ＥＦＧＨ", 1, {u"ＡＢＣＤ", u"ＥＦＧＨ"}},
        {"not asked", u"ＡＢＣＤ　ＥＦＧＨ", 0, {u"ＡＢＣＤ　ＥＦＧＨ"}},
        // 7 x 28 - 40 > 142: broken, but 84 + 84 - 28 < 142: joined again
        {"joined again", u"ＡＢＣ　ＤＥＦ", 1, {u"ＡＢＣ　ＤＥＦ"}},
    };
    for (const Case& c : cases) {
        TNameRect fresh;
        std::swap(name, fresh);
        SetUpCompany(150, u"山田", c.corp, u"", u"", c.corpBreak);
        std::vector<std::u16string> lines;
        // A one-word person is drawn with the leading blank, so this comparison leaves just the
        // company lines.
        for (const Run& r : Runs())
            if (r.text != u" 山田") lines.push_back(r.text);
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

// In the wide frame 392 / 480 = 0.82 is above 0.7, so both ratios stay at their own limits: 28 and
// 24. In the narrow one the company drops to 0.504 x 40 = 20. The three-character department would
// fit at 24 but may not be larger than the company.
TEST_F(CompanyFixture, SmallerCompanyRatioCapsTheDepartment) {
    struct Case {
        int width;
        int corpHeight, deptHeight;
    } cases[] = {
        {400, -28, -24},  // room enough: 0.7 and 0.6
        // 242 / (11 x 40 + 40) = 0.504 for the company; the department follows it
        {250, -20, -20},
    };
    for (const Case& c : cases) {
        TNameRect fresh;
        std::swap(name, fresh);
        SetUpCompany(c.width, u"山田", u"株式会社クヴァルン商事", u"営業部", u"");
        const auto runs = Runs();
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[0].height, c.corpHeight) << c.width;
        EXPECT_EQ(runs[1].height, c.deptHeight) << c.width;
    }
}

TEST_F(CompanyFixture, DepartmentLinesEndAlike) {
    // Set before SetUpCompany, whose closing Prepare has to see both departments. By itself this
    // short one would fit at -24; it takes -18 from the longer first line.
    name.SetCorpItem(1, u"総務課");
    SetUpCompany(250, u"山田", u"ＡＢ商事", u"第一営業本部東日本営業部", u"");
    // The first department: 242 / (12 x 40 + 10 + 40) = 0.457 (-18); the second follows it.
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].height, -28);
    EXPECT_EQ(runs[1].height, -18);
    EXPECT_EQ(runs[2].text, u"総務課");
    EXPECT_EQ(runs[2].height, -18);
}

// ---- company lines ----

struct CorpFixture : NameFixture {
    TCorpRect corp;
    void SetUpCorp(const TRect& frame, const std::u16string& text, std::uint8_t corpBreak) {
        corp.SetFont(NameMincho());
        corp.RecalcFontHeight();
        corp.SetHorizontal(1);
        corp.SetLayoutRect(frame);
        corp.SetText(text);
        corp.SetCorpBreak(corpBreak);
        corp.Prepare(false);
    }
};

// Breaking has three stages: it must be asked for, the line must be too long for the frame by a
// margin, and the two parts must still not fit side by side at the font found for them. The last
// row passes the first two and fails the third, since 78 + 78 - 26 = 130 is under 192.
TEST_F(CorpFixture, BreaksOnlyWhenAskedAndRejoinsWhenItFits) {
    struct Case {
        const char* what;
        TRect frame;
        std::uint8_t corpBreak;
        std::vector<QPoint> lines;  // top-left of each drawn text
        int height;
    } cases[] = {
        // along 192, across 92. "ＡＢＣ　ＤＥＦ" 280 wide: one line fitted to 192: -27 (h 30);
        // at (4, (92 - 30) div 2 + 4 = 35)
        {"without breaking", {0, 0, 200, 100}, 0, {{4, 35}}, -27},
        // broken: across 92 against 90 fits; 120 + 120 - 40 >= 192: two lines at -40 (th 45);
        // length 120 + 40 = 160. First at (4, 46 + 4 - 45 = 5), the second at the end (4 + 192 - 120
        // = 76, 50)
        {"broken", {0, 0, 200, 100}, 1, {{4, 5}, {76, 50}}, -40},
        // along 292 is not under 280 - 80: not offered; one line at -40 at (4, 47 div 2 + 4 = 27)
        {"long enough", {0, 0, 300, 100}, 1, {{4, 27}}, -40},
        // across 60 against 90: -26 for two lines, where 78 + 78 - 26 < 192: joined again, the font
        // back at -40 (45 fits 60), then 280 into 192: -27 (th 30) at (4, (60 - 30) div 2 + 4 = 19)
        {"joined again", {0, 0, 200, 68}, 1, {{4, 19}}, -27},
    };
    for (const Case& c : cases) {
        TCorpRect fresh;
        std::swap(corp, fresh);
        SetUpCorp(c.frame, u"ＡＢＣ　ＤＥＦ", c.corpBreak);
        std::vector<QPoint> at;
        for (const TextOp& t : NameTexts(corp)) at.push_back(t.cells[0].box.topLeft());
        EXPECT_EQ(at, c.lines) << c.what;
        // The comparison above does not stop the test, so this guards the index 0 that follows.
        ASSERT_FALSE(NameTexts(corp).empty());
        EXPECT_EQ(NameTexts(corp)[0].font.height, c.height) << c.what;
    }
}

TEST_F(CorpFixture, HonorificFollowsTheLine) {
    // Comes before SetUpCorp, which sets no honorific and ends with Prepare.
    corp.SetHonor(u"御中");
    SetUpCorp({0, 0, 300, 100}, u"株式会社", 0);
    // 160 wide, the honorific Round(40 / 3) = 13 after it: x 4 + 160 + 13 = 177
    const auto texts = NameTexts(corp);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].cells[0].box.left(), 177);
}

// ---- additions ----

TEST(AdditionCodes, OldCodesConverted) {
    // Codes 0 to 2 stay as they are, 3 and 7 move up by 8, and 8 and 11 move up by 11.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 11}, {7, 15}, {8, 19}, {11, 22}};
    for (auto [stored, code] : cases) EXPECT_EQ(ConvertOldAdditionCode(std::uint8_t(stored)), code) << stored;
}

// Caption and value form a single text operation with two half-width blanks between them. Without
// a caption the blanks go as well, so the value starts at the same x of 4.
TEST_F(NameFixture, AdditionDrawsCaptionAndValue) {
    struct Case {
        std::u16string caption;
        std::u16string drawn;
    } cases[] = {{u"電話", u"電話  0312345678"}, {u"", u"0312345678"}};
    for (const Case& c : cases) {
        TAdditionRect a;
        a.SetFont(NameMincho());
        a.RecalcFontHeight();  // -21
        a.SetHorizontal(1);
        a.SetLayoutRect({0, 0, 300, 40});
        a.SetCaption(c.caption);
        a.SetText(u"0312345678");
        a.Prepare(false);
        const auto texts = NameTexts(a);
        ASSERT_EQ(texts.size(), 1u);
        std::u16string drawn;
        for (const TextCell& cell : texts[0].cells) drawn += cell.text;
        EXPECT_EQ(drawn, c.drawn);
        // (4, 4 + (32 - 23) div 2 = 8)
        EXPECT_EQ(texts[0].cells[0].box.topLeft(), QPoint(4, 8));
    }
}

TEST_F(NameFixture, AdditionKeepsAFixedTextOnly) {
    // Code 0 marks a text of the object's own, which survives ClearContents and is stored. With
    // code 5 the text is cleared and is left out of the stream.
    for (std::uint8_t code : {std::uint8_t(0), std::uint8_t(5)}) {
        TAdditionRect a;
        a.ItemCode = code;
        a.SetCaption(u"備考");
        a.SetText(u"年賀");
        TStream s;
        // Saved before ClearContents, so that the empty text in b for code 5 comes from what was
        // written and not from the clearing.
        a.SaveToStream(s);
        a.ClearContents();
        EXPECT_EQ(a.Text(), code == 0 ? u"年賀" : u"") << int(code);
        EXPECT_EQ(a.Caption(), code == 0 ? u"備考" : u"") << int(code);
        TAdditionRect b;
        // Writing leaves the position at the end, so it has to go back to the start before
        // loading.
        s.SetPosition(0);
        b.LoadFromStream(s);
        EXPECT_EQ(b.Text(), code == 0 ? u"年賀" : u"") << int(code);
        EXPECT_EQ(s.Left(), 0u);
    }
}

// ---- streams ----

std::string NameHex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned, because a byte such as 93 could be negative as a plain char and c >> 4
    // would then index in front of the digits.
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string FromHex(std::string hex) {
    std::string out;
    // Takes two digits at a time and steps over blanks: "7D 93" reads 7D at 0, skips 2 and reads
    // 93 at 3. A single digit at the end is dropped, and a pair that is not hex makes std::stoi
    // throw.
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

// Rectangle (1, 2, 3, 4); Shift-JIS "ＭＳ 明朝" 12 pt, not bold, black.
const std::string kNameRect = "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00";
// Used for loading and also as the expected output of SaveToStream, so the two directions are held
// to the same bytes.
const std::string kNameFont = "80 00 00 00 09 00 00 00 7D 93 7D 8D DF 69 41 6D 56 0C 00 00 00 00 00 00 00 00 00 00 00";

TEST_F(NameFixture, NameAndCompanyLineStreams) {
    struct Case {
        int version;
        bool corp;
        std::string tail;  // after rectangle and font
        // showHonor is compared for names only; the company rows check just sizeStep. Where the
        // stream has no such field, the initial values 1 and 3 must remain.
        int showHonor, sizeStep;
    } cases[] = {
        {199, false, "01", 1, 3},                            // horizontal only
        {200, false, "01 00 00", 0, 3},                      // upside down, ShowHonor
        {500, false, "01 00 00 02 00 00 00", 0, 2},       // visible in front of the font; SizeStep
        {600, false, "00 00 00 00 01 00 00 04 00 00 00", 0, 4},
        {400, true, "01 00", 1, 3},
        {500, true, "01 00 05 00 00 00", 1, 5},
    };
    for (const Case& c : cases) {
        // The visibility byte stands between rectangle and font, so it cannot be part of tail. Of
        // the versions in the table, 199 and 200 go without it.
        const std::string visible = c.version > 200 ? " 01" : "";
        TStream s(FromHex(kNameRect + visible + " " + kNameFont + " " + c.tail));
        // LoadFromStream takes no version argument, so the version has to be in force before the
        // call.
        ScopedLayoutGlobals version(c.version, 1480);
        if (c.corp) {
            TCorpRect r;
            r.LoadFromStream(s);
            EXPECT_EQ(r.SizeStep, c.sizeStep) << c.version;
        } else {
            TNameRect r;
            r.LoadFromStream(s);
            EXPECT_EQ(r.ShowHonor, c.showHonor) << c.version;
            EXPECT_EQ(r.SizeStep, c.sizeStep) << c.version;
        }
        // A field read too many or too few would shift the reading; an exact end shows that the
        // layout for this version was used.
        EXPECT_EQ(s.Left(), 0u) << c.version;
    }

    TNameRect n;
    n.SetFont(NameMincho());
    n.SetLayoutRect({1, 2, 3, 4});
    // Both values differ from the initial 1 and 3, so the saved bytes show that the fields
    // themselves were written.
    n.ShowHonor = 0;
    n.SizeStep = 4;
    TStream out;
    n.SaveToStream(out);
    EXPECT_EQ(NameHex(out.Bytes()), kNameRect + " 01 " + kNameFont + " 00 00 00 00 00 00 00 04 00 00 00");
}

// Follows the layout from version to version. Code 8 becomes 19 in version 200 but stays 8 from
// 201 on, and a stream without a code also gives 19. Only code 0 is followed by a text: a count of
// 2 and two bytes that load as HI. A row without a size step must keep the initial 3.
TEST_F(NameFixture, AdditionStreams) {
    struct Case {
        int version;
        std::string tail;  // after the rectangle
        int visible, code;
        std::u16string text;
        int sizeStep;
    } cases[] = {
        {102, "?? 00 00", 0, 19, u"", 3},                    // horizontal, the old visibility; no code
        {103, "?? 00 01 01", 1, 1, u"", 3},                  // a code, kept below 3
        {200, "?? 00 00 01 08", 1, 19, u"", 3},              // upside down; code 8 converted
        {200, "?? 00 00 01 00 02 00 00 00 B7 B6", 1, 0, u"HI", 3},  // a fixed text
        {201, "01 ?? 00 00 08", 1, 8, u"", 3},               // visibility in the base; 8 stays
        {500, "00 ?? 00 00 08 03 00 00 00", 0, 8, u"", 3},
        {600, "01 ?? 00 00 00 00 00 00 00 02 00 00 00 B7 B6 05 00 00 00", 1, 0, u"HI", 5},
    };
    for (const Case& c : cases) {
        std::string tail = c.tail;
        // The font goes in where the row has its question marks, as its place among the other
        // fields depends on the version. It must be replaced before FromHex, which cannot read
        // them.
        tail.replace(tail.find("??"), 2, kNameFont);
        TStream s(FromHex(kNameRect + " " + tail));
        ScopedLayoutGlobals version(c.version, 1480);
        TAdditionRect a;
        a.LoadFromStream(s);
        EXPECT_EQ(s.Left(), 0u) << c.version;
        EXPECT_EQ(a.Visible(), c.visible) << c.version;
        EXPECT_EQ(a.ItemCode, c.code) << c.version;
        EXPECT_EQ(a.Text(), c.text) << c.version;
        EXPECT_EQ(a.SizeStep, c.sizeStep) << c.version;
    }
}

}  // namespace
