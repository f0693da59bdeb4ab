/*
 * Turns BMP bytes into a Dib and back, and makes converted, mirrored and turned copies. Raw and
 * SetRaw hold the packing of each depth, and the copying functions go pixel by pixel through them.
 * Neither checks its coordinates, so callers must stay within width and height. ReadBmp settles
 * the depth from the headers, then the palette, then the rows, which it stores top to bottom;
 * WriteBmp reverses them again. BmpDpi and JpegDpi look only at the file's bytes and build no
 * bitmap.
 */
#include "platform/stream/Dib.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

// The info header starts here, so its field at offset n is read at 14 + n: the width (4) at 18,
// the bit count (14) at 28.
constexpr std::size_t kFileHeader = 14;

// The cast to an unsigned byte comes first: a plain char may be signed, and a byte of 0x80 or more
// would then spread ones over the upper bits. The caller makes sure that both bytes exist.
std::uint32_t Le16(std::string_view s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8;
}
std::uint32_t Le32(std::string_view s, std::size_t at) { return Le16(s, at) | Le16(s, at + 2) << 16; }
std::uint32_t Be16(std::string_view s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) << 8 | std::uint32_t(std::uint8_t(s[at + 1]));
}

void Put16(std::string& out, std::uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Expands a packed channel of n bits to 8.
std::uint32_t Expand(std::uint32_t v, int n) { return n >= 8 ? v : (v << (8 - n)) | (v >> (2 * n - 8 > 0 ? 2 * n - 8 : 0)); }

}  // namespace

const char* const kPictureTooLargeMessage = "画像が大きすぎます  ";

// The sides are tested before the product, so the multiplication cannot overflow. 8192 by 8192 is
// exactly 64 Mi pixels and passes; 8193 by 8192 does not.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kPictureSideLimit && height <= kPictureSideLimit &&
           width * height <= kPicturePixelLimit;
}

// 15 counts as a depth of its own, though its pixels take 16 bits in a row (StorageBits); it tells
// 5-5-5 from 5-6-5.
bool Dib::ValidDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32; }

Dib Dib::Make(int width, int height, int bpp) {
    Dib d;
    d.width = width;
    d.height = height;
    d.bitsPerPixel = bpp;
    if (bpp <= 8) {
        const int n = 1 << bpp;
        for (int i = 0; i < n; ++i) {
            // Spreads the entries evenly from black to white: with 4 bits the step is 255 / 15 =
            // 17, so entry 1 is 0x111111 and entry 15 is 0xFFFFFF.
            const std::uint32_t g = std::uint32_t(n == 1 ? 0 : i * 255 / (n - 1));
            d.palette.push_back(g << 16 | g << 8 | g);
        }
    }
    // Stride() reads the width and depth, so both must be set before this.
    d.bits.assign(std::size_t(d.Stride()) * std::size_t(std::max(height, 0)), 0);
    return d;
}

std::uint32_t Dib::Raw(int x, int y) const {
    const std::uint8_t* row = bits.data() + std::size_t(y) * std::size_t(Stride());
    switch (bitsPerPixel) {
        // The leftmost pixel is the highest bit: x = 10 lies in byte 1, bit 5.
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        // An even x is the high half of its byte, an odd x the low half.
        case 4: return (row[x >> 1] >> (x & 1 ? 0 : 4)) & 0xF;
        case 8: return row[x];
        case 15:
        case 16: return std::uint32_t(row[2 * x]) | std::uint32_t(row[2 * x + 1]) << 8;
        case 24: return std::uint32_t(row[3 * x]) | std::uint32_t(row[3 * x + 1]) << 8 | std::uint32_t(row[3 * x + 2]) << 16;
        default:
            return std::uint32_t(row[4 * x]) | std::uint32_t(row[4 * x + 1]) << 8 | std::uint32_t(row[4 * x + 2]) << 16 |
                   std::uint32_t(row[4 * x + 3]) << 24;
    }
}

