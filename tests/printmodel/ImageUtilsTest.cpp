// The picture helpers: what a picture file loads as, the gradation, the mask region, centred and
// tiled pictures, and drawing without a colour.
#include <cstdlib>

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"
#include "printmodel/ImageUtils.h"
#include "platform/testing/TempDir.h"
#include "tests/support/ReproFiles.h"

namespace {

using namespace qv;

// Braced chars pick the initializer-list constructor, so zero bytes stay in the string instead of
// ending it. The low byte comes first, as BMP header fields need.
std::string Le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Builds a 4 x 3 palette picture with index 200 at (1, 1), a pixel the loading test can recognise.
// A headerSize above 40 turns the 40-byte info header into a longer one, with zeros in the added
// fields.
std::string Bmp(std::int32_t ppm, std::uint32_t headerSize = 40) {
    Dib d = Dib::Make(4, 3, 8);
    d.xPelsPerMeter = ppm;
    d.SetRaw(1, 1, 200);
    std::string f = WriteBmp(d);
    if (headerSize != 40) {
        // Byte 54 is the end of the 14-byte file header and the 40-byte info header, so the zeros
        // lengthen the info header and push the palette back. Both fields patched below lie before
        // that point and keep their places. For 108 bytes the pixels start at 14 + 108 + 1024 =
        // 1146.
        f.insert(54, std::string(headerSize - 40, '\0'));
        f.replace(14, 4, Le32(headerSize));
        f.replace(10, 4, Le32(14 + headerSize + 4 * 256));  // the 256-colour palette follows the header
    }
    return f;
}

// The resolution goes in as dots per metre: 300 / 0.0254 rounds to 11811. Without the APP0 segment
// the file is still a JPEG but no longer states a resolution.
std::string Jpeg(int dpi, bool withApp0) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    std::string f = bytes.toStdString();
    // The casts matter where char is signed, since a byte of 0xFF would then compare as -1. Offset
    // 2 is the first marker after the two-byte start of image.
    if (!withApp0 && std::uint8_t(f[2]) == 0xFF && std::uint8_t(f[3]) == 0xE0) {
        // The segment length is stored high byte first and counts its own two bytes but not the
        // marker, hence 2 + length in the erase. A length of 16 removes 18 bytes.
        const std::size_t length = std::size_t(std::uint8_t(f[4])) << 8 | std::uint8_t(f[5]);
        f.erase(2, 2 + length);
    }
    return f;
}

// The extension only decides whether a file is tried at all; the bytes decide the kind, so a BMP
// named photo.JPEG loads as a bitmap. 3780 dots per metre x 0.0254 gives 96 dpi. With none stated,
// or with a header longer than 40 bytes, the result is 72. Files cut short load as nothing, yet
// still report the dpi read from their header.
TEST(LoadPictureFile, TheContentDecides) {
    TempDir dir;
    const std::string jpeg = Jpeg(300, true);
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        TGraphic::Kind kind;
        int dpi;
    } cases[] = {
        {"photo.JPEG", Bmp(3780), true, TGraphic::Kind::Bitmap, 96},
        {"a.bmp", Bmp(0), true, TGraphic::Kind::Bitmap, 72},
        {"b.Bmp", Bmp(3780, 108), true, TGraphic::Kind::Bitmap, 72},
        {"c.bmp", Bmp(3780, 124), true, TGraphic::Kind::Bitmap, 72},
        {"d.jpg", jpeg, true, TGraphic::Kind::Jpeg, 300},
        {"e.bmp", jpeg, true, TGraphic::Kind::Jpeg, 300},
        {"f.jpg", Jpeg(300, false), true, TGraphic::Kind::Jpeg, 72},
        {"g.bmp", Bmp(3780).substr(0, 60), false, {}, 96},
        {"h.jpg", jpeg.substr(0, 30), false, {}, 300},
        {"i.bmp", "not a picture", false, {}, 72},
        {"j.bmp", "", false, {}, 72},
        {"k.png", Bmp(3780), false, {}, -1},  // another extension: dpi untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFile(c.name, c.bytes);
        // No case with a tried extension expects -1, so a value left alone can be told from one
        // that was set.
        int dpi = -1;
        const auto g = LoadPictureFile(dir.path() / c.name, dpi);
        ASSERT_EQ(g != nullptr, c.loads);
        EXPECT_EQ(dpi, c.dpi);
        // Rows that load nothing carry a placeholder kind, which must not be compared.
        if (!g) continue;
        EXPECT_EQ(g->kind, c.kind);
        // Both kinds are decoded to 24 bits, including the BMP written with 8.
        EXPECT_EQ(g->bitmap.bitsPerPixel, 24);
        if (c.kind == TGraphic::Kind::Jpeg) {
            EXPECT_EQ(g->jpeg, c.bytes);  // the file's own bytes
            EXPECT_EQ(g->bitmap.width, 8);
        } else {
            EXPECT_EQ(g->bitmap.width, 4);
            // The loaded pixel has gone through the palette, so it is compared with entry 200 of a
            // new 8-bit Dib, which has the same default colours as the one Bmp wrote.
            EXPECT_EQ(g->bitmap.Rgb(1, 1), Dib::Make(1, 1, 8).palette[200]);
        }
    }
    // A file that is not there is an error naming the file, unlike damaged content, which gives a
    // null result.
    int dpi = 0;
    try {
        LoadPictureFile(dir.path() / "missing.jpg", dpi);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.jpg"), std::string::npos);
    }
}

