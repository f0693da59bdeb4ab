// The sender block of a message-side design: one object on the paper holding eighteen child
// texts, of which one of two sets is shown (compact: postal code, address, name, two additional
// items; detailed: every item placed on its own). Each child keeps a rectangle relative to the
// block in a 205 x 205 square, so that the block moves and resizes as a whole, or, in item mode,
// each child moves and the block refits around the children.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "printmodel/AdditionRect.h"
#include "printmodel/AddressRect.h"
#include "printmodel/CorpRect.h"
#include "printmodel/NameRect.h"
#include "printmodel/PosRect.h"
#include "printmodel/RectFrame.h"

namespace qv {

inline constexpr int kSenderSquare = 205;
inline constexpr int kSenderCompactCount = 5;
inline constexpr int kSenderDetailCount = 13;
inline constexpr int kSenderItemCount = kSenderCompactCount + kSenderDetailCount;

// Entry of each child in the relative rectangles: the compact set first, then the detailed set.
enum : int {
    kCompactPos, kCompactAddress, kCompactName, kCompactAddition1, kCompactAddition2,
    kDetailPos, kDetailAddress1, kDetailAddress2, kDetailAddress3, kDetailCompany, kDetailDptmnt1,
    kDetailDptmnt2, kDetailPost, kDetailName, kDetailContact1, kDetailContact2, kDetailContact3, kDetailContact4,
};

// The default relative rectangle of entry for vertical (horizontal false) or horizontal writing.
TRect SenderItemDefault(int entry, bool horizontal);

class TSenderRect : public TDrawRect {
public:
    TSenderRect();
    TSenderRect(const TSenderRect&) = delete;
    TSenderRect& operator=(const TSenderRect&) = delete;

    std::uint8_t GetKind() const override { return dkSender; }
    std::string KindName() const override { return "差出人枠"; }
    void Assign(const TDrawRect& source) override;
    void SetZoom(double zoom) override;
    // Block mode: the block's rectangles. Item mode: the selected child's (the block's while none
    // is selected); setting one moves that child and refits the block, and changes nothing while
    // none is selected.
    TRect GetLayoutRect() const override;
    void SetLayoutRect(const TRect& rect) override;
    TRect GetScreenRect() const override;
    void SetScreenRect(const TRect& rect) override;
    void SetClipSide(std::uint8_t side) override;
    void SetClipPos(int pos) override;
    void DrawScreen(TCanvas& canvas, int dx, int dy) override;
    void DrawPrinter(TCanvas& canvas, int dx, int dy) override;
    void CalcPrinterRect(TPoint offset, bool keepPhysicalOffset) override;
    void Prepare(bool force) override;
    // In item mode the hit child becomes the selected one and moves to the front.
    bool ContainsPoint(int x, int y) const override;
    Qt::CursorShape GetCursor(int x, int y) const override;
    std::uint16_t GetHitZone(int x, int y) const override;

    void ClearContents();
    // A negative index resets every entry of both sets from the defaults of the current direction;
    // an index from 0 resets that entry of the shown set; one past the shown set does nothing.
    void ResetItemRect(int index);
    void RecalcFontHeights();
    std::uint8_t Compact() const { return compact_; }
    void SetCompact(std::uint8_t compact);
    TRect GetBlockScreenRect() const { return TDrawRect::GetScreenRect(); }
    TRect GetBlockLayoutRect() const { return TDrawRect::GetLayoutRect(); }
    const AppFont& GetFont() const { return cPos_.Font(); }
    void SetFont(const AppFont& font);
    std::uint8_t GetHorizontal() const { return cAddress_.Horizontal(); }
    void SetHorizontal(std::uint8_t horizontal);
    std::uint8_t GetUpsideDown() const { return cPos_.UpsideDown(); }
    void SetUpsideDown(std::uint8_t upsideDown);
    void SetScale(int scale);

    // The children.
    TPosRect& CompactPos() { return cPos_; }
    TAddressRect& CompactAddress() { return cAddress_; }
    TNameRect& CompactName() { return cName_; }
    TAdditionRect* GetAddition(int index) { return InRange(index, 2) ? &cAdditions_[std::size_t(index)] : nullptr; }
    TPosRect& DetailPos() { return dPos_; }
    TAddressRect* GetAddress(int index) { return InRange(index, 3) ? &dAddresses_[std::size_t(index)] : nullptr; }
    TCorpRect& DetailCompany() { return dCorps_[0]; }
    TCorpRect* GetDptmnt(int index) { return InRange(index, 2) ? &dCorps_[std::size_t(index) + 1] : nullptr; }
    TCorpRect& DetailPost() { return dCorps_[3]; }
    TNameRect& DetailName() { return dName_; }
    TAdditionRect* GetContact(int index) { return InRange(index, 4) ? &dContacts_[std::size_t(index)] : nullptr; }
    // Child i of the compact (entries 0-4) or detailed set (5-17), in list order.
    TMetaRect& Item(int entry) { return *items_[std::size_t(entry)]; }
    const TMetaRect& Item(int entry) const { return *items_[std::size_t(entry)]; }