// Bits of v beyond the pixel's storage are dropped. For 1 and 4 bits the byte is shared with
// neighbouring pixels, so only this pixel's bits are replaced.
void Dib::SetRaw(int x, int y, std::uint32_t v) {
    std::uint8_t* row = bits.data() + std::size_t(y) * std::size_t(Stride());
    switch (bitsPerPixel) {
        case 1: {
            const std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
            row[x >> 3] = std::uint8_t(v & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
            break;
        }
        case 4: {
            const int shift = x & 1 ? 0 : 4;
            row[x >> 1] = std::uint8_t((row[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
            break;
        }
        case 8: row[x] = std::uint8_t(v); break;
        case 15:
        case 16:
            row[2 * x] = std::uint8_t(v);
            row[2 * x + 1] = std::uint8_t(v >> 8);
            break;
        case 24:
            for (int i = 0; i < 3; ++i) row[3 * x + i] = std::uint8_t(v >> (8 * i));
            break;
        default:
            for (int i = 0; i < 4; ++i) row[4 * x + i] = std::uint8_t(v >> (8 * i));
            break;
    }
}

std::uint32_t Dib::Rgb(int x, int y) const {
    const std::uint32_t v = Raw(x, y);
    switch (bitsPerPixel) {
        case 1:
        case 4:
        // An index beyond the palette gives black instead of reading past its end.
        case 8: return v < palette.size() ? palette[v] & 0xFFFFFF : 0;
        // Expand repeats a channel's top bits in the low ones, so full strength stays full: 31
        // becomes 248 | 7 = 255, and 0 stays 0.
        case 15: return Expand((v >> 10) & 0x1F, 5) << 16 | Expand((v >> 5) & 0x1F, 5) << 8 | Expand(v & 0x1F, 5);
        case 16: return Expand((v >> 11) & 0x1F, 5) << 16 | Expand((v >> 5) & 0x3F, 6) << 8 | Expand(v & 0x1F, 5);
        default: return v & 0xFFFFFF;  // stored blue, green, red: read little-endian it is 0xRRGGBB
    }
}

std::optional<Dib> ReadBmp(std::string_view f) {
    // 54 bytes cover both headers at their smallest, so the fixed fields read below, the last of
    // them at 46, need no check of their own.
    if (f.size() < kFileHeader + 40 || f[0] != 'B' || f[1] != 'M') return std::nullopt;
    const std::uint32_t offBits = Le32(f, 10);
    const std::uint32_t headerSize = Le32(f, kFileHeader);
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) return std::nullopt;
    if (f.size() < kFileHeader + headerSize) return std::nullopt;
    const std::int32_t width = std::int32_t(Le32(f, 18));
    const std::int32_t rawHeight = std::int32_t(Le32(f, 22));
    const std::uint32_t planes = Le16(f, 26), bitCount = Le16(f, 28), compression = Le32(f, 30);
    // INT32_MIN is refused because its negation below would overflow.
    if (planes != 1 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return std::nullopt;
    const bool topDown = rawHeight < 0;
    const std::int32_t height = topDown ? -rawHeight : rawHeight;
    // Width and height are believed only as far as the file holds their pixels (below).
    if (width > 1'000'000 || height > 1'000'000) return std::nullopt;

    // The Dib's depth, which can differ from the file's bit count: 16 bits in the file may become
    // 15 here.
    int bpp = int(bitCount);
    std::size_t tableAt = kFileHeader + headerSize;
    if (compression == 3) {  // bit fields: 16 bits as 5-5-5 or 5-6-5, 32 bits as 8-8-8
        if (bitCount != 16 && bitCount != 32) return std::nullopt;
        std::uint32_t red, green, blue;
        // With the 40-byte header the three masks follow it and push the palette position on by 12
        // bytes; the longer headers hold the masks inside, at 14 + 40 = 54.
        if (headerSize == 40) {
            if (f.size() < tableAt + 12) return std::nullopt;
            red = Le32(f, tableAt);
            green = Le32(f, tableAt + 4);
            blue = Le32(f, tableAt + 8);
            tableAt += 12;
        } else {
            red = Le32(f, 54);
            green = Le32(f, 58);
            blue = Le32(f, 62);
        }
        if (bitCount == 16 && red == 0xF800 && green == 0x07E0 && blue == 0x001F)
            bpp = 16;
        else if (bitCount == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F)
            bpp = 15;
        else if (!(bitCount == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF))
            return std::nullopt;
    } else if (compression != 0) {
        return std::nullopt;
    } else if (bitCount == 16) {
        // An uncompressed 16-bit BMP is 5-5-5 by the format's definition.
        bpp = 15;
    }
    // Must come before the stride is used: a bit count of 0 would give a stride of 0 and a
    // division by zero below.
    if (!Dib::ValidDepth(bpp)) return std::nullopt;

    Dib d;
    d.width = width;
    d.height = height;
    d.bitsPerPixel = bpp;
    d.xPelsPerMeter = std::int32_t(Le32(f, 38));
    d.yPelsPerMeter = std::int32_t(Le32(f, 42));
    if (bpp <= 8) {
        const std::uint32_t maxColours = 1u << bpp;
        std::uint32_t used = Le32(f, 46);
        // A count of 0 means the full palette in a BMP, 16 entries for 4 bits; a larger count is
        // cut to that.
        if (used == 0 || used > maxColours) used = maxColours;
        // Comparing by division avoids an overflowing product, and testing tableAt first keeps the
        // unsigned subtraction from wrapping round.
        if (tableAt > f.size() || (f.size() - tableAt) / 4 < used) return std::nullopt;
        for (std::uint32_t i = 0; i < used; ++i) d.palette.push_back(Le32(f, tableAt + 4 * i) & 0xFFFFFF);
    }
    const std::size_t stride = std::size_t(d.Stride());
    // The rows must be in the file before memory is taken for them. A row 5 pixels wide at 24 bits
    // is 15 bytes, padded to a stride of 16, so 3 rows need 48 bytes after offBits.
    if (offBits > f.size() || (f.size() - offBits) / stride < std::size_t(height)) return std::nullopt;
    d.bits.resize(stride * std::size_t(height));
    for (std::int32_t y = 0; y < height; ++y) {
        // In a bottom-up file of height 3, row 0 of the bitmap is the file's row 2.
        const std::size_t from = offBits + stride * std::size_t(topDown ? y : height - 1 - y);
        std::copy_n(f.data() + from, stride, reinterpret_cast<char*>(d.bits.data()) + stride * std::size_t(y));
    }
    if (bpp <= 8 && d.palette.size() < (std::size_t(1) << bpp))  // indexes beyond a short palette would read past it
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (d.Raw(x, y) >= d.palette.size()) d.SetRaw(x, y, 0);
    return d;
}

std::string WriteBmp(const Dib& d) {
    // Only 5-6-5 needs masks. Depth 15 goes out as plain 16 bits, which ReadBmp takes for 5-5-5
    // again.
    const bool fields = d.bitsPerPixel == 16;
    const std::uint32_t tableBytes = d.bitsPerPixel <= 8 ? std::uint32_t(d.palette.size()) * 4 : fields ? 12 : 0;
    // For a 4-bit bitmap with 16 colours this is 14 + 40 + 64 = 118.
    const std::uint32_t offBits = std::uint32_t(kFileHeader + 40 + tableBytes);
    const std::uint32_t stride = std::uint32_t(d.Stride());
    const std::uint32_t imageSize = stride * std::uint32_t(d.height);
    std::string out;
    out.reserve(offBits + imageSize);
    out += "BM";
    Put32(out, offBits + imageSize);
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, 40);
    Put32(out, std::uint32_t(d.width));
    // A positive height declares bottom-up rows, so it must go with the reversed loop at the end.
    Put32(out, std::uint32_t(d.height));
    Put16(out, 1);
    Put16(out, std::uint32_t(Dib::StorageBits(d.bitsPerPixel)));
    Put32(out, fields ? 3 : 0);
    Put32(out, imageSize);
    Put32(out, std::uint32_t(d.xPelsPerMeter));
    Put32(out, std::uint32_t(d.yPelsPerMeter));
    Put32(out, d.bitsPerPixel <= 8 ? std::uint32_t(d.palette.size()) : 0);
    Put32(out, 0);
    if (fields) {
        Put32(out, 0xF800);
        Put32(out, 0x07E0);
        Put32(out, 0x001F);
    }
    if (d.bitsPerPixel <= 8)
        for (std::uint32_t c : d.palette) Put32(out, c & 0xFFFFFF);
    for (int y = d.height - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(d.bits.data()) + std::size_t(y) * stride, stride);
    return out;
}

Dib To24Bit(const Dib& d) {
    Dib out = Dib::Make(d.width, d.height, 24);
    out.xPelsPerMeter = d.xPelsPerMeter;
    out.yPelsPerMeter = d.yPelsPerMeter;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) out.SetRaw(x, y, d.Rgb(x, y));
    return out;
}

// Moves stored values, not colours, so palette indexes and packed pixels arrive unchanged. It
// reads d and writes a copy, so no pixel is overwritten before it is read.
std::optional<Dib> FlipBitmap(const Dib& d, bool leftRight) {
    if (!Dib::ValidDepth(d.bitsPerPixel)) return std::nullopt;
    Dib out = d;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) out.SetRaw(leftRight ? d.width - 1 - x : x, leftRight ? y : d.height - 1 - y, d.Raw(x, y));
    return out;
}

std::optional<Dib> RotateBitmap(const Dib& d, int kind) {
    if (!Dib::ValidDepth(d.bitsPerPixel) || kind < 0 || kind > 2) return std::nullopt;
    Dib out = kind == 2 ? Dib::Make(d.width, d.height, d.bitsPerPixel) : Dib::Make(d.height, d.width, d.bitsPerPixel);
    // Replaces the grey levels Make filled in: the indexes are moved as they are and need the
    // source's colours.
    out.palette = d.palette;
    // A quarter turn swaps the axes, and the two resolutions with them.
    out.xPelsPerMeter = kind == 2 ? d.xPelsPerMeter : d.yPelsPerMeter;
    out.yPelsPerMeter = kind == 2 ? d.yPelsPerMeter : d.xPelsPerMeter;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            // In a picture 3 wide and 2 high, kind 0 takes the top right pixel (2, 0) to (0, 0),
            // and kind 1 takes the top left (0, 0) to (1, 0), the new top right.
            const std::uint32_t v = d.Raw(x, y);
            if (kind == 0)
                out.SetRaw(y, d.width - 1 - x, v);
            else if (kind == 1)
                out.SetRaw(d.height - 1 - y, x, v);
            else
                out.SetRaw(d.width - 1 - x, d.height - 1 - y, v);
        }
    return out;
}

