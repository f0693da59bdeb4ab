/*
 * Sets a caption and a value on one line inside the frame and copies, clears and streams the item.
 * The item code decides who owns the text: a fixed text is copied, kept on clearing and saved,
 * while any other value comes in through SetText and is not stored. Render fits the font across
 * the line first, then along it, and draws nothing when either fit fails.
 */
#include "printmodel/AdditionRect.h"

#include "app/shared/AppSubFont.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"

namespace qv {

// Codes 0 to 2 stay, the others move up by 8 and, if that passes 15, by 3 more: 3 gives 11, 7
// gives 15 and 8 gives 19. No old code turns into 16 to 18.
std::uint8_t ConvertOldAdditionCode(std::uint8_t stored) {
    if (stored <= 2) return stored;
    std::uint8_t code = static_cast<std::uint8_t>(stored + 8);
    if (code > 15) code = static_cast<std::uint8_t>(code + 3);
    return code;
}

void TAdditionRect::Assign(const TDrawRect& source) {
    TMetaRect::Assign(source);
    if (const auto* a = dynamic_cast<const TAdditionRect*>(&source)) {
        ItemCode = a->ItemCode;
        // ItemCode is already the source's here. The caption is not copied for any item.
        if (ItemCode == kAdditionFixedText) text_ = a->text_;
        SizeStep = a->SizeStep;
    }
}

void TAdditionRect::SetText(const std::u16string& text) {
    if (text != text_) Invalidate();
    text_ = text;
}

void TAdditionRect::SetCaption(const std::u16string& caption) {
    if (caption != caption_) Invalidate();
    caption_ = caption;
}

void TAdditionRect::ClearContents() {
    TMetaRect::ClearContents();
    if (ItemCode != kAdditionFixedText) {
        caption_.clear();
        text_.clear();
    }
}

void TAdditionRect::RecalcFontHeight() {
    SetBaseFontHeight(DefaultFontHeight(FontRow::Addition, SizeStep));
    TMetaRect::RecalcFontHeight();
}

void TAdditionRect::Render(TCanvas& canvas, TPoint size) {
    if (text_.empty()) return;
    const auto [horizontal, font, mx, my, along, across] = TextFrame(canvas, size);
    if (along <= 0 || across <= 0) return;
    canvas.SetBkMode(gdi::TRANSPARENT);
    TakeDeviceFont(canvas, font);
    if (!FitFont(canvas, across, canvas.TextHeight(u"一"), false)) return;
    const std::u16string text = caption_.empty() ? text_ : caption_ + u"  " + text_;
    if (!FitFont(canvas, along, canvas.TextWidth(text), false)) return;
    // Measured again, because the fits may have changed the font since the first measurement.
    const int th = canvas.TextHeight(u"一");
    // For vertical text x is the right edge of the column: with across 100 and a height of 40 it
    // lies 70 past the margin, leaving 30 on both sides.
    if (horizontal) DrawTextAt(canvas, size, mx, my + (across - th) / 2, text);
    else DrawTextAt(canvas, size, mx + (across - th) / 2 + th, my, text);
}

void TAdditionRect::ReadFields(StreamReader& reader) {
    TMetaRect::ReadFields(reader);
    const int version = LoadedFileVersion;
    // Before the base stream carried the visibility, it followed the text settings.
    const std::uint8_t visible = version <= 200 ? reader.Byte("表示") : Visible();
    std::uint8_t code = kAdditionOldFileCode;
    if (version >= 103) {
        code = reader.Byte("項目番号");
        if (version <= 200) code = ConvertOldAdditionCode(code);
    }
    // An item that is not a fixed text keeps the text it already has.
    std::u16string text = text_;
    if (code == kAdditionFixedText) text = cp932::ToWide(reader.InvertedString("文字列"));
    const int step = version >= 500 ? reader.Int32("文字サイズ段階") : 3;
    // Stored after the last read, so a read that throws leaves these fields as they were.
    SetVisible(visible);
    ItemCode = code;
    text_ = text;
    SizeStep = step;
}

void TAdditionRect::WriteFields(StreamWriter& writer) const {
    TMetaRect::WriteFields(writer);
    writer.Byte(ItemCode);
    if (ItemCode == kAdditionFixedText) writer.InvertedString(cp932::FromWide(text_));
    writer.Int32(SizeStep);
}

}  // namespace qv
