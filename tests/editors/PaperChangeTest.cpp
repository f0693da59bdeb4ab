/*
 * Changes the paper of documents prepared by the fixture and checks what follows for objects,
 * frames, barcode, caption and dialogs. Part of the tests hand a ready PaperAnswer to
 * ApplyPaperChange; the others go through ChangePaper or ChangeMissingPaper with scripted dialogs,
 * which record the calls made on them. Message box answers are queued before the call under test,
 * because the question comes up inside it. Expected coordinates are either worked out from the two
 * paper sizes or written out as literal rectangles.
 */
#include <gtest/gtest.h>

#include "app/shared/AppSubText.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/PaperChange.h"
#include "tests/editors/PaperFixture.h"

namespace {

using namespace qv;
using namespace qv::papertest;

// The full-width space at the end belongs to the expected text.
constexpr const char* kScaleQuestion = "配置されている枠を、新しい用紙にあわせて拡大/縮小しますか？　";

// The document owns the figure through FigureList, while ZOrderList and the returned pointer only
// refer to it. The figure goes to the end of ZOrderList, after the frames already there.
TFigureRect* AddFigure(PrintDocument& doc, const TRect& rect) {
    doc.FigureList.push_back(std::make_unique<TFigureRect>());
    TFigureRect* f = doc.FigureList.back().get();
    f->SetLayoutRect(rect);
    doc.ZOrderList.push_back(f);
    return f;
}

// Fields not set here keep PaperAnswer's defaults, so a test that depends on the barcode or the
// writing direction sets those itself.
PaperAnswer Answer(const TPaperFormat& format, std::int32_t id, std::uint8_t sides) {
    PaperAnswer a;
    a.paperId = id;
    a.format = format;
    a.displaySides = sides;
    return a;
}

// Gives the expected coordinate the rounding the scaling must show: 10 x 1.05 = 10.5 becomes 11,
// where plain truncation would give 10.
int Half(double x) { return int(RoundHalfAway(x)); }

// 100 x 148 mm to 105 x 241 mm: Yes scales every coordinate by 1.05 and 2410 / 1480.
TEST_F(PaperContext, ScalingFreeObjectsOntoALargerPaper) {
    auto doc = NewDocument(EditorKind::Address, Paper(pkPostcard, 1000, 1480), 4);
    // The second rectangle starts left of the paper. Its left edge is still negative after
    // scaling, which shows that Yes does not also pull objects back onto the paper.
    const TRect a{10, 21, 110, 73}, b{-5, 300, 50, 600};
    TFigureRect* fa = AddFigure(*doc, a);
    TFigureRect* fb = AddFigure(*doc, b);
    boxes.QueueAnswer(IDYES);
    EXPECT_EQ(ApplyPaperChange(*doc, Answer(Paper(pkEnvelope, 1050, 2410), 9, 1)), PaperChangeResult::Changed);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, kScaleQuestion));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION));
    // The factors come from the recorded paper sizes, not from the pixel extents, which are
    // already rounded and would shift large coordinates.
    const double fx = 1050.0 / 1000, fy = 2410.0 / 1480;
    for (auto [object, r] : {std::pair{fa, a}, std::pair{fb, b}})
        EXPECT_EQ(object->GetLayoutRect(), (TRect{Half(r.Left * fx), Half(r.Top * fy), Half(r.Right * fx), Half(r.Bottom * fy)}));
    // -5 x 1.05 = -5.25 and 73 x 1.628... = 118.87: half away from zero both ways.
    EXPECT_EQ(fb->GetLayoutRect().Left, -5);
    EXPECT_EQ(fa->GetLayoutRect().Bottom, 119);
    EXPECT_TRUE(doc->Modified);
    EXPECT_EQ(doc->PaperPixelHeight, PieceExtent(2410));
}

