/*
 * Paints a sheet's background, a picture, a colour or a gradient, on the screen and on the
 * printer. For the screen, setters clear valid_, and Draw or Prepare renders screen_ again when it
 * is needed. For the printer, PreparePrint works out the rectangle, picture size, tiles and
 * gradient that DrawPrinter then uses as they stand, so it has to run first and again after a
 * change. SetGraphic and LoadFromStream turn the picture in data_ when UpsideDown is set, whereas
 * the stream holds it unturned.
 */
#include "printmodel/BackImage.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "printmodel/DrawRect.h"
#include "printmodel/ImageUtils.h"
#include "platform/draw/PrinterMetrics.h"

namespace qv {
namespace {

int Ceil(long double x) { return static_cast<int>(std::ceil(x)); }
// The range test needs the fitted, centred and tiled kinds to have adjoining codes.
bool Picture(std::uint8_t kind) { return kind >= kBackFitted && kind <= kBackTiled; }

}  // namespace

// Colours, resolution and UpsideDown stay. valid_ needs no reset, since Draw returns on kBackNone
// before looking at it.
void TBackImage::Clear() {
    data_.Clear();
    screen_ = QImage();
    kind_ = kBackNone;
}

void TBackImage::Assign(const TBackImage& source) {
    paperSize_ = source.paperSize_;
    zoom_ = source.zoom_;
    area_ = source.area_;
    kind_ = source.kind_;
    // Settings that the source's kind does not use keep this object's values. The picture comes
    // over as already turned, together with UpsideDown, so it must not be turned again.
    if (Picture(kind_)) {
        data_ = source.data_;
        resolution_ = source.resolution_;
    } else {
        data_.Clear();
        color1_ = source.color1_;
        if (kind_ == kBackGradient) {
            color2_ = source.color2_;
            angle_ = source.angle_;
        }
    }
    UpsideDown = source.UpsideDown;
    valid_ = 0;
}

// White counts as empty, for a colour as well as for a gradient between two whites, so nothing is
// rendered for it.
bool TBackImage::IsEmpty() const {
    switch (kind_) {
        case kBackFitted:
        case kBackCentred:
        case kBackTiled: return data_.IsEmpty();
        case kBackColor: return color1_ == kWhite;
        case kBackGradient: return color1_ == kWhite && color2_ == kWhite;
        default: return true;
    }
}

void TBackImage::SetPaperSize(TPoint size) {
    paperSize_ = size;
    valid_ = 0;
}

void TBackImage::SetRect(const TRect& area) {
    area_ = area;
    valid_ = 0;
}

void TBackImage::SetZoom(double zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    valid_ = 0;
}

void TBackImage::SetKind(std::uint8_t kind) {
    if (kind == kind_) return;
    kind_ = kind;
    valid_ = 0;
}

void TBackImage::SetGraphic(const TGraphic* graphic) {
    data_.SetGraphic(graphic);
    // The half turn belongs to the background, not to the picture's orientation.
    if (UpsideDown) data_.TurnBitmap(2);
    // A new picture starts at 72 dpi whatever the last one had. A picture kind keeps its
    // placement; any other kind becomes fitted.
    resolution_ = 72;
    if (!Picture(kind_)) kind_ = kBackFitted;
    screen_ = QImage();
    valid_ = 0;
}

void TBackImage::SetResolution(int dpi) {
    if (dpi == resolution_) return;
    resolution_ = dpi;
    valid_ = 0;
}

void TBackImage::SetColor1(TColor color) {
    if (color == color1_) return;
    color1_ = color;
    valid_ = 0;
}

void TBackImage::SetColor2(TColor color) {
    if (color == color2_) return;
    color2_ = color;
    valid_ = 0;
}

void TBackImage::SetAngle(int angle) {
    if (angle == angle_) return;
    angle_ = angle;
    valid_ = 0;
}

void TBackImage::Flip(int direction) {
    if (data_.Flip(direction)) valid_ = 0;
}

void TBackImage::Rotate(int kind) {
    if (data_.Rotate(kind)) valid_ = 0;
}

void TBackImage::Prepare(bool force) {
    if (force || !valid_) Render();
}

void TBackImage::Render() {
    const long double z = zoom_;
    // The paper, in 0.1 mm, is rounded to 1/96 inch before the zoom and again after it. 1480 gives
    // 559 and at zoom 2 gives 1118, where a single rounding would give 1119.
    const int pw = std::max(0, RoundHalfAwayInt(RoundHalfAwayInt(paperSize_.X / 254.0L * 96) * z));
    const int ph = std::max(0, RoundHalfAwayInt(RoundHalfAwayInt(paperSize_.Y / 254.0L * 96) * z));
    // Edges are rounded into the area, so the bitmap does not stick out of it: 3 to 9 at zoom 1.5
    // becomes 5 to 13.
    int left = Ceil(area_.Left * z), top = Ceil(area_.Top * z);
    int right = int(std::trunc(area_.Right * z)), bottom = int(std::trunc(area_.Bottom * z));
    if (right <= left || bottom <= top) left = top = right = bottom = 0;
    left = std::max(left, 0);
    top = std::max(top, 0);
    // Limits the extent to the paper's, counted from the area's own corner.
    right = std::min(right, left + pw);
    bottom = std::min(bottom, top + ph);
    screenOffset_ = {left, top};
    // Set before the early return, so an empty background is not worked out again at each Draw;
    // its null screen_ is simply skipped.
    valid_ = 1;
    const int width = right - left, height = bottom - top;
    screen_ = QImage();
    if (width <= 0 || height <= 0 || IsEmpty()) return;
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage is uninitialised, and a fitted or centred picture may leave borders that must
    // show as paper.
    image.fill(Qt::white);
    const Dib& picture = data_.Picture();
    switch (kind_) {
        case kBackFitted: {
            // The smaller scale shows the whole picture: 200 x 100 in 300 x 300 is scaled by 1.5
            // to 300 x 150, with 75 free above and below.
            const double s = std::min(double(height) / picture.height, double(width) / picture.width);
            const int w = RoundHalfAwayInt(picture.width * s), h = RoundHalfAwayInt(picture.height * s);
            QPainter painter(&image);
            painter.drawImage(QRect((width - w) / 2, (height - h) / 2, w, h), ToQImage(picture));
            break;
        }
        case kBackCentred: DrawCenteredPicture(ToQImage(picture), resolution_, image, zoom_); break;
        case kBackTiled: DrawTiledPicture(ToQImage(picture), resolution_, image, UpsideDown != 0, zoom_); break;
        case kBackColor: image.fill(ToQColor(color1_)); break;
        case kBackGradient: {
            Dib gradient = Dib::Make(width, height, 24);
            FillGradient(gradient, angle_, color1_, color2_);
            image = ToQImage(gradient);
            break;
        }
        default: return;
    }
    screen_ = std::move(image);
}

void TBackImage::Draw(TCanvas& canvas, int x, int y) {
    if (kind_ == kBackNone) return;
    if (!valid_) Render();
    if (screen_.isNull()) return;
    canvas.StretchDraw(QRect(QPoint(x + screenOffset_.X, y + screenOffset_.Y), screen_.size()), screen_);
}

void TBackImage::PreparePrint(TPoint offset) {
    const IPrinterMetrics& printer = CurrentPrinterMetrics();
    const long double dpiX = printer.DpiX(), dpiY = printer.DpiY();
    const int pw = RoundHalfAwayInt(paperSize_.X / 254.0L * dpiX), ph = RoundHalfAwayInt(paperSize_.Y / 254.0L * dpiY);
    // Printer coordinates start at the printable corner, so the physical offset comes off the
    // paper size, and the page limits the rest. A paper of 2362 dots with an offset of 100 leaves
    // 2262 if the page is that wide.
    printRect_ = {0, 0, std::min(pw - printer.PhysicalOffsetX(), printer.PageWidth()),
                  std::min(ph - printer.PhysicalOffsetY(), printer.PageHeight())};
    // Results of an earlier call go first, since the branches below fill in just what the present
    // kind needs.
    printPictureSize_ = tiles_ = {};
    printGradient_.reset();
    if (printRect_.IsEmpty()) {
        printRect_ = {};
        return;
    }
    const int ox = RoundHalfAwayInt(offset.X / 254.0L * dpiX), oy = RoundHalfAwayInt(offset.Y / 254.0L * dpiY);
    // Shifted after the limits were applied, so the offset, in 0.1 mm, moves the rectangle without
    // changing its size.
    printRect_ = {printRect_.Left + ox, printRect_.Top + oy, printRect_.Right + ox, printRect_.Bottom + oy};
    const int width = printRect_.Width(), height = printRect_.Height();
    const Dib& picture = data_.Picture();
    if (kind_ == kBackFitted && HasPicture()) {
        const long double s = std::min((long double)height / picture.height, (long double)width / picture.width);
        printPictureSize_ = {RoundHalfAwayInt(picture.width * s), RoundHalfAwayInt(picture.height * s)};
    } else if ((kind_ == kBackCentred || kind_ == kBackTiled) && HasPicture()) {
        // A resolution of zero or less would spoil the division and counts as 72.
        const long double dpi = resolution_ > 0 ? resolution_ : 72;
        // The resolution sets the printed size: 300 pixels at 72 dpi become 2500 dots on a 600 dpi
        // printer.
        printPictureSize_ = {RoundHalfAwayInt(picture.width / dpi * dpiX), RoundHalfAwayInt(picture.height / dpi * dpiY)};
        // Rounded up so that the tiles cover the rectangle: a width of 4724 takes two tiles of
        // 2500, the second cut by the clip in DrawPrinter.
        if (kind_ == kBackTiled && printPictureSize_.X > 0 && printPictureSize_.Y > 0)
            tiles_ = {Ceil((long double)width / printPictureSize_.X), Ceil((long double)height / printPictureSize_.Y)};
    } else if (kind_ == kBackGradient && !IsEmpty()) {
        // The gradient is built at 96 dpi and stretched when printing, which keeps the bitmap
        // small: 4724 dots at 600 dpi need 756 pixels.
        const int w = RoundHalfAwayInt(96 / dpiX * width), h = RoundHalfAwayInt(96 / dpiY * height);
        if (w > 0 && h > 0) {
            printGradient_ = Dib::Make(w, h, 24);
            FillGradient(*printGradient_, angle_, color1_, color2_);
        }
    }
}

void TBackImage::DrawPrinter(TCanvas& canvas, int dx, int dy) const {
    if (kind_ == kBackNone || printRect_.IsEmpty()) return;
    const QRect area(printRect_.Left + dx, printRect_.Top + dy, printRect_.Width(), printRect_.Height());
    canvas.SaveDC();
    const std::optional<QRegion> clip = canvas.ClipRegion();
    // Intersected with the clip already set, so that it is never widened. Without the clip, an
    // oversized centred picture or the last tiles would run over the rectangle; RestoreDC brings
    // the old clip back.
    canvas.SelectClipRgn(clip ? clip->intersected(QRegion(area)) : QRegion(area));
    const int w = printPictureSize_.X, h = printPictureSize_.Y;
    switch (kind_) {
        case kBackFitted:
        case kBackCentred:
            if (HasPicture() && w > 0 && h > 0)
                StretchDrawDIB(canvas, data_.Picture(), QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h));
            break;
        case kBackTiled:
            if (HasPicture() && w > 0 && h > 0) {
                const QImage tile = ToQImage(data_.Picture());
                for (int c = 0; c < tiles_.X; ++c)
                    for (int r = 0; r < tiles_.Y; ++r) {
                        // Upside down, the tiling starts at the bottom right corner, so the
                        // pattern as a whole is turned and not just its pictures. With a width of
                        // 4724 and tiles of 2500, the columns start at 2224 and -276, and the cut
                        // tile is on the left.
                        const QPoint at = UpsideDown ? QPoint(area.left() + area.width() - w * (c + 1), area.top() + area.height() - h * (r + 1))
                                                     : QPoint(area.left() + w * c, area.top() + h * r);
                        canvas.StretchDraw(QRect(at, QSize(w, h)), tile);
                    }
            }
            break;
        case kBackColor:
            if (color1_ != kWhite) {
                canvas.Brush() = TBrush{color1_, BrushStyle::Solid};
                canvas.FillRect(area);
            }
            break;
        case kBackGradient:
            if (printGradient_) StretchDrawDIB(canvas, *printGradient_, area);
            break;
        default: break;
    }
    canvas.RestoreDC();
}

