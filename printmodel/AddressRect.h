// The address of the addressee or the sender: up to three lines set vertically (columns from
// right to left, short digit groups upright) or horizontally, the font shrunk to the frame and
// lines joined when they do not fit or are short.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "printmodel/MetaRect.h"

namespace qv {

// One piece of a vertical address line: kind 0 is set in the vertical font, kind 1 (a short group
// of digits, already half-width) upright in the horizontal font. Length runs along the column,
// thickness across it, in device pixels.
struct TAddressBlock {
    std::uint8_t Kind = 0;
    std::u16string Text;
    int Length = 0;
    int Thickness = 0;
    bool operator==(const TAddressBlock& o) const { return Kind == o.Kind && Text == o.Text; }
};

// The pieces of a line: runs of one to four full-width digits become upright half-width groups
// unless vertNumeral is 1; longer runs and everything else stay vertical.
std::vector<TAddressBlock> SplitAddressBlocks(std::u16string_view line, std::uint8_t vertNumeral);

class TAddressRect : public TMetaRect {
public:
    TAddressRect() { SetBaseFontHeight(-28); }

    std::uint8_t GetKind() const override { return SenderFlag == 1 ? dkSenderAddress : dkAddress; }
    std::string KindName() const override { return "住所枠"; }
    void Assign(const TDrawRect& source) override;
    void Render(TCanvas& canvas, TPoint size) override;
    void ClearContents() override;
    void RecalcFontHeight() override;

    const std::u16string& GetLine(int index) const { return lines_.at(index); }
    void SetLine(int index, const std::u16string& text);
    std::uint8_t VertNumeral() const { return vertNumeral_; }
    void SetVertNumeral(std::uint8_t value);

    std::uint8_t SenderFlag = 0;
    std::uint8_t InSenderBlock = 0;
    int SizeStep = 3;

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    using Line = std::vector<TAddressBlock>;
    void RenderVertical(TCanvas& canvas, TPoint size);
    void RenderHorizontal(TCanvas& canvas, TPoint size);

    std::array<std::u16string, 3> lines_;
    std::uint8_t vertNumeral_ = 0;
};

}  // namespace qv