// No: only what sticks out moves, by the least that brings it back; what is larger than the
// paper starts at its edge.
TEST_F(PaperContext, PullingFreeObjectsBackOntoASmallerPaper) {
    auto doc = NewDocument(EditorKind::Address, Paper(pkEnvelope, 1200, 2350), 4);
    const int w = PieceExtent(1000), h = PieceExtent(1480);  // 378 x 559
    struct Case {
        const char* what;
        TRect before, after;
    };
    // The third object is 100 x 120, so it moves left by 72 and up by 61 until its corner meets
    // 378 x 559. The fourth is 418 wide: aligning its right edge would put the left one at -40, so
    // it starts at 0 and keeps its width, and its top moves from -7 to 0.
    const Case cases[] = {
        {"inside", {10, 10, 100, 100}, {10, 10, 100, 100}},
        {"left of the paper", {-20, 10, 30, 60}, {0, 10, 50, 60}},
        {"past the right edge", {350, 500, 450, 620}, {w - 100, h - 120, w, h}},
        {"wider than the paper", {100, -7, 100 + w + 40, 40}, {0, 0, w + 40, 47}},
    };
    std::vector<TFigureRect*> objects;
    // All objects are in place before the change, so the single queued answer has to serve for the
    // four of them.
    for (const Case& c : cases) objects.push_back(AddFigure(*doc, c.before));
    boxes.QueueAnswer(IDNO);
    EXPECT_EQ(ApplyPaperChange(*doc, Answer(Paper(pkPostcard, 1000, 1480), 0, 0)), PaperChangeResult::Changed);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(objects[i]->GetLayoutRect(), cases[i].after) << cases[i].what;
}

TEST_F(PaperContext, TheSamePaperAgainChangesNothing) {
    auto doc = NewDocument(EditorKind::Address, Paper(pkPostcard, 1000, 1480), 4);
    AddFigure(*doc, {10, 10, 50, 50});
    // One undo entry is put in beforehand, so that a history cleared by mistake would show as a
    // count of 0.
    doc->UndoHistory.Add(std::make_unique<TUndoDatas>(1));
    EXPECT_EQ(ApplyPaperChange(*doc, Answer(Paper(pkPostcard, 1000, 1480), 4, 0)), PaperChangeResult::Unchanged);
    EXPECT_FALSE(doc->Modified);
    EXPECT_EQ(doc->UndoHistory.GetCount(), 1);
    EXPECT_EQ(boxes.Count(), 0u);
}

// An envelope turned to its sender side with the same paper id: the document comes back in the
// automatic layout with the frames at the paper's places, the sender's frames in front.
TEST_F(PaperContext, AnEnvelopeSwitchingSidesReturnsToTheAutomaticLayout) {
    const TPaperFormat envelope = Paper(pkEnvelope, 1200, 2350);
    auto doc = NewDocument(EditorKind::Address, envelope, 12);
    // The document starts in the manual layout with one manual and one automatic frame moved away,
    // so the return to the paper's places can be seen.
    doc->SetManualLayout(1);
    doc->ManualFrames[0]->SetLayoutRect({1, 2, 3, 4});
    doc->AutoFrames[4]->SetLayoutRect({5, 6, 7, 8});
    TFigureRect* figure = AddFigure(*doc, {10, 10, 50, 50});
    doc->Selection = {figure};
    doc->SelectionIndex = 0;
    TBarcodeRect* barcode = doc->Barcode(false);
    // Shown first, so that its being hidden later is the work of the paper change.
    barcode->SetVisible(1);

    // Id 12 and the format are the ones the document already has; the side value alone makes this
    // a change.
    EXPECT_EQ(ApplyPaperChange(*doc, Answer(envelope, 12, 2)), PaperChangeResult::Changed);
    EXPECT_EQ(boxes.Count(), 0u);  // same size: nothing to ask
    EXPECT_EQ(doc->ManualLayout, 0);
    EXPECT_EQ(doc->FixedFrames.front(), doc->AutoFrames.front().get());
    EXPECT_EQ(doc->AutoFrames[4]->GetLayoutRect(), envelope.AutoAreas[4]);
    EXPECT_EQ(doc->ManualFrames[0]->GetLayoutRect(), envelope.ManualAreas[0]);
    // The sender side has no barcode.
    EXPECT_EQ(barcode->Visible(), 0);
    // The figure outlives the change and follows the three sender frames in the list, although the
    // selection that held it is dropped.
    EXPECT_EQ(doc->ZOrderList, (FrameRefs{doc->AutoFrames[4].get(), doc->AutoFrames[5].get(), doc->AutoFrames[6].get(), figure}));
    EXPECT_TRUE(doc->Selection.empty());
    EXPECT_EQ(doc->SelectionIndex, -1);
    EXPECT_TRUE(doc->SenderChecked);
    EXPECT_TRUE(doc->Modified);
}

