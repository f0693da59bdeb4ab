// The commands on the fixed frames: the customer barcode and the additional items on and off, the
// fonts of the frames, the layout details and the data format (the design editor's on its sender
// block).
#include "editors/ObjectCommands.h"

#include <algorithm>

#include "platform/text/Cp932Wide.h"
#include "editors/document/UndoReplay.h"

namespace qv {

namespace {

// Byte ranges of the data-format record that a command takes from its dialog.
struct FieldSpan {
    std::size_t offset, width;
};
using Spans = std::vector<FieldSpan>;

// One run over bytes 60 to 100, so the address editor takes the whole detail block, gaps included.
const Spans kDetailAddress = {{60, 41}};
// Bytes 72 to 83 and byte 98 are left out, so a label document keeps its own values there whatever
// the dialog answers.
const Spans kDetailLabel = {{60, 4}, {64, 4}, {68, 4}, {84, 4}, {88, 4}, {92, 4}, {96, 1}, {97, 1}, {99, 1}, {100, 1}};
// Bytes 68 to 71 and byte 97 are left out and stay as the document has them.
const Spans kDetailDesign = {{60, 4}, {64, 4}, {72, 4}, {76, 4}, {80, 4}, {84, 4},
                             {88, 4}, {92, 4}, {96, 1}, {98, 1}, {99, 1}, {100, 1}};
// Bytes 0 to 15 for the address and design editors; the label list stops at byte 11, so bytes 12
// to 15 of a label document never change here.
const Spans kFormatAddress = {{0, 4}, {4, 4}, {8, 4}, {12, 4}};
const Spans kFormatLabel = {{0, 4}, {4, 4}, {8, 4}};

// Copies each range to the same offset in the target and leaves all other bytes alone. Nothing is
// checked against the record's length, so every offset plus width in the tables has to stay within
// it.
void TakeSpans(TDataFormSetting& to, const TDataFormSetting& from, const Spans& spans) {
    for (const FieldSpan& s : spans)
        std::copy_n(from.Bytes().begin() + s.offset, s.width, to.Bytes().begin() + s.offset);
}

// DataForm calls this next to TakeSpans because the honorifics lie outside the format spans.
// DataFormSender does not call it, so a design keeps the honorifics it had.
void TakeHonorifics(TDataFormSetting& to, const TDataFormSetting& from) {
    // Each is cut to its 10 bytes without splitting a double-byte character.
    to.SetDefHonor(from.DefHonor());
    to.SetCorpHonor(from.CorpHonor());
    to.SetPostHonor(from.PostHonor());
    to.SetSenderHonor(from.SenderHonor());
}

}  // namespace

// ---- fixed frames ----

void ObjectCommands::UpdateFramePlacement(TDrawRect& frame, bool shown, bool wasShown) {
    // Without this exit, a frame that was already placed would be inserted into the drawing order
    // a second time.
    if (shown == wasShown) return;
    auto& z = doc_.ZOrderList;
    auto& sel = doc_.Selection;
    if (shown) {
        z.insert(z.begin(), &frame);
        frame.SetZoom(doc_.Zoom);
        // The first frame placed replaces the old selection and later ones join it. Placing two
        // frames gives index 0, then 1, so the index follows the newest frame.
        if (!placedFirst_) {
            sel.clear();
            doc_.SelectionIndex = 0;
            placedFirst_ = true;
        } else {
            ++doc_.SelectionIndex;
        }
        sel.push_back(&frame);
        return;
    }
    // remove with erase does nothing when the frame is not in the list.
    z.erase(std::remove(z.begin(), z.end(), &frame), z.end());
    const auto it = std::find(sel.begin(), sel.end(), &frame);
    if (it == sel.end()) return;
    // The index must keep pointing at the same object after the erase. With index 2, removing
    // position 0 makes it 1, removing position 2 makes it -1 (no current object), and removing a
    // later position leaves it alone.
    const int index = static_cast<int>(it - sel.begin());
    sel.erase(it);
    if (index == doc_.SelectionIndex)
        doc_.SelectionIndex = -1;
    else if (index < doc_.SelectionIndex)
        --doc_.SelectionIndex;
}

// For callers that have already changed the visible flag: the drawing order still shows the old
// state, and a negative ZIndex means the frame is not on the paper. Returns true when the frame
// had to be moved on or off.
bool ObjectCommands::SyncFramePlacement(TDrawRect& frame) {
    const bool placed = ZIndex(&frame) >= 0;
    const bool shown = frame.Visible() != 0;
    if (shown == placed) return false;
    UpdateFramePlacement(frame, shown, placed);
    return true;
}

// Records the frame as it was, then places and flags it. The returned entry number goes to
// RecordAfter once the caller has made its own changes, so those changes must come between the two
// calls.
int ObjectCommands::BeginFrameChange(TDrawRect& frame, bool shown, bool wasShown) {
    if (!doc_.UndoGroup) NewGroup(ukChange);
    // A frame coming onto the paper goes on top.
    doc_.UndoGroup->AddDrawRect(frame, shown && !wasShown ? 0 : ZIndex(&frame), FixedIndex(&frame), 0);
    // Taken right after the add, so it names the entry just appended even when the group already
    // holds others.
    const int item = doc_.UndoGroup->GetCount() - 1;
    UpdateFramePlacement(frame, shown, wasShown);
    frame.SetVisible(shown ? 1 : 0);
    return item;
}

// Closing steps of a command that placed frames: contents are refilled first, then the view's list
// of frames is rebuilt, and only then is the view rectangle synchronised. Both hooks are optional.
void ObjectCommands::FinishFrames() {
    RefillFrames();
    if (doc_.Hooks.rebuildViewRectList) doc_.Hooks.rebuildViewRectList(doc_);
    if (view_.syncViewRect) view_.syncViewRect();
    Finish();
}

// Returns false without recording anything when neither value differs, which lets the caller drop
// an empty undo group.
bool ObjectCommands::ApplyBarcodeSetting(TBarcodeRect& frame, bool shown, int sizeIndex) {
    const bool was = frame.Visible() != 0;
    if (was == shown && frame.SizeIndex() == sizeIndex) return false;
    const int item = BeginFrameChange(frame, shown, was);
    // A size outside 0 to 3 is pulled to the nearest end, so 5 is stored as 3.
    frame.SetSizeIndex(static_cast<std::uint8_t>(std::clamp(sizeIndex, 0, 3)));
    RecordAfter(item, frame);
    return true;
}

// The text counts as a change only for a fixed-text item; for the other kinds the dialog's text is
// ignored. The comparison is made in code page 932 bytes because that is the form the dialog
// returns.
bool ObjectCommands::ApplyAdditionItem(TAdditionRect& item, bool shown, int kind, const std::string& text) {
    const bool was = item.Visible() != 0;
    if (was == shown && kind == item.ItemCode && (kind != kAdditionFixedText || cp932::FromWide(item.Text()) == text))
        return false;
    const int index = BeginFrameChange(item, shown, was);
    item.ItemCode = static_cast<std::uint8_t>(kind);
    // The caption is emptied so that the item is left with the typed text alone.
    if (kind == kAdditionFixedText) {
        item.SetCaption(u"");
        item.SetText(cp932::ToWide(text));
    }
    RecordAfter(index, item);
    return true;
}

// Display side 2 shows only the sender's frames, as the side ranges in Detail show, while the
// barcode belongs to the addressee's.
bool ObjectCommands::BarcodeSetEnabled() const {
    return doc_.Kind() == EditorKind::Address && doc_.LayoutReady && doc_.DisplaySides != 2 && !doc_.NoBarcode;
}

void ObjectCommands::BarcodeSet() {
    if (!BarcodeSetEnabled()) return;
    // The barcode of the active set, manual or automatic; a set may have none.
    TBarcodeRect* barcode = doc_.Barcode(doc_.ManualLayout != 0);
    if (!barcode) return;
    auto dialog = dialogs_.AdditionInfoDialog();
    dialog->SetPaperKind(doc_.PaperFormat.Kind);
    dialog->SetBarcode(barcode->Visible() != 0);
    dialog->SetBarcodeSize(barcode->SizeIndex());
    dialog->SetMaxBarcodeSize(doc_.BarcodeSize);
    if (dialog->Execute() != kModalOk) return;
    const bool shown = dialog->GetBarcode();
    const int size = dialog->GetBarcodeSize();
    // The answers are copied out above because the dialog is destroyed before the document is
    // changed.
    dialog.reset();

    NewGroup(ukChange);
    // Has to come before the placement, which rewrites the selection and its index.
    StoreSelection(0);
    BeginPlacement();
    if (!ApplyBarcodeSetting(*barcode, shown, size)) {
        // Nothing was applied, so the group opened above is discarded and no empty undo step
        // remains.
        doc_.UndoGroup.reset();
        return;
    }
    FinishFrames();
}

namespace {

// The additional-item frames of a label layout (at most four) and the barcode the labels carry.
std::vector<TAdditionRect*> AdditionItems(const PrintDocument& doc) {
    // Collected in the order of the fixed frames. That order is also the item number in the
    // dialog, so ShowAdditionInfo and AdditionSet must both use this list.
    std::vector<TAdditionRect*> items;
    for (TDrawRect* f : doc.FixedFrames)
        if (auto* a = dynamic_cast<TAdditionRect*>(f)) items.push_back(a);
    if (items.size() > 4) items.resize(4);
    return items;
}

// Other label modes yield nullptr, and the callers then neither show nor apply barcode values.
TBarcodeRect* AdditionBarcode(const PrintDocument& doc) {
    return doc.LabelMode == kLabelModeLabel ? doc.Barcode(doc.ManualLayout != 0) : nullptr;
}

}  // namespace

// Fills the dialog from the document without changing the document. AdditionSet later reads the
// answers back under the same item numbers.
void ShowAdditionInfo(const PrintDocument& doc, IAdditionInfoDialog& dialog) {
    const std::vector<TAdditionRect*> items = AdditionItems(doc);
    TBarcodeRect* barcode = AdditionBarcode(doc);
    const std::uint8_t paperKind = doc.PaperKind();
    dialog.SetPaperKind(paperKind);
    dialog.SetDataSource(doc.DisplaySides);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int n = static_cast<int>(i);
        dialog.SetItemChecked(n, items[i]->Visible() != 0);
        dialog.SetItemKind(n, items[i]->ItemCode);
        if (items[i]->ItemCode == kAdditionFixedText) dialog.SetItemText(n, cp932::FromWide(items[i]->Text()));
    }
    if (barcode) {
        dialog.SetBarcode(barcode->Visible() != 0);
        dialog.SetBarcodeSize(barcode->SizeIndex());
    }
    // Only on paper kind 2 does the document's NoBarcode decide whether the barcode can be chosen;
    // on every other kind it is disabled outright.
    if (paperKind == 2) {
        dialog.DisableBarcode(doc.NoBarcode != 0);
        dialog.SetMaxBarcodeSize(doc.BarcodeSize);
    } else {
        dialog.DisableBarcode(true);
    }
}

