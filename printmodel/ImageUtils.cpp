/*
 * Turns BMP and JPEG bytes into 24-bit Dibs, converts between Dib and QImage, and paints or fills
 * with the results. A file passes from LoadPictureFile, which reads it whole and judges it by its
 * first bytes, to DecodeBmp or DecodeJpeg; both run inside Refusing, so running out of memory and
 * exceeding the size limit reach the caller as one exception. DecodeJpeg tries to decode into the
 * Dib's own buffer first and otherwise goes through FromQImage. Drawing a Dib goes the other way,
 * through ToQImage or WithoutColor, and the canvas does the stretching. No state is kept between
 * calls.
 */
#include "printmodel/ImageUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <unistd.h>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

std::string ReadWhole(const std::filesystem::path& file) {
    int fd = -1;
    if (OpenRegularForReading(file, fd) != ReadOpen::Opened)
        throw std::runtime_error(text::Sjis("ファイルを開けません  \r\n") + PathToCp932(file) + "  ");
    std::string bytes;
    ReadChunks(fd, [&](std::string_view chunk) {  // a read error ends the bytes, as the file's end does
        bytes.append(chunk);
        return true;
    });
    ::close(fd);
    return bytes;
}

// Changes the ASCII letters a to z only, whatever the locale; other bytes of a file name pass
// unchanged.
std::string Upper(std::string s) {
    for (char& c : s) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
}

// The physical size of a picture on a 96-dpi surface at zoom.
QSize PhysicalSize(QSize pixels, int dpi, double zoom) {
    // A resolution of 0 or less would divide by zero or give a negative size. At 72 dpi and zoom
    // 1, 300 pixels become 300 / 72 * 96 = 400.
    if (dpi <= 0) dpi = 72;
    return QSize(int(RoundHalfAway(pixels.width() / double(dpi) * 96 * zoom)), int(RoundHalfAway(pixels.height() / double(dpi) * 96 * zoom)));
}

// A colour JPEG decoded straight into the bitmap's own memory and packed there from 32 to 24
// bits: a photo of many megapixels then costs one block of fresh memory, not two. None when
// the decoder would give another format or would not fill the memory offered; the caller then
// goes the ordinary way.
std::optional<Dib> DecodeJpegInPlace(QImageReader& reader, QSize size) {
    // The format is asked for before any pixel memory is taken, so a picture that does not suit
    // this way costs little.
    if (reader.imageFormat() != QImage::Format_RGB32) return std::nullopt;
    const std::size_t w = std::size_t(size.width()), h = std::size_t(size.height());
    Dib dib;
    dib.width = size.width();
    dib.height = size.height();
    dib.bitsPerPixel = 24;
    const std::size_t stride = std::size_t(dib.Stride()), line = 4 * w;
    // The buffer starts with room for four bytes per pixel although the Dib already calls itself
    // 24-bit. With rows padded to four bytes, a width of 5 needs 20 bytes per row here and 16 once
    // packed.
    dib.bits.assign(line * h, 0);
    QImage image(dib.bits.data(), size.width(), size.height(), qsizetype(line), QImage::Format_RGB32);
    // The decoder may put an image of its own in place of the one offered. Comparing addresses
    // catches that; without it the Dib would keep its zeroed bytes and come out black.
    if (!reader.read(&image) || image.constBits() != dib.bits.data() || image.format() != QImage::Format_RGB32 ||
        image.size() != size)
        return std::nullopt;
    dib.xPelsPerMeter = image.dotsPerMeterX();
    dib.yPelsPerMeter = image.dotsPerMeterY();
    // The image only borrows the Dib's memory, so it is dropped before the bytes beneath it are
    // rearranged and cut. Its resolution has to be taken before this.
    image = QImage();
    // Packed forwards: every byte written lies at or before the bytes still to be read.
    std::uint8_t* bits = dib.bits.data();
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* from = bits + y * line;
        std::uint8_t* to = bits + y * stride;
        for (std::size_t x = 0; x < w; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
        // The filler at the end of a packed row still holds old 32-bit pixel data. Zeroing it
        // gives the same bytes as FromQImage, which starts from a zeroed block.
        std::fill(to, bits + (y + 1) * stride, std::uint8_t(0));
    }
    // Cuts off what packing left over: 100 rows of width 5 keep 1600 of their 2000 bytes.
    dib.bits.resize(stride * h);
    return dib;
}

// What a decoder does, with a failed allocation counted as a picture too large to take.
template <class Decode>
std::optional<Dib> Refusing(Decode decode) {
    // Only a failed allocation is translated. A PictureTooLargeError that decode throws after its
    // own size check comes out as the same type, so callers handle one case.
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        throw PictureTooLargeError();
    }
}

}  // namespace

