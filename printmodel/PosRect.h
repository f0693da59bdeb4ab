// The postal code of the addressee or the sender: seven digits set into the printed code boxes of
// a postcard, or a code with the postal mark or a hyphen set as one centred text.
#pragma once

#include <string>
#include <vector>

#include "printmodel/MetaRect.h"

namespace qv {

// The distance from each code box to the next in 0.1 mm (the last: the seventh box's width), and
// the width of a box.
inline constexpr int PosBoxPitches[7] = {70, 70, 76, 68, 68, 68, 57};
inline constexpr int PosBoxWidth = 57;

// The pitches in device pixels at dpi: one entry per character of a text of count characters,
// 0 beyond the seventh.
std::vector<int> PosBoxAdvances(int count, int dpi);

class TPosRect : public TMetaRect {
public:
    TPosRect() { SetBaseFontHeight(-24); }

    std::uint8_t GetKind() const override { return SenderFlag == 1 ? dkSenderPos : dkPos; }
    std::string KindName() const override { return "郵便番号枠"; }
    void Render(TCanvas& canvas, TPoint size) override;
    void ClearContents() override;
    void RecalcFontHeight() override;

    const std::u16string& PosText() const { return posText_; }
    void SetPosText(const std::u16string& text);

    std::uint8_t SenderFlag = 0;
    std::uint8_t InSenderBlock = 0;

private:
    std::u16string posText_;
};

}  // namespace qv