// Works on all items and the barcode as one undo step. A cancelled dialog leaves before the group
// is opened, and an answer that changes nothing discards it.
void ObjectCommands::AdditionSet() {
    if (doc_.Kind() != EditorKind::Label || !doc_.LayoutReady) return;
    const std::vector<TAdditionRect*> items = AdditionItems(doc_);
    TBarcodeRect* barcode = AdditionBarcode(doc_);
    auto dialog = dialogs_.AdditionInfoDialog();
    ShowAdditionInfo(doc_, *dialog);
    if (dialog->Execute() != kModalOk) return;

    NewGroup(ukChange);
    StoreSelection(0);
    BeginPlacement();
    bool changed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int n = static_cast<int>(i);
        // The |= evaluates its right side every time, so each item is applied even after an
        // earlier one changed. A short-circuiting || with changed on the left would skip the rest.
        changed |= ApplyAdditionItem(*items[i], dialog->GetItemChecked(n), dialog->GetItemKind(n), dialog->GetItemText(n));
    }
    if (barcode) changed |= ApplyBarcodeSetting(*barcode, dialog->GetBarcode(), dialog->GetBarcodeSize());
    // Closed only here, since the loop and the barcode call still read from it.
    dialog.reset();
    if (!changed) {
        doc_.UndoGroup.reset();
        return;
    }
    FinishFrames();
}

