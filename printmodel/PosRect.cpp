/*
 * Draws a postal code either as digits spaced to the printed boxes or, when it holds a postal mark
 * or a hyphen, as one centred line. For the boxes, the pitches in 0.1 mm become device pixels and
 * are then scaled so that all seven span the object's width. The font is fitted to the width
 * before the height, and positions are measured after both.
 */
#include "printmodel/PosRect.h"

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"

namespace qv {
namespace {


const std::u16string kMeasure = u"一";

}  // namespace

// At 600 dpi the third pitch, 76, gives 179.53 and so 180 pixels. A negative count gives an empty
// vector.
std::vector<int> PosBoxAdvances(int count, int dpi) {
    std::vector<int> advances(std::max(count, 0), 0);
    for (int i = 0; i < count && i < 7; ++i) advances[i] = RoundHalfAwayInt(PosBoxPitches[i] / 254.0L * dpi);
    return advances;
}

void TPosRect::SetPosText(const std::u16string& text) {
    if (text != posText_) Invalidate();
    posText_ = text;
}

void TPosRect::ClearContents() {
    TMetaRect::ClearContents();
    posText_.clear();
}

void TPosRect::RecalcFontHeight() {
    SetBaseFontHeight(SenderFlag == 1 && InSenderBlock == 0 ? DefaultFontHeight(FontRow::PosSender, 3)
                                                             : DefaultFontHeight(FontRow::PosAddressee, 3));
    TMetaRect::RecalcFontHeight();
}

void TPosRect::Render(TCanvas& canvas, TPoint size) {
    if (posText_.empty()) return;
    AppFont font = Font();
    MakeHorizontalFont(font);
    canvas.SetBkMode(gdi::TRANSPARENT);
    const int W = size.X, H = size.Y;
    // The size test comes first, so a text shorter than four characters is not indexed at 3.
    const bool oneText = posText_[0] == u'〒' || (posText_.size() >= 4 && posText_[3] == u'-');
    TakeDeviceFont(canvas, font);
    if (oneText) {
        if (!FitFont(canvas, W, canvas.TextWidth(posText_), false)) return;
        if (!FitFont(canvas, H, canvas.TextHeight(kMeasure), false)) return;
        const int x = (W - canvas.TextWidth(posText_)) / 2;
        const int y = (H - canvas.TextHeight(kMeasure)) / 2;
        DrawTextAt(canvas, size, x, y, posText_);
        return;
    }
    const int dpi = canvas.Caps().dpiX;
    std::vector<int> advances = PosBoxAdvances(int(posText_.size()), dpi);
    // All seven pitches are summed even for a shorter text, so the scale f depends on the width
    // and not on how many digits are typed.
    int total = 0;
    for (int i = 0; i < 7; ++i) total += RoundHalfAwayInt(PosBoxPitches[i] / 254.0L * dpi);
    const long double f = (long double)W / total;
    for (int& a : advances) a = RoundHalfAwayInt(a * f);
    const std::u16string first = posText_.substr(0, 1);
    const int inner = RoundHalfAwayInt(dpi * ((PosBoxWidth - 18) / 254.0L) * f);
    if (!FitFont(canvas, inner, canvas.TextWidth(first), true)) return;
    if (!FitFont(canvas, H, canvas.TextHeight(kMeasure), false)) return;
    // The first digit is centred in its box, and the advances carry the same offset to the others.
    const int x = (W - RoundHalfAwayInt(total * f)) / 2 + (RoundHalfAwayInt(dpi * (PosBoxWidth / 254.0L) * f) - canvas.TextWidth(first)) / 2;
    const int y = (H - canvas.TextHeight(kMeasure)) / 2;
    DrawTextAt(canvas, size, x, y, posText_, advances.data());
}

}  // namespace qv
