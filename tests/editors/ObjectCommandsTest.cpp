/*
 * Runs the editor's object commands against an in-memory document, with scripted dialogs answering
 * in place of the user. A test opens a document of one editor kind, sets the dialog answers, runs
 * a command and then reads the objects, the drawing order, the selection, the templates for new
 * objects and the undo history. Answers must be set before the command runs, because the dialog is
 * answered inside the call. The placement and natural-size calculations are also tested on their
 * own, and one test goes through the actions of the real window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <QAction>
#include <QComboBox>

#include "platform/text/Cp932.h"
#include "editors/LayoutForm.h"
#include "platform/QtText.h"
#include "platform/text/Cp932Wide.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/ObjectCommands.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "printdialogs/SenderData.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"

namespace {

using namespace qv;

// Rectangles are compared as left,top,right,bottom text, so a failure prints the coordinates
// themselves. The last two numbers are edges, not a width and height.
std::string Str(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// Captions are held in code page 932 while the expected texts are UTF-8. Bytes that do not convert
// become a question mark, so they show up as a mismatch and not as an exception.
std::string ObjU8(const std::string& cp932) { return cp932::ToUtf8(cp932).value_or("?"); }

// A paper record of the given size (0.1 mm) with auto and manual areas.
TPaperFormat ObjPaper(std::uint8_t kind, int width, int height, int autoCount, int manualCount) {
    TPaperFormat p{};
    p.Kind = kind;
    p.Width = width;
    p.Height = height;
    p.AutoAreaCount = autoCount;
    // All 13 automatic and 22 manual areas are filled whatever the counts say, so only the two
    // counts decide how many are in use. Each area is 60 x 30; automatic area 1, for example, is
    // 50,50,110,80.
    for (int i = 0; i < 13; ++i) p.AutoAreas[i] = {20 + 30 * i, 10 + 40 * i, 80 + 30 * i, 40 + 40 * i};
    p.ManualAreaCount = manualCount;
    for (int i = 0; i < 22; ++i) p.ManualAreas[i] = {25 + 15 * i, 300 + 12 * i, 85 + 15 * i, 330 + 12 * i};
    return p;
}

// The program-wide values a document touches, the measuring and the printer, a scripted set of
// dialogs, and a document of the chosen editor with its commands.
struct Commands : ::testing::Test {
    // The temporary folder is a member, so it exists before this body runs and the program path
    // can point into it. The default sender is reset separately from the other globals, both here
    // and in the destructor.
    Commands() {
        ResetGlobals();
        gDefaultSender = 0;
        G().gExePath = folder.path().string();
    }
    ~Commands() override {
        ResetGlobals();
        gDefaultSender = 0;
    }

    // A new document on a postcard-like paper; layout units set to width x height afterwards when
    // given.
    PrintDocument& Open(EditorKind kind, std::uint8_t labelMode = kLabelModeLabel, int autoAreas = 9) {
        // May be called several times in one test, as the table-driven tests do. Each call
        // replaces the document, so references to objects of the previous one are dead afterwards.
        doc = std::make_unique<PrintDocument>(kind);
        if (kind == EditorKind::Label) {
            // The mode is set before the fixed frames are created, so that the frames are made for
            // a document that already knows whether it holds labels or cards.
            doc->SetLabelMode(labelMode);
            doc->CreateFixedFrames();
        }
        doc->ClearLayout();  // as New does before setting up
        const std::uint8_t paperKind = kind == EditorKind::Label ? (labelMode == kLabelModeCard ? 3 : 2) : 0;
        doc->PaperFormat = ObjPaper(paperKind, 1000, 1480, autoAreas, 21);
        doc->DesignPaper.Width = 1000;
        doc->DesignPaper.Height = 1480;
        // An address paper with fewer than five automatic areas is opened with one side, otherwise
        // with 0. The return-paper test passes 4 to get the one-sided case.
        doc->DisplaySides = kind == EditorKind::Address ? (autoAreas < 5 ? 1 : 0) : 1;
        doc->Loading = true;
        doc->SetManualLayout(0);
        doc->Loading = false;
        // Installed before InitNewLayout, so the filling of the new document is counted too. After
        // Open the count has already gone up by one, and a test must reset it or allow for it.
        doc->Hooks.fillFrames = [this](PrintDocument&) { ++fills; };
        doc->InitNewLayout();
        doc->Zoom = 1;
        // Cleared after all the setting up, so that a set flag in a test comes from the command it
        // ran.
        doc->Modified = false;
        ObjectCommandView view;
        // The callbacks read the fixture when they are called, so a test can change the grid after
        // Open and the next command sees it.
        view.grid = [this] { return grid; };
        view.chooseViewRect = [this](int i) { chosen = i; };
        // The commands are bound to this particular document, so they have to be rebuilt whenever
        // Open replaces it.
        cmd = std::make_unique<ObjectCommands>(*doc, dialogs, view);
        return *doc;
    }

    // Sets the size used for placing and the printable area together, so that both describe the
    // same paper. Call it after Open, which makes a new document.
    void SetPaper(int width, int height) {
        doc->PaperPixelWidth = width;
        doc->PaperPixelHeight = height;
        doc->PrintableRect = {0, 0, width, height};
    }

    // Puts a text on the paper without going through a command, so no undo step is recorded.
    // WordList owns the object and ZOrderList only points to it; the returned reference stays
    // valid when the list grows, because the object itself is on the heap.
    TWordRect& AddText(const TRect& rect, std::uint8_t horizontal) {
        auto t = std::make_unique<TWordRect>();
        t->SetHorizontal(horizontal);
        t->SetLayoutRect(rect);
        TWordRect& ref = *t;
        doc->WordList.push_back(std::move(t));
        // Front insertion matches what the commands do with new objects. Of two texts added in
        // turn, the second has drawing-order index 0 and the first index 1.
        doc->ZOrderList.insert(doc->ZOrderList.begin(), &ref);
        return ref;
    }

    // The second argument is a position within the given objects, not within the drawing order. It
    // names the current object, whose dialog the edit commands open.
    void Select(std::vector<TDrawRect*> objects, int current) {
        doc->Selection = std::move(objects);
        doc->SelectionIndex = current;
    }

    // Matches a whole log entry, argument included, so "SetDirection 1" is not satisfied by
    // "SetDirection 0".
    bool Logged(const std::string& call) const {
        return std::find(dialogs.log->begin(), dialogs.log->end(), call) != dialogs.log->end();
    }

    // The tests read this after a command that recorded a single step, so index 0 is that step.
    TUndoDatas* LastStep() const { return doc->UndoHistory.GetItem(0); }

    ScopedLayoutGlobals layoutGlobals{0, 0};
    TempDir folder;
    ScriptedMessageBox boxes;
    // Declaration order matters from here on. Each scoped installer follows the metrics it refers
    // to, and the commands come after the document and the dialogs, so that destruction in reverse
    // order never leaves one of them pointing at something already gone.
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    ScriptedEditorDialogs dialogs;
    std::unique_ptr<PrintDocument> doc;
    std::unique_ptr<ObjectCommands> cmd;
    GridSnap grid;
    int fills = 0;
    // Holds the last index the commands passed to the frame chooser; -1 means they have not called
    // it.
    int chosen = -1;
};

// ---- placement ----

TEST(NewObjectPlacement, StartRectangleScaledAndMovedOntoThePaper) {
    // Scaling applies to the coordinates and not just to the size, so the corner moves as well;
    // then the rectangle is shifted back by whatever still hangs over. The vertical case needs no
    // scaling: its 250 units fit into 260, but the bottom edge at 300 is 40 too low, so
    // 50,50,200,300 becomes 50,10,200,260.
    struct Case {
        TRect start;
        int width, height;
        const char* expected;
    } cases[] = {
        {kNewHorizontalWordRect, 200, 400, "0,40,200,160"},  // scaled by 0.8 to 40,40,240,160, then moved
        {kNewHorizontalWordRect, 280, 400, "30,50,280,200"},  // only moved
        {kNewHorizontalWordRect, 1000, 1000, "50,50,300,200"},
        {kNewVerticalWordRect, 1000, 260, "50,10,200,260"},
        {kNewFigureRect, 125, 500, "0,25,125,150"}  // scaled by 0.5, then moved,
    };
    for (const Case& c : cases) EXPECT_EQ(Str(FitNewRect(c.start, c.width, c.height)), c.expected) << c.expected;
}

TEST(NewObjectPlacement, GridSnapWidensOutward) {
    // Left and top go down to a multiple of the step, right and bottom go up, and an edge already
    // on the grid stays: 13 becomes 10, 41 becomes 50, and 60 remains.
    EXPECT_EQ(Str(SnapOutward({13, 27, 41, 60}, 10)), "10,20,50,60");
    // Negative edges have to round away from the rectangle as well. Plain integer division would
    // take -5 to 0 and cut off part of it.
    EXPECT_EQ(Str(SnapOutward({-5, 0, 5, 10}, 10)), "-10,0,10,10");
}

TEST_F(Commands, NewTextTakesTheDefaultLookAndLandsOnThePaper) {
    Open(EditorKind::Address);
    SetPaper(200, 400);
    AppFont font = doc->DefaultWord->Font();
    font.font.setFamily(QString::fromUtf8("ＭＳ 明朝"));
    doc->DefaultWord->SetFont(font);
    doc->DefaultWord->SetHorizontal(1);
    doc->DefaultWord->SetAlign(4);
    // The template gets a frame only so that the missing frame on the new text proves something;
    // font and alignment, in contrast, are taken over.
    doc->DefaultWord->Frame().SetFrame(1);
    dialogs.wordEdit.horizontal = true;
    dialogs.wordEdit.typed = QStringList{"山田", "太郎"};
    // The argument tells the two uses of the command apart: false adds a new object, true edits
    // the current one.
    cmd->Word(false);

    ASSERT_EQ(doc->WordList.size(), 1u);
    TWordRect& t = *doc->WordList[0];
    EXPECT_EQ(Str(t.GetLayoutRect()), "0,40,200,160");
    EXPECT_EQ(t.GetLineCount(), 2);
    EXPECT_EQ(t.GetLine(1), u"太郎");
    EXPECT_EQ(FaceName(t.Font()), text::Sjis("ＭＳ 明朝"));
    EXPECT_EQ(t.Align(), 4);
    EXPECT_EQ(t.Frame().FrameLine(), 0) << "the default's frame is not copied";
    EXPECT_EQ(doc->ZOrderList.front(), &t);
    EXPECT_EQ(doc->Selection, FrameRefs{&t});
    EXPECT_EQ(doc->SelectionIndex, 0);
    // The direction answered by the dialog is the one the template already had, so the template is
    // left alone and needs no saving.
    EXPECT_FALSE(doc->DefaultsChanged);
    EXPECT_TRUE(doc->Modified);
    ASSERT_EQ(doc->UndoHistory.GetCount(), 1);
    EXPECT_EQ(LastStep()->Kind(), ukAdd);
    EXPECT_EQ(LastStep()->GetCount(), 1);
    // The step also stores the selection. Under index 1 it holds one object at position 0, which
    // is where the new text stands in the drawing order.
    EXPECT_EQ(LastStep()->GetSelCount(1), 1);
    EXPECT_EQ(LastStep()->GetSel(1, 0), 0);
}

TEST_F(Commands, NewTextSnapsToTheGridWhenAdjusting) {
    Open(EditorKind::Address);
    SetPaper(1000, 1000);
    // Snapping works on screen coordinates, after the zoom. With a step of 20, the left edge goes
    // from 25 to 20 and the right edge from 150 to 160, while 100 is already on the grid.
    doc->Zoom = 0.5;  // screen 25,25,150,100
    grid = {1, 20, true};
    dialogs.wordEdit.horizontal = true;
    cmd->Word(false);
    EXPECT_EQ(Str(doc->WordList[0]->GetScreenRect()), "20,20,160,100");
}

TEST_F(Commands, ChoosingVerticalMakesTheNextTextVertical) {
    Open(EditorKind::Label);
    SetPaper(1000, 1000);
    // The template starts as horizontal and the dialog answers vertical. That choice selects the
    // taller start rectangle and is written back to the template, so the dialog is opened with the
    // other direction the next time.
    doc->DefaultWord->SetHorizontal(1);
    dialogs.wordEdit.horizontal = false;
    cmd->Word(false);
    EXPECT_EQ(doc->WordList[0]->Horizontal(), 0);
    EXPECT_EQ(Str(doc->WordList[0]->GetLayoutRect()), "50,50,200,300");
    EXPECT_EQ(doc->DefaultWord->Horizontal(), 0);
    EXPECT_TRUE(doc->DefaultsChanged);
    EXPECT_TRUE(Logged("SetDirection 1"));
    // Without clearing, an entry from the first dialog could satisfy the check on the second.
    dialogs.log->clear();
    cmd->Word(false);
    EXPECT_TRUE(Logged("SetDirection 0"));
}

TEST_F(Commands, CancelledTextAddsNothing) {
    Open(EditorKind::Address);
    dialogs.wordEdit.result = kModalCancel;
    cmd->Word(false);
    EXPECT_TRUE(doc->WordList.empty());
    EXPECT_EQ(doc->UndoHistory.GetCount(), 0);
    // The cancel path must also leave no undo group open, since a group may have been started
    // before the dialog was answered.
    EXPECT_FALSE(doc->UndoGroup);
    EXPECT_FALSE(doc->Modified);
}

TEST_F(Commands, TurningATextTurnsTheOtherSelectedTextsInOneStep) {
    Open(EditorKind::Address);
    TWordRect& a = AddText({10, 20, 160, 270}, 0);
    TWordRect& b = AddText({300, 300, 400, 500}, 0);
    TWordRect& c = AddText({500, 500, 600, 550}, 1);
    Select({&a, &b, &c}, 0);
    dialogs.wordEdit.horizontal = true;
    cmd->Word(true);
    // Width and height change places around the fixed top left corner: 150 x 250 at 10,20 becomes
    // 250 x 150, ending at 260,170.
    EXPECT_EQ(Str(a.GetLayoutRect()), "10,20,260,170");
    EXPECT_EQ(Str(b.GetLayoutRect()), "300,300,500,400");
    EXPECT_EQ(Str(c.GetLayoutRect()), "500,500,600,550") << "already horizontal";
    EXPECT_EQ(a.Horizontal() + b.Horizontal() + c.Horizontal(), 3);
    ASSERT_EQ(doc->UndoHistory.GetCount(), 1);
    EXPECT_EQ(LastStep()->Kind(), ukChange);
    // The third text already had the wanted direction, so it is neither turned nor recorded. The
    // step holds the current text and one other.
    EXPECT_EQ(LastStep()->GetCount(), 2);
}

TEST_F(Commands, ATextTurnedOffThePaperComesBackToTheEdge) {
    Open(EditorKind::Address);
    // Turning 100 x 350 about this corner would give -400,-400,-50,-300, which is entirely off the
    // paper. The turned text is moved so that its corner lies at 0,0 and keeps its full size.
    TWordRect& a = AddText({-400, -400, -300, -50}, 0);
    Select({&a}, 0);
    dialogs.wordEdit.horizontal = true;
    cmd->Word(true);
    EXPECT_EQ(Str(a.GetLayoutRect()), "0,0,350,100");
}

TEST_F(Commands, EditingWithoutACurrentTextDoesNothing) {
    Open(EditorKind::Address);
    cmd->Word(true);
    // The scripted dialogs note each dialog that is made, so an empty list shows that the command
    // stopped before opening one.
    EXPECT_TRUE(dialogs.made.empty());
}

TEST_F(Commands, TheNextTextAfterADeletionIsCaptionedByItsPlace) {
    Open(EditorKind::Address);
    SetPaper(1000, 1000);
    doc->Hooks.rebuildViewRectList = [](PrintDocument& d) {
        // Keeps the first entry, which stands for no object, and rebuilds the rest with the texts
        // ahead of the figures. Captions are numbered by place in their own list, not by an
        // increasing counter.
        d.ViewRectList.resize(1);
        for (std::size_t i = 0; i < d.WordList.size(); ++i)
            d.ViewRectList.push_back({text::Sjis("文章") + std::to_string(i + 1), d.WordList[i].get()});
        for (std::size_t i = 0; i < d.FigureList.size(); ++i)
            d.ViewRectList.push_back({text::Sjis("図形") + std::to_string(i + 1), d.FigureList[i].get()});
    };
    dialogs.wordEdit.horizontal = true;
    for (int i = 0; i < 3; ++i) cmd->Word(false);
    cmd->Figure(false);
    // The first text is deleted and the list rebuilt.
    doc->ZOrderList.erase(std::find(doc->ZOrderList.begin(), doc->ZOrderList.end(), doc->WordList[0].get()));
    // The list entry goes last because erasing it destroys the object, and the drawing order above
    // still has to be searched for its address.
    doc->WordList.erase(doc->WordList.begin());
    doc->Hooks.rebuildViewRectList(*doc);
    cmd->Word(false);
    // After the deletion two texts are left, so the new one is the third and goes in at index 3,
    // pushing the figure to 4. A running counter would have captioned it as the fourth.
    ASSERT_EQ(doc->ViewRectList.size(), 5u);
    EXPECT_EQ(ObjU8(doc->ViewRectList[3].caption), "文章3");
    EXPECT_EQ(doc->ViewRectList[3].object, doc->WordList[2].get());
    EXPECT_EQ(ObjU8(doc->ViewRectList[4].caption), "図形1");
    EXPECT_EQ(chosen, 3);
}

// ---- figures ----

TEST_F(Commands, ACancelledNewFigureLeavesNothing) {
    Open(EditorKind::Address);
    // The figure takes its result from the shared object-setting answer. Nothing may remain of the
    // object prepared for the dialog, and the template must not count as changed either.
    dialogs.objectSettingResult = kModalCancel;
    cmd->Figure(false);
    EXPECT_TRUE(doc->FigureList.empty());
    EXPECT_EQ(doc->UndoHistory.GetCount(), 0);
    EXPECT_FALSE(doc->DefaultsChanged);
}

TEST_F(Commands, ANewFigureRewritesTheTemplateAlsoWithoutChanges) {
    Open(EditorKind::Address);
    SetPaper(1000, 1000);
    doc->DefaultFigure->SetFigureKind(fkEllipse);
    doc->DefaultFigure->SetLineColor(0x0000FF);
    cmd->Figure(false);
    ASSERT_EQ(doc->FigureList.size(), 1u);
    EXPECT_EQ(doc->FigureList[0]->FigureKind(), fkEllipse);
    EXPECT_EQ(Str(doc->FigureList[0]->GetLayoutRect()), "50,50,300,300");
    // The scripted dialog changed nothing, yet the template counts as changed: confirming a new
    // figure is enough. This differs from new texts, where only a different direction does it.
    EXPECT_TRUE(doc->DefaultsChanged);
    EXPECT_EQ(doc->UndoHistory.GetCount(), 1);

    dialogs.figureEdit = [](TFigureRect& f) { f.SetFigureKind(fkRhombus); };
    cmd->Figure(false);
    EXPECT_EQ(doc->DefaultFigure->FigureKind(), fkRhombus);
    // The line colour set before the first figure is still there, because each new figure starts
    // from the template and is written back to it whole.
    EXPECT_EQ(doc->DefaultFigure->LineColor(), 0x0000FFu);
}

TEST_F(Commands, EditingAFigureKeepsItsCornerAndCarriesTheStyle) {
    Open(EditorKind::Address);
    auto f1 = std::make_unique<TFigureRect>();
    auto f2 = std::make_unique<TFigureRect>();
    f1->SetLayoutRect({100, 100, 200, 200});
    f2->SetLayoutRect({300, 300, 350, 350});
    TFigureRect *a = f1.get(), *b = f2.get();
    doc->FigureList.push_back(std::move(f1));
    doc->FigureList.push_back(std::move(f2));
    doc->ZOrderList = {a, b};
    // The current figure is the second of the selection, which shows that the command edits the
    // object at the selection index and not the first one selected.
    Select({b, a}, 1);
    dialogs.figureEdit = [](TFigureRect& f) {
        f.SetLayoutRect({0, 0, 40, 30});
        f.SetBack(1);
        f.SetColor1(0x00FF00);
    };
    cmd->Figure(true);
    // Only the size of the dialog's rectangle is used: 40 x 30 is laid at the old corner 100,100.
    // The other selected figure takes the style and keeps its own rectangle.
    EXPECT_EQ(Str(a->GetLayoutRect()), "100,100,140,130");
    EXPECT_EQ(b->Back(), 1);
    EXPECT_EQ(b->Color1(), 0x00FF00u);
    EXPECT_EQ(Str(b->GetLayoutRect()), "300,300,350,350");
    EXPECT_EQ(LastStep()->GetCount(), 2);
    EXPECT_EQ(LastStep()->GetFocus(0), 1);
}

// ---- QR codes ----

TEST_F(Commands, ANewQRCodeGoesTo5050OrTo00WhenItDoesNotFit) {
    // The size of a QR code follows from its contents, so the expected width and height are
    // measured from a separate code with the same text.
    TQRCodeRect probe;
    probe.SetText("https://example.jp/");
    probe.Prepare(false);
    const int w = probe.GetLayoutRect().Width(), h = probe.GetLayoutRect().Height();
    ASSERT_GT(w, 0);
    struct Case {
        int width, height;
        const char* topLeft;
    } cases[] = {{50 + w, 50 + h, "50,50"}, {49 + w, 1000, "0,0"}, {1000, 49 + h, "0,0"}};
    for (const Case& c : cases) {
        Open(EditorKind::Design);
        SetPaper(c.width, c.height);
        dialogs.qrCodeEdit = [](TQRCodeRect& q) { q.SetText("https://example.jp/"); };
        cmd->QRCode(false);
        ASSERT_EQ(doc->QRCodeList.size(), 1u);
        const TRect r = doc->QRCodeList[0]->GetLayoutRect();
        EXPECT_EQ(std::to_string(r.Left) + "," + std::to_string(r.Top), c.topLeft) << c.width << "x" << c.height;
        EXPECT_EQ(r.Width(), w);
        EXPECT_EQ(ObjU8(doc->ViewRectList.back().caption), "QRコード1");
    }
}

// The size and colour answered for the current code reach the other selected one, but each keeps
// its own text. Both are recorded in the same step.
TEST_F(Commands, EditingAQRCodeCarriesSizeAndColoursButNotTheContents) {
    Open(EditorKind::Address);
    auto q1 = std::make_unique<TQRCodeRect>();
    auto q2 = std::make_unique<TQRCodeRect>();
    q1->SetText("a");
    q2->SetText("b");
    TQRCodeRect *a = q1.get(), *b = q2.get();
    doc->QRCodeList.push_back(std::move(q1));
    doc->QRCodeList.push_back(std::move(q2));
    doc->ZOrderList = {a, b};
    Select({a, b}, 0);
    dialogs.qrCodeEdit = [](TQRCodeRect& q) {
        q.SetSize(5);
        q.SetColor(0x0000FF);
        q.SetText("c");
    };
    cmd->QRCode(true);
    EXPECT_EQ(a->Text(), "c");
    EXPECT_EQ(b->Text(), "b");
    EXPECT_EQ(b->Size(), 5);
    EXPECT_EQ(b->Color(), 0x0000FFu);
    EXPECT_EQ(LastStep()->GetCount(), 2);
}

// ---- barcode and additional items ----

TEST_F(Commands, AnUnchangedBarcodeDialogRecordsNothingAndDoesNotRefill) {
    Open(EditorKind::Address);
    // The document's size differs from the dialog's, but the barcode is hidden and stays hidden,
    // so the size difference alone must not count as a change.
    doc->BarcodeSize = 3;
    fills = 0;
    dialogs.additionInfo.barcode = false;
    dialogs.additionInfo.barcodeSize = 0;
    cmd->BarcodeSet();
    EXPECT_EQ(doc->UndoHistory.GetCount(), 0);
    EXPECT_EQ(fills, 0);
    EXPECT_FALSE(doc->Modified);

    dialogs.additionInfo.barcode = true;
    dialogs.additionInfo.barcodeSize = 2;
    cmd->BarcodeSet();
    TBarcodeRect* bar = doc->Barcode(false);
    EXPECT_EQ(bar->Visible(), 1);
    EXPECT_EQ(bar->SizeIndex(), 2);
    // Showing the barcode puts it at the front of the drawing order and makes it the only selected
    // object. The frames are then filled again, once.
    EXPECT_EQ(doc->ZOrderList.front(), bar);
    EXPECT_EQ(doc->Selection, FrameRefs{bar});
    EXPECT_EQ(fills, 1);
    ASSERT_EQ(doc->UndoHistory.GetCount(), 1);
    auto* item = dynamic_cast<TDrawRectUndoData*>(LastStep()->GetItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ListIndex(), 0) << "drawing-order index of a frame coming onto the paper";
    EXPECT_EQ(item->ListIndex2(), 3) << "its FixedFrames index";
}

TEST_F(Commands, BarcodeCommandEnabling) {
    Open(EditorKind::Address);
    EXPECT_TRUE(cmd->BarcodeSetEnabled());
    doc->NoBarcode = 1;
    // Either condition is enough to disable the command: barcodes barred for the document, or two
    // displayed sides.
    EXPECT_FALSE(cmd->BarcodeSetEnabled());
    doc->NoBarcode = 0;
    doc->DisplaySides = 2;
    EXPECT_FALSE(cmd->BarcodeSetEnabled());
}

TEST_F(Commands, TwoItemsAndTheBarcodeShownAreOneStepWithTheBarcodeCurrent) {
    Open(EditorKind::Label, kLabelModeLabel);
    // Item 0 has kind 0 and brings its own text, while item 2 uses the listed kind 5 and needs
    // none. Item 1 stays off, so the frames touched are 3 and 5 of the fixed frames.
    dialogs.additionInfo.items[0] = {true, 0, text::Sjis("電話")};
    dialogs.additionInfo.items[2] = {true, 5, ""};
    dialogs.additionInfo.barcode = true;
    dialogs.additionInfo.barcodeSize = 1;
    cmd->AdditionSet();
    TBarcodeRect* bar = doc->Barcode(false);
    ASSERT_EQ(doc->Selection.size(), 3u);
    // The barcode is handled after the items, so it ends up last in the selection, current, and at
    // the front of the drawing order.
    EXPECT_EQ(doc->Selection[2], bar);
    EXPECT_EQ(doc->SelectionIndex, 2);
    EXPECT_EQ(doc->ZOrderList.front(), bar);
    auto* item0 = dynamic_cast<TAdditionRect*>(doc->FixedFrames[3]);
    EXPECT_EQ(item0->Text(), u"電話");
    EXPECT_EQ(dynamic_cast<TAdditionRect*>(doc->FixedFrames[5])->ItemCode, 5);
    ASSERT_EQ(doc->UndoHistory.GetCount(), 1);
    EXPECT_EQ(LastStep()->GetCount(), 3);
    EXPECT_EQ(fills, 2) << "once for the new document, once for the command";
}

TEST_F(Commands, AdditionItemChangesCountOnlyForTheirKind) {
    struct Case {
        int kind;
        const char* text;
        bool changed;
    } cases[] = {{0, "x", false}, {0, "y", true}, {5, "x", true}};
    for (const Case& c : cases) {
        Open(EditorKind::Label, kLabelModeCard);
        auto* item = dynamic_cast<TAdditionRect*>(doc->FixedFrames[3]);
        // The item starts out visible and in the drawing order, so asking for it to be shown is no
        // change in itself and only the kind and text decide.
        item->SetVisible(1);
        item->ItemCode = 0;
        item->SetText(u"x");
        doc->ZOrderList.insert(doc->ZOrderList.begin(), item);
        EXPECT_EQ(cmd->ApplyAdditionItem(*item, true, c.kind, c.text), c.changed) << c.kind << c.text;
    }
    // A listed kind whose text alone changes is no change.
    auto* item = dynamic_cast<TAdditionRect*>(doc->FixedFrames[4]);
    item->ItemCode = 5;
    EXPECT_FALSE(cmd->ApplyAdditionItem(*item, false, 5, "anything"));
}

// ---- font ----

TEST_F(Commands, AllFramesFontReachesEveryTextFrameAndTextInOneStep) {
    // Runs once with the change-all answer and once without, on a fresh document each time. The
    // selection holds a fixed frame, a picture and one text; the second text is left unselected to
    // tell the two answers apart.
    for (bool all : {true, false}) {
        Open(EditorKind::Address);
        TWordRect& a = AddText({0, 0, 10, 10}, 1);
        TWordRect& b = AddText({0, 0, 10, 10}, 1);
        auto picture = std::make_unique<TIllustRect>();
        doc->ZOrderList.push_back(picture.get());
        TDrawRect* name = doc->FixedFrames[2];
        Select({name, picture.get(), &a}, 0);
        doc->IllustList.push_back(std::move(picture));
        AppFont font = dynamic_cast<TMetaRect*>(name)->Font();
        font.font.setFamily(QString::fromUtf8("ＭＳ ゴシック"));
        dialogs.layoutFont.chosen = font;
        dialogs.layoutFont.changeAll = all;
        ASSERT_TRUE(cmd->FontEnabled());
        cmd->Font();
        const std::string gothic = text::Sjis("ＭＳ ゴシック");
        int frames = 0, changed = 0;
        // Counts the fixed frames that draw text, so that the test does not depend on how many the
        // editor has. The cast leaves out the others, such as the barcode.
        for (TDrawRect* f : doc->FixedFrames)
            if (auto* m = dynamic_cast<TMetaRect*>(f)) {
                ++frames;
                changed += FaceName(m->Font()) == gothic;
            }
        EXPECT_EQ(changed, all ? frames : 1);
        EXPECT_EQ(FaceName(a.Font()), gothic);
        EXPECT_EQ(FaceName(b.Font()) == gothic, all);
        ASSERT_EQ(doc->UndoHistory.GetCount(), 1);
        // With change-all the step holds every text-drawing frame and both texts. Without it, only
        // the selected name frame and the selected text are recorded.
        EXPECT_EQ(LastStep()->GetCount(), all ? frames + 2 : 2) << "no barcode, no picture";
        // The font command changes existing objects only; the template for new texts keeps its own
        // font.
        EXPECT_EQ(doc->DefaultWord->Font().font.family() == QString::fromUtf8("ＭＳ ゴシック"), false);
    }
}

TEST_F(Commands, FontNeedsATextDrawingCurrentObject) {
    Open(EditorKind::Address);
    TBarcodeRect* bar = doc->Barcode(false);
    Select({bar}, 0);
    EXPECT_FALSE(cmd->FontEnabled());
    // The command checks for itself and does not rely on its action being disabled, so calling it
    // directly still opens no dialog.
    cmd->Font();
    EXPECT_TRUE(dialogs.made.empty());
}

// ---- layout details and data format ----

// Which bytes of the record a command took from its dialog's answer.
std::vector<int> TakenBytes(const TDataFormSetting& before, const TDataFormSetting& after, int from, int to) {
    // Lists the offsets, both ends included, at which the records differ. A byte that was copied
    // with an equal value is not seen, so the answers must differ from the defaults wherever
    // copying is to be shown.
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        if (before.Bytes()[std::size_t(i)] != after.Bytes()[std::size_t(i)]) out.push_back(i);
    return out;
}

TEST_F(Commands, DetailTakesTheEditorsBytes) {
    // The address editor takes all the offsets tried up to 100. The label editor leaves out 72,
    // 76, 80 and 98, and the design editor leaves out 68 and 97.
    struct Case {
        EditorKind kind;
        std::vector<int> taken;
    } cases[] = {
        {EditorKind::Address, {60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 97, 98, 99, 100}},
        {EditorKind::Label, {60, 64, 68, 84, 88, 92, 96, 97, 99, 100}},
        {EditorKind::Design, {60, 64, 72, 76, 80, 84, 88, 92, 96, 98, 99, 100}},
    };
    for (const Case& c : cases) {
        Open(c.kind);
        // In the design editor the command works on the sender block, so one has to exist and be
        // selected first. The other editors need no selection.
        if (c.kind == EditorKind::Design) {
            doc->SenderBlock = std::make_unique<TSenderRect>();
            Select({doc->SenderBlock.get()}, 0);
        }
        // Size steps and ratio indexes of 2, every flag 1, and the untouched tail set too.
        TDataFormSetting answer;
        for (int at = 60; at <= 92; at += 4) answer.Bytes()[std::size_t(at)] = 2;
        // Offsets 101 to 107 are set here but appear in none of the expected lists, so copying the
        // whole record would fail the test.
        for (int at = 96; at <= 107; ++at) answer.Bytes()[std::size_t(at)] = 1;
        doc->DataFormSetting = TDataFormSetting();
        dialogs.layoutDetail.detailOut = answer;
        dialogs.layoutDetail.manualLayout = 0;
        dialogs.layoutDetail.out.name = dialogs.layoutDetail.out.pos = true;
        cmd->Detail();
        EXPECT_EQ(TakenBytes(TDataFormSetting(), doc->DataFormSetting, 0, 107), c.taken) << int(c.kind);
        EXPECT_TRUE(doc->Modified);
    }
}

TEST_F(Commands, DataFormatTakesTheEditorsBytes) {
    struct Case {
        EditorKind kind;
        bool sendPosMark, honorifics;
    } cases[] = {{EditorKind::Address, true, true}, {EditorKind::Label, false, true}, {EditorKind::Design, true, false}};
    for (const Case& c : cases) {
        Open(c.kind);
        if (c.kind == EditorKind::Design) {
            doc->SenderBlock = std::make_unique<TSenderRect>();
            Select({doc->SenderBlock.get()}, 0);
        }
        TDataFormSetting answer;
        answer.SetHideTdfkn(1);
        answer.SetVertNumeral(1);
        answer.SetCorpOmit(2);
        answer.SetPosMark(2);
        // The answer holds the same values for every editor, and the two flags in each case say
        // which of them may arrive. The label editor ignores this one; the design editor ignores
        // both honorifics.
        answer.SetSendPosMark(7);
        answer.SetDefHonor(text::Sjis("殿"));
        answer.SetSenderHonor(text::Sjis("宛"));
        doc->DataFormSetting = TDataFormSetting();
        dialogs.dataForm.formatOut = answer;
        cmd->DataForm();
        const TDataFormSetting& d = doc->DataFormSetting;
        EXPECT_EQ(d.HideTdfkn(), 1);
        EXPECT_EQ(d.CorpOmit(), 2);
        EXPECT_EQ(d.PosMark(), 2);
        EXPECT_EQ(d.SendPosMark() == 7, c.sendPosMark) << int(c.kind);
        EXPECT_EQ(d.DefHonor() == text::Sjis("殿"), c.honorifics) << int(c.kind);
        EXPECT_EQ(d.SenderHonor() == text::Sjis("宛"), c.honorifics) << int(c.kind);
        if (c.kind != EditorKind::Design) {
            // This setting goes to the address frames themselves, and to the manual and automatic
            // sets alike, whichever of them is on the paper.
            EXPECT_EQ(doc->ManualFrame<TAddressRect>(1)->VertNumeral(), 1);
            EXPECT_EQ(doc->AutoFrame<TAddressRect>(1)->VertNumeral(), 1);
        } else {
            EXPECT_EQ(doc->SenderBlock->CompactAddress().VertNumeral(), 1);
        }
    }
}

struct Detail : Commands {
    void OpenManualCapable() {
        Open(EditorKind::Address);
        // Acts as the window's placing of frames: the previous set leaves the drawing order and
        // the visible frames of the current set enter it. Frames go in backwards, each at the
        // front, so that they end up in the same order as in FixedFrames.
        doc->Hooks.placeFixedFrames = [](PrintDocument& d, const FrameRefs& old) {
            auto& z = d.ZOrderList;
            for (TDrawRect* f : old) z.erase(std::remove(z.begin(), z.end(), f), z.end());
            for (auto it = d.FixedFrames.rbegin(); it != d.FixedFrames.rend(); ++it)
                if ((*it)->Visible() && !dynamic_cast<TBarcodeRect*>(*it)) z.insert(z.begin(), *it);
        };
        auto& out = dialogs.layoutDetail.out;
        out.pos = out.name = out.corp = out.dptmnt = out.post = true;
        out.address = {true, true, true};
        out.senderPos = out.senderName = out.senderCorp = out.senderDptmnt = out.senderPost = true;
        out.senderAddress = {true, true, true};
        out.senderAddition = {true, true, true, true};
        // Answers with the document's own values, so a test sees only the effects of the ticks and
        // of the layout choice.
        dialogs.layoutDetail.detailOut = doc->DataFormSetting;
    }
};

TEST_F(Detail, AutoToManualEmptiesTheSelectionAndTheHistory) {
    OpenManualCapable();
    SetPaper(1000, 1000);
    dialogs.wordEdit.horizontal = true;
    cmd->Word(false);
    // The step has to exist before the switch; otherwise the empty history below would prove
    // nothing.
    ASSERT_EQ(doc->UndoHistory.GetCount(), 1);
    int layouts = 0;
    doc->Hooks.layoutView = [&](PrintDocument&) { ++layouts; };
    dialogs.layoutDetail.manualLayout = 1;
    cmd->Detail();
    EXPECT_EQ(doc->ManualLayout, 1);
    EXPECT_TRUE(doc->Selection.empty());
    EXPECT_EQ(doc->SelectionIndex, -1);
    EXPECT_EQ(doc->UndoHistory.GetCount(), 0);
    // The fixed frames are now the manual set itself, not copies: the first entry is the very
    // object that ManualFrames owns.
    EXPECT_EQ(doc->FixedFrames.front(), doc->ManualFrames.front().get());
    EXPECT_NE(std::find(doc->ZOrderList.begin(), doc->ZOrderList.end(), doc->ManualFrames[4].get()),
              doc->ZOrderList.end());
    EXPECT_EQ(layouts, 1);
    // The hook above only counts, so the zoom stays at the 0 that the command left for the layout
    // to replace. A test that goes on placing objects after such a switch has to set it again.
    EXPECT_EQ(doc->Zoom, 0);
}

TEST_F(Detail, UntickingTheCompanyLineRemovesItAndRetickingPutsItInFront) {
    OpenManualCapable();
    dialogs.layoutDetail.manualLayout = 1;
    cmd->Detail();
    TDrawRect* company = doc->ManualFrames[4].get();
    // The switch to manual layout left the zoom at 0, so the zoom and the paper are set again
    // before a text is added.
    doc->Zoom = 1;
    SetPaper(1000, 1000);
    dialogs.wordEdit.horizontal = true;
    cmd->Word(false);
    ASSERT_EQ(doc->UndoHistory.GetCount(), 1);

    dialogs.layoutDetail.out.corp = false;
    cmd->Detail();
    EXPECT_EQ(company->Visible(), 0);
    EXPECT_EQ(std::find(doc->ZOrderList.begin(), doc->ZOrderList.end(), company), doc->ZOrderList.end());
    EXPECT_TRUE(doc->Selection.empty());
    EXPECT_EQ(doc->UndoHistory.GetCount(), 0) << "the text's step would replay at a stale index";

    dialogs.layoutDetail.out.corp = true;
    cmd->Detail();
    // The frame comes back at the front of the drawing order and not at the place it had before it
    // was removed.
    EXPECT_EQ(doc->ZOrderList.front(), company);
}

TEST_F(Detail, UnchangedPlacementKeepsTheHistory) {
    OpenManualCapable();
    SetPaper(1000, 1000);
    dialogs.wordEdit.horizontal = true;
    cmd->Word(false);
    cmd->Detail();
    // Running the dialog is not what clears the history; a change in which frames are on the paper
    // is. Here every tick stays on and the layout stays automatic.
    EXPECT_EQ(doc->UndoHistory.GetCount(), 1);
    EXPECT_EQ(doc->Selection.size(), 1u);
}

TEST_F(Detail, ManualFlagsAreWrittenAlsoWhileAutomatic) {
    OpenManualCapable();
    dialogs.layoutDetail.out.post = false;
    dialogs.layoutDetail.out.senderAddition[2] = false;
    cmd->Detail();
    EXPECT_EQ(doc->ManualLayout, 0);
    // Frame 6 follows the postal code tick and frame 19 the third of the sender's additional
    // items. Frame 18, whose tick stayed on, shows that the neighbours are not touched.
    EXPECT_EQ(doc->ManualFrames[6]->Visible(), 0);
    EXPECT_EQ(doc->ManualFrames[19]->Visible(), 0);
    EXPECT_EQ(doc->ManualFrames[18]->Visible(), 1);
}

TEST_F(Commands, AReturnPaperOffersOnlyTheAddresseeAndKeepsTheSenderFlags) {
    Open(EditorKind::Address, kLabelModeLabel, 4);
    dialogs.layoutDetail.out.pos = true;  // every sender answer false
    cmd->Detail();
    EXPECT_TRUE(Logged("SetSides 1"));
    EXPECT_EQ(dialogs.layoutDetail.in.senderName, false) << "not offered";
    // The sender's frames start at index 9. The dialog's false answers for them must not be taken
    // as ticks removed, because on a one-sided paper they were never offered.
    for (std::size_t i = 9; i < doc->ManualFrames.size(); ++i) EXPECT_EQ(doc->ManualFrames[i]->Visible(), 1) << i;
    EXPECT_EQ(doc->ManualFrames[7]->Visible(), 0) << "the addressee name was unticked";
}

TEST_F(Commands, LabelDetailPlacesEveryManualFrameByItsFlag) {
    Open(EditorKind::Label, kLabelModeCard);
    // The document is already manual, so the command has no layout to switch and the placing comes
    // from the ticks alone.
    doc->SetManualLayout(1);
    doc->ZOrderList.clear();  // the auto set is off the paper, nothing of the manual set on it yet
    auto& out = dialogs.layoutDetail.out;
    out.pos = out.name = true;
    dialogs.layoutDetail.manualLayout = 1;
    cmd->Detail();
    EXPECT_TRUE(Logged("SetSides 1"));
    // Frame 7 is the name and frame 0 the postal code. The later frame stands in front, since each
    // one placed goes to the front of the drawing order.
    FrameRefs expected = {doc->ManualFrames[7].get(), doc->ManualFrames[0].get()};
    EXPECT_EQ(doc->ZOrderList, expected) << "postal code and name placed, the unticked and the items not";
    EXPECT_TRUE(doc->Selection.empty());
}

// ---- display settings and natural size ----

TEST(NaturalSize, PictureSizeAtItsResolution) {
    // Sizes come out at 96 units per inch: 600 pixels at 300 dpi give 600 * 96 / 300 = 192 units,
    // and at 72 dpi they give 800.
    const TRect big{0, 0, 5000, 5000};
    struct Case {
        TRect old;
        int dpi;
        TRect printable;
        const char* expected;
    } cases[] = {
        {{10, 20, 30, 40}, 300, big, "10,20,202,116"},
        {{10, 20, 30, 40}, 72, big, "10,20,810,420"},
        {{10, 20, 30, 40}, 0, big, "10,20,810,420"},  // no resolution: 72 dpi
        {{-50, -10, 30, 40}, 300, big, "0,0,192,96"},
        {{0, 0, 1, 1}, 72, {20, 0, 420, 1000}, "0,0,400,200"},  // shrunk to the printable width
        {{0, 0, 1, 1}, 72, {-20, 10, 2000, 110}, "0,0,200,100"},  // to the printable height
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(NaturalPictureRect(c.old, 600, 300, c.dpi, c.printable, 1000, 1000)), c.expected) << c.expected;
}

TEST_F(Commands, NaturalSizeOfTheSelectedPicturesIsOneStep) {
    Open(EditorKind::Design);
    SetPaper(1000, 1000);
    TGraphic graphic;
    graphic.bitmap = Dib::Make(600, 300, 24);
    std::vector<TIllustRect*> pictures;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<TIllustRect>();
        p->SetGraphic(&graphic);
        p->Resolution = 300;
        p->SetLayoutRect({100, 100, 150, 150});
        pictures.push_back(p.get());
        doc->ZOrderList.push_back(p.get());
        doc->IllustList.push_back(std::move(p));
    }
    TWordRect& text = AddText({0, 0, 10, 10}, 1);
    // A picture is selected too, but the text is current, and the command looks at the current
    // object first.
    Select({&text, pictures[1]}, 0);
    cmd->IllustNaturalSize();
    EXPECT_EQ(doc->UndoHistory.GetCount(), 0) << "the current object is no picture";

    Select({&text, pictures[1], pictures[0]}, 1);
    cmd->IllustNaturalSize();
    EXPECT_EQ(Str(pictures[0]->GetLayoutRect()), "100,100,292,196");
    EXPECT_EQ(Str(pictures[1]->GetLayoutRect()), "100,100,292,196");
    ASSERT_EQ(doc->UndoHistory.GetCount(), 1);
    EXPECT_EQ(LastStep()->Kind(), ukRect);
    auto* item = dynamic_cast<TRectUndoData*>(LastStep()->GetItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Str(item->GetRect(0)), "100,100,150,150");
    // The first item belongs to the second picture, which is current. The text was added in front
    // of both pictures, so that picture stands at index 2 of the drawing order; the -1 shows that
    // it is not one of the fixed frames.
    EXPECT_EQ(item->ListIndex(), 2);
    EXPECT_EQ(item->ListIndex2(), -1);
}

TEST_F(Commands, ALatinFontInTextSettingsGivesNewTextsTheJapaneseGothic) {
    Open(EditorKind::Address);
    SetPaper(1000, 1000);
    TWordRect& text = AddText({0, 0, 100, 100}, 1);
    Select({&text}, 0);
    dialogs.wordSettingEdit = [](TWordRect& w) {
        AppFont f = w.Font();
        f.font.setFamily("Arial");
        f.font.setPointSize(20);
        f.font.setBold(true);
        // The character set is what marks the font as Latin. The edited text keeps Arial, while
        // the template takes the Japanese face and character set together with the size, weight
        // and line spacing from the dialog.
        f.charset = kAnsiCharset;
        w.SetFont(f);
        w.SetLayoutRect({0, 0, 60, 40});
        w.SetLineSpace(3);
    };
    cmd->WordSet();
    EXPECT_EQ(FaceName(text.Font()), "Arial");
    EXPECT_EQ(Str(text.GetLayoutRect()), "0,0,60,40");
    const AppFont& def = doc->DefaultWord->Font();
    EXPECT_EQ(FaceName(def), text::Sjis("ＭＳ Ｐゴシック"));
    EXPECT_EQ(def.charset, kShiftJisCharset);
    EXPECT_EQ(def.font.pointSize(), 20);
    EXPECT_TRUE(def.font.bold());
    EXPECT_EQ(doc->DefaultWord->LineSpace(), 3);
    EXPECT_TRUE(doc->DefaultsChanged);

    dialogs.wordEdit.horizontal = true;
    cmd->Word(false);
    EXPECT_EQ(FaceName(doc->WordList.back()->Font()), text::Sjis("ＭＳ Ｐゴシック"));
}

TEST_F(Commands, TextSettingsCarryToSelectedTextsPicturesAndFrames) {
    Open(EditorKind::Address);
    TWordRect& a = AddText({0, 0, 100, 50}, 1);
    TWordRect& b = AddText({200, 200, 300, 250}, 1);
    auto picture = std::make_unique<TIllustRect>();
    TIllustRect* p = picture.get();
    doc->IllustList.push_back(std::move(picture));
    doc->ZOrderList.push_back(p);
    TDrawRect* name = doc->FixedFrames[2];
    TDrawRect* bar = doc->Barcode(false);
    Select({&a, &b, p, name, bar}, 0);
    dialogs.wordSettingEdit = [](TWordRect& w) {
        w.SetHorizontal(0);
        w.SetVHRatio(80);
        w.Frame().SetFrame(1);
    };
    cmd->WordSet();
    EXPECT_EQ(b.Horizontal(), 0);
    // The other text is turned around its own corner, so 100 x 50 becomes 50 x 100 at 200,200. It
    // does not take the rectangle of the edited text.
    EXPECT_EQ(Str(b.GetLayoutRect()), "200,200,250,300");
    EXPECT_EQ(b.VHRatio(), 80);
    EXPECT_EQ(b.Frame().FrameLine(), 1);
    EXPECT_EQ(p->Frame().FrameLine(), 1);
    // The barcode was selected as well but takes no text settings, so it is left out of the step.
    EXPECT_EQ(LastStep()->GetCount(), 4) << "the text, the other text, the picture, the name frame";
}

TEST_F(Commands, PictureSettingsGiveATextThePicturesFrameButNotItsFont) {
    Open(EditorKind::Label);
    auto p1 = std::make_unique<TIllustRect>();
    auto p2 = std::make_unique<TIllustRect>();
    TIllustRect *a = p1.get(), *b = p2.get();
    a->SetLayoutRect({10, 10, 60, 60});
    doc->IllustList.push_back(std::move(p1));
    doc->IllustList.push_back(std::move(p2));
    doc->ZOrderList = {a, b};
    // Added after the drawing order is assigned above, because that assignment would otherwise
    // drop the text from it.
    TWordRect& text = AddText({0, 0, 10, 10}, 1);
    const std::string face = FaceName(text.Font());
    Select({a, b, &text}, 0);
    dialogs.illustEdit = [](TIllustRect& i) {
        i.Frame().SetBack(1);
        i.Frame().SetBackColor(0x00FFFF);
        // The corner is off the paper on purpose. Only the size, 80 x 40, is used, and laid at
        // 10,10 it gives 10,10,90,50.
        i.SetLayoutRect({-90, 5, -10, 45});
    };
    cmd->IllustSet();
    EXPECT_EQ(Str(a->GetLayoutRect()), "10,10,90,50") << "keeps its corner, takes the copy's size";
    EXPECT_EQ(b->Frame().Back(), 1);
    EXPECT_EQ(text.Frame().BackColor(), 0x00FFFFu);
    EXPECT_EQ(FaceName(text.Font()), face);
    EXPECT_EQ(LastStep()->GetCount(), 3);
}

// ---- through the window's actions ----

TEST_F(Commands, TheWindowsActionsRunTheCommands) {
    // The paths are pointed at the temporary folder before the window is built, so it works with
    // the test's files and not with those of the user.
    SetDataPath(folder.path().string());
    G().gUserPath = folder.path().string() + "/";
    EditorServices services;
    services.dialogs = &dialogs;
    services.settingsFile = folder.path() / "Quvarn215.ini";
    // A fixed screen area and a printer that is reported as missing keep the window's behaviour
    // the same on every machine.
    services.workArea = [] { return QRect(0, 0, 1280, 1024); };
    services.hasPrinter = [] { return false; };
    TLayoutForm form(services);
    PrintDocument& d = form.Document();
    QAction* word = form.Action("actWord");
    QAction* edit = form.Action("actWordEdit");
    ASSERT_TRUE(word && edit);
    form.UpdateActions();
    EXPECT_FALSE(word->isEnabled()) << "no document";

    // Makes the window's own document usable directly, without opening a file. The window is not
    // told of this, so the actions have to be updated by hand before they are checked.
    d.LayoutReady = true;
    d.PaperPixelWidth = d.PaperPixelHeight = 1000;
    d.Zoom = 1;
    d.FileName = folder.path() / "名刺.gpl";
    form.UpdateActions();
    ASSERT_TRUE(word->isEnabled());
    EXPECT_FALSE(edit->isVisible());
    dialogs.wordEdit.horizontal = true;
    word->trigger();
    ASSERT_EQ(d.WordList.size(), 1u);
    // The title is read without another update, so the command itself must have caused the window
    // to show the document as modified.
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("宛名印刷 - 名刺 (更新)"));
    form.UpdateActions();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(form.Action("actFont")->isEnabled());
    EXPECT_FALSE(form.Action("actFigureSet")->isVisible());

    // The grid actions decide the snapping of the next text.
    d.Zoom = 0.5;
    form.Action("actGridSmall")->setChecked(true);
    form.Action("actAdjustGrid")->setChecked(true);
    word->trigger();
    // At half zoom the start rectangle is 25,25,150,100 on the screen. Widened to a step of 15 it
    // becomes 15,15,150,105, since 150 already lies on the grid.
    EXPECT_EQ(Str(d.WordList[1]->GetScreenRect()), "15,15,150,105");

    // A barcode shown by its settings becomes current, and the frame chooser says so.
    d.Barcode(false)->SetVisible(0);
    dialogs.additionInfo.barcode = true;
    dialogs.additionInfo.barcodeSize = 0;
    form.UpdateActions();
    ASSERT_TRUE(form.Action("actBarcodeSet")->isEnabled());
    form.Action("actBarcodeSet")->trigger();
    auto* chooser = form.findChild<QComboBox*>("cbxViewRect");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->currentText(), QString::fromUtf8("バーコード"));
}

// ---- the design editor ----

TEST_F(Commands, DesignAdditionsGoBeforeTheSenderBlockAndMakeItWholeAgain) {
    Open(EditorKind::Design);
    SetPaper(1000, 1000);
    int whole = 0;
    // Replaces the commands made by Open. All callbacks but the last are empty here, so the
    // commands have to manage without a grid or a frame chooser.
    cmd = std::make_unique<ObjectCommands>(*doc, dialogs, ObjectCommandView{{}, {}, {}, {}, {}, [&] { ++whole; }});
    doc->SenderBlock = std::make_unique<TSenderRect>();
    doc->SenderBlock->BlockMode = 0;
    doc->ZOrderList.push_back(doc->SenderBlock.get());
    doc->ViewRectList.push_back({text::Sjis("差出人"), doc->SenderBlock.get()});
    dialogs.wordEdit.horizontal = true;
    cmd->Word(false);
    cmd->QRCode(false);
    cmd->Figure(false);
    std::vector<std::string> captions;
    for (const auto& e : doc->ViewRectList) captions.push_back(ObjU8(e.caption));
    // The list is grouped by type and not by time: the figure was added after the QR code but
    // stands before it, and the sender block stays at the end.
    EXPECT_EQ(captions, (std::vector<std::string>{"なし", "文章1", "図形1", "QRコード1", "差出人"}));
    EXPECT_EQ(doc->SenderBlock->BlockMode, 1);
    // The first addition sets the block mode to 1. The next two find it whole already, so the
    // callback does not run again.
    EXPECT_EQ(whole, 1);
}

TEST_F(Commands, TurningATextTurnsASelectedSenderBlock) {
    Open(EditorKind::Design);
    doc->SenderBlock = std::make_unique<TSenderRect>();
    TSenderRect& block = *doc->SenderBlock;
    block.SetHorizontal(0);
    block.SetLayoutRect({100, 100, 200, 400});
    TWordRect& text = AddText({0, 0, 50, 100}, 0);
    doc->ZOrderList.push_back(&block);
    Select({&text, &block}, 0);
    dialogs.wordEdit.horizontal = true;
    cmd->Word(true);
    EXPECT_EQ(block.GetHorizontal(), 1);
    // The block is turned like a text, with the corner kept: 100 x 300 becomes 300 x 100.
    EXPECT_EQ(Str(block.GetBlockLayoutRect()), "100,100,400,200");
    ASSERT_EQ(LastStep()->GetCount(), 2);
    auto* item = dynamic_cast<TDrawRectUndoData*>(LastStep()->GetItem(1));
    ASSERT_NE(item, nullptr);
    // The text was put at the front and the block at the back, so the block has drawing-order
    // index 1. It is not one of the fixed frames, hence the -1.
    EXPECT_EQ(item->ListIndex(), 1);
    EXPECT_EQ(item->ListIndex2(), -1);
}

TEST_F(Commands, DesignDetailSetsTheSenderBlockAndItsTemplateWithoutAnUndoStep) {
    Open(EditorKind::Design);
    SetPaper(1000, 1000);
    dialogs.wordEdit.horizontal = true;
    cmd->Word(false);
    doc->SenderBlock = std::make_unique<TSenderRect>();
    TSenderRect& block = *doc->SenderBlock;
    // The block has a frame so that the check on the template can show that everything but the
    // frame is carried over to it.
    block.Frame().SetFrame(1);
    Select({&block}, 0);
    ASSERT_EQ(block.Compact(), 1);
    auto& out = dialogs.layoutDetail.out;
    out.senderName = out.senderPos = true;
    out.senderAddress = {true, false, false};
    // For the sender block a manual layout means separate parts in place of the compact form. The
    // ticks then decide which parts are visible, and the second address line is left off.
    dialogs.layoutDetail.manualLayout = 1;
    TDataFormSetting answer;
    answer.SetSendNameSize(4);
    dialogs.layoutDetail.detailOut = answer;
    cmd->Detail();
    EXPECT_TRUE(Logged("SetDesignMode 1"));
    EXPECT_EQ(block.Compact(), 0);
    EXPECT_EQ(block.GetAddressVisible(1), 0);
    EXPECT_EQ(block.GetNameVisible(), 1);
    EXPECT_EQ(block.DetailName().SizeStep, 4);
    EXPECT_EQ(doc->DefaultSender->Compact(), 0);
    EXPECT_EQ(doc->DefaultSender->Frame().FrameLine(), 0) << "the template's frame is reset";
    EXPECT_TRUE(doc->DefaultsChanged);
    // The one step comes from the text added at the start. Changing the block's details keeps that
    // history, unlike a change of placement in the address editor.
    EXPECT_EQ(doc->UndoHistory.GetCount(), 1) << "kept, nothing added";

    dialogs.layoutDetail.manualLayout = 0;
    cmd->Detail();
    EXPECT_EQ(block.Compact(), 1);
}

}  // namespace
