/*
 * Exercises the sender block, which holds a compact and a detailed set of items and shows one set
 * at a time. The fixture installs fixed text and printer metrics and a file version, then gives
 * the block a font, default places and a layout rectangle. ItemRect holds each item's relative
 * place; Prepare turns the places of the shown items into layout rectangles, so tests that look at
 * positions call it first. BlockMode decides whether a new rectangle applies to the block or to
 * the selected item. The later tests pass the same state through streams and Assign.
 */
#include <gtest/gtest.h>

#include "app/shared/AppSubFont.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"
#include "platform/draw/PrinterMetrics.h"
#include "printmodel/SenderRect.h"

namespace {

using namespace qv;

// The face name is converted to code page 932 to match the Shift-JIS charset set along with it.
AppFont SenderFace(const char16_t* face, unsigned style = 0) {
    AppFont f;
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(face), 12, style);
    return f;
}

// Joins the cells of the text operations in drawing order and skips other operations, so a test
// can search for a text without knowing how it was split into cells.
std::u16string DrawnText(const DisplayList& list) {
    std::u16string out;
    for (const DrawOp& op : list.Ops())
        if (const auto* t = std::get_if<TextOp>(&op))
            for (const TextCell& c : t->cells) out += c.text;
    return out;
}

struct SenderFixture : ::testing::Test {
    // The order of the members matters: each metrics object is declared before the scope that
    // refers to it, and the block comes last. The block is thus built with everything in place and
    // destroyed first.
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    ScopedLayoutGlobals globals{PrintFileVersion, 1480};
    TSenderRect block;

    void SetUp() override {
        block.SetFont(SenderFace(u"ＭＳ 明朝"));
        block.SetHorizontal(1);
        // -1 resets every entry. It follows SetHorizontal because the default places differ
        // between horizontal and vertical.
        block.ResetItemRect(-1);
        block.SetZoom(1);
        // Without a frame the content is the block: 225 wide, so one unit of the square is one pixel.
        block.SetLayoutRect({100, 100, 325, 325});
    }
    // Takes the relative places of both sets, hidden items included, so a comparison also notices
    // changes to items that are not shown.
    std::array<TRect, kSenderItemCount> Rects() const {
        std::array<TRect, kSenderItemCount> r;
        for (int e = 0; e < kSenderItemCount; ++e) r[std::size_t(e)] = block.ItemRect(e);
        return r;
    }
};

TEST_F(SenderFixture, ChildrenAreLaidOutInTheSquare) {
    block.Prepare(false);
    EXPECT_EQ(block.CompactPos().GetLayoutRect(), (TRect{110, 110, 196, 130}));
    EXPECT_EQ(block.CompactName().GetLayoutRect(), (TRect{153, 190, 315, 259}));
    EXPECT_EQ(block.VisibleItems().size(), 5u);
    EXPECT_EQ(block.CompactPos().GetKind(), dkSenderPos);
    EXPECT_EQ(block.GetContact(3)->ItemCode, 22);
    // There are four contacts, 0 to 3; an index past them gives null.
    EXPECT_EQ(block.GetContact(4), nullptr);
}

TEST_F(SenderFixture, UpsideDownTwiceRestoresEveryRectangle) {
    const auto before = Rects();
    block.SetUpsideDown(1);
    // The turned rectangle is still 86 wide and 20 high, as in the layout test above; only its
    // place changes.
    EXPECT_EQ(block.ItemRect(kCompactPos), (TRect{119, 185, 205, 205}));
    EXPECT_EQ(block.GetContact(0)->UpsideDown(), 1);
    block.SetUpsideDown(1);  // unchanged: no second mirror
    EXPECT_EQ(block.ItemRect(kCompactPos), (TRect{119, 185, 205, 205}));
    block.SetUpsideDown(0);
    EXPECT_EQ(Rects(), before);
}

