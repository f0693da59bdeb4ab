// The picture object of the print layouts: a BMP or JPEG picture stretched into its rectangle,
// with an optional frame and background, mirrored or turned by the user, and optionally cut out
// by one of the program's mask shapes or drawn without one transparent colour.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <QImage>
#include <QRect>

#include "printmodel/DrawRect.h"
#include "printmodel/MetafileEx.h"
#include "printmodel/PictureData.h"
#include "printmodel/RectFrame.h"

namespace qv {

// The colour value of "no colour".
inline constexpr TColor clNone = 0x1FFFFFFF;

// The program-wide list of mask files: a mask index is a position in it. The editors fill it with
// the mask files that exist and clear it when they go.
void AddIllustMaskFile(const std::filesystem::path& file);
void ClearIllustMaskFiles();
int IllustMaskFileCount();
// The file of a mask index; empty outside the list.
std::filesystem::path IllustMaskFile(int index);

class TIllustRect : public TDrawRect {
public:
    TIllustRect();
    TIllustRect(const TIllustRect&) = delete;
    TIllustRect& operator=(const TIllustRect&) = delete;

    std::uint8_t GetKind() const override { return dkIllust; }
    std::string KindName() const override { return "イラスト枠"; }
    void Assign(const TDrawRect& source) override;
    void SetZoom(double zoom) override;
    // The mask moves and scales with the object.
    void SetLayoutRect(const TRect& rect) override;
    void SetScreenRect(const TRect& rect) override;
    void DrawScreen(TCanvas& canvas, int dx, int dy) override;
    void DrawPrinter(TCanvas& canvas, int dx, int dy) override;
    void CalcPrinterRect(TPoint offset, bool keepPhysicalOffset) override;

    // Takes a copy of the picture (none empties it); the transparent colour is cleared and the
    // orientation starts afresh; the mask stays.
    void SetGraphic(const TGraphic* graphic);
    // The same, taking graphic over instead of copying it.
    void SetGraphic(TGraphic&& graphic);
    const Dib& GetBitmap() const { return data_.Picture(); }
    const TPictureData& Data() const { return data_; }
    // Direction 0 top to bottom, 1 left to right; kind 0 counter-clockwise, 1 clockwise, 2 half.
    void Flip(int direction);
    void Rotate(int kind);

    int MaskIndex() const { return maskIndex_; }
    void SetMaskIndex(int index);
    const TMetafileEx* MaskShape() const { return maskShape_.get(); }
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor color);
    const TRect& MaskRect() const { return maskRect_; }
    const TRect& MaskScreenRect() const { return maskScreenRect_; }
    const TRect& MaskPrinterRect() const { return maskPrinterRect_; }
    // rect: the mask in screen pixels (the settings dialog's preview).
    void SetMaskRect(const TRect& rect);
    std::uint16_t GetMaskHitZone(int x, int y) const;
    Qt::CursorShape GetMaskCursor(int x, int y) const;
    std::uint8_t Smooth() const { return smooth_; }
    void SetSmooth(std::uint8_t smooth);
    // The picture resampled for the printer, while a print run lasts.
    const std::optional<Dib>& PrintPicture() const { return printPicture_; }
    // The part of the picture's rectangle on the screen (relative to the room inside the frame)
    // for which a screen picture is kept; empty when none is.
    QRect ScreenPicturePart() const { return screenCache_ ? screenCache_->part : QRect(); }
    void EndPrint() { printPicture_.reset(); }

    TRectFrame& Frame() { return frame_; }
    const TRectFrame& Frame() const { return frame_; }

    int Resolution = 0;
    std::uint8_t LimitedPrinter = 0;  // print cut-outs and transparency by clipping; not saved
    std::uint8_t MaskTurned = 0;      // the screen turns the mask shape by a half turn

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    void DropScreenCache() { screenCache_.reset(); }
    void FreeMask();
    bool HasCutOut() const { return maskShape_ != nullptr || transparentColor_ != clNone; }
    // Draws picture into inner as the printer gets it (and the screen a picture without its
    // transparent colour): plain, inside the mask at maskRect (relative to inner), or without the
    // transparent colour.
    void DrawPicture(TCanvas& canvas, const Dib& picture, const QRect& inner, const QRect& maskRect, bool clipped) const;
    // The screen picture for the part of inner that shows, made anew unless the kept one covers it.
    const QImage& ScreenPictureFor(const QRect& inner, const QRect& shown, QRect& at);
    void MoveMask(long double sx, long double sy, TPoint oldTopLeft, bool scale);

    TPictureData data_;
    int maskIndex_ = -1;
    std::unique_ptr<TMetafileEx> maskShape_;
    TRect maskRect_, maskScreenRect_, maskPrinterRect_;
    TColor transparentColor_ = clNone;
    std::uint8_t smooth_ = 0;
    std::optional<Dib> printPicture_;
    // The picture resampled to the size of the room inside the frame, made only for the part of
    // that room which showed (a picture enlarged to a frame far larger than the screen costs what
    // the screen shows, not what the frame holds), converted for painting once.
    struct ScreenPicture {
        QSize inner;
        QRect part;  // relative to the room's top-left corner
        QImage image;
    };
    std::optional<ScreenPicture> screenCache_;
    TRectFrame frame_;
};

}  // namespace qv
