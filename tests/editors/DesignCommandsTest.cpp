// The design editor's background and sender block over the document, with the table, list and
// dialog doubles: where a new block lands, which sender it shows and how, its display settings
// carried to the selected pictures and texts, whole-block and item-by-item handling, the standard
// arrangement, the sender editor, and the commands as the window's actions.
#include <gtest/gtest.h>

#include <QAction>
#include <QString>

#include "editors/DesignCommands.h"
#include "editors/DesignForm.h"
#include "editors/testing/EditorDoubles.h"
#include "tests/editors/EditorWindowFixture.h"
#include "printmodel/MetaRect.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "editors/ProgramDialogs.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "editors/SenderBlockFill.h"
#include "printdialogs/SenderData.h"
#include "editors/SenderFill.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"
#include "editors/document/UndoReplay.h"

namespace {

using namespace qv;

std::string DesignU8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }
// Titles and table fields are held as Shift-JIS bytes, so UTF-8 literals pass through here before
// they are stored or compared.
std::string DesignS(const char* utf8) { return text::Sjis(utf8); }
using Row = ScriptedTable::Row;

Row DesignSender(std::initializer_list<std::pair<const char*, const char*>> fields) { return ScriptedTable::FromUtf8(fields); }

// Puts each joint name in its own brackets, so two names run together, or an empty name, show up
// in a comparison. No joints at all gives an empty string.
std::string DesignJoints(const TNameRect& n) {
    std::string out;
    for (int i = 0; i < n.GetJointCount(); ++i) out += "[" + DesignU8(n.GetJointName(i)) + "]";
    return out;
}

// The order of the members matters. The metrics and their scopes stand before doc, so they are in
// place while the document is built and outlive it. cmd stands last and is destroyed first, while
// the document, dialogs, table and list it was given still exist.
struct Design : ::testing::Test {
    Design() {
        ResetGlobals();
        G().gExePath = folder.path().string() + "/";
        doc.ClearLayout();
        // The paper is in tenths of a millimetre, the pixel sizes below are the same postcard at
        // 96 dpi: 1000 / 254 * 96 is 378 and 1480 / 254 * 96 is 559. Change one pair and the other
        // has to follow.
        doc.DesignPaper.Width = 1000;
        doc.DesignPaper.Height = 1480;
        doc.DesignPaper.Orientation = 0;
        doc.InitNewLayout();
        doc.LayoutReady = true;
        doc.Zoom = 1;
        doc.PaperPixelWidth = 378;
        doc.PaperPixelHeight = 559;
        doc.Modified = false;
        // The row order counts: the first row is the one a fill falls back to when no title
        // matches. Tests that want to prove a match by title therefore ask for the second.
        senders.rows = {DesignSender({{"RecNo", "1"}, {"Title", "会社"}, {"SelectInfo", "1"}, {"Name", "山田 太郎"},
                                {"NamePrint", "1"}, {"Pos", "1000005"}}),
                        DesignSender({{"RecNo", "2"}, {"Title", "自宅"}, {"SelectInfo", "1"}, {"Name", "佐藤 花子"},
                                {"NamePrint", "1"}})};
        // Title and record number agree with the table rows above, so a sender picked in the list
        // is the same one the table gives.
        list.senders = {{DesignS("会社"), 1}, {DesignS("自宅"), 2}};
        DesignCommandServices s;
        s.senderTable = &senders;
        s.list = &list;
        // The grid is read through the fixture at each call, so a test can change it after the
        // commands are built. The next two callbacks work the other way and keep what the commands
        // report.
        s.grid = [this] { return grid; };
        s.chooseViewRect = [this](int i) { chosen = i; };
        s.senderLayoutChecked = [this](bool on) { layoutChecked = on; };
        cmd = std::make_unique<DesignCommands>(doc, dialogs, s);
    }
    ~Design() override { ResetGlobals(); }