std::optional<Dib> DecodeJpeg(std::string_view bytes) {
    return Refusing([bytes]() -> std::optional<Dib> {
        // The byte array refers to the caller's bytes without copying them. That holds because the
        // buffer and both readers end with this lambda, while the returned Dib owns its pixels.
        QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        QBuffer buffer(&data);
        if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
        QImageReader reader(&buffer, "JPEG");
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty()) return std::nullopt;
        // The size comes from the header, so an oversized picture is refused before its pixels are
        // allocated.
        if (!PictureSizeAllowed(size.width(), size.height())) throw PictureTooLargeError();
        if (std::optional<Dib> dib = DecodeJpegInPlace(reader, size)) return dib;
        // Grey and CMYK pictures: decoded afresh the ordinary way.
        buffer.seek(0);
        // The first reader has already consumed part of the data, so the rewound buffer gets a new
        // one.
        QImageReader again(&buffer, "JPEG");
        QImage image = again.read();
        if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
        // Moved, so that FromQImage holds the only reference and can convert without a second copy
        // of the pixels.
        return FromQImage(std::move(image));
    });
}

std::optional<Dib> DecodeBmp(std::string_view bytes) {
    return Refusing([bytes]() -> std::optional<Dib> {
        // A BMP file holds every pixel it claims (ReadBmp checks), so its size is known for sure
        // only once read; the memory it takes then is no more than the file's.
        const std::optional<Dib> dib = ReadBmp(bytes);
        if (!dib || dib->IsEmpty()) return std::nullopt;
        if (!PictureSizeAllowed(dib->width, dib->height)) throw PictureTooLargeError();
        return To24Bit(*dib);
    });
}

// The extension is compared with its dot. A name without one, or a file called just ".bmp", which
// counts as having no extension, gives -1.
int PictureFileKind(const std::filesystem::path& file) {
    const std::string ext = Upper(file.extension().string());
    if (ext == ".BMP") return 1;
    if (ext == ".JPG" || ext == ".JPEG") return 2;
    return -1;
}

std::unique_ptr<TGraphic> LoadPictureFile(const std::filesystem::path& file, int& dpi) {
    if (PictureFileKind(file) < 0) return nullptr;
    // From here on dpi is overwritten even if the file cannot be opened or decoded, so it means
    // something only together with a returned picture.
    dpi = 72;
    std::string bytes = ReadWhole(file);
    auto graphic = std::make_unique<TGraphic>();
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        dpi = BmpDpi(bytes);
        std::optional<Dib> dib = DecodeBmp(bytes);
        if (!dib) return nullptr;
        graphic->kind = TGraphic::Kind::Bitmap;
        graphic->bitmap = std::move(*dib);
    } else if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xD8) {
        dpi = JpegDpi(bytes);
        std::optional<Dib> dib = DecodeJpeg(bytes);
        if (!dib) return nullptr;
        graphic->kind = TGraphic::Kind::Jpeg;
        graphic->bitmap = std::move(*dib);
        // The file's bytes are handed over last, because JpegDpi and DecodeJpeg still read them
        // above.
        graphic->jpeg = std::move(bytes);
    } else {
        return nullptr;
    }
    return graphic;
}

// The size refusal is caught ahead of std::runtime_error, so that its message would appear even if
// it were one of those. Exceptions of other types pass on to the caller.
std::unique_ptr<TGraphic> LoadChosenPicture(const std::filesystem::path& file, int& dpi, QWidget* owner) {
    try {
        return LoadPictureFile(file, dpi);
    } catch (const PictureTooLargeError&) {
        ShowMsgBoxPos(owner, text::Sjis(kPictureTooLargeMessage), "", MB_OK | MB_ICONINFORMATION);
    } catch (const std::runtime_error&) {
    }
    return nullptr;
}

QImage ToQImage(const Dib& dib) {
    QImage image(dib.width, dib.height, QImage::Format_RGB32);
    // Photos are 24-bit: their rows are read straight (blue, green, red), which a large picture
    // on the screen needs; the other depths go through the pixel accessor.
    const bool direct = dib.bitsPerPixel == 24;
    const std::size_t stride = std::size_t(dib.Stride());
    for (int y = 0; y < dib.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (direct) {
            const std::uint8_t* row = dib.bits.data() + std::size_t(y) * stride;
            for (int x = 0; x < dib.width; ++x, row += 3)
                line[x] = 0xFF000000u | std::uint32_t(row[2]) << 16 | std::uint32_t(row[1]) << 8 | row[0];
        } else {
            // Rgb has red in the high byte as QRgb does, so only the opaque alpha has to be added.
            for (int x = 0; x < dib.width; ++x) line[x] = 0xFF000000u | dib.Rgb(x, y);
        }
    }
    return image;
}