TEST_F(PaperContext, TheAutomaticBarcodeFollowsThePaper) {
    struct Case {
        const char* what;
        bool noBarcode;
        std::uint8_t size;
        std::uint8_t visible, sizeAfter;
    };
    // The barcode starts visible at size 2. A fitted size is taken only when it is smaller: 1
    // replaces 2, 3 does not. Without a barcode the frame is hidden and its size stays 2, even
    // though the answer carries 0.
    const Case cases[] = {
        {"no barcode on the new paper", true, 0, 0, 2},
        {"a smaller barcode fits", false, 1, 1, 1},
        {"a larger one is not taken", false, 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = NewDocument(EditorKind::Address, Paper(pkPostcard, 1000, 1480), 4);
        TBarcodeRect* barcode = doc->Barcode(false);
        barcode->SetVisible(1);
        barcode->SetSizeIndex(2);
        // The dimensions stay the same; going from id 4 to 5 is enough to count as a change.
        PaperAnswer answer = Answer(Paper(pkPostcard, 1000, 1480), 5, 0);
        answer.noBarcode = c.noBarcode;
        answer.barcodeSize = c.size;
        ApplyPaperChange(*doc, answer);
        EXPECT_EQ(barcode->Visible(), c.visible);
        EXPECT_EQ(barcode->SizeIndex(), c.sizeAfter);
        // Visibility and membership in ZOrderList have to agree: a hidden barcode must leave the
        // list.
        const bool listed = std::find(doc->ZOrderList.begin(), doc->ZOrderList.end(), barcode) != doc->ZOrderList.end();
        EXPECT_EQ(listed, c.visible != 0);
    }
}

TEST_F(PaperContext, LabelsTakeTheWritingDirectionAndKeepTheirPlacedItems) {
    auto doc = NewDocument(EditorKind::Label, Paper(pkLabel, 700, 400, 8, 13), 3);
    auto* item = dynamic_cast<TAdditionRect*>(doc->AutoFrames[4].get());
    ASSERT_NE(item, nullptr);
    // The item has to be visible before the change, since the test is about placed items staying
    // in ZOrderList.
    item->SetVisible(1);
    PaperAnswer answer = Answer(Paper(pkLabel, 400, 700, 8, 13), 4, 1);
    // The direction must reach both the document and its frame 1, which keeps a value of its own.
    answer.horizontal = 0;
    ApplyPaperChange(*doc, answer);
    EXPECT_EQ(doc->Horizontal, 0);
    EXPECT_EQ(dynamic_cast<TMetaRect*>(doc->AutoFrames[1].get())->Horizontal(), 0);
    EXPECT_EQ(doc->ZOrderList,
              (FrameRefs{doc->AutoFrames[0].get(), doc->AutoFrames[1].get(), doc->AutoFrames[2].get(), item}));
}

TEST_F(PaperContext, ANamedDocumentsTitleSaysItWasChanged) {
    auto doc = NewDocument(EditorKind::Address, Paper(pkPostcard, 1000, 1480), 4);
    // Only the path is set and no file is written; the caption shows the name without folder and
    // extension.
    doc->FileName = folder.path() / "年賀状.gpl";
    ApplyPaperChange(*doc, Answer(Paper(pkPostcard, 1000, 1480), 5, 0));
    EXPECT_EQ(doc->Caption, text::Sjis("宛名印刷 - 年賀状 (更新)"));
}

TEST_F(PaperContext, TheDialogIsAskedInChangeModeForTheDocumentsPaper) {
    ScriptedEditorDialogs dialogs;
    auto doc = NewDocument(EditorKind::Address, Paper(pkEnvelope, 1200, 2350), 12, true);
    // Cancel ends the run right after Execute, so the log holds just the preparation of the
    // dialog. The lists are compared in order.
    dialogs.newLayout.result = kModalCancel;
    EXPECT_EQ(ChangePaper(*doc, dialogs), PaperChangeResult::Cancelled);
    EXPECT_EQ(*dialogs.log, CallLog({"SetChangeMode 1", "SetFormatId 12", "SetSenderSide 1", "Execute"}));

    auto label = NewDocument(EditorKind::Label, Paper(pkCard, 910, 550, 7, 12), 30, false, kLabelModeCard);
    // The dialogs write to one log; without clearing it, the calls of the first run would stand
    // before those of the second.
    dialogs.log->clear();
    dialogs.newLabel.result = kModalCancel;
    ChangePaper(*label, dialogs);
    EXPECT_EQ(*dialogs.log, CallLog({"SetPaperKind 3", "SetChangeMode 1", "SetFormatId 30", "SetSenderData 0", "Execute"}));
}

// A document read without its paper: Cancel in the paper dialog closes it instead of leaving it
// without a paper size.
TEST_F(PaperContext, AMissingPaperNotChosenAgainClosesTheDocument) {
    ScriptedEditorDialogs dialogs;
    auto doc = NewDocument(EditorKind::Address, Paper(pkPostcard, 1000, 1480), 4);
    dialogs.newLayout.result = kModalCancel;
    EXPECT_EQ(ChangeMissingPaper(*doc, dialogs), PaperChangeResult::Cancelled);
    // Closing shows in two places: the layout is no longer ready, and the caption falls back to
    // the editor's bare name.
    EXPECT_FALSE(doc->LayoutReady);
    EXPECT_EQ(doc->Caption, text::Sjis("宛名印刷"));
}

// The design editor: every object is scaled (the sender block too), the background takes the new
// paper, the selection stays.
TEST_F(PaperContext, ADesignScalesEveryObjectAndKeepsItsSelection) {
    ScriptedEditorDialogs dialogs;
    PrintDocument doc(EditorKind::Design);
    doc.PaperId = 0;
    // PaperId picks the record, so it is set before loading, and the layout is set up only once
    // the paper is known.
    ASSERT_EQ(LoadDesignPaper(doc, files), PaperLoadResult::Loaded);
    doc.InitNewLayout();
    TFigureRect* figure = AddFigure(doc, {100, 100, 200, 300});
    doc.Selection = {figure};
    doc.SelectionIndex = 0;
    const TDesignPaper a4 = LoadDesignPapers(files.design).papers[2];
    dialogs.newDesign.paperIndex = 2;
    dialogs.newDesign.paper = a4;
    boxes.QueueAnswer(IDYES);
    EXPECT_EQ(ChangePaper(doc, dialogs), PaperChangeResult::Changed);
    EXPECT_EQ(*dialogs.log, CallLog({"SetChangeMode 1", "SetPaperIndex 0", "Execute"}));
    // From 1000 x 1480 to 2100 x 2970: across, 100 and 200 become 210 and 420; down, 100 becomes
    // 200.68, rounded to 201, and 300 becomes 602.03, rounded to 602.
    EXPECT_EQ(figure->GetLayoutRect(), (TRect{210, Half(100 * 2970.0 / 1480), 420, Half(300 * 2970.0 / 1480)}));
    EXPECT_EQ(doc.Selection, FrameRefs{figure});
    EXPECT_EQ(doc.BackImage->PaperSize().X, 2100);
    EXPECT_EQ(doc.BackImage->Area(), doc.PrintableRect);
    EXPECT_EQ(doc.PaperPixelWidth, PieceExtent(2100));

    // The same record again: nothing.
    doc.Modified = false;
    // The scripted dialog still answers with record 2, which is now the document's own paper, and
    // no message box answer is queued this time.
    EXPECT_EQ(ChangePaper(doc, dialogs), PaperChangeResult::Unchanged);
    EXPECT_FALSE(doc.Modified);
}

}  // namespace