TEST_F(SenderFixture, MovingOneChildKeepsTheOthersAndRefitsTheBlock) {
    block.Frame().SetFrame(1);  // single thin square line: 2 units outside
    block.Prepare(false);
    block.BlockMode = 0;
    const TRect name = block.CompactName().GetLayoutRect();
    // In item mode the hit test also selects the item it finds, which the next check and the
    // following SetLayoutRect rely on.
    ASSERT_TRUE(block.ContainsPoint(name.Left + 5, name.Top + 5));
    ASSERT_EQ(block.SelectedItem(), &block.CompactName());
    // The selected item moves to the front of the list. From here on GetLayoutRect answers for
    // that item, and GetBlockLayoutRect for the whole block.
    EXPECT_EQ(block.VisibleItems().front(), &block.CompactName());
    EXPECT_EQ(block.GetLayoutRect(), name);

    std::vector<TRect> others;
    for (int e : {kCompactPos, kCompactAddress, kCompactAddition1, kCompactAddition2}) others.push_back(block.Item(e).GetLayoutRect());
    const TRect moved{name.Left - 60, name.Top + 5, name.Right - 60, name.Bottom + 5};
    block.SetLayoutRect(moved);
    EXPECT_EQ(block.CompactName().GetLayoutRect(), moved);
    TRect u = moved;
    for (const TRect& r : others)
        u = {std::min(u.Left, r.Left), std::min(u.Top, r.Top), std::max(u.Right, r.Right), std::max(u.Bottom, r.Bottom)};
    // The refitted block is the union of the five items with 12 units added on each side, 2 of
    // them for the frame set above.
    EXPECT_EQ(block.GetBlockLayoutRect(), (TRect{u.Left - 12, u.Top - 12, u.Right + 12, u.Bottom + 12}));
    EXPECT_EQ(block.GetBlockScreenRect(), block.GetBlockLayoutRect());  // zoom 1

    block.Prepare(false);  // still laid out: nobody moves
    int i = 0;
    for (int e : {kCompactPos, kCompactAddress, kCompactAddition1, kCompactAddition2})
        EXPECT_EQ(block.Item(e).GetLayoutRect(), others[std::size_t(i++)]) << e;

    // Laid out afresh from the refitted relative rectangles, every child lands within a unit.
    block.BlockMode = 1;
    // Setting the block's own rectangle again leaves it in place but makes the next Prepare lay
    // the children out anew.
    block.SetLayoutRect(block.GetBlockLayoutRect());
    block.Prepare(false);
    // Puts the moved name at index 2, so that the saved rectangles follow the order of the loop
    // below.
    others.insert(others.begin() + 2, moved);
    i = 0;
    for (int e : {kCompactPos, kCompactAddress, kCompactName, kCompactAddition1, kCompactAddition2}) {
        const TRect r = block.Item(e).GetLayoutRect(), was = others[std::size_t(i++)];
        // The limit covers two edges together, one unit each, because relative places are kept in
        // whole units.
        EXPECT_LE(std::abs(r.Left - was.Left) + std::abs(r.Top - was.Top), 2) << e;
        EXPECT_LE(std::abs(r.Right - was.Right) + std::abs(r.Bottom - was.Bottom), 2) << e;
    }
}

TEST_F(SenderFixture, ItemModeWithoutSelectionChangesNothing) {
    block.Prepare(false);
    block.BlockMode = 0;
    EXPECT_FALSE(block.ContainsPoint(0, 0));
    EXPECT_EQ(block.SelectedItem(), nullptr);
    EXPECT_EQ(block.GetHitZone(0, 0), 1285);
    EXPECT_EQ(block.GetCursor(0, 0), Qt::ArrowCursor);
    const TRect before = block.GetBlockLayoutRect();
    const TRect name = block.CompactName().GetLayoutRect();
    // In item mode the new rectangle is meant for the selected item. With none selected there is
    // no target, and neither the block nor its items may change.
    block.SetLayoutRect({0, 0, 10, 10});
    block.SetScreenRect({0, 0, 10, 10});
    EXPECT_EQ(block.GetBlockLayoutRect(), before);
    EXPECT_EQ(block.CompactName().GetLayoutRect(), name);
}

