/*
 * Places, draws, hit-tests and stores a block of sender texts. itemRects_ holds the children's
 * places relative to the block: LayoutItems turns them into layout rectangles, and RefitBlock goes
 * the other way after a child was moved. Changes to the block, its frame or the shown set clear
 * laidOut_, and the next Prepare or DrawScreen places the children again. visibleItems_ is derived
 * from compact_ and the visibility flags, and its order is also the order of drawing and hit
 * tests. Printing places nothing itself, so Prepare has to come before CalcPrinterRect, and that
 * before DrawPrinter.
 */
#include "printmodel/SenderRect.h"

#include <algorithm>

#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"

namespace qv {
namespace {


// Left, top, right, bottom in the 205 square: vertical writing, then horizontal writing.
constexpr TRect kDefaults[kSenderItemCount][2] = {
    {{107, 0, 205, 20}, {0, 0, 86, 20}},      // compact postal code
    {{136, 23, 200, 193}, {14, 23, 200, 79}},  // compact address
    {{56, 43, 131, 205}, {43, 80, 205, 149}},  // compact name
    {{24, 61, 52, 205}, {47, 153, 205, 181}},  // compact addition 1
    {{0, 61, 28, 205}, {47, 177, 205, 205}},   // compact addition 2
    {{107, 0, 205, 20}, {0, 0, 70, 15}},       // postal code
    {{181, 23, 205, 200}, {15, 15, 192, 37}},  // address 1
    {{164, 47, 186, 200}, {39, 33, 192, 55}},  // address 2
    {{147, 47, 169, 200}, {39, 48, 192, 70}},  // address 3
    {{126, 30, 150, 192}, {25, 65, 187, 87}},  // company
    {{110, 41, 131, 195}, {36, 83, 190, 105}}, // department 1
    {{94, 41, 115, 195}, {36, 98, 190, 120}},  // department 2
    {{69, 25, 91, 50}, {13, 120, 38, 142}},    // post
    {{63, 54, 97, 205}, {42, 115, 192, 147}},  // name
    {{42, 61, 62, 205}, {48, 147, 192, 166}},  // contact 1
    {{28, 61, 48, 205}, {48, 160, 192, 179}},  // contact 2
    {{14, 61, 34, 205}, {48, 174, 192, 193}},  // contact 3
    {{0, 61, 20, 205}, {48, 186, 192, 205}},   // contact 4
};

// The first contact item code of the detailed set's four contacts.
constexpr std::uint8_t kFirstContactCode = 19;

}  // namespace

// The entry indexes the table directly and is not checked, so it must be 0 to 17 and the rows must
// stay in the order of the entry enum.
TRect SenderItemDefault(int entry, bool horizontal) { return kDefaults[entry][horizontal ? 1 : 0]; }

TSenderRect::TSenderRect() {
    // The pointers must follow the entry enum, since Item, itemRects_ and the stored form all go
    // by this index: dCorps_[0] is entry 9, dName_ entry 13. They point into this very object, so
    // a memberwise copy would refer to another block's children.
    items_ = {&cPos_,          &cAddress_,      &cName_,         &cAdditions_[0], &cAdditions_[1], &dPos_,
              &dAddresses_[0], &dAddresses_[1], &dAddresses_[2], &dCorps_[0],     &dCorps_[1],     &dCorps_[2],
              &dCorps_[3],     &dName_,         &dContacts_[0],  &dContacts_[1],  &dContacts_[2],  &dContacts_[3]};
    // The children use the sender's size rows and report the sender kinds.
    for (TPosRect* p : {&cPos_, &dPos_}) p->InSenderBlock = p->SenderFlag = 1;
    for (TAddressRect* a : {&cAddress_, &dAddresses_[0], &dAddresses_[1], &dAddresses_[2]}) a->InSenderBlock = a->SenderFlag = 1;
    for (TNameRect* n : {&cName_, &dName_}) n->InSenderBlock = n->SenderFlag = 1;
    for (TCorpRect& c : dCorps_) c.InSenderBlock = c.SenderFlag = 1;
    // The contacts get codes 19 to 22; Assign and ReadFields may replace them.
    for (std::size_t i = 0; i < dContacts_.size(); ++i) dContacts_[i].ItemCode = std::uint8_t(kFirstContactCode + i);
    RebuildVisible();
    // The border takes room from the content, so a change of the frame makes the children's places
    // stale. The relative rectangles are not filled in here: ResetItemRect(-1), Assign or
    // ReadFields has to do it.
    frame_.OnFrameChange = [this](TRectFrame&) { laidOut_ = 0; };
}

bool TSenderRect::Shown(int entry) const {
    if (!ShownEntry(entry)) return false;
    if (entry < kCompactAddition1) return true;  // postal code, address and name of the compact set
    return Item(entry).Visible() == 1;
}

// Puts the list back into entry order, dropping the order left by hit tests. It does not touch
// selected_, so a caller that may hide the selected child has to deal with that itself.
void TSenderRect::RebuildVisible() {
    visibleItems_.clear();
    for (int e = 0; e < kSenderItemCount; ++e)
        if (Shown(e)) visibleItems_.push_back(items_[std::size_t(e)]);
}

// Gives -1 for a null pointer too, as no entry of items_ is null; WriteFields relies on this when
// nothing is selected.
int TSenderRect::EntryOf(const TMetaRect* item) const {
    for (int e = 0; e < kSenderItemCount; ++e)
        if (items_[std::size_t(e)] == item) return e;
    return -1;
}

void TSenderRect::Assign(const TDrawRect& source) {
    TDrawRect::Assign(source);
    const auto* s = dynamic_cast<const TSenderRect*>(&source);
    // A source of another kind passes on just what the base class copies.
    if (!s) return;
    SenderTitle = s->SenderTitle;
    for (std::size_t i = 0; i < cAdditions_.size(); ++i) cAdditions_[i].Assign(s->cAdditions_[i]);
    for (std::size_t i = 0; i < dContacts_.size(); ++i) dContacts_[i].Assign(s->dContacts_[i]);
    // Entries 5 to 13 take over their visibility flag here, while the additions and contacts above
    // are assigned as whole objects.
    for (int e = kDetailPos; e < kDetailContact1; ++e) Item(e).SetVisible(s->Item(e).Visible());
    compact_ = s->compact_;
    RebuildVisible();
    // The source's selection points at one of its own children, so it cannot be carried over.
    selected_ = nullptr;
    itemRects_ = s->itemRects_;
    SetFont(s->GetFont());
    SetHorizontal(s->GetHorizontal());
    // The copied rectangles are already in the source's orientation.
    for (TMetaRect* item : items_) item->SetUpsideDown(s->GetUpsideDown());
    frame_.Assign(s->frame_);
    laidOut_ = 0;
}

// Hidden children and those of the other set get the zoom too, so they are up to date when they
// are shown later. The other setters that loop over items_ work the same way.
void TSenderRect::SetZoom(double zoom) {
    TDrawRect::SetZoom(zoom);
    for (TMetaRect* item : items_) item->SetZoom(zoom);
}

// Code that means the block itself must call TDrawRect::GetLayoutRect or GetBlockLayoutRect,
// because in item mode this one answers for the selected child.
TRect TSenderRect::GetLayoutRect() const {
    return BlockMode == 0 && selected_ ? selected_->GetLayoutRect() : TDrawRect::GetLayoutRect();
}

TRect TSenderRect::GetScreenRect() const {
    return BlockMode == 0 && selected_ ? selected_->GetScreenRect() : TDrawRect::GetScreenRect();
}

// Moving the block leaves the relative rectangles alone and has the children placed anew; moving a
// child leaves the children in place and recomputes the rectangles and the block.
void TSenderRect::SetLayoutRect(const TRect& rect) {
    if (BlockMode != 0) {
        TDrawRect::SetLayoutRect(rect);
        laidOut_ = 0;
    } else if (selected_) {
        selected_->SetLayoutRect(rect);
        RefitBlock();
    }
}

void TSenderRect::SetScreenRect(const TRect& rect) {
    if (BlockMode != 0) {
        TDrawRect::SetScreenRect(rect);
        laidOut_ = 0;
    } else if (selected_) {
        selected_->SetScreenRect(rect);
        RefitBlock();
    }
}

void TSenderRect::SetClipSide(std::uint8_t side) {
    for (TMetaRect* item : items_) item->SetClipSide(side);
}

void TSenderRect::SetClipPos(int pos) {
    for (TMetaRect* item : items_) item->SetClipPos(pos);
}

TRect TSenderRect::Content() const {
    const TRect block = TDrawRect::GetLayoutRect();
    return frame_.FrameLine() == 1 ? frame_.ContentRect(block, 1.0) : block;
}

// The 205 square is stretched over the content less a margin of 10 on each side. A content 430
// wide gives sx = 2, so an item with Left 107 and Width 98 starts at content.Left + 224 and is 196
// wide. Sizes are rounded on their own, not as the difference of rounded edges, so equal items
// stay equally large.
void TSenderRect::LayoutItems(const TRect& content, bool force) {
    if (!laidOut_) {
        const long double sx = (content.Width() - 20) / (long double)kSenderSquare;
        const long double sy = (content.Height() - 20) / (long double)kSenderSquare;
        for (int e = 0; e < kSenderItemCount; ++e) {
            if (!Shown(e)) continue;
            const TRect& r = itemRects_[std::size_t(e)];
            const int left = content.Left + 10 + RoundHalfAwayInt(r.Left * sx), top = content.Top + 10 + RoundHalfAwayInt(r.Top * sy);
            Item(e).SetLayoutRect({left, top, left + RoundHalfAwayInt(r.Width() * sx), top + RoundHalfAwayInt(r.Height() * sy)});
        }
        laidOut_ = 1;
    }
    // Runs even when the places are current, since the texts may have changed without a move.
    for (TMetaRect* item : visibleItems_) item->Prepare(force);
}

// The inverse of LayoutItems. If the visible children span (30, 40) to (235, 450), fx is 1 and fy
// is 0.5; a child with its top at 240 gets the relative top 100, and the block becomes (20, 30) to
// (245, 460). Placing again from there yields 240. laidOut_ is left alone because the children
// already are where they belong.
void TSenderRect::RefitBlock() {
    if (visibleItems_.empty()) return;
    TRect u = visibleItems_.front()->GetLayoutRect();
    for (const TMetaRect* item : visibleItems_) {
        const TRect r = item->GetLayoutRect();
        u = {std::min(u.Left, r.Left), std::min(u.Top, r.Top), std::max(u.Right, r.Right), std::max(u.Bottom, r.Bottom)};
    }
    // Children without extent give no scale to refit by: the block stays as it is.
    if (u.Width() <= 0 || u.Height() <= 0) return;
    const long double fx = (long double)kSenderSquare / u.Width(), fy = (long double)kSenderSquare / u.Height();
    // Takes in children of the shown set that are hidden by their flag; their rectangle follows
    // their last layout, and SetEntryVisible restores the default when they reappear. The other
    // set's entries keep their places.
    for (int e = 0; e < kSenderItemCount; ++e) {
        if (!ShownEntry(e)) continue;
        const TRect r = Item(e).GetLayoutRect();
        itemRects_[std::size_t(e)] = {RoundHalfAwayInt(fx * (r.Left - u.Left)), RoundHalfAwayInt(fy * (r.Top - u.Top)), RoundHalfAwayInt(fx * (r.Right - u.Left)),
                                      RoundHalfAwayInt(fy * (r.Bottom - u.Top))};
    }
    TRect block{u.Left - 10, u.Top - 10, u.Right + 10, u.Bottom + 10};
    if (frame_.FrameLine() == 1) block = frame_.OuterRect(block);
    // The base version is needed: in item mode the override would pass the block's rectangle to
    // the selected child and come back here without end.
    TDrawRect::SetLayoutRect(block);
}

// With an empty content nothing is placed and laidOut_ stays as it is, so stale places are still
// redone later.
void TSenderRect::Prepare(bool force) {
    const TRect content = Content();
    if (!content.IsEmpty()) LayoutItems(content, force);
}

void TSenderRect::DrawScreen(TCanvas& canvas, int dx, int dy) {
    if (TDrawRect::GetLayoutRect().IsEmpty()) return;
    const TRect s = TDrawRect::GetScreenRect();
    frame_.DrawFrame(canvas, {s.Left + dx, s.Top + dy, s.Right + dx, s.Bottom + dy}, Zoom());
    const TRect content = Content();
    if (content.IsEmpty()) return;
    // Places are refreshed before drawing, so a setter needs to do no more than clear laidOut_.
    LayoutItems(content, false);
    for (TMetaRect* item : visibleItems_) item->DrawScreen(canvas, dx, dy);
}

void TSenderRect::DrawPrinter(TCanvas& canvas, int dx, int dy) {
    const TRect p = PrinterRect();
    if (p.IsEmpty()) return;
    // The frame is scaled from 96 dpi to the printer, a factor of 6.25 at 600 dpi. The children
    // are drawn from their own printer rectangles, not from inner, which just tells whether there
    // is room left.
    const TRect inner = frame_.DrawFrame(canvas, {p.Left + dx, p.Top + dy, p.Right + dx, p.Bottom + dy}, canvas.Caps().dpiY / 96.0);
    if (inner.IsEmpty()) return;
    for (TMetaRect* item : visibleItems_) item->DrawPrinter(canvas, dx, dy);
}

void TSenderRect::CalcPrinterRect(TPoint offset, bool keepPhysicalOffset) {
    TDrawRect::CalcPrinterRect(offset, keepPhysicalOffset);
    // Covers the visible children, so after a child is shown or the set is switched this must run
    // again before printing.
    for (TMetaRect* item : visibleItems_) item->CalcPrinterRect(offset, keepPhysicalOffset);
}

// In item mode this changes state despite being const: a miss clears the selection, and GetCursor
// and GetHitZone answer for whatever the last call selected.
bool TSenderRect::ContainsPoint(int x, int y) const {
    if (BlockMode != 0) return TDrawRect::ContainsPoint(x, y);
    selected_ = nullptr;
    for (auto it = visibleItems_.begin(); it != visibleItems_.end(); ++it) {
        if (!(*it)->ContainsPoint(x, y)) continue;
        selected_ = *it;
        // Moves the hit child to the front and keeps the others in order: A, B, C with a hit on C
        // becomes C, A, B. The loop must end here, as the list has just been reordered.
        std::rotate(visibleItems_.begin(), it, it + 1);
        return true;
    }
    return false;
}

Qt::CursorShape TSenderRect::GetCursor(int x, int y) const {
    if (BlockMode != 0) return TDrawRect::GetCursor(x, y);
    return selected_ ? selected_->GetCursor(x, y) : Qt::ArrowCursor;
}

std::uint16_t TSenderRect::GetHitZone(int x, int y) const {
    if (BlockMode != 0) return TDrawRect::GetHitZone(x, y);
    // With no child selected both bytes of the result say "elsewhere".
    return selected_ ? selected_->GetHitZone(x, y) : std::uint16_t(kZoneElsewhere | (kZoneElsewhere << 8));
}

void TSenderRect::ClearContents() {
    for (TMetaRect* item : items_) item->ClearContents();
}

void TSenderRect::ResetItemRect(int index) {
    const bool horizontal = GetHorizontal() == 1;
    if (index < 0) {
        for (int e = 0; e < kSenderItemCount; ++e) itemRects_[std::size_t(e)] = SenderItemDefault(e, horizontal);
    } else {
        // The index counts within the shown set: 3 is entry 3 in the compact set but entry 8, the
        // third address, in the detailed one.
        const int entry = compact_ ? index : kSenderCompactCount + index;
        if (index >= (compact_ ? kSenderCompactCount : kSenderDetailCount)) return;
        itemRects_[std::size_t(entry)] = SenderItemDefault(entry, horizontal);
    }
    laidOut_ = 0;
}

void TSenderRect::RecalcFontHeights() {
    for (TMetaRect* item : items_) item->RecalcFontHeight();
}

// Both sets keep their relative rectangles, so switching back finds the children at their former
// places.
void TSenderRect::SetCompact(std::uint8_t compact) {
    if (compact == compact_) return;
    compact_ = compact;
    RebuildVisible();
    // A child of the set no longer shown cannot stay selected.
    if (selected_ && std::find(visibleItems_.begin(), visibleItems_.end(), selected_) == visibleItems_.end()) selected_ = nullptr;
    laidOut_ = 0;
}

// GetFont reads the font back from cPos_ alone, so the children have to share one font.
void TSenderRect::SetFont(const AppFont& font) {
    for (TMetaRect* item : items_) item->SetFont(font);
}

// Leaves the relative rectangles as they are; ResetItemRect(-1) afterwards brings the defaults of
// the new direction.
void TSenderRect::SetHorizontal(std::uint8_t horizontal) {
    for (TMetaRect* item : items_) item->SetHorizontal(horizontal);
}

// Turns the square by 180 degrees: {107, 0, 205, 20} becomes {0, 185, 98, 205}. A second turn
// would undo the first, so an unchanged value must return early.
void TSenderRect::SetUpsideDown(std::uint8_t upsideDown) {
    if (upsideDown == GetUpsideDown()) return;
    for (TMetaRect* item : items_) item->SetUpsideDown(upsideDown);
    for (TRect& r : itemRects_)
        r = {kSenderSquare - r.Right, kSenderSquare - r.Bottom, kSenderSquare - r.Left, kSenderSquare - r.Top};
    laidOut_ = 0;
}

void TSenderRect::SetScale(int scale) {
    for (TMetaRect* item : items_) item->SetScale(scale);
}

void TSenderRect::SetEntryVisible(int entry, std::uint8_t visible) {
    TMetaRect& item = Item(entry);
    if (item.Visible() == visible) return;
    item.SetVisible(visible);
    const auto at = std::find(visibleItems_.begin(), visibleItems_.end(), &item);
    if (visible) {
        // Back at its default place: the place of the child's own set, whichever set is shown.
        itemRects_[std::size_t(entry)] = SenderItemDefault(entry, GetHorizontal() == 1);
        // A child shown again goes to the end of the list, not to its entry position, until
        // RebuildVisible runs. For a child of the other set just the flag and the rectangle
        // change.
        if (ShownEntry(entry) && at == visibleItems_.end()) visibleItems_.push_back(&item);
    } else if (at != visibleItems_.end()) {
        visibleItems_.erase(at);
        if (selected_ == &item) selected_ = nullptr;
    }
    laidOut_ = 0;
}

void TSenderRect::SetAdditionVisible(int index, std::uint8_t visible) {
    // The index counts within the group, so 1 here is entry 4. Indexes outside the group are
    // ignored, as in the three setters below.
    if (InRange(index, 2)) SetEntryVisible(kCompactAddition1 + index, visible);
}

void TSenderRect::SetAddressVisible(int index, std::uint8_t visible) {
    if (InRange(index, 3)) SetEntryVisible(kDetailAddress1 + index, visible);
}

void TSenderRect::SetDptmntVisible(int index, std::uint8_t visible) {
    if (InRange(index, 2)) SetEntryVisible(kDetailDptmnt1 + index, visible);
}

void TSenderRect::SetContactVisible(int index, std::uint8_t visible) {
    if (InRange(index, 4)) SetEntryVisible(kDetailContact1 + index, visible);
}

// The reads must follow the order of WriteFields exactly. Versions up to 200 hold just the compact
// set: five rectangles, no visibility flags and no addition codes. Version 200 itself already has
// the upside-down byte, hence the two different version tests.
void TSenderRect::ReadFields(StreamReader& reader) {
    TDrawRect::ReadFields(reader);
    const int version = LoadedFileVersion;
    const bool current = version > 200;
    struct Addition {
        std::uint8_t code = kAdditionFixedText;
        std::u16string text;
        bool hasText = true;
    };
    const std::string title = reader.InvertedString("差出人名");
    std::array<std::uint8_t, kSenderItemCount> visible;
    visible.fill(1);
    std::array<Addition, 6> additions;  // the compact additions, then the contacts
    if (current) {
        for (int e = kCompactAddition1; e < kSenderItemCount; ++e) visible[std::size_t(e)] = reader.Byte("項目の表示");
        for (Addition& a : additions) {
            a.code = reader.Byte("項目番号");
            // A text follows the code just for the fixed-text kind; reading one for another code
            // would shift everything after it.
            a.hasText = a.code == kAdditionFixedText;
            if (a.hasText) a.text = cp932::ToWide(reader.InvertedString("文字列"));
        }
    }
    std::array<TRect, kSenderItemCount> rects{};
    for (int e = 0; e < kSenderCompactCount; ++e) rects[std::size_t(e)] = reader.Rect("項目の位置");
    if (current)
        for (int e = kSenderCompactCount; e < kSenderItemCount; ++e) rects[std::size_t(e)] = reader.Rect("項目の位置");
    const int charset = reader.Int32("文字セット");
    const std::string face = reader.InvertedString("書体名");
    const int points = reader.Int32("文字サイズ");
    const int style = reader.Int32("文字スタイル");
    const TColor color = reader.Color("文字色");
    const std::uint8_t horizontal = reader.Byte("横書き");
    const std::uint8_t blockMode = reader.Byte("一括移動");
    const std::uint8_t compact = current ? reader.Byte("簡易表示") : 1;
    // The older form is one signed byte, so 0xFF becomes -1, meaning no selection.
    const int selectedIndex = current ? reader.Int32("選択項目") : static_cast<std::int8_t>(reader.Byte("選択項目"));
    const TFrameSettings frame = TRectFrame::Read(reader);
    const std::uint8_t upsideDown = version >= 200 ? reader.Byte("上下反転") : 0;

    // Everything is read: the block takes it at once.
    if (!current)
        for (int e = kSenderCompactCount; e < kSenderItemCount; ++e) rects[std::size_t(e)] = SenderItemDefault(e, horizontal == 1);
    SenderTitle = title;
    for (int e = kCompactAddition1; e < kSenderItemCount; ++e) Item(e).SetVisible(visible[std::size_t(e)]);
    if (!current)
        for (TMetaRect* item : items_) item->SetVisible(1);
    // In older data the codes stay at the fixed-text default with an empty text, which clears the
    // six children.
    for (std::size_t i = 0; i < additions.size(); ++i) {
        TAdditionRect& a = i < 2 ? cAdditions_[i] : dContacts_[i - 2];
        a.ItemCode = additions[i].code;
        if (additions[i].hasText) a.SetText(additions[i].text);
    }
    itemRects_ = rects;
    AppFont font;
    SetFontAttrs(&font, charset & 0xFF, face, points, static_cast<unsigned>(style));
    font.color = color;
    SetFont(font);
    SetHorizontal(horizontal);
    BlockMode = blockMode;
    compact_ = compact;
    // Needs the flags and compact_ set above, since both decide what is shown.
    RebuildVisible();
    const int shownCount = compact_ ? kSenderCompactCount : kSenderDetailCount;
    // The stored index counts within the shown set: 4 in the detailed set is entry 9, the company.
    // An index outside the set selects nothing.
    selected_ = selectedIndex >= 0 && selectedIndex < shownCount ? &Item((compact_ ? 0 : kSenderCompactCount) + selectedIndex) : nullptr;
    frame_.Load(frame);
    // The stored rectangles are already in the stored orientation.
    for (TMetaRect* item : items_) item->SetUpsideDown(upsideDown);
    laidOut_ = 0;
}

// Writes the form that ReadFields expects for versions above 200; a field added or moved here
// needs the same change there.
void TSenderRect::WriteFields(StreamWriter& writer) const {
    TDrawRect::WriteFields(writer);
    writer.InvertedString(SenderTitle);
    for (int e = kCompactAddition1; e < kSenderItemCount; ++e) writer.Byte(Item(e).Visible());
    auto addition = [&](const TAdditionRect& a) {
        writer.Byte(a.ItemCode);
        if (a.ItemCode == kAdditionFixedText) writer.InvertedString(cp932::FromWide(a.Text()));
    };
    for (const TAdditionRect& a : cAdditions_) addition(a);
    for (const TAdditionRect& a : dContacts_) addition(a);
    for (const TRect& r : itemRects_) writer.Rect(r);
    const AppFont& font = GetFont();
    writer.Int32(font.charset & 0xFF);
    writer.InvertedString(FaceName(font));
    writer.Int32(font.font.pointSize());
    writer.Int32(static_cast<std::int32_t>(GetFontStyleBits(font.font)));
    writer.Color(font.color);
    writer.Byte(GetHorizontal());
    writer.Byte(BlockMode);
    writer.Byte(compact_);
    const int entry = EntryOf(selected_);
    // The selection is stored relative to the shown set, entry 9 as 4; nothing selected, or a
    // child of the set not shown, is stored as -1.
    const int index = entry < 0 || !ShownEntry(entry) ? -1 : compact_ ? entry : entry - kSenderCompactCount;
    writer.Int32(index);
    frame_.Write(writer);
    writer.Byte(GetUpsideDown());
}

}  // namespace qv
