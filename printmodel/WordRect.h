// The free text: lines typed by the user, drawn inside a frame with a fixed font size or one
// fitted to the frame, aligned on the paper, optionally wrapped, with line spacing and a
// width-to-height ratio of the characters, in either writing direction.
#pragma once

#include <string>
#include <vector>

#include "printmodel/MetaRect.h"
#include "printmodel/RectFrame.h"

namespace qv {

// Extra space between lines as a fraction of the line height, by line spacing 0 automatic,
// 1 none, 2 narrow, 3 normal, 4 slightly wide, 5 wide.
inline constexpr double LineSpaceFactors[6] = {0, 0, 0.25, 1.0 / 3, 0.5, 1.0};

class TWordRect : public TMetaRect {
public:
    TWordRect();
    TWordRect(const TWordRect&) = delete;
    TWordRect& operator=(const TWordRect&) = delete;

    std::uint8_t GetKind() const override { return dkWord; }
    std::string KindName() const override { return "テキスト枠"; }
    void Assign(const TDrawRect& source) override;
    void Render(TCanvas& canvas, TPoint size) override;
    void ClearContents() override;

    int GetLineCount() const { return int(lines_.size()); }
    void SetLineCount(int count);
    std::u16string GetLine(int index) const;
    void SetLine(int index, const std::u16string& text);
    // 3 x vertical position (0 top, 1 middle, 2 bottom) + horizontal position (0 right, 1 centre,
    // 2 left), as positions on the paper in both writing directions.
    int Align() const { return align_; }
    void SetAlign(int align);
    std::uint8_t Wrap() const { return wrap_; }
    void SetWrap(std::uint8_t wrap);
    int VHRatio() const { return vhRatio_; }
    void SetVHRatio(int ratio);
    std::uint8_t LineSpace() const { return lineSpace_; }
    void SetLineSpace(std::uint8_t space);

    TRectFrame& Frame() { return frame_; }
    const TRectFrame& Frame() const { return frame_; }

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    std::vector<std::u16string> lines_;
    int align_ = 0;
    std::uint8_t wrap_ = 0;
    std::uint8_t lineSpace_ = 0;
    int vhRatio_ = 100;
    TRectFrame frame_;
};

}  // namespace qv