    // The orientation is set on the default sender because a new block takes its settings from
    // there. The command must be able to add a block, since the result is dereferenced at once.
    // The reference lasts only as long as doc.SenderBlock holds that object.
    TSenderRect& AddBlock(std::uint8_t horizontal = 1) {
        doc.DefaultSender->SetHorizontal(horizontal);
        cmd->Sender();
        return *doc.SenderBlock;
    }
    // Index 0 is the newest step: after an add followed by a change, this gives the change. At
    // least one step must exist.
    TUndoDatas* LastStep() const { return doc.UndoHistory.GetItem(0); }
    std::string ShownName() { return DesignU8(doc.SenderBlock->CompactName().Name()); }

    TempDir folder;
    ScopedLayoutGlobals layoutGlobals{0, 0};
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    ScriptedMessageBox boxes;
    PrintDocument doc{EditorKind::Design};
    ScriptedTable senders;
    ScriptedAddressList list;
    ScriptedEditorDialogs dialogs;
    GridSnap grid;
    int chosen = -1;
    bool layoutChecked = true;
    std::unique_ptr<DesignCommands> cmd;
};

// ---- adding the block ----

using DesignWindow = editortest::EditorWindowContext;

// The block starts as 225 by 150 at (50, 50), with the sides swapped when vertical. On the paper
// 200 wide the results agree with a scale of 200/225: 50 becomes 44, 200 becomes 178 and 275
// becomes 244, then the block moves left from 44 to 0 to fit. With a grid of 15 the near edges go
// down, 50 to 45, and the far edges go up, 275 to 285 and 200 to 210, so the block grows rather
// than shrinks.
TEST_F(Design, NewBlockPlacement) {
    struct Case {
        const char* what;
        std::uint8_t horizontal;
        int width, height;
        GridSnap grid;
        TRect layout, screen;
    };
    const Case cases[] = {
        {"horizontal on a postcard", 1, 378, 559, {}, {50, 50, 275, 200}, {50, 50, 275, 200}},
        {"vertical on a postcard", 0, 378, 559, {}, {50, 50, 200, 275}, {50, 50, 200, 275}},
        {"scaled to a small paper, then moved left", 1, 200, 300, {}, {0, 44, 200, 178}, {0, 44, 200, 178}},
        {"widened to the grid", 1, 378, 559, {1, 15, true}, {45, 45, 285, 210}, {45, 45, 285, 210}},
        {"grid shown without snapping", 1, 378, 559, {1, 15, false}, {50, 50, 275, 200}, {50, 50, 275, 200}},
    };
    for (const Case& c : cases) {
        // A design has one block, so the block of the previous case goes first. ZOrderList holds
        // plain pointers and is cleared with it, or it would keep one to a destroyed object.
        doc.SenderBlock.reset();
        doc.ZOrderList.clear();
        doc.PaperPixelWidth = c.width;
        doc.PaperPixelHeight = c.height;
        grid = c.grid;
        TSenderRect& block = AddBlock(c.horizontal);
        EXPECT_EQ(block.GetBlockLayoutRect(), c.layout) << c.what;
        EXPECT_EQ(block.GetBlockScreenRect(), c.screen) << c.what;
    }
}

TEST_F(Design, NewBlockIsInFrontSelectedListedAndOneStep) {
    // This is the title of the second row, so the name checked below proves a match by title and
    // not the fallback to the first row.
    doc.DefaultSender->SenderTitle = DesignS("自宅");
    // Starts as true so that the false below can only come from the command.
    layoutChecked = true;
    TSenderRect& block = AddBlock();
    EXPECT_EQ(block.BlockMode, 1);
    EXPECT_FALSE(layoutChecked);
    ASSERT_FALSE(doc.ZOrderList.empty());
    // The new block goes to opposite ends of two lists: the front of ZOrderList, where the topmost
    // object stands, and the back of ViewRectList, whose last index is reported as the chosen
    // entry.
    EXPECT_EQ(doc.ZOrderList.front(), &block);
    EXPECT_EQ(doc.ViewRectList.back().caption, DesignS("差出人情報"));
    EXPECT_EQ(doc.ViewRectList.back().object, &block);
    EXPECT_EQ(chosen, static_cast<int>(doc.ViewRectList.size()) - 1);
    EXPECT_EQ(doc.Selection, FrameRefs{&block});
    EXPECT_EQ(doc.SelectionIndex, 0);
    // Stops the test here if no step was recorded, because LastStep reads item 0.
    ASSERT_EQ(doc.UndoHistory.GetCount(), 1);
    EXPECT_EQ(LastStep()->Kind(), ukAdd);
    EXPECT_EQ(LastStep()->GetCount(), 1);
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(ShownName(), "佐藤 花子");
    // A default whose items were never placed still gives a block that shows them.
    EXPECT_FALSE(block.ItemRect(2).IsEmpty());
    EXPECT_FALSE(cmd->SenderEnabled());  // one block per design
    // Undone, the design has no block again.
    InstallUndoReplay(doc);
    // The undo empties doc.SenderBlock, so from here on the test asks the document and no longer
    // uses the block reference.
    ASSERT_TRUE(UndoExecute(doc, false));
    EXPECT_FALSE(doc.SenderBlock);
    EXPECT_TRUE(doc.ZOrderList.empty());
}