void TBackImage::LoadFromStream(TStream& stream) {
    StreamReader reader(stream, "背景");
    const std::uint8_t kind = reader.Byte("種類");
    // Checked before anything else is read, because the kind decides which fields follow.
    if (kind > kBackGradient) throw LayoutStreamError("レイアウトのデータが壊れています（" + reader.Kind() + "の種類を読めません）。");
    // Everything is read into locals and stored at the end, so a read that throws leaves the
    // background unchanged.
    std::string type;
    TPictureData data;
    int resolution = resolution_;
    TColor color1 = color1_, color2 = color2_;
    int angle = angle_;
    if (Picture(kind)) {
        type = TPictureData::ReadGraphicType(reader);
        // An empty type means that no picture data follow. The resolution is still there and has
        // to be read to stay in step with the stream.
        if (!type.empty()) data = TPictureData::Read(reader, type);
        resolution = reader.Int32("解像度");
    }
    if (kind == kBackColor || kind == kBackGradient) color1 = reader.Color("色1");
    if (kind == kBackGradient) {
        color2 = reader.Color("色2");
        angle = reader.Int32("角度");
    }
    const std::uint8_t upsideDown = LoadedFileVersion > 300 ? reader.Byte("上下反転") : 0;

    kind_ = kind;
    data_ = std::move(data);
    // A picture kind without a picture becomes no background, after its fields have been read.
    if (Picture(kind_) && data_.IsEmpty()) kind_ = kBackNone;
    resolution_ = resolution;
    color1_ = color1;
    color2_ = color2;
    angle_ = angle;
    UpsideDown = upsideDown;
    // Follows the storing of both data_ and UpsideDown, as the file's picture is unturned.
    if (UpsideDown) data_.TurnBitmap(2);
    valid_ = 0;
}

// The fields and their conditions must match LoadFromStream, which finds its place in the stream
// by the kind alone.
void TBackImage::SaveToStream(TStream& stream) const {
    StreamWriter writer(stream);
    writer.Byte(kind_);
    if (Picture(kind_)) {
        writer.InvertedString(data_.IsEmpty() ? std::string() : data_.GraphicType());
        // The picture is stored as it was set, before the background's half turn: reading turns it.
        TPictureData stored = data_;
        if (UpsideDown) stored.TurnBitmap(2);
        stored.Write(writer);
        writer.Int32(resolution_);
    }
    if (kind_ == kBackColor || kind_ == kBackGradient) writer.Color(color1_);
    if (kind_ == kBackGradient) {
        writer.Color(color2_);
        writer.Int32(angle_);
    }
    writer.Byte(UpsideDown);
}

}  // namespace qv