// ---- font ----

bool ObjectCommands::FontEnabled() const { return dynamic_cast<TMetaRect*>(Current()) != nullptr; }

// Gives the chosen font to the current object and, depending on the dialog, to all text objects or
// only the selected ones. All of it goes into one undo group.
void ObjectCommands::Font() {
    TDrawRect* current = Current();
    auto* meta = dynamic_cast<TMetaRect*>(current);
    if (!meta) return;
    auto dialog = dialogs_.LayoutFontDialog();
    dialog->SetSampleFont(meta->Font());
    if (dialog->Execute() != kModalOk) return;
    const AppFont font = dialog->GetSampleFont();
    const bool all = dialog->GetChangeAll();
    dialog.reset();

    NewGroup(ukChange);
    StoreSelection(0);
    // Every object goes through Change with the assignment as a callback, so the font must not be
    // set directly beside it.
    auto apply = [&](TMetaRect& object) { Change(object, FixedIndex(&object), [&] { object.SetFont(font); }); };
    // The current object is done first and skipped in both loops below, otherwise it would be
    // changed twice.
    apply(*meta);
    const auto& sel = doc_.Selection;
    auto selected = [&](const TDrawRect* o) { return std::find(sel.begin(), sel.end(), o) != sel.end(); };
    // Only the active set's frames are reached here, and frames without a font, such as those that
    // are not a TMetaRect, are passed over.
    for (TDrawRect* frame : doc_.FixedFrames) {
        auto* m = dynamic_cast<TMetaRect*>(frame);
        if (m && frame != current && (all || selected(frame))) apply(*m);
    }
    for (const auto& text : doc_.WordList)
        if (text.get() != current && (all || selected(text.get()))) apply(*text);
    Finish();
}