// One condition changes at a time. An empty sender list disables the command, then the list is
// filled again before LayoutReady is cleared, so the last result has a single cause.
TEST_F(Design, AddingNeedsADesignAndASender) {
    EXPECT_TRUE(cmd->SenderEnabled());
    list.senders.clear();
    EXPECT_FALSE(cmd->SenderEnabled());
    list.senders = {{DesignS("会社"), 1}};
    doc.LayoutReady = false;
    EXPECT_FALSE(cmd->SenderEnabled());
}

// ---- the fill ----

TEST_F(Design, DeletedOrRenamedSenderFallsBackToTheFirstRow) {
    TSenderRect& block = AddBlock();
    block.SenderTitle = DesignS("自宅");
    // First a title that does exist, to show that the fallback below happens only for want of a
    // match.
    cmd->FillSenderBlock();
    EXPECT_EQ(ShownName(), "佐藤 花子");
    // The fallback writes the first row's title into the default sender as well. That correction
    // must not count as a change of the defaults by the user, so the flag is cleared here and has
    // to stay clear.
    doc.DefaultsChanged = false;
    // The second pass removes the row that the first pass renamed. Either way no row is titled 自宅
    // any more, and record 1 is shown.
    for (const char* change : {"renamed", "deleted"}) {
        if (std::string(change) == "renamed")
            senders.rows[1]["Title"] = DesignS("実家");
        else
            senders.rows.pop_back();
        // The previous pass left 会社 in the block, which would match, so the missing title has to
        // be set again.
        block.SenderTitle = DesignS("自宅");
        cmd->FillSenderBlock();
        EXPECT_EQ(ShownName(), "山田 太郎") << change;
        EXPECT_EQ(block.SenderTitle, DesignS("会社")) << change;
        EXPECT_EQ(doc.DefaultSender->SenderTitle, DesignS("会社")) << change;
        EXPECT_FALSE(doc.DefaultsChanged) << change;
    }
    // The table is closed again after the fills, those that fell back to the first row included.
    EXPECT_EQ(senders.openCount, 0);
}

// With no row to read, the fill blanks the name and the postal code but leaves the title alone.
// The title is what the next fill looks up, so losing it here would lose the user's choice of
// sender.
TEST_F(Design, NoSenderShowsTheLayoutWithoutData) {
    TSenderRect& block = AddBlock();
    block.SenderTitle = DesignS("会社");
    cmd->FillSenderBlock();
    // The block has to show a name beforehand, otherwise the blank text below would prove nothing.
    ASSERT_EQ(ShownName(), "山田 太郎");
    struct Case {
        const char* what;
        bool opens;
        bool rows;
    };
    // In the first case the rows are still there, so the blank comes from the failed open alone.
    // In the second the table opens and has nothing in it.
    for (const Case& c : {Case{"table does not open", false, true}, Case{"empty table", true, false}}) {
        senders.openResult = c.opens;
        if (!c.rows) senders.rows.clear();
        cmd->FillSenderBlock();
        EXPECT_EQ(ShownName(), "") << c.what;
        EXPECT_EQ(DesignU8(block.CompactPos().PosText()), "") << c.what;
        EXPECT_EQ(block.SenderTitle, DesignS("会社")) << c.what;
        // Neither a failed open nor an empty table leaves the table open.
        EXPECT_EQ(senders.openCount, 0) << c.what;
    }
    // The preview of the settings dialog alike, for a sender no row has.
    TSenderRect preview;
    preview.CompactName().SetName(u"x");
    // The name x was put in so that it can be seen to go: a preview without a sender is blanked,
    // not left as it was. The table opens by now but is empty, so record 7 is not found.
    cmd->FillPreview(preview, 7, doc.DataFormSetting);
    EXPECT_EQ(DesignU8(preview.CompactName().Name()), "");
}

