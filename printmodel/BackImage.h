// The background of a message-side design: nothing, a picture fitted into the area, centred or
// tiled at its physical size, one colour, or a gradation of two colours. It lies below every
// drawing object and is not one of them: rendered once for the screen into a bitmap of the shown
// area, and computed again at the printer's resolution for printing.
#pragma once

#include <optional>

#include <QImage>

#include "platform/stream/LayoutStream.h"
#include "printmodel/PictureData.h"

namespace qv {

class TCanvas;

enum : std::uint8_t { kBackNone, kBackFitted, kBackCentred, kBackTiled, kBackColor, kBackGradient };

class TBackImage : public IStreamSnapshot {
public:
    void Clear();
    void Assign(const TBackImage& source);
    // True when the background shows nothing: no kind, a picture kind without a picture, white as
    // the one colour, or a gradation of white to white. Zoom and area do not matter.
    bool IsEmpty() const;

    TPoint PaperSize() const { return paperSize_; }
    void SetPaperSize(TPoint size);  // 0.1 mm
    const TRect& Area() const { return area_; }
    void SetRect(const TRect& area);  // layout units
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    std::uint8_t Kind() const { return kind_; }
    void SetKind(std::uint8_t kind);
    // Takes a copy of the picture (turned by a half turn when upside down), resolution 72; a kind
    // without a picture becomes the fitted picture.
    void SetGraphic(const TGraphic* graphic);
    const TPictureData& Data() const { return data_; }
    int Resolution() const { return resolution_; }
    void SetResolution(int dpi);
    TColor Color1() const { return color1_; }
    void SetColor1(TColor color);
    TColor Color2() const { return color2_; }
    void SetColor2(TColor color);
    int Angle() const { return angle_; }
    void SetAngle(int angle);
    // Direction 0 top to bottom, 1 left to right; kind 0 counter-clockwise, 1 clockwise, 2 half.
    void Flip(int direction);
    void Rotate(int kind);

    // The screen: rendered when forced or out of date; drawn with the paper's top-left corner at (x, y).
    void Prepare(bool force);
    void Draw(TCanvas& canvas, int x, int y);
    const QImage& ScreenBitmap() const { return screen_; }
    TPoint ScreenOffset() const { return screenOffset_; }
    bool Valid() const { return valid_ != 0; }

    // The printed background from the printable origin of the current printer, moved by offset
    // (0.1 mm); then drawn moved by (dx, dy), clipped to the printable part of the paper.
    void PreparePrint(TPoint offset);
    void DrawPrinter(TCanvas& canvas, int dx, int dy) const;
    void EndPrint() { printGradient_.reset(); }
    const TRect& PrintRect() const { return printRect_; }
    TPoint PrintPictureSize() const { return printPictureSize_; }
    TPoint Tiles() const { return tiles_; }

    // Reading follows LoadedFileVersion; a damaged stream throws LayoutStreamError and changes nothing.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const override;

    // Turns the picture by a half turn when loaded or set, and lays tiles from the bottom-right.
    std::uint8_t UpsideDown = 0;

private:
    void Render();
    bool HasPicture() const { return kind_ >= kBackFitted && kind_ <= kBackTiled && !data_.IsEmpty(); }

    QImage screen_;
    TPoint paperSize_;
    TRect area_;
    double zoom_ = 0;
    std::uint8_t kind_ = kBackNone;
    TPictureData data_;
    int resolution_ = 0;
    TColor color1_ = 0, color2_ = 0;
    int angle_ = 0;
    std::uint8_t valid_ = 0;
    TPoint screenOffset_;
    TRect printRect_;
    TPoint printPictureSize_, tiles_;
    std::optional<Dib> printGradient_;
};

}  // namespace qv