// ---- layout details ----

namespace {

// The manual set's frames the detail dialog shows by index: postal code, address lines 1-3,
// company, department, post, name; the address editor's sender frames from 9 on.
enum : std::size_t { kMPos = 0, kMAddress1 = 1, kMCorp = 4, kMDptmnt = 5, kMPost = 6, kMName = 7 };
// These are positions in ManualFrames, so they must follow the order of that set. Address lines
// take 10 to 12 and contact items 17 to 20; index 8 has no name here and the dialog leaves it
// alone.
enum : std::size_t { kMSenderPos = 9, kMSenderAddress1 = 10, kMSenderCorp = 13, kMSenderDptmnt = 14, kMSenderPost = 15,
                     kMSenderName = 16, kMSenderContact1 = 17 };

// An index past the end reads as hidden, and SetFlag ignores it, so the same code serves sets with
// fewer frames.
bool FlagOf(const OwnedFrames& set, std::size_t i) { return i < set.size() && set[i]->Visible() != 0; }
void SetFlag(const OwnedFrames& set, std::size_t i, bool on) {
    if (i < set.size()) set[i]->SetVisible(on ? 1 : 0);
}

}  // namespace

// The selection is dropped first because it may hold frames that are no longer on the paper. The
// view's list is rebuilt before the layout hook runs.
void ObjectCommands::RelayoutAfterPlacement() {
    doc_.Selection.clear();
    doc_.SelectionIndex = -1;
    if (doc_.Hooks.rebuildViewRectList) doc_.Hooks.rebuildViewRectList(doc_);
    doc_.Zoom = 0;
    if (doc_.Hooks.layoutView) doc_.Hooks.layoutView(doc_);
}

namespace {

// The address editor offers the sender's frames only on a paper with room for both sides.
bool OffersSenderFrames(const PrintDocument& doc) {
    // An area count of 4 gives no sender frames and 5 does; a label document never has them here.
    return doc.Kind() != EditorKind::Label && doc.PaperFormat.AutoAreaCount >= 5;
}

}  // namespace

