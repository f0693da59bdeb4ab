/*
 * Exercises copy, paste, delete and the object commands on whole editor documents and replays
 * their undo actions in both directions. The fixture builds a document per editor kind, puts
 * objects on it and selects them; a test then runs a command or builds an undo action by hand,
 * calls UndoExecute and compares the result with a Snapshot taken earlier. Selection is not part
 * of a Snapshot, so tests check it separately. The fixture's refill hook counts its calls and can
 * clear the history during a replay, which shows whether the replay survives that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/shared/AppSubFont.h"
#include "platform/text/Cp932Wide.h"
#include "editors/EditorClipboard.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/document/EditorPaper.h"
#include "printdialogs/core/LytPrtRules.h"
#include "editors/ObjectCommands.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"
#include "editors/document/UndoReplay.h"

namespace {

using namespace qv;

// The document as a file would keep it: every placed object's kind and stream in drawing order,
// each free object's place in its own list, every fixed frame's print flag and stream, the data
// format. Written without touching the document.
std::string Snapshot(const PrintDocument& d) {
    // Pointers are left out on purpose: an object that undo makes anew has another address, yet
    // must compare equal when its kind, stream and places are the same.
    TStream s;
    for (const TDrawRect* o : d.ZOrderList) {
        StreamWriter(s).Byte(o->GetKind());
        o->SaveToStream(s);
    }
    std::string out = s.Bytes() + "|";
    for (std::uint8_t k = dkIllust; k <= dkQRCode; ++k)
        for (int i = 0; i < FreeListSize(d, k); ++i) out += std::to_string(ZIndexOf(d, FreeListAt(d, k, i))) + ",";
    out += "|";
    for (const TDrawRect* f : d.FixedFrames) {
        TStream fs;
        f->SaveToStream(fs);
        out += std::to_string(f->Visible()) + fs.Bytes();
    }
    // Taken as raw bytes, so a difference in any byte of the record shows up in the comparison.
    out.append(reinterpret_cast<const char*>(&d.DataFormSetting), sizeof d.DataFormSetting);
    return out;
}

// Members are built before the constructor body and destroyed after the destructor body, so the
// folder exists whenever the global paths point at it. Resetting at both ends keeps one test's
// settings from reaching the next.
struct Documents : ::testing::Test {
    Documents() {
        ResetGlobals();
        G().gExePath = folder.path().string();
        G().gUserPath = folder.path().string() + "/";
    }
    ~Documents() override { ResetGlobals(); }

    // An editor's document on a postcard with seven auto areas (both sides shown).
    std::unique_ptr<PrintDocument> Make(EditorKind kind) {
        auto d = std::make_unique<PrintDocument>(kind);
        if (kind == EditorKind::Label) d->CreateFixedFrames();
        TPaperFormat p{};
        p.Kind = kind == EditorKind::Label ? kPaperLabel : kPaperPostcard;
        p.Width = 1000;
        p.Height = 1480;
        p.AutoAreaCount = 7;
        // Each area is 60 wide and 30 high, 10 further right and 40 lower than the one before:
        // area 0 is {20, 10, 80, 40}, area 1 {30, 50, 90, 80}. The step down exceeds the height,
        // so no two overlap.
        for (int i = 0; i < 13; ++i) p.AutoAreas[i] = {20 + 10 * i, 10 + 40 * i, 80 + 10 * i, 40 + 40 * i};
        d->PaperFormat = p;
        if (kind == EditorKind::Design) {
            d->DesignPaper.Width = p.Width;
            d->DesignPaper.Height = p.Height;
        }
        d->DisplaySides = kind == EditorKind::Address ? AddressDisplaySides(p, false) : 1;
        d->Loading = true;
        d->SetManualLayout(0);
        d->Loading = false;
        d->InitNewLayout();
        d->Zoom = 1;
        // Stands in for the real refill. It captures the fixture, so a document must not outlive
        // it; the documents here are locals of the test bodies and go first.
        d->Hooks.fillFrames = [this](PrintDocument& doc) {
            ++refills;
            if (clearOnRefill) ClearUndoHistory(doc);
        };
        InstallUndoReplay(*d);
        return d;
    }

    // The document takes ownership and the returned pointer is a plain view, invalid once the
    // object is deleted. The drawing list is filled here by hand: z is the place in ZOrderList, 0
    // being the front, and must not exceed the list's current size.
    template <class T>
    T* AddFree(PrintDocument& d, TRect r, int z = 0) {
        auto o = std::make_unique<T>();
        o->SetZoom(d.Zoom);
        o->SetLayoutRect(r);
        T* p = static_cast<T*>(InsertFreeObject(d, std::move(o), -1));
        d.ZOrderList.insert(d.ZOrderList.begin() + z, p);
        return p;
    }
    // Writes the selection straight into the document with no check, so a test can also select
    // frames that a command will refuse. current is an index into the given objects, not into the
    // drawing list.
    static void Select(PrintDocument& d, std::initializer_list<TDrawRect*> objects, int current = 0) {
        d.Selection.assign(objects.begin(), objects.end());
        d.SelectionIndex = current;
    }

    ScopedLayoutGlobals layoutGlobals{0, 1480};
    TempDir folder;
    ScriptedMessageBox boxes;
    FixedTextMetrics metrics;
    // Refers to metrics, so it has to be declared after it: members are destroyed in reverse
    // order, and this one must let go first. The same holds for usePrinter and printer.
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    int refills = 0;
    bool clearOnRefill = false;
};

// ---- copy and paste ----

TEST_F(Documents, PicturesCopiedInOneEditorArePastedInAnother) {
    auto address = Make(EditorKind::Address);
    TIllustRect* a = AddFree<TIllustRect>(*address, {50, 60, 100, 90});
    TIllustRect* b = AddFree<TIllustRect>(*address, {80, 40, 120, 70});
    Select(*address, {a, b});
    EXPECT_TRUE(CopyEnabled(*address));
    EXPECT_FALSE(PasteEnabled(*address));
    CopyObjects(*address);
    EXPECT_TRUE(PasteEnabled(*address));

    auto design = Make(EditorKind::Design);
    // With one picture already in the list, the pasted ones land at 1 and 2, which shows that
    // paste adds to the list instead of replacing it.
    AddFree<TIllustRect>(*design, {0, 0, 10, 10});
    ASSERT_TRUE(PasteObjects(*design));
    ASSERT_EQ(design->IllustList.size(), 3u);
    TDrawRect* first = design->IllustList[1].get();
    TDrawRect* second = design->IllustList[2].get();
    // The group's corner is the smallest left and top of both pictures, (50, 40). Taking it off
    // moves {50, 60, 100, 90} to {0, 20, 50, 50} and {80, 40, 120, 70} to {30, 0, 70, 30}, so
    // their distance is kept.
    EXPECT_EQ(first->GetLayoutRect(), (TRect{0, 20, 50, 50}));  // the group's corner on the paper's
    EXPECT_EQ(second->GetLayoutRect(), (TRect{30, 0, 70, 30}));
    EXPECT_EQ(design->ZOrderList[0], second);  // the last pasted in front
    EXPECT_EQ(design->ZOrderList[1], first);
    EXPECT_EQ(design->Selection, (FrameRefs{first, second}));
    EXPECT_EQ(design->SelectionIndex, 0);

    // Again: two more, independent, numbered after the others.
    ASSERT_TRUE(PasteObjects(*design));
    ASSERT_EQ(design->IllustList.size(), 5u);
    EXPECT_NE(design->IllustList[3].get(), first);
    EXPECT_EQ(FreeListIndex(*design, design->Selection[0]), 3);
    design->IllustList[3]->SetLayoutRect({200, 200, 250, 230});
    EXPECT_EQ(first->GetLayoutRect(), (TRect{0, 20, 50, 50}));

    // Undo of a paste empties the selection; redo selects the pasted ones, the first current.
    ASSERT_TRUE(UndoExecute(*design, false));
    EXPECT_EQ(design->IllustList.size(), 3u);
    EXPECT_TRUE(design->Selection.empty());
    EXPECT_EQ(design->SelectionIndex, -1);
    ASSERT_TRUE(UndoExecute(*design, true));
    EXPECT_EQ(design->IllustList.size(), 5u);
    EXPECT_EQ(design->Selection.size(), 2u);
    EXPECT_EQ(design->SelectionIndex, 0);
    // Looked up in the list again, since the undo took the pasted objects out of it and earlier
    // pointers may no longer hold.
    EXPECT_EQ(design->Selection[0], design->IllustList[3].get());
    EXPECT_EQ(design->ZOrderList[0], design->IllustList[4].get());
}

TEST_F(Documents, OnlyFreeObjectsAreCopied) {
    auto address = Make(EditorKind::Address);
    Select(*address, {address->FixedFrames[0]});
    EXPECT_FALSE(CopyEnabled(*address));
    CopyObjects(*address);
    EXPECT_TRUE(PasteEnabled(*address));  // the clipboard exists, empty
    // A paste with nothing to insert reports false and leaves no history entry, so there is no
    // undo step that does nothing.
    EXPECT_FALSE(PasteObjects(*address));
    EXPECT_EQ(address->UndoHistory.GetCount(), 0);
}

// ---- delete ----

TEST_F(Documents, DeleteInTheAddressEditorsAutoLayout) {
    auto d = Make(EditorKind::Address);
    TBarcodeRect* barcode = d->Barcode(false);
    barcode->SetVisible(1);
    d->ZOrderList.insert(d->ZOrderList.begin() + 1, barcode);
    const std::string before = Snapshot(*d);

    Select(*d, {d->FixedFrames[0]});
    EXPECT_FALSE(DeleteEnabled(*d));  // the postal code stays in auto layout
    EXPECT_FALSE(DeleteObjects(*d));

    Select(*d, {barcode});
    EXPECT_TRUE(DeleteEnabled(*d));
    ASSERT_TRUE(DeleteObjects(*d));
    // Unlike a free object, the barcode is not destroyed: deleting clears its print flag and takes
    // it off the drawing list, so the pointer stays good for the checks after undo and redo.
    EXPECT_EQ(barcode->Visible(), 0);
    EXPECT_EQ(ZIndexOf(*d, barcode), -1);
    ASSERT_TRUE(UndoExecute(*d, false));
    EXPECT_EQ(ZIndexOf(*d, barcode), 1);
    EXPECT_EQ(barcode->Visible(), 1);
    EXPECT_EQ(Snapshot(*d), before);
    ASSERT_TRUE(UndoExecute(*d, true));
    EXPECT_EQ(barcode->Visible(), 0);
    EXPECT_EQ(ZIndexOf(*d, barcode), -1);

    // A text and the auto name frame: only the text goes.
    TWordRect* text = AddFree<TWordRect>(*d, {10, 10, 60, 30});
    TDrawRect* name = d->FixedFrames[2];
    Select(*d, {text, name}, 0);
    ASSERT_TRUE(DeleteObjects(*d));
    EXPECT_TRUE(d->WordList.empty());
    // The text was current at index 0. With it gone the list closes up, and index 0 now means the
    // name frame; the text pointer must not be used from here on.
    EXPECT_EQ(d->Selection, (FrameRefs{name}));
    EXPECT_EQ(d->SelectionIndex, 0);
}

TEST_F(Documents, DeletedPictureComesBackTheSameEachTime) {
    auto d = Make(EditorKind::Address);
    AddFree<TIllustRect>(*d, {5, 5, 30, 30}, 2);
    TIllustRect* picture = AddFree<TIllustRect>(*d, {40, 50, 90, 80}, 4);
    // Inserting at the front pushes the picture from drawing place 4 to 5. Undo has to restore
    // that place as well as the one in IllustList, and Snapshot records both.
    AddFree<TIllustRect>(*d, {7, 7, 20, 20}, 0);
    picture->SetVisible(1);
    const std::string before = Snapshot(*d);
    Select(*d, {picture});
    ASSERT_TRUE(DeleteObjects(*d));
    const std::string after = Snapshot(*d);
    EXPECT_EQ(d->IllustList.size(), 2u);
    // The second round shows that a replay does not use up what the action stores. The picture
    // pointer is not touched here, because the delete removed the object it named.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(UndoExecute(*d, false));
        EXPECT_EQ(Snapshot(*d), before) << round;
        EXPECT_EQ(d->Selection.size(), 1u);
        ASSERT_TRUE(UndoExecute(*d, true));
        EXPECT_EQ(Snapshot(*d), after) << round;
    }
}

TEST_F(Documents, LabelEditorHidesAdditionalItemsAndShowsThemAgain) {
    auto d = Make(EditorKind::Label);
    TDrawRect* item = d->FixedFrames[3];
    ASSERT_EQ(item->GetKind(), dkAddition);
    item->SetVisible(1);
    d->ZOrderList.insert(d->ZOrderList.begin(), item);
    const std::string before = Snapshot(*d);
    // One deletable object is enough to enable the command. The item is hidden and leaves the
    // selection, while the other fixed frame stays selected.
    Select(*d, {item, d->FixedFrames[0]});
    EXPECT_TRUE(DeleteEnabled(*d));
    ASSERT_TRUE(DeleteObjects(*d));
    EXPECT_EQ(item->Visible(), 0);
    EXPECT_EQ(d->Selection, (FrameRefs{d->FixedFrames[0]}));
    ASSERT_TRUE(UndoExecute(*d, false));
    EXPECT_EQ(Snapshot(*d), before);
}

// ---- the sender frames and the refill ----

TEST_F(Documents, HiddenSenderFramesComeBackAndAreRefilled) {
    auto d = Make(EditorKind::Address);
    ASSERT_EQ(d->DisplaySides, 0);
    for (std::size_t i : {4u, 5u, 6u}) d->FixedFrames[i]->SetVisible(1);
    const std::string before = Snapshot(*d);
    Select(*d, {d->FixedFrames[0]});
    // Hidden as the sender command does: each frame recorded printed, then taken off the paper.
    auto action = std::make_unique<TUndoDatas>(ukDelete);
    // Side 0 of an action is the state before the change and side 1 the state after it; undo goes
    // back to side 0, redo to side 1.
    StoreSelection(*d, *action, 0);
    for (int i : {6, 5, 4}) {
        TDrawRect* f = d->FixedFrames[std::size_t(i)];
        // Each place is read after the earlier frames have left the list, so the old order returns
        // when the last frame taken off goes back first. The frame must still be on the drawing
        // list here, as the erase below uses the place unchecked.
        const int z = ZIndexOf(*d, f);
        action->AddDrawRect(*f, z, i, 0);
        d->ZOrderList.erase(d->ZOrderList.begin() + z);
        f->SetVisible(0);
    }
    StoreSelection(*d, *action, 1);
    d->UndoHistory.Add(std::move(action));
    // Set after the action is already in the history. Undo is expected to bring both back along
    // with the frames.
    d->DisplaySides = 1;
    d->SenderChecked = false;

    // The hook then runs in the middle of the undo. Were the actions dropped at once, the stored
    // selection would be gone before it was read; the restored selection and the empty history
    // together show that the clearing waits.
    clearOnRefill = true;  // a refill that asks for the history to be cleared
    ASSERT_TRUE(UndoExecute(*d, false));
    EXPECT_EQ(Snapshot(*d), before);
    EXPECT_EQ(d->DisplaySides, 0);
    EXPECT_TRUE(d->SenderChecked);
    EXPECT_EQ(refills, 1);
    EXPECT_FALSE(d->RefillPending);
    EXPECT_EQ(d->Selection, (FrameRefs{d->FixedFrames[0]}));  // the stored selection, read in time
    EXPECT_EQ(d->UndoHistory.GetCount(), 0);                    // cleared once the replay was over
}

TEST_F(Documents, AHandMadeDataFormChangeRestoresTheWholeRecord) {
    auto d = Make(EditorKind::Address);
    TDataFormSetting changed = d->DataFormSetting;
    // Fills the whole record with one pattern, so a byte that undo or redo fails to copy stands
    // out, whichever field it belongs to.
    std::memset(static_cast<void*>(&changed), 0x5A, sizeof changed);
    const TDataFormSetting original = d->DataFormSetting;
    auto item = std::make_unique<TDataFormUndoData>();
    item->SetDataForm(original, 0);
    item->SetDataForm(changed, 1);
    auto action = std::make_unique<TUndoDatas>(ukChange);
    action->AddItem(std::move(item));
    d->UndoHistory.Add(std::move(action));
    d->DataFormSetting = changed;
    ASSERT_TRUE(UndoExecute(*d, false));
    // Pins the size of the record, so adding or removing a field that changes it stops the build
    // here.
    static_assert(sizeof(TDataFormSetting) == 108);
    EXPECT_EQ(std::memcmp(&d->DataFormSetting, &original, sizeof original), 0);
    EXPECT_EQ(refills, 1);
    ASSERT_TRUE(UndoExecute(*d, true));
    EXPECT_EQ(std::memcmp(&d->DataFormSetting, &changed, sizeof changed), 0);
}

TEST_F(Documents, ADeletedSenderBlockIsMadeAgainAndRefilled) {
    auto d = Make(EditorKind::Design);
    auto block = std::make_unique<TSenderRect>();
    AppFont f;
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(u"ＭＳ 明朝"), 12, 0);
    block->SetFont(f);
    block->ResetItemRect(-1);
    block->SetZoom(1);
    block->SetLayoutRect({100, 100, 325, 325});
    // The document owns the block through SenderBlock, while the drawing list holds a bare
    // pointer. The figures go in around it, giving figure, block, figure, so the block must return
    // to place 1 and not just to an end.
    d->SenderBlock = std::move(block);
    AddFree<TFigureRect>(*d, {1, 1, 20, 20});
    d->ZOrderList.insert(d->ZOrderList.begin() + 1, d->SenderBlock.get());
    AddFree<TFigureRect>(*d, {1, 1, 30, 30}, 2);
    const std::string before = Snapshot(*d);
    Select(*d, {d->SenderBlock.get()});
    EXPECT_TRUE(DeleteEnabled(*d));
    ASSERT_TRUE(DeleteObjects(*d));
    EXPECT_EQ(d->SenderBlock, nullptr);
    EXPECT_EQ(d->ZOrderList.size(), 2u);
    ASSERT_TRUE(UndoExecute(*d, false));
    ASSERT_NE(d->SenderBlock, nullptr);
    EXPECT_EQ(d->ZOrderList[1], d->SenderBlock.get());
    EXPECT_EQ(Snapshot(*d), before);
    EXPECT_EQ(refills, 1);
    // Compared with the block's present address: the delete emptied SenderBlock, so the undo had
    // to make another object and select that one.
    EXPECT_EQ(d->Selection, (FrameRefs{d->SenderBlock.get()}));
}

// ---- what the object commands record ----

TEST_F(Documents, NewAndChangedObjectsAreUndoneAndRedoneStepByStep) {
    auto d = Make(EditorKind::Address);
    ScriptedEditorDialogs dialogs;
    ObjectCommands commands(*d, dialogs);
    // Entry 0 is the untouched document and entry n the document after command n. Undoing the
    // third command must therefore give entry 2, and redoing the first entry 1.
    std::vector<std::string> states = {Snapshot(*d)};
    commands.Figure(false);
    states.push_back(Snapshot(*d));
    // Plays the user's part in the figure dialog; the command calls it with the figure being
    // edited, and each assignment replaces the one before.
    dialogs.figureEdit = [](TFigureRect& f) { f.SetFigureKind(fkRhombus); };
    commands.Figure(false);
    states.push_back(Snapshot(*d));
    dialogs.figureEdit = [](TFigureRect& f) { f.SetFigureKind(fkEllipse); };
    commands.Figure(true);  // the current one edited again
    states.push_back(Snapshot(*d));
    ASSERT_EQ(d->UndoHistory.GetCount(), 3);
    for (int i = 2; i >= 0; --i) {
        ASSERT_TRUE(UndoExecute(*d, false)) << i;
        EXPECT_EQ(Snapshot(*d), states[std::size_t(i)]) << i;
    }
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(UndoExecute(*d, true)) << i;
        EXPECT_EQ(Snapshot(*d), states[std::size_t(i)]) << i;
    }
}

// ---- histories that no longer fit ----

TEST_F(Documents, AHistoryThatDoesNotFitIsClearedInsteadOfReplayed) {
    struct Case {
        const char* name;
        // Built per document, since some actions need its current list size or its picture. Each
        // holds one index or object that does not match the document.
        std::function<std::unique_ptr<TUndoDatas>(PrintDocument&)> make;
    } cases[] = {
        {"stale drawing place", [](PrintDocument& d) {
             auto a = std::make_unique<TUndoDatas>(ukRect);
             // Three past the list's size, a place that could be left over from a document with
             // more objects.
             a->AddRect({1, 1, 20, 20}, static_cast<int>(d.ZOrderList.size()) + 3, -1, 0);
             return a;
         }},
        {"no such fixed frame", [](PrintDocument&) {
             auto a = std::make_unique<TUndoDatas>(ukRect);
             a->AddRect({1, 1, 20, 20}, -1, 99, 0);
             return a;
         }},
        {"order move out of range", [](PrintDocument&) {
             auto a = std::make_unique<TUndoDatas>(ukZOrder);
             a->AddZOrder(ZOrderMove{.oldIndex = 0, .newIndex = 40}, 0);
             return a;
         }},
        {"picture going away is not the one there", [](PrintDocument& d) {
             auto a = std::make_unique<TUndoDatas>(ukAdd);  // undo takes it away
             // Stored on side 1 alone, the object exists after the change and not before, so undo
             // must remove it. The picture itself was added at drawing place 0.
             a->AddDrawRect(*d.IllustList[0], 1, 0, 1);         // but place 1 holds a fixed frame
             return a;
         }},
        {"selection out of range", [](PrintDocument&) {
             auto a = std::make_unique<TUndoDatas>(ukZOrder);
             a->SetSelCount(0, 1);
             // Side 0, first selected object, index 57; the count of one set above makes room for
             // it.
             a->SetSel(0, 0, 57);
             return a;
         }},
    };
    for (const Case& c : cases) {
        auto d = Make(EditorKind::Address);
        TIllustRect* picture = AddFree<TIllustRect>(*d, {5, 5, 30, 30}, 0);
        d->UndoHistory.Add(c.make(*d));
        // Something must be selected beforehand, or the check for an empty selection would pass
        // without the replay having done anything.
        Select(*d, {picture});
        const std::string before = Snapshot(*d);
        EXPECT_FALSE(UndoExecute(*d, false)) << c.name;
        EXPECT_EQ(d->UndoHistory.GetCount(), 0) << c.name;
        EXPECT_TRUE(d->Selection.empty()) << c.name;
        EXPECT_EQ(d->SelectionIndex, -1) << c.name;
        // The misfit has to be found before anything is changed: a replay that stopped halfway
        // would leave a different snapshot.
        EXPECT_EQ(Snapshot(*d), before) << c.name;
    }
}

}  // namespace