// In the first row NamePrint is 0 and both joints print, so 太郎 drops out and the family name
// stands once before the two joints: 山田 花子・次郎. They form one line in the name itself, which is why
// no separate joints are expected. In a compact block a company row gives the name line to its
// post, else its department, else the company.
TEST_F(Design, NamesOfTheCompactAndTheDetailedSet) {
    const Row joints = DesignSender({{"RecNo", "1"}, {"Title", "t"}, {"SelectInfo", "1"}, {"Name", "山田 太郎"},
                               {"NamePrint", "0"}, {"Joint1", "花子"}, {"JointPrint1", "1"}, {"Joint2", "次郎"},
                               {"JointPrint2", "1"}});
    Row company = DesignSender({{"RecNo", "1"}, {"Title", "t"}, {"SelectInfo", "2"}, {"Name", ""},
                          {"Corp", "テスト商事"}, {"Dptmnt", "営業部"}, {"Post", "部長"}});
    // Each copy blanks one more field than the one before, so the three company rows step through
    // that order: 部長, then 営業部, then テスト商事.
    Row noPost = company;
    noPost["Post"] = "";
    Row companyOnly = noPost;
    companyOnly["Dptmnt"] = "";
    struct Case {
        const char* what;
        Row row;
        bool compact;
        const char *line, *joints, *corpItems;
    };
    const Case cases[] = {
        {"same-family joints joined", joints, true, "山田 花子・次郎", "", ""},
        {"company shows its post", company, true, "部長", "", ""},
        {"else its department", noPost, true, "営業部", "", ""},
        {"else the company", companyOnly, true, "テスト商事", "", ""},
        {"detailed set: company lines in their own items", company, false, "", "", "テスト商事|営業部|部長"},
    };
    // Set ahead of the loop, since the fill rules of each case are made from this document.
    doc.DataFormSetting.SetJointFamily(1);
    for (const Case& c : cases) {
        // A new block for each case, so no text from the previous row can be mistaken for a
        // result.
        TSenderRect block;
        block.SetCompact(c.compact ? 1 : 0);
        senders.rows = {c.row};
        // Calls the fill directly on a block that is not in the document. The table holds a single
        // row, so that row is the one shown.
        FillSenderBlock(block, &senders, DesignFillRules(doc, {}), nullptr);
        TNameRect& name = c.compact ? block.CompactName() : block.DetailName();
        EXPECT_EQ(DesignU8(name.Name()), c.line) << c.what;
        EXPECT_EQ(DesignJoints(name), c.joints) << c.what;
        if (!c.compact) {
            // Joins the three company items with bars, so that a line landing in the wrong item
            // fails as clearly as a missing one.
            EXPECT_EQ(DesignU8(block.DetailCompany().Text()) + "|" + DesignU8(block.GetDptmnt(0)->Text()) + "|" +
                          DesignU8(block.DetailPost().Text()),
                      c.corpItems)
                << c.what;
        }
    }
}