Dib FromQImage(QImage image) {
    // Qt's own conversion to blue, green, red bytes is the bitmap's row layout; the detour
    // through 32 bits keeps the colours other formats get as they always did. An image nobody
    // else holds is converted where it lies.
    image.convertTo(QImage::Format_RGB32);
    image.convertTo(QImage::Format_BGR888);
    Dib dib;
    dib.width = image.width();
    dib.height = image.height();
    dib.bitsPerPixel = 24;
    dib.xPelsPerMeter = image.dotsPerMeterX();
    dib.yPelsPerMeter = image.dotsPerMeterY();
    const std::size_t stride = std::size_t(dib.Stride());
    const std::size_t length = std::size_t(3) * std::size_t(image.width());
    // QImage pads its rows to four bytes. A width of 4 gives 12 bytes with no filler and is copied
    // whole; a width of 5 gives 15 bytes in a row of 16 and is copied row by row, so that the
    // filler stays zero.
    if (std::size_t(image.bytesPerLine()) == stride && length == stride) {
        // Rows without filler bytes: one copy of the whole block, not a blank bitmap filled in.
        dib.bits.assign(image.constBits(), image.constBits() + stride * std::size_t(dib.height));
        return dib;
    }
    dib.bits.assign(stride * std::size_t(dib.height), 0);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(dib.bits.data() + std::size_t(y) * stride, image.constScanLine(y), length);
    return dib;
}

void DrawCenteredPicture(const QImage& source, int dpi, QImage& dest, double zoom) {
    const QSize size = PhysicalSize(source.size(), dpi, zoom);
    QPainter painter(&dest);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A picture larger than dest gets a negative offset and loses the same amount on both sides:
    // 300 wide on 100 starts at -100 and shows its middle third.
    painter.drawImage(QRect(QPoint((dest.width() - size.width()) / 2, (dest.height() - size.height()) / 2), size), source);
}

void DrawTiledPicture(const QImage& source, int dpi, QImage& dest, bool fromBottomRight, double zoom) {
    const QSize size = PhysicalSize(source.size(), dpi, zoom);
    // A tiny picture can round to nothing, as 1 pixel at 300 dpi does (0.32), and the divisions
    // below would then be by zero.
    if (size.isEmpty()) return;
    // Rounded up so that a partial tile still covers the edge: 250 pixels with tiles of 100 take 3
    // columns. From the bottom right the third one starts at -50, so the cut tile lies on the
    // left.
    const int columns = (dest.width() + size.width() - 1) / size.width();
    const int rows = (dest.height() + size.height() - 1) / size.height();
    QPainter painter(&dest);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QPoint at = fromBottomRight ? QPoint(dest.width() - size.width() * (c + 1), dest.height() - size.height() * (r + 1))
                                              : QPoint(size.width() * c, size.height() * r);
            painter.drawImage(QRect(at, size), source);
        }
}