// The flags come from the manual set even while the automatic layout is active, so the dialog
// shows what a switch to manual would bring.
void ShowLayoutDetail(const PrintDocument& doc, ILayoutDetailDialog& dialog) {
    const OwnedFrames& m = doc.ManualFrames;
    dialog.SetPaperKind(doc.PaperKind());
    dialog.SetManualLayout(doc.ManualLayout);
    dialog.SetSides(OffersSenderFrames(doc) ? 0 : 1);
    dialog.SetPosVisible(FlagOf(m, kMPos));
    for (int i = 0; i < 3; ++i) dialog.SetAddressVisible(i, FlagOf(m, kMAddress1 + std::size_t(i)));
    dialog.SetNameVisible(FlagOf(m, kMName));
    dialog.SetCorpVisible(FlagOf(m, kMCorp));
    dialog.SetDptmntVisible(FlagOf(m, kMDptmnt));
    dialog.SetPostVisible(FlagOf(m, kMPost));
    if (OffersSenderFrames(doc)) {
        dialog.SetSenderPosVisible(FlagOf(m, kMSenderPos));
        for (int i = 0; i < 3; ++i) dialog.SetSenderAddressVisible(i, FlagOf(m, kMSenderAddress1 + std::size_t(i)));
        dialog.SetSenderNameVisible(FlagOf(m, kMSenderName));
        dialog.SetSenderCorpVisible(FlagOf(m, kMSenderCorp));
        dialog.SetSenderDptmntVisible(FlagOf(m, kMSenderDptmnt));
        dialog.SetSenderPostVisible(FlagOf(m, kMSenderPost));
        for (int i = 0; i < 4; ++i) dialog.SetSenderAdditionVisible(i, FlagOf(m, kMSenderContact1 + std::size_t(i)));
    }
    dialog.SetLayoutDetail(doc.DataFormSetting);
}

// Applies the record and the flags first, then either brings the paper in line with the flags or
// switches the layout. It opens no undo group of its own.
void ObjectCommands::Detail() {
    if (!doc_.LayoutReady) return;
    if (doc_.Kind() == EditorKind::Design) {
        DetailSender();
        return;
    }
    const bool label = doc_.Kind() == EditorKind::Label;
    const bool senderFrames = OffersSenderFrames(doc_);
    const OwnedFrames& m = doc_.ManualFrames;

    auto dialog = dialogs_.LayoutDetailDialog();
    ShowLayoutDetail(doc_, *dialog);
    if (dialog->Execute() != kModalOk) return;

    // Starting from the current record means that bytes the dialog does not write keep their
    // values.
    TDataFormSetting answer = doc_.DataFormSetting;
    dialog->GetLayoutDetail(answer);
    TakeSpans(doc_.DataFormSetting, answer, label ? kDetailLabel : kDetailAddress);
    doc_.ApplyDataFormToFrames();

    // Only flags change here. The drawing order is adjusted further down, where SyncFramePlacement
    // compares the two.
    SetFlag(m, kMPos, dialog->GetPosVisible());
    for (int i = 0; i < 3; ++i) SetFlag(m, kMAddress1 + std::size_t(i), dialog->GetAddressVisible(i));
    SetFlag(m, kMName, dialog->GetNameVisible());
    SetFlag(m, kMCorp, dialog->GetCorpVisible());
    SetFlag(m, kMDptmnt, dialog->GetDptmntVisible());
    SetFlag(m, kMPost, dialog->GetPostVisible());
    // When the sender's frames were not offered, the dialog was never given their state, so their
    // flags must not be overwritten from it.
    if (senderFrames) {
        SetFlag(m, kMSenderPos, dialog->GetSenderPosVisible());
        for (int i = 0; i < 3; ++i) SetFlag(m, kMSenderAddress1 + std::size_t(i), dialog->GetSenderAddressVisible(i));
        SetFlag(m, kMSenderName, dialog->GetSenderNameVisible());
        SetFlag(m, kMSenderCorp, dialog->GetSenderCorpVisible());
        SetFlag(m, kMSenderDptmnt, dialog->GetSenderDptmntVisible());
        SetFlag(m, kMSenderPost, dialog->GetSenderPostVisible());
        for (int i = 0; i < 4; ++i) SetFlag(m, kMSenderContact1 + std::size_t(i), dialog->GetSenderAdditionVisible(i));
    }
    const std::uint8_t choice = dialog->ManualLayout() ? 1 : 0;
    dialog.reset();

    if (choice == doc_.ManualLayout) {
        for (TDrawRect* f : doc_.FixedFrames)
            if (auto* meta = dynamic_cast<TMetaRect*>(f)) meta->RecalcFontHeight();
        bool placementChanged = false;
        // The flags belong to the manual set, so under the automatic layout nothing on the paper
        // has to move.
        if (doc_.ManualLayout) {
            BeginPlacement();
            const std::size_t n = m.size();
            std::size_t from = 0, to = n;
            if (!label) {
                // The first nine frames are the addressee's and the barcode, the rest the sender's.
                const bool addressee = doc_.DisplaySides == 0 || doc_.DisplaySides == 1;
                const bool sender = doc_.DisplaySides == 0 || doc_.DisplaySides == 2;
                // With 21 frames, side 2 gives the range 9 to 21, side 1 gives 0 to 9 and side 0
                // gives all. The min keeps the range inside a shorter set.
                from = addressee ? 0 : std::min<std::size_t>(9, n);
                to = sender ? n : std::min<std::size_t>(9, n);
            }
            for (std::size_t i = from; i < to; ++i) placementChanged |= SyncFramePlacement(*m[i]);
        }
        if (placementChanged) {
            RelayoutAfterPlacement();
            // Frames came onto or left the paper: older steps would replay at stale drawing-order
            // indexes.
            doc_.UndoHistory.Clear();
        }
        RefillFrames();
    } else {
        // The active set itself is exchanged here, so the undo history is cleared in any case, not
        // only when a flag moved a frame.
        doc_.SetManualLayout(choice);
        RefillFrames();
        doc_.UndoHistory.Clear();
        RelayoutAfterPlacement();
    }
    MarkModified();
    Repaint();
}

