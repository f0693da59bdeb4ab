// Our bitmaps: every depth mirrored and turned, BMP files written and read back, the resolution
// of BMP and JPEG files, and damaged files (never a read past the end: this runs under ASan).
#include <random>

#include <gtest/gtest.h>

#include "platform/stream/Dib.h"

namespace {

using namespace qv;

// A 3 x 2 picture whose six pixels all differ (palette indexes or packed colours).
Dib Sample(int bpp) {
    Dib d = Dib::Make(3, 2, bpp);
    // Shifting a 32-bit 1 by 32 places is undefined in C++, so the mask for 32 bits is written out
    // instead of computed.
    const std::uint32_t mask = bpp == 32 ? 0xFFFFFFFF : (1u << Dib::StorageBits(bpp)) - 1;
    // The factors 1 to 6 times 0x01020305 end in the bytes 5, 10, 15, 20, 25 and 30, and their low
    // 4 bits are still 5, 10, 15, 4, 9 and 14, so no two pixels match at 4 bits or more.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) d.SetRaw(x, y, (std::uint32_t(1 + x + 3 * y) * 0x01020305u) & mask & (bpp == 1 ? 1 : mask));
    // The rows 1 0 0 and 1 1 0 come out differently from every flip and turn: left-right gives
    // 001/011, upside down 110/100, a half turn 011/001.
    if (bpp == 1) {  // two values only: a pattern that is not symmetric
        d.SetRaw(0, 0, 1);
        d.SetRaw(1, 0, 0);
        d.SetRaw(2, 0, 0);
        d.SetRaw(0, 1, 1);
        d.SetRaw(1, 1, 1);
        d.SetRaw(2, 1, 0);
    }
    if (bpp <= 8) d.palette[1] = 0x123456;
    d.xPelsPerMeter = 3780;
    d.yPelsPerMeter = 2835;
    return d;
}

// Row by row from y = 0, so pixel (x, y) stands at y * width + x. The raw values are taken, not
// the colours a palette would give.
std::vector<std::uint32_t> Pixels(const Dib& d) {
    std::vector<std::uint32_t> p;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) p.push_back(d.Raw(x, y));
    return p;
}

