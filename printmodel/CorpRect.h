// One line of company information (company name, department or post) in a frame of its own, with
// an optional honorific and an optional break into two lines at a full-width blank.
#pragma once

#include <string>

#include "printmodel/MetaRect.h"

namespace qv {

// Cuts line at the full-width blank nearest its middle character (the earlier one on a tie) and
// drops that blank; false, with line whole, when it holds no such blank or a part would be
// shorter than three characters.
bool BreakAtWideBlank(const std::u16string& line, std::u16string& first, std::u16string& second);

class TCorpRect : public TMetaRect {
public:
    TCorpRect() { SetBaseFontHeight(-40); }

    std::uint8_t GetKind() const override { return SenderFlag == 1 ? dkSenderName : dkName; }
    std::string KindName() const override { return "会社名枠"; }
    void Assign(const TDrawRect& source) override;
    void Render(TCanvas& canvas, TPoint size) override;
    void ClearContents() override;
    void RecalcFontHeight() override;

    const std::u16string& Text() const { return text_; }
    void SetText(const std::u16string& text);
    const std::u16string& Honor() const { return honor_; }
    void SetHonor(const std::u16string& honor);
    std::uint8_t CorpBreak() const { return corpBreak_; }
    void SetCorpBreak(std::uint8_t value);

    std::uint8_t ShowHonor = 1;
    std::uint8_t SenderFlag = 0;
    std::uint8_t InSenderBlock = 0;
    int SizeStep = 3;

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    std::u16string text_;
    std::u16string honor_;
    std::uint8_t corpBreak_ = 0;
};

}  // namespace qv
