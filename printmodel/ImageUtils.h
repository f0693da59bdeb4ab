// The picture helpers of the drawing objects: loading a BMP or JPEG file with its resolution,
// our bitmaps at Qt's edge, drawing a picture centred or tiled at its physical size, the colour
// gradation, drawing a picture without one colour, and the region of a 1-bit mask.
//
// Raster operations exist on neither Qt's PDF nor its printer engine, so nothing here reads back
// the device: a picture without a colour is drawn as a copy with alpha, made at the picture's own
// pixel size and stretched; a mask clips.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>
#include <QRect>
#include <QRegion>

#include "platform/stream/Dib.h"
#include "platform/draw/DrawTypes.h"

class QWidget;

namespace qv {

class TCanvas;

// A loaded picture: a bitmap, or a JPEG whose own bytes are kept (never encoded again) beside its
// 24-bit pixels.
struct TGraphic {
    enum class Kind { Bitmap, Jpeg };
    Kind kind = Kind::Bitmap;
    Dib bitmap;  // 24 bits per pixel
    std::string jpeg;
};

// ".BMP" 1, ".JPG" or ".JPEG" 2 (any case), else -1.
int PictureFileKind(const std::filesystem::path& file);
// The picture of file and its resolution (dots per inch, 72 unless the file says otherwise).
// Among the three extensions the content decides the kind; none (dpi untouched for another
// extension) for another extension, other content, or picture data that cannot be read or is
// empty. A file that cannot be opened throws std::runtime_error naming it; a picture above the
// size limit (Dib.h) throws PictureTooLargeError.
std::unique_ptr<TGraphic> LoadPictureFile(const std::filesystem::path& file, int& dpi);
// LoadPictureFile for a picture the user chose (the picture command, a dropped file, the
// background): one above the size limit is refused with the program's message over owner; a
// file that cannot be opened or read gives none without a message, as another kind does.
std::unique_ptr<TGraphic> LoadChosenPicture(const std::filesystem::path& file, int& dpi, QWidget* owner);

// The 24-bit pixels of a JPEG or of a BMP file image; none for bytes that hold no readable
// picture. Every picture is decoded through these: one above the size limit is refused from its
// header before anything is decoded, and one whose memory cannot be had is refused the same way,
// both by PictureTooLargeError.
std::optional<Dib> DecodeJpeg(std::string_view bytes);
std::optional<Dib> DecodeBmp(std::string_view bytes);

QImage ToQImage(const Dib& dib);  // Format_RGB32 (or ARGB32 never: bitmaps have no alpha)
Dib FromQImage(QImage image);  // 24 bits per pixel

// Source drawn at its physical size (RoundHalfAway(pixels / dpi x 96 x zoom)) in the centre of
// dest, or tiled over it (from its bottom-right corner with fromBottomRight); nearest pixels.
void DrawCenteredPicture(const QImage& source, int dpi, QImage& dest, double zoom);
void DrawTiledPicture(const QImage& source, int dpi, QImage& dest, bool fromBottomRight, double zoom);

// Fills a 24-bit bitmap with a linear gradation from color1 to color2 at angle (degrees, 0-359).
void FillGradient(Dib& bitmap, int angle, TColor color1, TColor color2);

// The region of the black pixels (palette index 0) of a 1-bit mask; none for another depth.
std::optional<QRegion> RegionFromMask(const Dib& mask);

// Draws the bitmap stretched into rect.
void StretchDrawDIB(TCanvas& canvas, const Dib& bitmap, const QRect& rect);
// A copy of picture with alpha 0 wherever its colour is transparentColor, at its own size.
QImage WithoutColor(const Dib& picture, TColor transparentColor);
// Draws picture stretched into dest without the pixels of transparentColor. Both variants draw
// the same way, on every device.
void DrawTransparentPicture(TCanvas& canvas, const Dib& picture, TColor transparentColor, const QRect& dest);
void DrawTransparentPictureClipped(TCanvas& canvas, const Dib& picture, TColor transparentColor, const QRect& dest);

}  // namespace qv