TEST_F(SenderFixture, RefitOverChildrenWithoutExtentKeepsTheBlock) {
    block.SetLayoutRect({10, 10, 20, 20});
    // These rectangles have a height but no width, and so does the one given to the selected name
    // below. The union is 5 - 5 = 0 wide, and one missing extent must be enough to leave the block
    // and the relative places alone.
    for (int e = 0; e < kSenderCompactCount; ++e) block.Item(e).SetLayoutRect({5, 5, 5, 40});
    const auto rects = Rects();
    block.BlockMode = 0;
    block.SetSelectedItem(&block.CompactName());
    block.SetLayoutRect({5, 0, 5, 30});
    EXPECT_EQ(block.GetBlockLayoutRect(), (TRect{10, 10, 20, 20}));
    EXPECT_EQ(Rects(), rects);
}

TEST_F(SenderFixture, HiddenCompactAdditionIsNeitherLaidOutDrawnNorHit) {
    block.GetAddition(0)->SetText(u"ＡＢ");
    block.GetAddition(1)->SetText(u"ＣＤ");
    block.SetAdditionVisible(1, 0);
    EXPECT_EQ(block.VisibleItems().size(), 4u);
    block.Prepare(false);
    // A hidden item gets an empty rectangle and does not keep an old one, so it cannot be hit at a
    // former place.
    EXPECT_EQ(block.GetAddition(1)->GetLayoutRect(), TRect{});

    DisplayList screen(QSize(400, 400));
    TCanvas canvas(screen, metrics);
    block.DrawScreen(canvas, 0, 0);
    const std::u16string drawn = DrawnText(screen);
    EXPECT_NE(drawn.find(u"ＡＢ"), std::u16string::npos);
    EXPECT_EQ(drawn.find(u"ＣＤ"), std::u16string::npos);

    block.BlockMode = 0;
    EXPECT_FALSE(block.ContainsPoint(200, 305));  // where its default place lies
    block.SetAdditionVisible(1, 1);
    block.Prepare(false);  // shown again: laid out at the next preparation
    EXPECT_TRUE(block.ContainsPoint(200, 305));
    EXPECT_EQ(block.SelectedItem(), block.GetAddition(1));
}

TEST_F(SenderFixture, ShowingADetailedItemPutsItAtItsDefaultPlace) {
    block.SetCompact(0);
    EXPECT_EQ(block.VisibleItems().size(), 13u);
    // Turning moves the entries away from their defaults, so the checks below can tell a kept
    // place from a reset one.
    block.SetUpsideDown(1);
    block.SetContactVisible(0, 0);
    EXPECT_EQ(block.VisibleItems().size(), 12u);
    EXPECT_EQ(block.GetContactVisible(0), 0);
    EXPECT_NE(block.ItemRect(kDetailContact1), SenderItemDefault(kDetailContact1, true));  // kept, turned
    block.SetContactVisible(0, 1);
    EXPECT_EQ(block.ItemRect(kDetailContact1), SenderItemDefault(kDetailContact1, true));
    // An item shown again goes to the end of the list and does not return to its former position.
    EXPECT_EQ(block.VisibleItems().back(), block.GetContact(0));

    // With the compact set shown, a detailed item shown again stays out of the drawing and leaves
    // the compact places alone.
    block.SetCompact(1);
    // Taken after the turn, so the comparison would also catch a compact entry that was put back
    // to its default.
    const auto rects = Rects();
    block.SetPostVisible(0);
    block.SetPostVisible(1);
    EXPECT_EQ(block.VisibleItems().size(), 5u);
    for (int e = 0; e < kSenderCompactCount; ++e) EXPECT_EQ(block.ItemRect(e), rects[std::size_t(e)]);
    EXPECT_EQ(block.ItemRect(kDetailPost), SenderItemDefault(kDetailPost, true));
}