// The design editor's form of Detail, working on the parts of the sender block instead of the
// manual frames.
void ObjectCommands::DetailSender() {
    TSenderRect* block = doc_.SenderBlock.get();
    if (!block) return;
    auto dialog = dialogs_.LayoutDetailDialog();
    dialog->SetDesignMode(true);
    // Compact is the opposite of the dialog's manual layout: a compact block is shown as layout 0.
    dialog->SetManualLayout(block->Compact() ? 0 : 1);
    dialog->SetSides(2);
    dialog->SetSenderPosVisible(block->GetPosVisible() != 0);
    for (int i = 0; i < 3; ++i) dialog->SetSenderAddressVisible(i, block->GetAddressVisible(i) != 0);
    dialog->SetSenderNameVisible(block->GetNameVisible() != 0);
    dialog->SetSenderCorpVisible(block->GetCorpVisible() != 0);
    dialog->SetSenderDptmntVisible(block->GetDptmntVisible(0) != 0);
    dialog->SetSenderPostVisible(block->GetPostVisible() != 0);
    for (int i = 0; i < 4; ++i) dialog->SetSenderAdditionVisible(i, block->GetContactVisible(i) != 0);
    dialog->SetLayoutDetail(doc_.DataFormSetting);
    if (dialog->Execute() != kModalOk) return;

    TDataFormSetting answer = doc_.DataFormSetting;
    dialog->GetLayoutDetail(answer);
    TDataFormSetting& d = doc_.DataFormSetting;
    TakeSpans(d, answer, kDetailDesign);

    // One size step serves the name, company, departments and post, in the compact and the
    // detailed form alike, so that both agree after a switch.
    const int nameSize = d.SendNameSize();
    block->CompactName().SizeStep = nameSize;
    block->DetailName().SizeStep = nameSize;
    block->DetailCompany().SizeStep = nameSize;
    for (int i = 0; i < 2; ++i) block->GetDptmnt(i)->SizeStep = nameSize;
    block->DetailPost().SizeStep = nameSize;
    block->CompactAddress().SizeStep = d.SendAddressSize();
    for (int i = 0; i < 3; ++i) block->GetAddress(i)->SizeStep = d.SendAddressSize();
    for (int i = 0; i < 2; ++i) block->GetAddition(i)->SizeStep = d.SendAdditionSize();
    for (int i = 0; i < 4; ++i) block->GetContact(i)->SizeStep = d.SendAdditionSize();
    // The stored value is the number of tenths taken off: 0 gives 1.0 and 3 gives 0.7.
    block->CompactName().SetCorpRatio((10 - d.CorpRatio()) / 10.0);
    block->CompactName().SetDptmntRatio((10 - d.DptmntRatio()) / 10.0);
    block->CompactName().SetPostRatio((10 - d.PostRatio()) / 10.0);

    // Must be read before Compact is cleared on the next line, or the comparison below would
    // always find a manual block.
    const bool wasManual = block->Compact() == 0;
    block->SetCompact(0);
    block->SetPosVisible(dialog->GetSenderPosVisible() ? 1 : 0);
    for (int i = 0; i < 3; ++i) block->SetAddressVisible(i, dialog->GetSenderAddressVisible(i) ? 1 : 0);
    block->SetNameVisible(dialog->GetSenderNameVisible() ? 1 : 0);
    block->SetCorpVisible(dialog->GetSenderCorpVisible() ? 1 : 0);
    block->SetDptmntVisible(0, dialog->GetSenderDptmntVisible() ? 1 : 0);
    block->SetPostVisible(dialog->GetSenderPostVisible() ? 1 : 0);
    for (int i = 0; i < 4; ++i) block->SetContactVisible(i, dialog->GetSenderAdditionVisible(i) ? 1 : 0);
    const bool manual = dialog->ManualLayout() != 0;
    dialog.reset();
    // Skipped only when the block was manual and stays so, which keeps its selected item. A block
    // that stays compact must come through here too, because Compact was cleared above.
    if (manual != wasManual || !manual) {
        block->SetCompact(manual ? 0 : 1);
        block->SetSelectedItem(nullptr);
    }
    // Comes after the size steps, ratios and the final compact state, all of which are set by
    // then.
    block->RecalcFontHeights();
    // The edited block also becomes the default sender. The frame is reset on that copy, so the
    // block on the paper keeps its own.
    doc_.DefaultSender->Assign(*block);
    doc_.DefaultSender->Frame().Reset();
    doc_.DefaultsChanged = true;
    // Without a sender title the frames are not refilled, and the block keeps its present
    // contents.
    if (!block->SenderTitle.empty()) RefillFrames();
    MarkModified();
    Repaint();
}

