// Device-independent bitmaps of our own: 1, 4, 8, 15, 16, 24 and 32 bits per pixel with their
// palettes (Qt has no 4-bit image), the BMP file layout (14-byte file header, 40-byte info header,
// bottom-up rows padded to 4 bytes), and the whole-pixel moves of mirroring and turning.
//
// BMP files are outside input: every size, offset and palette count is checked against the
// file's length before anything is allocated or read; a file that does not hold what it says
// gives no bitmap.
//
// Qt-free: built in both build folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream/LayoutStream.h"  // LayoutStreamError

namespace qv {

// The largest picture the program takes, wherever it comes from (a picture file, a dropped file,
// a print-data file, a paper): at most 32,767 pixels a side and 64 Mi pixels in all, the most Qt's
// image readers allocate by default (256 MB at 4 bytes a pixel). A few hundred bytes of JPEG can
// claim gigabytes of pixels, so the size is checked before anything is decoded.
inline constexpr std::int64_t kPictureSideLimit = 32767;
inline constexpr std::int64_t kPicturePixelLimit = std::int64_t(64) << 20;
bool PictureSizeAllowed(std::int64_t width, std::int64_t height);

// The refusal of a larger picture, or of one whose memory cannot be had (UTF-8, like the other
// messages in the sources; shown through text::Sjis).
extern const char* const kPictureTooLargeMessage;
// A damaged stream as far as the layouts go: whoever reads one refuses the whole stream.
class PictureTooLargeError : public LayoutStreamError {
public:
    PictureTooLargeError() : LayoutStreamError(kPictureTooLargeMessage) {}
};

struct Dib {
    int width = 0, height = 0;
    int bitsPerPixel = 24;  // 1, 4, 8, 15 (5-5-5), 16 (5-6-5), 24, 32
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB, for 1, 4 and 8 bits
    std::vector<std::uint8_t> bits;      // rows top to bottom, each Stride() bytes
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;

    // A bitmap of that size and depth, every pixel 0 (a palette of grey levels for 1 to 8 bits).
    static Dib Make(int width, int height, int bitsPerPixel);
    static bool ValidDepth(int bitsPerPixel);
    static int StorageBits(int bitsPerPixel) { return bitsPerPixel == 15 ? 16 : bitsPerPixel; }
    int Stride() const { return ((width * StorageBits(bitsPerPixel) + 31) / 32) * 4; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }

    // The stored value of a pixel: a palette index, or the packed colour as the row holds it.
    std::uint32_t Raw(int x, int y) const;
    void SetRaw(int x, int y, std::uint32_t value);
    // The pixel's colour as 0x00RRGGBB.
    std::uint32_t Rgb(int x, int y) const;
    bool operator==(const Dib&) const = default;
};

// Reads a BMP file's bytes: uncompressed or bit-field bitmaps of every depth above, with the
// 40-, 108- or 124-byte info header, bottom-up or top-down. None for anything else.
std::optional<Dib> ReadBmp(std::string_view file);
// Writes the 14-byte file header, the 40-byte info header (bit fields for 16 bits), the palette
// and bottom-up rows.
std::string WriteBmp(const Dib& dib);
// The bitmap converted to 24 bits (the palette and packed colours resolved).
Dib To24Bit(const Dib& dib);

// A mirrored copy: leftRight mirrors the columns, else the rows. Same depth and palette.
std::optional<Dib> FlipBitmap(const Dib& dib, bool leftRight);
// A turned copy: 0 a quarter turn counter-clockwise, 1 clockwise, 2 a half turn; none for any
// other kind.
std::optional<Dib> RotateBitmap(const Dib& dib, int kind);

// The horizontal resolution a BMP file gives: its 40-byte info header's pixels per metre in dots
// per inch, rounded half away from zero; 72 when there is none or it comes to 0 or less.
int BmpDpi(std::string_view file);
// The X density of a JPEG file's first APP0 segment, found by walking the segments from the
// start marker; 72 when the walk ends first, or the density is 0.
int JpegDpi(std::string_view file);

}  // namespace qv