TEST(Dib, FlipsAndTurnsKeepDepthAndPalette) {
    for (int bpp : {1, 4, 8, 15, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        const Dib d = Sample(bpp);
        // Pixels by row: a b c / d e f.
        const auto [a, b, c, e1, e2, e3] = [&] {
            // The second row is called e1 to e3 because d already names the bitmap.
            const auto p = Pixels(d);
            return std::array<std::uint32_t, 6>{p[0], p[1], p[2], p[3], p[4], p[5]};
        }();
        struct Case {
            const char* what;
            std::optional<Dib> got;
            int width, height;
            // Listed row by row at the new width. A quarter turn counter-clockwise has the rows c
            // f, b e and a d, hence c, e3, b, e2, a, e1.
            std::vector<std::uint32_t> pixels;
        } cases[] = {
            {"left-right", FlipBitmap(d, true), 3, 2, {c, b, a, e3, e2, e1}},
            {"upside down", FlipBitmap(d, false), 3, 2, {e1, e2, e3, a, b, c}},
            {"counter-clockwise", RotateBitmap(d, 0), 2, 3, {c, e3, b, e2, a, e1}},
            {"clockwise", RotateBitmap(d, 1), 2, 3, {e1, a, e2, b, e3, c}},
            {"half turn", RotateBitmap(d, 2), 3, 2, {e3, e2, e1, c, b, a}},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            ASSERT_TRUE(k.got.has_value());
            EXPECT_EQ(k.got->bitsPerPixel, bpp);
            EXPECT_EQ(k.got->palette, d.palette);
            EXPECT_EQ(k.got->width, k.width);
            EXPECT_EQ(k.got->height, k.height);
            EXPECT_EQ(Pixels(*k.got), k.pixels);
        }
        EXPECT_FALSE(RotateBitmap(d, 3).has_value());
        // Only the depth field changes; buffer and palette stay as they were for bpp. Both
        // functions must give nothing for a depth of 2.
        Dib odd = d;
        odd.bitsPerPixel = 2;
        EXPECT_FALSE(FlipBitmap(odd, true).has_value());
        EXPECT_FALSE(RotateBitmap(odd, 0).has_value());
    }
}

TEST(Dib, BmpWriteThenReadIsTheIdentity) {
    for (int bpp : {1, 4, 8, 15, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        // BMP rows are padded to 4 bytes, and these widths leave different remainders: 33 pixels
        // at 1 bit go just past one 4-byte unit, one pixel at 24 bits leaves a byte of padding.
        for (int width : {1, 3, 5, 33}) {
            Dib d = Dib::Make(width, 3, bpp);
            d.xPelsPerMeter = 3780;
            std::mt19937 random(unsigned(bpp * 100 + width));
            // A value may use no more bits than its depth keeps, or the picture read back could
            // not be equal. 15 bits has its own limit, 0x7FFF.
            const std::uint32_t top = bpp <= 8 ? (1u << bpp) - 1 : bpp == 15 ? 0x7FFF : bpp == 16 ? 0xFFFF : bpp == 24 ? 0xFFFFFF : 0xFFFFFFFF;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) d.SetRaw(x, y, std::uint32_t(random()) & top);
            const std::string file = WriteBmp(d);
            // File header, info header, then 4 bytes for each of the 2^bpp palette entries, or
            // three 4-byte colour masks at 16 bits. 15 bits needs no masks, as 5-5-5 is what a
            // 16-bit BMP means without them.
            EXPECT_EQ(file.size(), 14 + 40 + (bpp <= 8 ? 4u << bpp : bpp == 16 ? 12 : 0) + std::size_t(d.Stride()) * 3);
            const auto back = ReadBmp(file);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, d);
        }
    }
}

std::string Le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A 2 x 2 24-bit BMP with the given info header size and pixels per metre.
std::string Bmp(std::uint32_t headerSize, std::int32_t ppm) {
    Dib d = Dib::Make(2, 2, 24);
    d.xPelsPerMeter = ppm;
    std::string f = WriteBmp(d);
    // The plain headers end at 14 + 40 = 54, so the extra bytes go in there. The pixels move with
    // them, so the offset at byte 10 must be raised too: 122 for a 108-byte header. A size below
    // 40 would wrap in the subtraction.
    if (headerSize != 40) {
        f.insert(54, std::string(headerSize - 40, '\0'));
        f.replace(14, 4, Le32(headerSize));
        f.replace(10, 4, Le32(14 + headerSize));
    }
    return f;
}

std::string Jpeg(const std::vector<std::string>& segments) {
    std::string f = "\xFF\xD8";
    for (const std::string& s : segments) f += s;
    return f;
}
std::string Segment(std::uint8_t marker, const std::string& body) {
    // A JPEG segment's length counts its own two bytes but not the marker, high byte first: a body
    // of 8 bytes is written as 00 0A.
    const std::size_t n = body.size() + 2;
    return std::string{char(0xFF), char(marker), char(n >> 8), char(n & 0xFF)} + body;
}
std::string App0(std::uint16_t density) {
    // The explicit lengths keep the zero bytes inside the literals. Only the horizontal density
    // varies; the vertical one stays 0x48 = 72, so reading the wrong one shows at 300 or 200.
    return Segment(0xE0, std::string("JFIF\0\x01\x02\x01", 8) + std::string{char(density >> 8), char(density & 0xFF)} + std::string("\0\x48\0\0", 4));
}