// ---- data format ----

void ShowDataFormat(const PrintDocument& doc, IDataFormDialog& dialog) {
    dialog.SetDataFormat(doc.DataFormSetting);
    dialog.SetPaperKind(doc.PaperKind());
}

// Takes the number format and honorifics from the dialog, then passes the numeral style on to the
// address frames.
void ObjectCommands::DataForm() {
    if (!doc_.LayoutReady) return;
    if (doc_.Kind() == EditorKind::Design) {
        DataFormSender();
        return;
    }
    auto dialog = dialogs_.DataFormDialog();
    ShowDataFormat(doc_, *dialog);
    if (dialog->Execute() != kModalOk) return;
    TDataFormSetting answer = doc_.DataFormSetting;
    dialog->GetDataFormat(answer);
    dialog.reset();
    TDataFormSetting& d = doc_.DataFormSetting;
    TakeSpans(d, answer, doc_.Kind() == EditorKind::Label ? kFormatLabel : kFormatAddress);
    TakeHonorifics(d, answer);
    // Both sets are updated, not just the active one, so a later layout switch finds the same
    // numeral style.
    for (OwnedFrames* set : {&doc_.AutoFrames, &doc_.ManualFrames})
        for (auto& f : *set)
            if (auto* a = dynamic_cast<TAddressRect*>(f.get())) a->SetVertNumeral(d.VertNumeral());
    FramesChanged();
}

// Unlike DetailSender, this needs the sender block to be the current object and otherwise does
// nothing.
void ObjectCommands::DataFormSender() {
    TSenderRect* block = doc_.SenderBlock.get();
    if (!block || Current() != block) return;
    auto dialog = dialogs_.DataFormDialog();
    dialog->SetDataFormat(doc_.DataFormSetting);
    dialog->SetDesignMode(true);
    if (dialog->Execute() != kModalOk) return;
    TDataFormSetting answer = doc_.DataFormSetting;
    dialog->GetDataFormat(answer);
    dialog.reset();
    TDataFormSetting& d = doc_.DataFormSetting;
    TakeSpans(d, answer, kFormatAddress);
    // The compact address and the three detailed lines all get the style, whichever form is
    // showing.
    block->CompactAddress().SetVertNumeral(d.VertNumeral());
    for (int i = 0; i < 3; ++i) block->GetAddress(i)->SetVertNumeral(d.VertNumeral());
    FramesChanged();
}

}  // namespace qv