TEST_F(Design, ContactsAndTheVerticalPaper) {
    senders.rows = {DesignSender({{"RecNo", "1"}, {"Title", "t"}, {"SelectInfo", "1"}, {"Name", "山田 太郎"},
                            {"NamePrint", "1"}, {"Tdfkn", "東京都"}, {"Adrs1", "千代田区1-2"}, {"Head2", "FAX"},
                            {"Addition2", "0312345678"}, {"AdditionPrint2", "1"}, {"Head4", "URL"},
                            {"Addition4", "https://a.jp/"}, {"AdditionPrint4", "1"}})};
    // The hyphen of 1-2 depends on the paper: orientation 0 gives １ー２ and orientation 1 gives １－２.
    // The digits are widened in both.
    for (int orientation : {0, 1}) {
        doc.DesignPaper.Orientation = orientation;
        TSenderRect block;
        // Both items are hidden beforehand, so finding the second among the visible items below
        // shows that the fill turned it on and listed it once.
        block.SetAdditionVisible(0, 0);
        block.SetAdditionVisible(1, 0);
        FillSenderBlock(block, &senders, DesignFillRules(doc, {}), nullptr);
        // The row fills entries 2 and 4, and they move up into slots 0 and 1 without a gap. The
        // codes 20 and 22 are two apart just as the entries are, so a code tells which entry is
        // shown and not which slot it is in.
        EXPECT_EQ(block.GetAddition(0)->ItemCode, 20) << orientation;
        EXPECT_EQ(block.GetAddition(1)->ItemCode, 22) << orientation;
        // The block hears of the items it prints now.
        EXPECT_EQ(std::count(block.VisibleItems().begin(), block.VisibleItems().end(), block.GetAddition(1)), 1)
            << orientation;
        EXPECT_EQ(DesignU8(block.GetAddition(1)->Text()), "https://a.jp/") << orientation;
        EXPECT_EQ(DesignU8(block.CompactAddress().GetLine(0)), orientation == 0 ? "東京都千代田区１ー２" : "東京都千代田区１－２")
            << orientation;
    }
}

// ---- display settings ----

TEST_F(Design, DisplaySettingsCarryToTheSelectedTextAndPicture) {
    TSenderRect& block = AddBlock(1);
    block.SetLayoutRect({60, 70, 285, 220});
    auto text = std::make_unique<TWordRect>();
    text->SetHorizontal(1);
    text->SetLayoutRect({10, 20, 110, 60});
    TWordRect& t = *text;
    // The reference t stays good after this move, because only the owning pointer changes hands
    // and the object stays where it is. The same holds for p below.
    doc.WordList.push_back(std::move(text));
    auto picture = std::make_unique<TIllustRect>();
    picture->SetLayoutRect({5, 5, 50, 50});
    TIllustRect& p = *picture;
    doc.IllustList.push_back(std::move(picture));
    doc.ZOrderList.push_back(&t);
    doc.ZOrderList.push_back(&p);
    // The block stands in the middle of the selection, so the command has to pick it out from
    // among the other objects.
    doc.Selection = {&t, &block, &p};
    doc.SelectionIndex = 1;
    // Starts in item-by-item handling with the check mark on. Opening the settings has to return
    // the block to whole-block handling and take the mark away.
    block.BlockMode = 0;
    layoutChecked = true;

    AppFont font = block.GetFont();
    font.font.setFamily(QStringLiteral("Test Mincho"));
    // Plays the user's part in the dialog. The lambda holds font by reference, so font must live
    // until SenderSet has run.
    dialogs.senderSettingEdit = [&font](TSenderRect& b) {
        b.SetHorizontal(0);
        b.SetLayoutRect({0, 0, 150, 225});
        b.SetFont(font);
        b.Frame().SetFrame(1);
        b.Frame().SetLineCount(1);
    };
    const int steps = doc.UndoHistory.GetCount();
    cmd->SenderSet();
    EXPECT_TRUE(LogHas(*dialogs.log, "SetSenderRect"));
    EXPECT_EQ(block.BlockMode, 1);
    EXPECT_FALSE(layoutChecked);
    // The position is the block's own and the size comes from the dialog: 60 + 150 = 210 and 70 +
    // 225 = 295. The dialog's rectangle starts at 0, 0, and that corner is not taken over.
    EXPECT_EQ(block.GetBlockLayoutRect(), (TRect{60, 70, 210, 295}));
    EXPECT_EQ(block.GetHorizontal(), 0);
    EXPECT_EQ(t.Horizontal(), 0);
    // Turning the text swaps its sides about the top left corner: 100 by 40 becomes 40 by 100, so
    // the right edge is 10 + 40 = 50 and the bottom 20 + 100 = 120.
    EXPECT_EQ(t.GetLayoutRect(), (TRect{10, 20, 50, 120}));
    EXPECT_EQ(t.Font().font.family(), QStringLiteral("Test Mincho"));
    EXPECT_EQ(t.Frame().Settings().LineCount, 1);
    EXPECT_EQ(p.Frame().Settings().LineCount, 1);
    // The default takes the block's settings but keeps the plain frame.
    EXPECT_EQ(doc.DefaultSender->GetHorizontal(), 0);
    // The frame of 1 line set in the dialog stays with the selected objects, so the next new block
    // does not start with it.
    EXPECT_EQ(doc.DefaultSender->Frame().Settings().LineCount, 0);
    EXPECT_TRUE(doc.DefaultsChanged);

    // Three objects changed, yet the history grew by one: the changes are gathered into a single
    // step with one record for each object.
    ASSERT_EQ(doc.UndoHistory.GetCount(), steps + 1);
    TUndoDatas& step = *LastStep();
    ASSERT_EQ(step.GetCount(), 3);
    // One undo restores all three.
    InstallUndoReplay(doc);
    // After the undo the block is read through the document, while t and p are still the
    // references taken above. Undo therefore has to restore the text and the picture within the
    // same objects.
    ASSERT_TRUE(UndoExecute(doc, false));
    EXPECT_EQ(doc.SenderBlock->GetHorizontal(), 1);
    EXPECT_EQ(doc.SenderBlock->GetBlockLayoutRect(), (TRect{60, 70, 285, 220}));
    EXPECT_EQ(t.Horizontal(), 1);
    EXPECT_EQ(t.GetLayoutRect(), (TRect{10, 20, 110, 60}));
    EXPECT_NE(t.Font().font.family(), QStringLiteral("Test Mincho"));
    EXPECT_EQ(t.Frame().Settings().LineCount, 0);
    EXPECT_EQ(p.Frame().Settings().LineCount, 0);
}