TEST_F(SenderFixture, ResetItemRectByIndex) {
    block.SetUpsideDown(1);  // every entry away from its default
    struct Case {
        std::uint8_t compact;
        // The index counts within the set that is shown: 0 means the compact position or the
        // detailed one, depending on SetCompact. An index past the set does nothing, and a
        // negative one resets all entries of both sets.
        int index;
        std::vector<int> reset;
    } cases[] = {
        {1, 2, {kCompactName}},
        {1, 5, {}},  // past the compact set
        {0, 0, {kDetailPos}},
        {0, 12, {kDetailContact4}},
        {0, 13, {}},
        {0, -3, {}},  // every entry, below
    };
    for (const Case& c : cases) {
        TSenderRect r;
        r.SetHorizontal(1);
        r.ResetItemRect(-1);
        // Without the turn the entries would already be at their defaults, and a reset could not
        // be told from no change.
        r.SetUpsideDown(1);
        r.SetCompact(c.compact);
        const auto before = [&] {
            std::array<TRect, kSenderItemCount> a;
            for (int e = 0; e < kSenderItemCount; ++e) a[std::size_t(e)] = r.ItemRect(e);
            return a;
        }();
        r.ResetItemRect(c.index);
        for (int e = 0; e < kSenderItemCount; ++e) {
            const bool reset = c.index < 0 || std::find(c.reset.begin(), c.reset.end(), e) != c.reset.end();
            EXPECT_EQ(r.ItemRect(e), reset ? SenderItemDefault(e, true) : before[std::size_t(e)]) << c.index << " " << e;
        }
    }
}

// Sets values that differ from the defaults, saves them and loads them into a new block. The
// fields are compared one by one, and then a second save is compared with the first.
TEST_F(SenderFixture, SaveAndLoadKeepFontSetSelectionAndFrame) {
    block.SenderTitle = cp932::FromWide(u"本社");
    AppFont font = SenderFace(u"ＭＳ ゴシック", 1);
    font.color = Rgb(200, 0, 0);
    block.SetFont(font);
    block.SetCompact(0);
    block.SetDptmntVisible(1, 0);
    block.GetContact(2)->ItemCode = kAdditionFixedText;
    block.GetContact(2)->SetText(u"定休日 日曜");
    block.SetSelectedItem(&block.DetailName());
    block.Frame().SetFrame(1);
    block.Frame().SetCorner(1);
    block.Frame().SetLineCount(1);
    block.Frame().SetFrameColor(Rgb(0, 0, 255));
    block.SetUpsideDown(1);
    TStream stream;
    block.SaveToStream(stream);
    // Reading starts at the stream's position, which is at the end after the save.
    stream.SetPosition(0);

    TSenderRect loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(stream.Left(), 0u);
    EXPECT_EQ(loaded.SenderTitle, block.SenderTitle);
    EXPECT_EQ(FaceName(loaded.GetFont()), cp932::FromWide(u"ＭＳ ゴシック"));
    EXPECT_EQ(GetFontStyleBits(loaded.GetFont().font), 1u);
    EXPECT_EQ(loaded.GetFont().color, Rgb(200, 0, 0));
    EXPECT_EQ(loaded.GetFont().charset, kShiftJisCharset);
    EXPECT_EQ(loaded.DetailName().Font().color, Rgb(200, 0, 0));
    EXPECT_EQ(loaded.Compact(), 0);
    EXPECT_EQ(loaded.GetDptmntVisible(1), 0);
    EXPECT_EQ(loaded.VisibleItems().size(), 12u);
    EXPECT_EQ(loaded.SelectedItem(), &loaded.DetailName());
    EXPECT_EQ(loaded.Frame().Settings(), block.Frame().Settings());
    EXPECT_EQ(loaded.GetUpsideDown(), 1);
    EXPECT_EQ(loaded.GetContact(2)->Text(), u"定休日 日曜");
    EXPECT_EQ(loaded.GetContact(3)->ItemCode, 22);
    for (int e = 0; e < kSenderItemCount; ++e) EXPECT_EQ(loaded.ItemRect(e), block.ItemRect(e));
    TStream again;
    loaded.SaveToStream(again);
    // Equal bytes from the second save also cover stored fields that have no check of their own
    // above.
    EXPECT_EQ(again.Bytes(), stream.Bytes());

    // A stream cut short is refused and leaves the block as it was.
    TStream cut(stream.Bytes().substr(0, stream.Size() - 3));
    // Only the last three bytes are missing, so the error comes after most of the data has been
    // read. The block must therefore not take over anything until the whole stream has been read.
    EXPECT_THROW(loaded.LoadFromStream(cut), LayoutStreamError);
    EXPECT_EQ(loaded.Compact(), 0);
    EXPECT_EQ(loaded.SelectedItem(), &loaded.DetailName());
}

