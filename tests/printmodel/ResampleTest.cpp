// Resampling: the copy, the three methods against hand-computed values, parts and bad arguments.
#include <random>

#include <QSize>

#include <gtest/gtest.h>

#include "printmodel/Resample.h"

namespace {

using namespace qv;

// Fills the picture from a generator with a fixed seed, so each run compares the same bytes and a
// failure can be repeated.
Dib Noise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    Dib d = Dib::Make(w, h, 24);
    for (auto& b : d.bits) b = std::uint8_t(random());
    return d;
}

// Takes one byte of the 24-bit colour, counted from the lowest; c must be 0 to 2. The cast drops
// the bits above that byte.
std::uint8_t Channel(const Dib& d, int x, int y, int c) { return std::uint8_t(d.Rgb(x, y) >> (8 * c)); }

TEST(Resample, TheSameSizeIsACopy) {
    const Dib source = Noise(100, 100, 1);
    for (ResampleMode mode : {ResampleMode::Bilinear, ResampleMode::Bicubic, ResampleMode::Area}) {
        // Each mode works on its own copy because the call takes the source by a pointer it may
        // write through.
        Dib s = source, dest = Dib::Make(100, 100, 24);
        ResampleBitmap(&s, &dest, 100, mode, 100);
        EXPECT_EQ(dest.bits, source.bits);
    }
}