TEST_F(Design, CancelledSettingsChangeNothing) {
    TSenderRect& block = AddBlock();
    dialogs.senderSettingResult = kModalCancel;
    dialogs.senderSettingEdit = [](TSenderRect& b) { b.SetHorizontal(0); };
    // Adding the block marked the document as modified, so the flag is cleared to make the later
    // check tell something.
    doc.Modified = false;
    cmd->SenderSet();
    EXPECT_EQ(block.GetHorizontal(), 1);
    // The one step is the adding of the block.
    EXPECT_EQ(doc.UndoHistory.GetCount(), 1);
    // A cancelled command must not leave a half-built step behind either.
    EXPECT_FALSE(doc.UndoGroup);
    EXPECT_FALSE(doc.Modified);
}

// ---- whole block, item by item, standard arrangement ----

TEST_F(Design, ItemByItemSelectsOnlyTheBlockAndIsNotRecorded) {
    TSenderRect& block = AddBlock();
    auto text = std::make_unique<TWordRect>();
    // The pointer is taken while text still owns the object. After the move into WordList below,
    // text is null.
    doc.ZOrderList.push_back(text.get());
    doc.Selection = {text.get(), &block};
    doc.SelectionIndex = 1;
    doc.WordList.push_back(std::move(text));
    doc.Modified = false;
    // Each call flips BlockMode. The first turns 1 into 0 and drops the text from the selection,
    // the second turns 0 back into 1.
    cmd->SenderLayout();
    EXPECT_EQ(block.BlockMode, 0);
    EXPECT_TRUE(layoutChecked);
    EXPECT_TRUE(cmd->SenderLayoutChecked());
    EXPECT_EQ(doc.Selection, FrameRefs{&block});
    EXPECT_EQ(doc.SelectionIndex, 0);
    cmd->SenderLayout();
    EXPECT_EQ(block.BlockMode, 1);
    EXPECT_FALSE(cmd->SenderLayoutChecked());
    // Only the step from adding the block is there: the way of handling is a state of the editor
    // and not a change of the design.
    EXPECT_EQ(doc.UndoHistory.GetCount(), 1);
    EXPECT_FALSE(doc.Modified);
}