TEST(PictureResolution, OfBmpAndJpegFiles) {
    struct Case {
        const char* what;
        int dpi;
        // Pixels per metre times 0.0254, rounded: 11811 gives 299.9994 and so 300, where cutting
        // would give 299. Anything unusable falls back to 72, and so do the larger headers
        // although they hold 3780.
        int expected;
    } cases[] = {
        {"3780 ppm", BmpDpi(Bmp(40, 3780)), 96},
        {"2835 ppm", BmpDpi(Bmp(40, 2835)), 72},
        {"11811 ppm", BmpDpi(Bmp(40, 11811)), 300},
        {"0 ppm", BmpDpi(Bmp(40, 0)), 72},
        {"negative ppm", BmpDpi(Bmp(40, -3780)), 72},
        {"108-byte header", BmpDpi(Bmp(108, 3780)), 72},
        {"124-byte header", BmpDpi(Bmp(124, 3780)), 72},
        {"JFIF 300", JpegDpi(Jpeg({App0(300)})), 300},
        {"after another segment", JpegDpi(Jpeg({Segment(0xE1, "Exif\0\0abc"), App0(200)})), 200},
        {"without APP0", JpegDpi(Jpeg({Segment(0xDB, std::string(65, '\1')), Segment(0xC0, "12345678")})), 72},
        {"density 0", JpegDpi(Jpeg({App0(0)})), 72},
        {"truncated APP0", JpegDpi(Jpeg({App0(300)}).substr(0, 12)), 72},
        {"a segment length below 2", JpegDpi(Jpeg({std::string("\xFF\xE1\x00\x01", 4), App0(300)})), 72},
    };
    for (const Case& c : cases) EXPECT_EQ(c.dpi, c.expected) << c.what;
    // The larger headers still read as bitmaps.
    EXPECT_TRUE(ReadBmp(Bmp(108, 3780)).has_value());
    EXPECT_TRUE(ReadBmp(Bmp(124, 3780)).has_value());
}

TEST(DamagedPictureFiles, NeverReadPastTheEnd) {
    std::vector<std::string> seeds;
    for (int bpp : {1, 4, 8, 16, 24, 32}) seeds.push_back(WriteBmp(Sample(bpp)));
    seeds.push_back(Jpeg({Segment(0xE1, "Exif"), App0(300), Segment(0xDB, std::string(20, '\2'))}));
    std::mt19937 random(7);
    int read = 0;
    for (const std::string& seed : seeds) {
        for (std::size_t cut = 0; cut < seed.size(); ++cut) {
            // A copy on the heap of exactly the cut length, so ASan sees a read beyond it.
            const std::vector<char> bytes(seed.begin(), seed.begin() + std::ptrdiff_t(cut));
            const std::string_view view(bytes.data(), bytes.size());
            read += ReadBmp(view).has_value();
            // The results do not matter here, only that no byte past the view is touched. Each
            // seed goes through all three readers, whatever its format.
            BmpDpi(view);
            JpegDpi(view);
        }
        for (int round = 0; round < 2000; ++round) {
            std::string m = seed;
            for (int k = 0; k < 3; ++k) m[random() % m.size()] = char(random());
            // Sizes and counts set to their ends.
            if (round % 7 == 0 && m.size() > 50) m.replace(46, 4, Le32(0xFFFFFFFF));
            // In a BMP the width stands at 18 and the number of colours used at 46. Rounds
            // divisible by both 7 and 11 get both changes.
            if (round % 11 == 0 && m.size() > 30) m.replace(18, 4, Le32(0x7FFFFFFF));
            const std::vector<char> bytes(m.begin(), m.end());
            const std::string_view view(bytes.data(), bytes.size());
            if (const auto d = ReadBmp(view)) {
                ++read;
                EXPECT_EQ(d->bits.size(), std::size_t(d->Stride()) * std::size_t(d->height));
                To24Bit(*d);  // every index within the palette
            }
            BmpDpi(view);
            JpegDpi(view);
        }
    }
    // Guards against a reader that refuses everything, which would pass the checks above without
    // testing them.
    EXPECT_GT(read, 0);
}

}  // namespace