// A JPEG whose frame header claims width x height, as a crafted file does: a small picture's
// bytes with its size written over (the decoder would find data for none of the rest).
std::string JpegClaiming(int width, int height) {
    std::string f = Jpeg(72, true);
    // After the two marker bytes come two of length and one of precision, so the height starts at
    // +5 and the width at +7, both high byte first. A height of 60000 (0xEA60) is written as EA
    // 60.
    const std::size_t sof = f.find("\xFF\xC0");
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // string.
    EXPECT_NE(sof, std::string::npos);
    f[sof + 5] = char(height >> 8), f[sof + 6] = char(height);
    f[sof + 7] = char(width >> 8), f[sof + 8] = char(width);
    return f;
}

// A 1-bit BMP of that size: small files for large pictures.
std::string MonoBmp(int width, int height) { return WriteBmp(Dib::Make(width, height, 1)); }

// One size limit before any decoding: a side of 32,767 pixels and 64 Mi pixels in all.
TEST(PictureSizeLimit, RefusedFromTheHeaderByEveryDecoder) {
    // The cases sit on both sides of each limit. 8192 x 8192 is exactly 67,108,864 pixels and
    // passes, while 8193 x 8192 is 67,117,056 and fails with both sides in range. 32768 x 1 fails
    // by its side alone. Zero and negative sides are refused as well.
    const struct {
        int width, height;
        bool allowed;
    } cases[] = {{8, 6, true},         {32767, 2048, true},   {8192, 8192, true},    {32768, 1, false},
                 {1, 32768, false},    {8193, 8192, false},   {32767, 2049, false},  {60000, 60000, false},
                 {1792, 54528, false}, {0, 6, false},         {8, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(PictureSizeAllowed(c.width, c.height), c.allowed);
        // The decoders get only refused sizes that are positive.
        if (c.allowed || c.width <= 0 || c.height <= 0) continue;
        EXPECT_THROW(DecodeJpeg(JpegClaiming(c.width, c.height)), PictureTooLargeError);
        // MonoBmp really builds its picture, about 8 MB at 64 Mi pixels, so the two much larger
        // cases go to the JPEG decoder only. The bound still admits 32767 x 2049, which is
        // 67,139,583 pixels. The product needs 64 bits, as 60000 x 60000 does not fit in an int.
        if (std::int64_t(c.width) * c.height <= 67'200'000) {
            EXPECT_THROW(DecodeBmp(MonoBmp(c.width, c.height)), PictureTooLargeError);
        }
    }
    // The control: with the true size written back the same helper's file decodes, so the refusals
    // above come from the size and not from the patching.
    EXPECT_EQ(DecodeJpeg(JpegClaiming(8, 6))->width, 8);
    EXPECT_EQ(DecodeBmp(MonoBmp(8, 6))->bitsPerPixel, 24);
    // Through the picture files too; the refusal is a damaged stream to a layout.
    TempDir dir;
    int dpi = 0;
    // The refusal leaves the loader as an exception and is not turned into the null result that
    // other damaged content gives.
    EXPECT_THROW(LoadPictureFile(dir.WriteFile("a.jpg", JpegClaiming(8193, 8192)), dpi), PictureTooLargeError);
    EXPECT_THROW(LoadPictureFile(dir.WriteFile("a.bmp", MonoBmp(1, 32768)), dpi), PictureTooLargeError);
    EXPECT_STREQ(PictureTooLargeError().what(), kPictureTooLargeMessage);
    EXPECT_THROW(throw PictureTooLargeError(), LayoutStreamError);
}

// The crafted files of the issue: refused before a pixel is decoded, not after gigabytes.
TEST(PictureSizeLimit, CraftedPicturesAreRefused) {
    for (const char* name : {"picture-jpeg-60000x60000.jpg", "picture-jpeg-1792x54528.jpg"}) {
        SCOPED_TRACE(name);
        int dpi = 0;
        EXPECT_THROW(LoadPictureFile(ReproFile(name), dpi), PictureTooLargeError);
    }
}

// Swaps the lowest and the third byte, because TColor keeps red lowest and Dib::Rgb returns blue
// lowest: 0x0000FF becomes 0xFF0000.
std::uint32_t Bgr(TColor c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Two equal colours must give a flat fill at an odd angle too. At angle 0 the gradient runs down
// the picture, so a single row has no length to run over and takes the first colour throughout.
TEST(FillGradient, EdgeCasesAndCorners) {
    const TColor red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
    Dib one = Dib::Make(5, 4, 24);
    FillGradient(one, 37, red, red);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(one.Rgb(x, y), Bgr(red));
    Dib line = Dib::Make(7, 1, 24);
    FillGradient(line, 0, red, blue);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(line.Rgb(x, 0), Bgr(red));
    // Where Color1 starts, by angle.
    struct Case {
        // Angle 0 starts at the top edge, and growing angles move the start counter-clockwise: 90
        // is the left edge, 135 the bottom left corner, 180 the bottom edge.
        int angle;
        QPoint first, last;
    } cases[] = {
        {0, {3, 0}, {3, 9}},   {90, {0, 3}, {9, 3}},  {180, {3, 9}, {3, 0}}, {270, {9, 3}, {0, 3}},
        {45, {0, 0}, {9, 9}},  {135, {0, 9}, {9, 0}}, {225, {9, 9}, {0, 0}}, {315, {9, 0}, {0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Dib d = Dib::Make(10, 10, 24);
        FillGradient(d, c.angle, red, blue);
        EXPECT_EQ(d.Rgb(c.first.x(), c.first.y()), Bgr(red));
        EXPECT_NE(d.Rgb(c.last.x(), c.last.y()), Bgr(red));
        // Only the first pixel must match its colour exactly; the last may stop a little short of
        // the second colour.
        EXPECT_GT(d.Rgb(c.last.x(), c.last.y()) & 0xFF, 200u);  // nearly blue at the far end
    }
}

// An index of 0 is black and belongs to the region. A mask without black gives an empty region,
// while a picture that is not 1-bit gives no region at all, and callers can tell the two apart.
TEST(RegionFromMask, RunsOfBlackPixels) {
    Dib white = Dib::Make(30, 20, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) white.SetRaw(x, y, 1);
    ASSERT_TRUE(RegionFromMask(white).has_value());
    EXPECT_TRUE(RegionFromMask(white)->isEmpty());

    // Every even pixel is black, so no two runs touch and none can be merged: 5000 rectangles with
    // a total area of 5000 are one pixel each.
    Dib stripes = Dib::Make(10000, 1, 1);
    for (int x = 0; x < 10000; ++x) stripes.SetRaw(x, 0, x % 2);
    const auto region = RegionFromMask(stripes);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->rectCount(), 5000);
    long area = 0;
    for (const QRect& r : *region) area += long(r.width()) * r.height();
    EXPECT_EQ(area, 5000);
    EXPECT_TRUE(region->contains(QPoint(9998, 0)));
    EXPECT_FALSE(region->contains(QPoint(9999, 0)));

    EXPECT_FALSE(RegionFromMask(Dib::Make(2, 2, 8)).has_value());
}

// Finds the bounding box of the pixels darker than mid grey. The limits start inside out, so r
// stays -1 when there are none.
std::optional<QRect> Ink(const QImage& image) {
    int l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
    if (r < 0) return std::nullopt;
    // Both corners are inclusive: dark pixels from 40 to 59 give a width of 20.
    return QRect(QPoint(l, t), QPoint(r, b));
}

TEST(PhysicalSizePictures, CentredAndTiled) {
    QImage source(10, 10, QImage::Format_RGB32);
    source.fill(Qt::black);
    QImage dest(100, 100, QImage::Format_RGB32);
    dest.fill(Qt::white);
    DrawCenteredPicture(source, 48, dest, 1.0);  // 10 pixels at 48 dpi: 20 screen pixels
    EXPECT_EQ(Ink(dest), QRect(40, 40, 20, 20));
    dest.fill(Qt::white);
    DrawCenteredPicture(source, 96, dest, 1.5);
    EXPECT_EQ(Ink(dest), QRect(42, 42, 15, 15));  // (100 - 15) div 2

    // Tiles of 30 x 30 over 100 x 100: four by four, from either corner.
    QImage tile(5, 5, QImage::Format_RGB32);
    tile.fill(Qt::white);
    // One black pixel grows to a 6 x 6 block at the top left of each 30 x 30 tile. The samples
    // below lie 2 pixels into that block and 15 further on, in the white part.
    tile.setPixel(0, 0, qRgb(0, 0, 0));
    for (bool fromBottomRight : {false, true}) {
        SCOPED_TRACE(fromBottomRight);
        dest.fill(Qt::white);
        DrawTiledPicture(tile, 16, dest, fromBottomRight, 1.0);  // 5 pixels at 16 dpi: 30
        // Four tiles cover 120 pixels, so tiling from the bottom right starts at -20 and the first
        // row and column are cut off.
        const int start = fromBottomRight ? 100 - 120 : 0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const QPoint at(start + 30 * c + 2, start + 30 * r + 2);
                // Tiles cut by the edge may have a sample outside the image and are skipped, which
                // leaves nine of the sixteen either way.
                if (!dest.rect().contains(at) || !dest.rect().contains(at + QPoint(15, 15))) continue;
                EXPECT_EQ(qGray(dest.pixel(at)), 0) << at.x() << "," << at.y();
                EXPECT_EQ(qGray(dest.pixel(at + QPoint(15, 15))), 255);
            }
    }
}

TEST(TransparentPicture, BothVariantsLeaveTheColourOut) {
    Dib picture = Dib::Make(2, 1, 24);
    // Green is the middle byte, so this value means the same colour in either byte order.
    picture.SetRaw(0, 0, 0x00FF00);  // green: the transparent colour
    picture.SetRaw(1, 0, 0x000000);
    QImage images[2];
    for (int variant = 0; variant < 2; ++variant) {
        images[variant] = QImage(40, 20, QImage::Format_RGB32);
        images[variant].fill(Qt::white);
        // The painter and canvas end with each round, so painting is finished before the images
        // are compared.
        QPainter painter(&images[variant]);
        PainterCanvas canvas(painter);
        if (variant == 0)
            DrawTransparentPicture(canvas.Canvas(), picture, Rgb(0, 255, 0), QRect(0, 0, 40, 20));
        else
            DrawTransparentPictureClipped(canvas.Canvas(), picture, Rgb(0, 255, 0), QRect(0, 0, 40, 20));
    }
    // With the two images equal, the pixel checks on the first hold for both. The picture is
    // stretched 20 times: its left half lets the white through, its right half is black.
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(images[0].pixel(5, 10), qRgb(255, 255, 255));
    EXPECT_EQ(images[0].pixel(35, 10), qRgb(0, 0, 0));
}

}  // namespace

#include <random>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "printmodel/MetafileEx.h"
#include "tools/masks/MaskShapes.h"
#include "printmodel/OleDD.h"
#include "app/widgets/PaintPanel.h"

namespace {

// The fixed seed gives the same damage on every run, so a failing round can be repeated. Loading
// nothing is a valid outcome; a picture that does load must have a width and a resolution.
TEST(DamagedPictureFiles, LoadAsNothingOrAPicture) {
    TempDir dir;
    std::mt19937 random(5);
    const std::string seeds[] = {Bmp(3780), Jpeg(300, true), qv::emf::WriteEmf(MaskShapes()[2])};
    const char* names[] = {"m.bmp", "m.jpg", "m.emf"};
    for (int s = 0; s < 3; ++s)
        for (int round = 0; round < 150; ++round) {
            std::string m = seeds[s];
            // Every third round also cuts the file, possibly to nothing. The check for empty in
            // the next line then prevents a modulo by zero.
            if (round % 3 == 0) m.resize(random() % m.size());
            for (int k = 0; k < 3 && !m.empty(); ++k) m[random() % m.size()] = char(random());
            const auto file = dir.WriteFile(names[s], m);
            if (s == 2) {
                const auto mask = TMetafileEx::LoadFromFile(file);
                // The region itself is not checked: the call makes the damaged records that were
                // accepted run through the drawing code too.
                if (mask) mask->FilledRegion(QRect(0, 0, 50, 50));
                continue;
            }
            int dpi = 0;
            if (const auto g = LoadPictureFile(file, dpi)) {
                EXPECT_GT(g->bitmap.width, 0);
                EXPECT_GT(dpi, 0);
            }
        }
}

TEST(DroppedPicture, AJpegDroppedOnAPanelLoadsWithItsResolution) {
    TempDir dir;
    const auto file = dir.WriteFile("写真.JPG", Jpeg(300, true));
    TPaintPanel panel;
    // Declared after the panel it points to, so it is destroyed first.
    TFileDD dd(&panel);
    int dpi = 0;
    std::unique_ptr<TGraphic> loaded;
    // The captured locals are filled before sendEvent returns, since it delivers the event at
    // once.
    dd.OnDropFiles = [&](TFileDD*, const std::vector<std::filesystem::path>& files, Qt::KeyboardModifiers, QPoint, Qt::DropAction&) {
        loaded = LoadPictureFile(files.at(0), dpi);
    };
    // The events only point to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &enter);
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &drop);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->kind, TGraphic::Kind::Jpeg);
    EXPECT_EQ(dpi, 300);
}

}  // namespace