TEST_F(Design, StandardArrangementForTheBlockAndTheDefault) {
    TSenderRect& block = AddBlock();
    // A separate block of the same orientation is reset to supply the expected rectangle, so the
    // test does not depend on fixed coordinates.
    TSenderRect fresh;
    fresh.SetHorizontal(block.GetHorizontal());
    fresh.ResetItemRect(-1);
    const TRect standard = fresh.ItemRect(2);
    doc.Selection = {&block};
    doc.SelectionIndex = 0;
    // In mode 0 with an item selected, setting the layout rectangle moves that item instead of the
    // whole block.
    block.BlockMode = 0;
    block.SetSelectedItem(&block.CompactName());
    block.SetLayoutRect({80, 80, 120, 120});  // moves the name item
    // If the item were still in its standard place, the equality below would hold before the
    // command had done anything.
    ASSERT_NE(block.ItemRect(2), standard);
    doc.DefaultsChanged = false;
    cmd->SenderDef();
    EXPECT_EQ(block.ItemRect(2), standard);
    EXPECT_EQ(doc.DefaultSender->ItemRect(2), standard);
    EXPECT_TRUE(doc.DefaultsChanged);
    // The adding and this change. The default sender is reset as well but adds no step of its own.
    EXPECT_EQ(doc.UndoHistory.GetCount(), 2);
    EXPECT_EQ(LastStep()->Kind(), ukChange);
}

// ---- the sender editor ----

TEST_F(Design, SenderEditorChoosesTheBlocksSenderAndMarksTheDesign) {
    TSenderRect& block = AddBlock();
    doc.DefaultSender->SenderTitle = DesignS("会社");
    block.SenderTitle = DesignS("会社");
    doc.Modified = false;
    // The editor is opened on record 1, found from the title 会社, and answers with record 2. The
    // title of that record, 自宅, then goes to the default and to the block, and the block is filled
    // again.
    dialogs.senderForm.chosen = 2;
    cmd->SenderEdit();
    EXPECT_TRUE(LogHas(*dialogs.log, "SetSenderRecNo 1"));
    // The sender list is loaded again after the editor, whose purpose is to change the senders
    // shown in it.
    EXPECT_TRUE(LogHas(list.log, "LoadSenderList"));
    EXPECT_EQ(doc.DefaultSender->SenderTitle, DesignS("自宅"));
    EXPECT_EQ(block.SenderTitle, DesignS("自宅"));
    EXPECT_EQ(ShownName(), "佐藤 花子");
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(doc.UndoHistory.GetCount(), 2);
    EXPECT_EQ(senders.openCount, 0);
}

TEST_F(Design, SenderEditorWithoutABlockAddsOneOnOk) {
    // Cancel has to come first. The block added on OK stays in the document, and a cancel after it
    // could no longer be seen to add nothing.
    for (int result : {kModalCancel, kModalOk}) {
        dialogs.senderForm.result = result;
        dialogs.senderForm.chosen = 2;
        cmd->SenderEdit();
        EXPECT_EQ(doc.SenderBlock != nullptr, result == kModalOk) << result;
    }
    EXPECT_EQ(ShownName(), "佐藤 花子");
}

// ---- the background ----

TEST_F(Design, BackgroundChosenAndCleared) {
    dialogs.backImageResult = kModalCancel;
    // The same edit serves both rounds, so only the dialog's result decides whether the colour
    // reaches the document.
    dialogs.backImageEdit = [](TBackImage& b) { b.SetKind(kBackColor); };
    cmd->BackImage();
    EXPECT_EQ(doc.BackImage->Kind(), kBackNone);
    cmd->BackClear();  // nothing to clear
    // Neither the cancelled dialog nor clearing an empty background records a step.
    EXPECT_EQ(doc.UndoHistory.GetCount(), 0);
    EXPECT_FALSE(doc.Modified);

    dialogs.backImageResult = kModalOk;
    cmd->BackImage();
    EXPECT_EQ(doc.BackImage->Kind(), kBackColor);
    ASSERT_EQ(doc.UndoHistory.GetCount(), 1);
    EXPECT_EQ(LastStep()->Kind(), ukChange);
    EXPECT_TRUE(doc.Modified);
    cmd->BackClear();
    EXPECT_EQ(doc.BackImage->Kind(), kBackNone);
    // Clearing a background that is set is a step of its own, next to the one that chose it.
    EXPECT_EQ(doc.UndoHistory.GetCount(), 2);
}

// ---- the window ----