    void SetAdditionVisible(int index, std::uint8_t visible);
    std::uint8_t GetPosVisible() const { return dPos_.Visible(); }
    void SetPosVisible(std::uint8_t visible) { SetDetailVisible(kDetailPos, visible); }
    std::uint8_t GetAddressVisible(int index) const { return InRange(index, 3) ? dAddresses_[std::size_t(index)].Visible() : 0; }
    void SetAddressVisible(int index, std::uint8_t visible);
    std::uint8_t GetNameVisible() const { return dName_.Visible(); }
    void SetNameVisible(std::uint8_t visible) { SetDetailVisible(kDetailName, visible); }
    std::uint8_t GetCorpVisible() const { return dCorps_[0].Visible(); }
    void SetCorpVisible(std::uint8_t visible) { SetDetailVisible(kDetailCompany, visible); }
    std::uint8_t GetDptmntVisible(int index) const { return InRange(index, 2) ? dCorps_[std::size_t(index) + 1].Visible() : 0; }
    void SetDptmntVisible(int index, std::uint8_t visible);
    std::uint8_t GetPostVisible() const { return dCorps_[3].Visible(); }
    void SetPostVisible(std::uint8_t visible) { SetDetailVisible(kDetailPost, visible); }
    std::uint8_t GetContactVisible(int index) const { return InRange(index, 4) ? dContacts_[std::size_t(index)].Visible() : 0; }
    void SetContactVisible(int index, std::uint8_t visible);

    // Relative rectangle of an entry (0-17) in the 205 square.
    const TRect& ItemRect(int entry) const { return itemRects_[std::size_t(entry)]; }
    // The children drawn, in drawing and hit-test order.
    const std::vector<TMetaRect*>& VisibleItems() const { return visibleItems_; }
    TMetaRect* SelectedItem() const { return selected_; }
    void SetSelectedItem(TMetaRect* item) { selected_ = item; }
    bool LaidOut() const { return laidOut_ != 0; }

    TRectFrame& Frame() { return frame_; }
    const TRectFrame& Frame() const { return frame_; }

    std::string SenderTitle;  // CP932; empty while no sender is chosen
    std::uint8_t BlockMode = 1;

    // Places the children of the shown set inside content (when their places are out of date) and
    // prepares the visible ones.
    void LayoutItems(const TRect& content, bool force);
    // After a child moved in item mode: the relative rectangles follow the children, and the block
    // encloses the visible ones plus 10 (and the border).
    void RefitBlock();

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    static bool InRange(int index, int count) { return index >= 0 && index < count; }
    bool ShownEntry(int entry) const { return compact_ ? entry < kSenderCompactCount : entry >= kSenderCompactCount; }
    // Whether the child of entry takes part in layout, drawing and hit tests of its set.
    bool Shown(int entry) const;
    void RebuildVisible();
    void SetEntryVisible(int entry, std::uint8_t visible);
    void SetDetailVisible(int entry, std::uint8_t visible) { SetEntryVisible(entry, visible); }
    TRect Content() const;
    int EntryOf(const TMetaRect* item) const;

    TPosRect cPos_;
    TAddressRect cAddress_;
    TNameRect cName_;
    std::array<TAdditionRect, 2> cAdditions_;
    TPosRect dPos_;
    std::array<TAddressRect, 3> dAddresses_;
    std::array<TCorpRect, 4> dCorps_;  // company, department 1 and 2, post
    TNameRect dName_;
    std::array<TAdditionRect, 4> dContacts_;
    std::array<TMetaRect*, kSenderItemCount> items_{};

    std::array<TRect, kSenderItemCount> itemRects_{};
    std::uint8_t laidOut_ = 0;
    std::uint8_t compact_ = 1;
    // Hit tests in item mode select and reorder: the editors ask through the const interface.
    mutable std::vector<TMetaRect*> visibleItems_;
    mutable TMetaRect* selected_ = nullptr;
    TRectFrame frame_;
};

}  // namespace qv