TEST_F(SenderFixture, Version200FileShowsTheCompactSetWithDefaultDetailedPlaces) {
    TStream s;
    StreamWriter w(s);
    w.Rect({0, 0, 225, 225});  // no visibility byte before 201
    w.InvertedString("A");
    // Each entry gets a rectangle of its own, so entries read in the wrong order would show.
    for (int e = 0; e < kSenderCompactCount; ++e) w.Rect({e, e, e + 50, e + 20});
    w.Int32(kShiftJisCharset);
    w.InvertedString(cp932::FromWide(u"ＭＳ 明朝"));
    w.Int32(10);
    w.Int32(0);
    w.Color(kBlack);
    w.Byte(0);     // vertical
    w.Byte(1);     // block mode
    w.Byte(2);     // the selected item: the name, as one byte
    w.Bytes(std::string(13, '\0'));
    w.Byte(0);     // upside down (from 200)
    s.SetPosition(0);

    // The reader takes the file version from these globals, so they must say 200 while the
    // hand-written stream is loaded.
    ScopedLayoutGlobals v(200, 1480);
    TSenderRect loaded;
    // Gives the target a code, a text and a hidden contact that this old format does not carry.
    // Loading must reset them and not let them survive from the earlier state.
    loaded.GetAddition(0)->ItemCode = 5;
    loaded.GetAddition(0)->SetText(u"古い");
    loaded.SetContactVisible(1, 0);
    loaded.LoadFromStream(s);
    EXPECT_EQ(s.Left(), 0u);
    EXPECT_EQ(loaded.Compact(), 1);
    EXPECT_EQ(loaded.GetHorizontal(), 0);
    EXPECT_EQ(loaded.SelectedItem(), &loaded.CompactName());
    for (int e = 0; e < kSenderCompactCount; ++e) EXPECT_EQ(loaded.ItemRect(e), (TRect{e, e, e + 50, e + 20}));
    // The file says vertical, so the detailed places it lacks come from the vertical defaults.
    for (int e = kSenderCompactCount; e < kSenderItemCount; ++e) EXPECT_EQ(loaded.ItemRect(e), SenderItemDefault(e, false)) << e;
    EXPECT_EQ(loaded.GetContactVisible(1), 1);
    EXPECT_EQ(loaded.GetAddition(0)->ItemCode, kAdditionFixedText);
    EXPECT_EQ(loaded.GetAddition(0)->Text(), u"");
    EXPECT_EQ(loaded.VisibleItems().size(), 5u);
}

TEST_F(SenderFixture, AssignKeepsTheTargetsModeAndClearsTheSelection) {
    TSenderRect source;
    source.SenderTitle = "B";
    source.SetHorizontal(0);
    source.ResetItemRect(-1);
    source.SetCompact(0);
    source.SetNameVisible(0);
    // Puts the source into item mode while the target stays in block mode, so the check after
    // Assign shows whose mode is kept.
    source.BlockMode = 0;
    source.SetSelectedItem(&source.DetailPos());
    source.Frame().SetBack(1);
    source.SetLayoutRect({0, 0, 50, 50});  // item mode with a selection: the position moves
    block.Prepare(false);
    // Selects an item in the target as well, so the null selection afterwards is a result of
    // Assign and not the initial state.
    block.SetSelectedItem(&block.CompactPos());
    block.Assign(source);
    EXPECT_EQ(block.BlockMode, 1);
    EXPECT_EQ(block.SelectedItem(), nullptr);
    EXPECT_EQ(block.SenderTitle, "B");
    EXPECT_EQ(block.Compact(), 0);
    EXPECT_EQ(block.GetNameVisible(), 0);
    EXPECT_EQ(block.GetHorizontal(), 0);
    EXPECT_EQ(block.Frame().Back(), 1);
    // The block was laid out by Prepare before. Assign must cancel that, because the new relative
    // places take effect only when the next Prepare lays the items out again.
    EXPECT_FALSE(block.LaidOut());
    for (int e = 0; e < kSenderItemCount; ++e) EXPECT_EQ(block.ItemRect(e), source.ItemRect(e));
}

}  // namespace
