// One additional item on the address side: a caption and a value on one line (a telephone
// number, a date, a fixed text, one of the sender's contact items).
#pragma once

#include <string>

#include "printmodel/MetaRect.h"

namespace qv {

// The item code of a fixed text, kept in the object and saved with it.
inline constexpr std::uint8_t kAdditionFixedText = 0;
// The code that files before item codes existed stand for (the sender's first contact item).
inline constexpr std::uint8_t kAdditionOldFileCode = 19;

// The code of an item stored by a file of version 103 to 200.
std::uint8_t ConvertOldAdditionCode(std::uint8_t stored);

class TAdditionRect : public TMetaRect {
public:
    TAdditionRect() { SetBaseFontHeight(-21); }

    std::uint8_t GetKind() const override { return dkAddition; }
    std::string KindName() const override { return "付加情報枠"; }
    void Assign(const TDrawRect& source) override;
    void Render(TCanvas& canvas, TPoint size) override;
    void ClearContents() override;
    void RecalcFontHeight() override;

    const std::u16string& Text() const { return text_; }
    void SetText(const std::u16string& text);
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(const std::u16string& caption);

    std::uint8_t ItemCode = 0;
    int SizeStep = 3;

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    std::u16string text_;
    std::u16string caption_;
};

}  // namespace qv