void FillGradient(Dib& bmp, int angle, TColor color1, TColor color2) {
    if (bmp.bitsPerPixel != 24 || bmp.IsEmpty()) return;
    const int w = bmp.width, h = bmp.height;
    // Packs red into the high byte, the reverse of TColor, which holds red in its low byte.
    auto pixel = [](double r, double g, double b) {
        auto clamp = [](double v) { return std::uint32_t(std::clamp<long>(long(v), 0, 255)); };  // truncated
        return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
    };
    const double c1[3] = {double(color1 & 0xFF), double((color1 >> 8) & 0xFF), double((color1 >> 16) & 0xFF)};
    const double c2[3] = {double(color2 & 0xFF), double((color2 >> 8) & 0xFF), double((color2 >> 16) & 0xFF)};
    if (color1 == color2) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bmp.SetRaw(x, y, pixel(c1[0], c1[1], c1[2]));
        return;
    }
    double d[3];
    if (angle == 0 || angle == 180) {
        // The change is spread over h - 1 steps so that both end rows get their full colour: red
        // 200 to 100 over 5 rows goes 200, 175, 150, 125, 100. A single row has no step and keeps
        // color1.
        for (int i = 0; i < 3; ++i) d[i] = h < 2 ? 0 : (c1[i] - c2[i]) / (h - 1);
        for (int y = 0; y < h; ++y) {
            const std::uint32_t p = pixel(c1[0] - y * d[0], c1[1] - y * d[1], c1[2] - y * d[2]);
            const int row = angle == 0 ? y : h - 1 - y;
            for (int x = 0; x < w; ++x) bmp.SetRaw(x, row, p);
        }
        return;
    }
    if (angle == 90 || angle == 270) {
        for (int i = 0; i < 3; ++i) d[i] = w < 2 ? 0 : (c1[i] - c2[i]) / (w - 1);
        for (int i = 0; i < w; ++i) {
            const std::uint32_t p = pixel(c1[0] - i * d[0], c1[1] - i * d[1], c1[2] - i * d[2]);
            const int column = angle == 90 ? i : w - 1 - i;
            for (int y = 0; y < h; ++y) bmp.SetRaw(column, y, p);
        }
        return;
    }
    // For angles of 0 to 359 the multiples of 90 have returned above, so the tangent is not zero
    // and the divisions below are defined.
    const double t = (angle % 90) * 0.017453292519943295769;
    const int quadrant = angle / 90;
    double v, wv;
    if (quadrant == 0 || quadrant == 2) {
        // v and wv are the lengths along a row and along a column over which the whole colour
        // change would take place. The two shares add up to about one at the far corner: 101 by
        // 101 at 45 degrees gives about 201 each, and the corner gets 100/201 + 100/201 of the
        // change. In the odd quadrants the remainder is measured from the other axis, so the
        // tangent changes sides.
        v = std::trunc(std::abs(h / std::tan(t))) + w - 1;
        wv = std::trunc(std::abs(w * std::tan(t))) + h - 1;
    } else {
        v = std::trunc(std::abs(h * std::tan(t))) + w - 1;
        wv = std::trunc(std::abs(w / std::tan(t))) + h - 1;
    }
    double dx[3], dy[3];
    for (int i = 0; i < 3; ++i) {
        dx[i] = v < 1 ? 0 : (c1[i] - c2[i]) / v;
        dy[i] = wv < 1 ? 0 : (c1[i] - c2[i]) / wv;
    }
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            // Mirroring column and row chooses the corner where color1 starts: top left below 90
            // degrees, bottom left below 180, bottom right below 270, top right above.
            const int c = angle < 180 ? i : w - 1 - i;
            const std::uint32_t p = pixel(c1[0] - y * dy[0] - c * dx[0], c1[1] - y * dy[1] - c * dx[1], c1[2] - y * dy[2] - c * dx[2]);
            bmp.SetRaw(i, angle < 90 || angle > 270 ? y : h - 1 - y, p);
        }
}

// A mask without black pixels gives an empty region, which as a clip hides everything; that is not
// the same as no region.
std::optional<QRegion> RegionFromMask(const Dib& mask) {
    if (mask.bitsPerPixel != 1 || mask.width < 0 || mask.height < 0) return std::nullopt;
    std::vector<QRect> runs;
    for (int y = 0; y < mask.height; ++y) {
        int x = 0;
        while (x < mask.width) {
            while (x < mask.width && mask.Raw(x, y) != 0) ++x;
            const int a = x;
            while (x < mask.width && mask.Raw(x, y) == 0) ++x;
            // The corners are inclusive, hence x - 1. A row 1 0 0 1 0 gives the runs 1 to 2 and 4
            // to 4; a row ending in white leaves x equal to a and adds nothing.
            if (x > a) runs.emplace_back(QPoint(a, y), QPoint(x - 1, y));
        }
    }
    QRegion region;
    // The runs come row by row and left to right without overlapping: already banded.
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

void StretchDrawDIB(TCanvas& canvas, const Dib& bitmap, const QRect& rect) { canvas.StretchDraw(rect, ToQImage(bitmap)); }

QImage WithoutColor(const Dib& picture, TColor transparentColor) {
    // Swaps red and blue to match Rgb: TColor 0x0000FF, red, becomes 0xFF0000. The top byte is
    // ignored, so clNone would match white and must be sorted out by the caller.
    const std::uint32_t key = (transparentColor & 0xFF) << 16 | (transparentColor & 0xFF00) | ((transparentColor >> 16) & 0xFF);
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.Rgb(x, y);
            line[x] = rgb == key ? 0u : 0xFF000000u | rgb;
        }
    }
    return image;
}

void DrawTransparentPicture(TCanvas& canvas, const Dib& picture, TColor transparentColor, const QRect& dest) {
    // The colour is removed before stretching, because a resampled picture can hold mixed colours
    // that no longer equal the key.
    canvas.StretchDraw(dest, WithoutColor(picture, transparentColor));
}

void DrawTransparentPictureClipped(TCanvas& canvas, const Dib& picture, TColor transparentColor, const QRect& dest) {
    DrawTransparentPicture(canvas, picture, transparentColor, dest);
}

}  // namespace qv