TEST_F(DesignWindow, ActionsFollowTheBlock) {
    ScriptedTable senders;
    senders.rows = {DesignSender({{"RecNo", "1"}, {"Title", "会社"}, {"SelectInfo", "1"}, {"Name", "山田 太郎"},
                            {"NamePrint", "1"}})};
    ScriptedAddressList list;
    list.senders = {{DesignS("会社"), 1}};
    {
        // The braces around this part destroy the form before the globals are reset. The table and
        // the list are declared outside them because the installed commands keep pointers to both.
        EditorServices services;
        services.dialogs = &dialogs;
        services.settingsFile = folder.path() / "Quvarn215.ini";
        services.workArea = [] { return QRect(0, 0, 1280, 1024); };
        services.hasPrinter = [] { return false; };
        TDesignForm form(services);
        DesignCommandServices s;
        s.senderTable = &senders;
        s.list = &list;
        InstallDesignCommands(form, s);
        PrintDocument& doc = form.Document();
        // The layout is made ready by hand, as no design is opened here. Without it actSender
        // would stay disabled.
        doc.LayoutReady = true;
        doc.Zoom = 1;
        doc.PaperPixelWidth = 378;
        doc.PaperPixelHeight = 559;
        form.UpdateActions();
        QAction* add = form.Action("actSender");
        QAction* layout = form.Action("actSenderLayout");
        ASSERT_TRUE(add && layout);
        ASSERT_TRUE(add->isEnabled());
        add->trigger();
        ASSERT_TRUE(doc.SenderBlock);
        EXPECT_EQ(DesignU8(doc.SenderBlock->CompactName().Name()), "山田 太郎");
        // Action states are brought up to date by UpdateActions, so it runs before the states are
        // looked at again.
        form.UpdateActions();
        EXPECT_FALSE(add->isEnabled());
        ASSERT_TRUE(layout->isEnabled());
        EXPECT_FALSE(layout->isChecked());
        layout->trigger();
        form.UpdateActions();
        EXPECT_TRUE(layout->isChecked());
        // Whoever returns the block to whole-block handling, the check mark follows.
        doc.SenderBlock->BlockMode = 1;
        form.UpdateActions();
        EXPECT_FALSE(layout->isChecked());
        // The document's refill is the block's fill.
        doc.SenderBlock->ClearContents();
        form.FillSenderBlock();
        EXPECT_EQ(DesignU8(doc.SenderBlock->CompactName().Name()), "山田 太郎");
        // Blanked once more, so that the name can only come back through the document's hook and
        // not from the call on the form just before.
        doc.SenderBlock->ClearContents();
        doc.Hooks.fillFrames(doc);
        EXPECT_EQ(DesignU8(doc.SenderBlock->CompactName().Name()), "山田 太郎");
    }
    ResetGlobals();
}

// The program's own dialogs behind the contracts: each takes a copy in and hands its own back.
TEST(DesignDialogs, ProgramDialogsTakeTheBackgroundAndTheBlock) {
    ResetGlobals();
    TempDir folder;
    G().gUserPath = G().gExePath = folder.path().string() + "/";
    ScopedLayoutGlobals layoutGlobals{PrintFileVersion, 1480};
    {
        // The inner braces end the dialogs before the globals they were opened under are reset.
        ProgramDialogs dialogs(nullptr, {}, nullptr);
        auto back = dialogs.BackImageDialog();
        ASSERT_TRUE(back);
        TBackImage background;
        background.SetKind(kBackColor);
        background.SetColor1(0x123456);
        back->SetBackImage(background);
        EXPECT_EQ(back->BackImage().Kind(), kBackColor);
        EXPECT_EQ(back->BackImage().Color1(), 0x123456u);
        EXPECT_NE(&back->BackImage(), &background);

        auto settings = dialogs.SenderSettingDialog({});
        ASSERT_TRUE(settings);
        TSenderRect block;
        block.SenderTitle = DesignS("自宅");
        block.SetHorizontal(0);
        settings->SetSenderRect(block);
        EXPECT_EQ(settings->SenderRect().SenderTitle, DesignS("自宅"));
        EXPECT_EQ(settings->SenderRect().GetHorizontal(), 0);
        EXPECT_NE(&settings->SenderRect(), &block);
    }
    ResetGlobals();
}

}  // namespace