TEST(Resample, AreaModeAveragesWhenShrinkingBothWays) {
    const Dib source = Noise(100, 100, 2);
    Dib s = source, dest = Dib::Make(50, 50, 24);
    ResampleBitmap(&s, &dest, 50, ResampleMode::Area, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            for (int c = 0; c < 3; ++c) {
                const int sum = Channel(source, 2 * x, 2 * y, c) + Channel(source, 2 * x + 1, 2 * y, c) +
                                Channel(source, 2 * x, 2 * y + 1, c) + Channel(source, 2 * x + 1, 2 * y + 1, c);
                // Each result pixel is the mean of a 2 x 2 block, and the added 2 rounds to the
                // nearest: a sum of 5 gives 1, a sum of 6 gives 2.
                ASSERT_EQ(Channel(dest, x, y, c), (sum + 2) / 4) << x << "," << y;
            }

    // Growing (or growing one way) is bicubic.
    for (QSize size : {QSize(200, 200), QSize(60, 130)}) {
        // In the second size the width shrinks from 100 to 60 while the height grows to 130. One
        // growing side is enough to make Area give the bicubic result.
        Dib a = source, b = source;
        Dib area = Dib::Make(size.width(), size.height(), 24), cubic = area;
        ResampleBitmap(&a, &area, size.width(), ResampleMode::Area, size.height());
        ResampleBitmap(&b, &cubic, size.width(), ResampleMode::Bicubic, size.height());
        EXPECT_EQ(area.bits, cubic.bits);
    }
}

TEST(Resample, BicubicWeightsAreTheKernelsIn16Dot16) {
    using W = std::array<std::int32_t, 4>;
    // The phase counts 256ths of a pixel and 65536 is a weight of one. At phase 0 the pixel itself
    // carries the whole weight. At 128 the four weights are -1/8, 5/8, 5/8 and -1/8, which again
    // add up to 65536.
    EXPECT_EQ(BicubicWeights(0), (W{0, 65536, 0, 0}));
    EXPECT_EQ(BicubicWeights(128), (W{-8192, 40960, 40960, -8192}));     // u = 1/2
    EXPECT_EQ(BicubicWeights(64), (W{-9216, 58368, 19456, -3072}));      // u = 1/4
    EXPECT_EQ(BicubicWeights(192), (W{-3072, 19456, 58368, -9216}));     // u = 3/4

    // The weights of a phase add up to one: a flat picture stays flat, edges included.
    Dib flat = Dib::Make(10, 10, 24);
    // 77 is 0x4D, hence the expected 0x4D4D4D. The target of 23 x 17 is no whole multiple of 10,
    // so many different phases are used, and weights adding up to less than one would darken some
    // pixels.
    std::fill(flat.bits.begin(), flat.bits.end(), 77);
    Dib dest = Dib::Make(23, 17, 24);
    ResampleBitmap(&flat, &dest, 23, ResampleMode::Bicubic, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) ASSERT_EQ(dest.Rgb(x, y), 0x4D4D4Du) << x << "," << y;

    // A hard edge rings and is clamped, never wrapped.
    Dib edge = Dib::Make(4, 1, 24);
    edge.SetRaw(2, 0, 0xFFFFFF);
    edge.SetRaw(3, 0, 0xFFFFFF);
    Dib wide = Dib::Make(16, 1, 24);
    ResampleBitmap(&edge, &wide, 16, ResampleMode::Bicubic, 1);
    EXPECT_EQ(wide.Rgb(0, 0), 0u);
    EXPECT_EQ(wide.Rgb(15, 0), 0xFFFFFFu);
}

TEST(Resample, BilinearWeighsTwoNeighboursAndHoldsTheEdges) {
    Dib s = Dib::Make(2, 1, 24);
    s.SetRaw(1, 0, 0xC8C8C8);  // 200
    Dib dest = Dib::Make(4, 1, 24);
    // The centre of target pixel x lies at (x + 0.5) x 2 / 4 - 0.5 in the source, that is at
    // -0.25, 0.25, 0.75 and 1.25. The first and last fall outside the two centres and take the
    // nearest pixel.
    ResampleBitmap(&s, &dest, 4, ResampleMode::Bilinear, 1);
    EXPECT_EQ(Channel(dest, 0, 0, 0), 0);    // before the first pixel's centre
    EXPECT_EQ(Channel(dest, 1, 0, 0), 50);   // 200 x 16385 / 65536, rounded
    EXPECT_EQ(Channel(dest, 2, 0, 0), 150);  // 200 x 49153 / 65536, rounded
    EXPECT_EQ(Channel(dest, 3, 0, 0), 200);  // after the last
}

TEST(Resample, APartLandsAtItsOrigin) {
    const Dib source = Noise(30, 20, 3);
    Dib whole = Dib::Make(45, 50, 24), s = source;
    ResampleBitmap(&s, &whole, 45, ResampleMode::Bicubic, 50);
    Dib part = Dib::Make(40, 40, 24);
    s = source;
    // The part is given in pixels of the enlarged 45 x 50 picture, right and bottom excluded, so
    // {10, 12, 30, 40} is 20 x 28. It must equal the same area of the whole enlargement, without
    // edge effects at its own border.
    ResampleRect(&s, &part, 45, ResampleMode::Bicubic, {5, 7}, {10, 12, 30, 40}, 50);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(part.Rgb(5 + x, 7 + y), whole.Rgb(10 + x, 12 + y));
    // One pixel left of the origin the target must still hold its initial zero.
    EXPECT_EQ(part.Rgb(4, 7), 0u);

    // Without a destination the part replaces the source.
    s = source;
    ResampleRect(&s, nullptr, 45, ResampleMode::Bicubic, {0, 0}, {10, 12, 30, 40}, 50);
    ASSERT_EQ(s.width, 20);
    ASSERT_EQ(s.height, 28);
    EXPECT_EQ(s.Rgb(3, 4), whole.Rgb(13, 16));
}

TEST(Resample, AnyDepthBecomes24BitsAndBadArgumentsChangeNothing) {
    Dib grey = Dib::Make(8, 8, 8);
    grey.SetRaw(3, 3, 200);
    Dib s = grey;
    // The target starts with 8 bits as well, so the checks below show that both pictures are
    // converted.
    Dib dest = Dib::Make(4, 4, 8);
    ResampleBitmap(&s, &dest, 4, ResampleMode::Area, 4);
    EXPECT_EQ(s.bitsPerPixel, 24);
    EXPECT_EQ(dest.bitsPerPixel, 24);
    EXPECT_EQ(s.Rgb(3, 3), 0xC8C8C8u);
    s = grey;
    ResampleBitmap(&s, nullptr, 16, ResampleMode::Bilinear, 16);
    EXPECT_EQ(s.bitsPerPixel, 24);
    EXPECT_EQ(s.width, 16);

    // Each row breaks one condition. In "destination too small" the origin 6 plus the part's width
    // 5 is 11, one more than the target's 10.
    const struct {
        const char* what;
        int width, height;
        TPoint origin;
        TRect part;
        QSize dest;
    } bad[] = {
        {"part beyond the picture", 10, 10, {0, 0}, {0, 0, 11, 10}, {20, 20}},
        {"part before it", 10, 10, {0, 0}, {-1, 0, 5, 5}, {20, 20}},
        {"empty part", 10, 10, {0, 0}, {3, 3, 3, 8}, {20, 20}},
        {"negative origin", 10, 10, {-1, 0}, {0, 0, 5, 5}, {20, 20}},
        {"destination too small", 10, 10, {6, 0}, {0, 0, 5, 5}, {10, 10}},
        {"no size", 0, 10, {0, 0}, {0, 0, 0, 5}, {20, 20}},
    };
    for (const auto& b : bad) {
        Dib source = grey, target = Dib::Make(b.dest.width(), b.dest.height(), 8);
        const Dib before = target;
        ResampleRect(&source, &target, b.width, ResampleMode::Bicubic, b.origin, b.part, b.height);
        // The source has to keep even its 8-bit depth, so the arguments must be checked before
        // anything is converted.
        EXPECT_EQ(source, grey) << b.what;
        EXPECT_EQ(target, before) << b.what;
    }
    ResampleBitmap(nullptr, &dest, 4, ResampleMode::Area, 4);  // no source: nothing
}

}  // namespace