int BmpDpi(std::string_view f) {
    if (f.size() < 42 || Le32(f, kFileHeader) != 40) return 72;
    const double ppm = double(std::int32_t(Le32(f, 38)));
    // 3780 pixels per metre are 3.78 a millimetre, times 25.4 is 96.01, so 96.
    const long dpi = std::lround(ppm / 1000 * 25.4);
    return dpi > 0 && dpi < 100000 ? int(dpi) : 72;
}

int JpegDpi(std::string_view f) {
    // Steps over the two-byte start marker.
    std::size_t at = 2;
    while (f.size() >= 2 && at <= f.size() - 2) {
        const std::uint32_t marker = Be16(f, at);
        at += 2;
        if (marker == 0xFFE0) {
            // Passes the segment's length (2), identifier (5), version (2) and units (1); the X
            // density comes next.
            at += 10;
            if (at > f.size() || f.size() - at < 2) return 72;
            const int density = int(Be16(f, at));
            return density > 0 ? density : 72;
        }
        if (at > f.size() - 2) return 72;
        const std::uint32_t length = Be16(f, at);
        if (length < 2) return 72;  // a segment that does not move the walk on would loop for ever
        // A segment's length counts its own two bytes, so adding it from here lands on the next
        // marker. A length beyond the file ends the loop.
        at += length;
    }
    return 72;
}

}  // namespace qv
