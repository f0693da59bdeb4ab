/*
 * Checks a picture object and a page background by comparing what they hold, save, load, show and
 * print with results worked out beside them. Patterned images become graphics through Jpeg or
 * Bitmap, go into a TIllustRect or TBackImage, and come back as pixels, as a TStream or as the
 * operations that a TCanvas records in a DisplayList. The fixtures put printer metrics and a file
 * version in force for the length of a test and empty the shared list of mask files after it.
 * Hand-built streams are rewound before loading and read under the version they were written for.
 * Printing needs its preparing call before DrawPrinter. The last test prints a complete page and
 * compares the ink of its rendering.
 */
#include <functional>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <gtest/gtest.h>

#include "printmodel/BackImage.h"
#include "platform/draw/Canvas.h"
#include "platform/stream/Emf.h"
#include "printmodel/IllustRect.h"
#include "tools/masks/MaskShapes.h"
#include "platform/draw/PrinterMetrics.h"
#include "printmodel/Resample.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

// A small picture whose every pixel differs, so that any wrong mirror or turn shows.
QImage Pattern(int w, int h) {
    // Red repeats every 32 columns and green every 64 rows, so pixels are unique up to 32 x 64.
    // Beyond that they recur: (x, y) and (x + 64, y + 64) have the same colour, which the large
    // pictures below can bear because they check sizes and resampling, not orientation.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 40 % 256, y * 60 % 256, (x * 7 + y * 13) % 256));
    return image;
}

// The bitmap is decoded from the finished bytes, not copied from the image passed in. JPEG is
// lossy, so the original pixels would not equal what a decoder returns, and every comparison with
// a decoded picture would fail.
TGraphic Jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    TGraphic g;
    g.kind = TGraphic::Kind::Jpeg;
    g.jpeg.assign(bytes.constData(), std::size_t(bytes.size()));
    g.bitmap = FromQImage(QImage::fromData(bytes, "JPEG"));
    return g;
}

TGraphic Bitmap(const QImage& image) {
    TGraphic g;
    g.bitmap = FromQImage(image);
    return g;
}

// fromRawData wraps the string's memory without copying it, which is enough here because the
// decoding ends before the function returns.
Dib Decoded(const std::string& jpeg) {
    return FromQImage(QImage::fromData(QByteArray::fromRawData(jpeg.data(), qsizetype(jpeg.size())), "JPEG"));
}

// The JPEG's own pixels mirrored and turned as its orientation state says.
Dib Replayed(const TPictureData& d) {
    Dib p = Decoded(d.JpegData());
    const TPictureOrientation& o = d.Orientation();
    // The two mirrors may change places with each other, but a quarter turn may not change places
    // with a mirror. The turn therefore comes last, matching the order in which the orientation
    // state is meant to be read.
    if (o.FlipTopBottom) p = *FlipBitmap(p, false);
    if (o.FlipLeftRight) p = *FlipBitmap(p, true);
    if (o.Rotation != kTurnNone) p = *RotateBitmap(p, o.Rotation);
    return p;
}

// Keeps the drawing order and skips clips, shapes and other operations, so a test can count the
// pictures drawn whatever surrounds them.
std::vector<ImageOp> Images(const DisplayList& list) {
    std::vector<ImageOp> out;
    for (const DrawOp& op : list.Ops())
        if (const auto* i = std::get_if<ImageOp>(&op)) out.push_back(*i);
    return out;
}

struct PictureFixture : ::testing::Test {
    // Members are built in the order they are declared and destroyed in reverse, so printer must
    // stand before usePrinter, which refers to it.
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    // Tests of older streams nest a second ScopedLayoutGlobals with their own version inside this
    // one.
    ScopedLayoutGlobals globals{PrintFileVersion, 1480};
    FixedTextMetrics metrics;
    // The list of mask files outlives a single test. Without this, a file added by an earlier test
    // would take index 0, which the mask tests expect to be their own file.
    void TearDown() override { ClearIllustMaskFiles(); }
};

// ---- orientation ----

TEST_F(PictureFixture, EveryShortSequenceOfMirrorsAndTurnsKeepsTheStateTrue) {
    // Unequal sides make a quarter turn change the size as well, so a missing or surplus turn
    // cannot go unnoticed.
    const TGraphic jpeg = Jpeg(Pattern(5, 3));
    // 0, 1: mirror top-bottom, left-right; 2, 3, 4: turn left, right, half.
    std::function<void(std::vector<int>&)> walk = [&](std::vector<int>& ops) {
        // Each sequence is replayed from the start on a new object, so a failure belongs to
        // exactly the operations in its trace. With 0 to 4 operations out of 5 there are 1 + 5 +
        // 25 + 125 + 625 = 781 sequences.
        TIllustRect r;
        r.SetGraphic(&jpeg);
        Dib expected = jpeg.bitmap;
        for (int op : ops) {
            if (op < 2) {
                r.Flip(op);
                expected = *FlipBitmap(expected, op == 1);
            } else {
                r.Rotate(op - 2);
                expected = *RotateBitmap(expected, op - 2);
            }
        }
        std::string trace;
        for (int op : ops) trace += char('0' + op);
        // The first check covers the pixels the object shows, the second its untouched JPEG bytes
        // combined with the orientation state. A failed ASSERT leaves only the current call of
        // walk: longer sequences with the same beginning are skipped, the others still run.
        ASSERT_EQ(r.GetBitmap(), expected) << trace;
        ASSERT_EQ(Replayed(r.Data()), expected) << trace;
        if (ops.size() == 4) return;
        for (int op = 0; op < 5; ++op) {
            ops.push_back(op);
            walk(ops);
            // All levels of the recursion share one vector, so the operation must come off again
            // before the next one is tried on the same beginning.
            ops.pop_back();
        }
    };
    std::vector<int> ops;
    walk(ops);

    TIllustRect r;
    r.SetGraphic(&jpeg);
    r.Flip(0);
    r.Flip(1);
    // Mirroring both ways gives the same pixels as a half turn, and the state is stored in that
    // reduced form, not as two set mirror flags.
    EXPECT_EQ(r.Data().Orientation(), (TPictureOrientation{0, 0, kTurnHalf}));
}

// Orientation is saved as state beside the JPEG bytes. Encoding the turned pixels again would lose
// quality and change the bytes, which the comparison with jpeg.jpeg would catch.
TEST_F(PictureFixture, TurnedJpegComesBackWithItsOwnBytes) {
    const TGraphic jpeg = Jpeg(Pattern(6, 4));
    TIllustRect r;
    r.SetLayoutRect({10, 10, 70, 50});
    r.SetGraphic(&jpeg);
    r.Resolution = 150;
    r.Flip(1);
    r.Rotate(1);
    TStream s;
    r.SaveToStream(s);
    s.SetPosition(0);
    TIllustRect loaded;
    loaded.LoadFromStream(s);
    // Nothing may be left over: a field that is written but not read would shift everything that
    // follows the object in a longer stream.
    EXPECT_EQ(s.Left(), 0u);
    EXPECT_EQ(loaded.Data().JpegData(), jpeg.jpeg);
    EXPECT_EQ(loaded.Data().GraphicType(), "jpg");
    EXPECT_EQ(loaded.Data().Orientation(), (TPictureOrientation{0, 1, kTurnRight}));
    EXPECT_EQ(loaded.GetBitmap(), r.GetBitmap());
    EXPECT_EQ(loaded.Resolution, 150);

    // A file that stores the type in capitals reads the same.
    const auto inverted = [](std::string t) {
        // The stream holds the characters of such a string with all bits inverted, while its
        // length stays plain: 'j' is 0x6A and is stored as 0x95.
        for (char& c : t) c = char(~c);
        return t;
    };
    std::string bytes = s.Bytes();
    // The count of 4 is needed because the literal contains zero bytes, at the first of which the
    // string would otherwise end.
    const std::string length("\x03\0\0\0", 4);
    const std::size_t at = bytes.find(length + inverted("jpg"));
    ASSERT_NE(at, std::string::npos);
    // Skips the four length bytes and overwrites the three characters. The length stays 3, so no
    // later field moves.
    bytes.replace(at + 4, 3, inverted("JPG"));
    TStream capitals(bytes);
    TIllustRect fromCapitals;
    fromCapitals.LoadFromStream(capitals);
    EXPECT_EQ(fromCapitals.Data().GraphicType(), "jpg");
    EXPECT_EQ(fromCapitals.Data().JpegData(), jpeg.jpeg);
}

// ---- the picture object's stream ----

// A picture object of version: no picture, resolution 96, mask index, the mask rectangle from 201,
// transparent colour none, no frame, MaskTurned from 301.
TStream IllustStream(int version, int maskIndex) {
    // The version conditions here have to agree with those of the loader. A field too many or too
    // few shows up as bytes left over or as shifted values in OlderPictureStreams.
    TStream s;
    StreamWriter w(s);
    w.Rect({10, 20, 110, 90});
    if (version > 200) w.Byte(1);
    w.InvertedString("");
    w.Int32(96);
    w.Int32(maskIndex);
    if (version > 200) w.Rect({30, 30, 60, 60});
    w.Color(clNone);
    w.Bytes(std::string(13, '\0'));
    if (version > 300) w.Byte(1);
    // Writing leaves the position at the end, and loading starts from the current position.
    s.SetPosition(0);
    return s;
}

TEST_F(PictureFixture, OlderPictureStreams) {
    struct Case {
        int version, storedIndex, index;
        TRect mask;
        std::uint8_t turned;
    } cases[] = {
        {200, -1, -1, {10, 20, 110, 90}, 0},  // the mask rectangle is the layout rectangle
        {250, 3, 4, {30, 30, 60, 60}, 0},     // a mask index above 0 counts from one further
        {250, 0, 0, {30, 30, 60, 60}, 0},
        {300, 3, 3, {30, 30, 60, 60}, 0},     // no MaskTurned byte yet
        {301, 3, 3, {30, 30, 60, 60}, 1},
    };
    for (const Case& c : cases) {
        // The stream itself carries no version, so the loader takes it from the globals. The scope
        // ends with each pass and restores the fixture's version.
        ScopedLayoutGlobals v(c.version, 1480);
        TStream s = IllustStream(c.version, c.storedIndex);
        TIllustRect r;
        r.LoadFromStream(s);
        EXPECT_EQ(s.Left(), 0u) << c.version;
        EXPECT_EQ(r.MaskIndex(), c.index) << c.version;
        EXPECT_EQ(r.MaskRect(), c.mask) << c.version;
        EXPECT_EQ(r.MaskTurned, c.turned) << c.version;
        EXPECT_EQ(r.Resolution, 96);
    }
}

TEST_F(PictureFixture, PictureLengthsBeyondTheStreamAreRefused) {
    const TGraphic jpeg = Jpeg(Pattern(4, 4));
    const TGraphic bmp = Bitmap(Pattern(4, 4));
    for (const TGraphic* g : {&jpeg, &bmp}) {
        TIllustRect r;
        r.SetLayoutRect({0, 0, 40, 40});
        r.SetGraphic(g);
        TStream s;
        r.SaveToStream(s);
        std::string bytes = s.Bytes();
        // The JPEG length, or the BMP file header's size, right after the type.
        const std::size_t at = 17 + 4 + r.Data().GraphicType().size() + (g == &jpeg ? 0 : 2);
        // The stream starts with 17 bytes for the layout rectangle and one flag, then 4 for the
        // type's length, then the type. A BMP has its two signature letters before the size. For
        // the JPEG this gives 17 + 4 + 3 = 24. The length is little-endian, so 0x40 in its third
        // byte makes it at least 0x400000, or 4,194,304 bytes, far more than the stream holds.
        bytes[at + 2] = '\x40';
        TIllustRect target;
        target.SetLayoutRect({5, 5, 9, 9});
        TStream bad(bytes);
        // Caught by hand because the message is checked too, which EXPECT_THROW cannot do.
        try {
            target.LoadFromStream(bad);
            ADD_FAILURE() << "read a picture longer than its stream";
        } catch (const LayoutStreamError& e) {
            EXPECT_STREQ(e.what(), kPictureReadError);
        }
        // A refused load leaves the target as it was: still without a picture, and with its old
        // rectangle although the stream's rectangle comes before the picture.
        EXPECT_TRUE(target.GetBitmap().IsEmpty());
        EXPECT_EQ(target.GetLayoutRect(), (TRect{5, 5, 9, 9}));
    }
}

// A picture of a stream that claims more pixels than the program takes is refused as the stream
// is read, picture object and background alike, and neither changes.
TEST_F(PictureFixture, PicturesAboveTheSizeLimitAreRefusedFromTheirStream) {
    TGraphic crafted = Jpeg(Pattern(4, 4));
    // FF C0 starts the baseline frame header. Two marker bytes, two of length and one of precision
    // come before the height and width, hence the offset of 5. Both are big-endian pairs, and
    // 0xEA60 is 60000.
    const std::size_t sof = crafted.jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    crafted.jpeg.replace(sof + 5, 4, std::string("\xEA\x60\xEA\x60", 4));  // 60000 x 60000
    const TGraphic bmp = Bitmap(Pattern(4, 4));
    TIllustRect picture;
    picture.SetLayoutRect({0, 0, 40, 40});
    // The bitmap beside the altered bytes is still the decoded 4 x 4 one, so setting the graphic
    // succeeds and the size limit is met only when the saved stream is read.
    picture.SetGraphic(&crafted);
    TBackImage back;
    back.SetGraphic(&crafted);
    // The casts give both pointers one common type, which the braced list needs, and let the loop
    // save either object through the same interface.
    for (const IStreamSnapshot* source : {static_cast<const IStreamSnapshot*>(&picture), static_cast<const IStreamSnapshot*>(&back)}) {
        TStream s;
        source->SaveToStream(s);
        TIllustRect targetPicture;
        targetPicture.SetLayoutRect({5, 5, 9, 9});
        targetPicture.SetGraphic(&bmp);
        TBackImage targetBack;
        TStream in(s.Bytes());
        if (source == &picture) {
            EXPECT_THROW(targetPicture.LoadFromStream(in), PictureTooLargeError);
        } else {
            EXPECT_THROW(targetBack.LoadFromStream(in), PictureTooLargeError);
        }
        // The picture target held a 4 x 4 bitmap before the load and must still hold it. The
        // background started empty and must have stayed so.
        EXPECT_EQ(targetPicture.GetBitmap().width, 4);
        EXPECT_EQ(targetPicture.GetLayoutRect(), (TRect{5, 5, 9, 9}));
        EXPECT_TRUE(targetBack.Data().IsEmpty());
    }
}

// ---- masks and transparency ----

TEST_F(PictureFixture, MaskAndTransparentColourExcludeEachOther) {
    TempDir dir;
    // The first file added gets index 0, which SetMaskIndex uses below.
    AddIllustMaskFile(dir.WriteFile("Itm01.emf", emf::WriteEmf(MaskShapes()[0])));
    TIllustRect r;
    r.SetTransparentColor(Rgb(255, 0, 0));
    // Choosing a mask clears the transparent colour, and choosing a colour further down sets the
    // mask index back to -1, so whichever was set last wins.
    r.SetMaskIndex(0);
    EXPECT_NE(r.MaskShape(), nullptr);
    EXPECT_EQ(r.TransparentColor(), clNone);
    r.SetTransparentColor(Rgb(0, 255, 0));
    EXPECT_EQ(r.MaskIndex(), -1);
    EXPECT_EQ(r.MaskShape(), nullptr);
    // An index the list does not hold loads no shape.
    r.SetMaskIndex(5);
    EXPECT_EQ(r.MaskShape(), nullptr);
    // Green was set just before. It is cleared even though index 5 found no shape, so the
    // exclusion depends on the index and not on a loaded shape.
    EXPECT_EQ(r.TransparentColor(), clNone);
}

TEST_F(PictureFixture, TheMaskFollowsTheObject) {
    TIllustRect r;
    r.SetZoom(2);
    r.SetLayoutRect({10, 10, 110, 60});  // an empty mask takes the object's rectangle
    EXPECT_EQ(r.MaskRect(), (TRect{10, 10, 110, 60}));
    // SetMaskRect takes screen pixels while MaskRect returns layout units, so each edge is halved
    // here: 60, 40, 140, 100 become 30, 20, 70, 50.
    r.SetMaskRect({60, 40, 140, 100});  // screen pixels at zoom 2
    EXPECT_EQ(r.MaskRect(), (TRect{30, 20, 70, 50}));
    // The mask scales about the object's left edge: its left goes from 10 + 20 to 10 + 20 * 2 =
    // 50, its right from 10 + 60 to 10 + 60 * 2 = 130. The height does not change, so top and
    // bottom stay.
    r.SetLayoutRect({10, 10, 210, 60});  // twice as wide
    EXPECT_EQ(r.MaskRect(), (TRect{50, 20, 130, 50}));
    EXPECT_EQ(r.MaskScreenRect(), (TRect{100, 40, 260, 100}));
    // The size is unchanged, so the mask only shifts with the object, by -10 across and +90 down.
    r.SetLayoutRect({0, 100, 200, 150});  // moved
    EXPECT_EQ(r.MaskRect(), (TRect{40, 110, 120, 140}));
}

TEST_F(PictureFixture, LargePicturePrintsResampledUnlessItHasATransparentColour) {
    const TGraphic big = Bitmap(Pattern(2000, 1500));
    TIllustRect r;
    r.SetLayoutRect({0, 0, 900, 600});  // 96 dpi: 900 x 600 printer pixels
    r.SetGraphic(&big);
    for (bool transparent : {false, true}) {
        // Black occurs in the pattern, at pixel (0, 0) for one. Resampling would blend such pixels
        // with their neighbours into colours that no longer match, and with a transparent colour
        // the picture goes out at its own 2000 x 1500.
        r.SetTransparentColor(transparent ? Rgb(0, 0, 0) : clNone);
        // Has to come before DrawPrinter, which draws into the rectangle worked out here.
        r.CalcPrinterRect({0, 0}, true);
        DisplayList page(QSize(1000, 700));
        TCanvas canvas(page, metrics);
        r.DrawPrinter(canvas, 0, 0);
        const auto images = Images(page);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].dest, QRect(0, 0, 900, 600));
        EXPECT_EQ(images[0].image.size(), transparent ? QSize(2000, 1500) : QSize(900, 600)) << transparent;
        EXPECT_EQ(r.PrintPicture().has_value(), !transparent);
        // The resampled print picture lives only until EndPrint, which releases it, so the second
        // pass starts without one.
        r.EndPrint();
        EXPECT_FALSE(r.PrintPicture().has_value());
    }
}

TEST_F(PictureFixture, PictureTakenOverEqualsTheCopiedOneWithAndWithoutRowFiller) {
    // Widths 4 and 8 fill their rows exactly; 3, 5 and 7 leave filler bytes.
    for (int w : {3, 4, 5, 7, 8}) {
        const QImage image = Pattern(w, 3);
        const Dib dib = FromQImage(image);
        // Rows are padded to a multiple of four bytes: width 3 needs 9 bytes and takes 12, width 5
        // needs 15 and takes 16, width 4 needs exactly 12.
        ASSERT_EQ(dib.bits.size(), std::size_t(dib.Stride()) * 3u) << w;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < w; ++x) EXPECT_EQ(dib.Rgb(x, y), image.pixel(x, y) & 0xFFFFFFu) << w;
            for (int b = 3 * w; b < dib.Stride(); ++b) EXPECT_EQ(dib.bits[std::size_t(y * dib.Stride() + b)], 0) << w;
        }
        TGraphic graphic = Jpeg(image);
        // Makes the bitmap differ from what the JPEG decodes to and the filler differ from zero.
        // Equal results then prove that both ways of setting the graphic use the bitmap given to
        // them and do not decode the bytes again.
        for (std::uint8_t& b : graphic.bitmap.bits) b = std::uint8_t(b ^ 0x5A);  // filler bytes too
        TPictureData copied, taken;
        copied.SetGraphic(&graphic);
        // Moving may empty its source, and graphic is still needed for the comparisons, so a copy
        // is given away.
        TGraphic moved = graphic;
        taken.SetGraphic(std::move(moved));
        EXPECT_EQ(taken.Picture(), copied.Picture()) << w;
        EXPECT_EQ(taken.Picture(), To24Bit(graphic.bitmap)) << w;
        EXPECT_EQ(taken.JpegData(), graphic.jpeg) << w;
        EXPECT_EQ(taken.GraphicType(), "jpg") << w;
    }
}

TEST_F(PictureFixture, LoadedJpegHasTheDecodersPixelsAndItsOwnBytes) {
    TempDir dir;
    for (int w : {3, 4, 7}) {
        const TGraphic made = Jpeg(Pattern(w, 5));
        const auto file = dir.WriteFile("photo" + std::to_string(w) + ".jpg", made.jpeg);
        int dpi = 0;
        const std::unique_ptr<TGraphic> loaded = LoadPictureFile(file, dpi);
        ASSERT_TRUE(loaded) << w;
        EXPECT_EQ(loaded->kind, TGraphic::Kind::Jpeg);
        EXPECT_EQ(loaded->jpeg, made.jpeg) << w;
        EXPECT_EQ(loaded->bitmap, made.bitmap) << w;  // filler bytes included
    }
}

TEST_F(PictureFixture, PlainScreenDrawingShrinksThePictureBilinearlyForItsSize) {
    const TGraphic picture = Bitmap(Pattern(400, 300));
    TIllustRect r;
    r.SetZoom(1);
    r.SetLayoutRect({10, 10, 110, 85});
    r.SetGraphic(&picture);
    DisplayList screen(QSize(200, 200));
    TCanvas canvas(screen, metrics);
    r.DrawScreen(canvas, 0, 0);
    auto images = Images(screen);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].image.size(), QSize(100, 75));
    // The bilinear method: each screen pixel blends the four source pixels around its centre.
    Dib source = picture.bitmap, expected = Dib::Make(100, 75, 24);
    ResampleBitmap(&source, &expected, 100, ResampleMode::Bilinear, 75);
    // Steps of 7 and 9 sample 11 rows and 12 columns, 132 points spread over the picture, without
    // comparing all 7500 pixels.
    for (int y = 0; y < 75; y += 7)
        for (int x = 0; x < 100; x += 9) EXPECT_EQ(images[0].image.pixel(x, y) & 0xFFFFFFu, expected.Rgb(x, y)) << x << "," << y;
    // A second zoom makes it anew for the new size.
    r.SetZoom(0.5);
    // The display list keeps adding operations, so the first drawing's image would be counted
    // again without this.
    screen.Clear();
    r.DrawScreen(canvas, 0, 0);
    images = Images(screen);
    ASSERT_EQ(images.size(), 1u);
    // Half of 75 is 37.5, which comes out as 38 screen pixels.
    EXPECT_EQ(images[0].image.size(), QSize(50, 38));
}

TEST_F(PictureFixture, ScreenDrawsSmoothPicturesAndTurnedMasks) {
    TempDir dir;
    AddIllustMaskFile(dir.WriteFile("Itm04.emf", emf::WriteEmf(MaskShapes()[3])));  // a star, point up
    const TGraphic picture = Bitmap(Pattern(400, 300));
    TIllustRect r;
    r.SetZoom(1);
    r.SetLayoutRect({10, 10, 110, 110});
    r.SetGraphic(&picture);
    r.SetSmooth(1);
    DisplayList screen(QSize(200, 200));
    TCanvas canvas(screen, metrics);
    r.DrawScreen(canvas, 5, 5);
    auto images = Images(screen);
    ASSERT_EQ(images.size(), 1u);
    // The offset passed to DrawScreen is added to the object's place: 10 + 5 = 15.
    EXPECT_EQ(images[0].dest, QRect(15, 15, 100, 100));
    EXPECT_EQ(images[0].image.size(), QSize(100, 100));  // resampled for the screen

    r.SetMaskIndex(0);
    // Indexed by MaskTurned: the upright clip first, the turned one second. The loop keeps only
    // the first clip with a region from each drawing.
    std::optional<QRegion> clips[2];
    for (std::uint8_t turned : {0, 1}) {
        r.MaskTurned = turned;
        screen.Clear();
        r.DrawScreen(canvas, 0, 0);
        for (const DrawOp& op : screen.Ops())
            if (const auto* c = std::get_if<ClipOp>(&op); c && c->region && !clips[turned]) clips[turned] = c->region;
        ASSERT_TRUE(clips[turned]) << int(turned);
    }
    // Turned by a half turn within the picture's rectangle (10..109 both ways).
    const QRegion turnedBack = QTransform(-1, 0, 0, -1, 120, 120).map(*clips[1]);
    // The transform takes x to 120 - x and y to 120 - y, which maps the span from 10 to 110 onto
    // itself, so turning the second clip back must give the first.
    EXPECT_EQ(turnedBack, *clips[0]);
    // A star is not symmetrical under a half turn. With a shape that is, the check above would
    // pass even if MaskTurned did nothing.
    EXPECT_NE(*clips[1], *clips[0]);
}

// A small picture in a frame far larger than the screen (2,235 pixels across, at 100 % or 400 %)
// is made for what shows, not for the frame: the same pixels as the whole frame's picture would
// give there, plain, smooth and inside a mask, turned or not.
TEST_F(PictureFixture, ScreenMakesAFramesPictureOnlyForWhatShows) {
    TempDir dir;
    AddIllustMaskFile(dir.WriteFile("Itm04.emf", emf::WriteEmf(MaskShapes()[3])));  // a star, point up
    const TGraphic picture = Bitmap(Pattern(4, 3));
    struct Case {
        const char* name;
        int frame;  // layout units across
        double zoom;
        std::uint8_t smooth;
        int mask;
        std::uint8_t turned;
        QPoint at;  // the frame's place on a window of 320 x 240 (around the star's upper point)
    };
    const Case cases[] = {
        {"plain", 2235, 1, 0, -1, 0, {-960, -380}},
        {"smooth", 2235, 1, 1, -1, 0, {-960, -380}},
        {"masked", 2235, 1, 0, 0, 0, {-960, -380}},
        {"turned mask", 2235, 1, 1, 0, 1, {-960, -1900}},
        {"plain at 400 %", 560, 4, 0, -1, 0, {-960, -1000}},
        {"masked at 400 %", 560, 4, 1, 0, 0, {-960, -380}},
    };
    for (const Case& c : cases) {
        TIllustRect r;
        r.SetZoom(c.zoom);
        r.SetLayoutRect({0, 0, c.frame, c.frame});
        r.SetGraphic(&picture);
        r.SetSmooth(c.smooth);
        r.SetMaskIndex(c.mask);
        r.MaskTurned = c.turned;

        // On the recording backend, a clip limits what is made.
        DisplayList clipped(QSize(320, 240));
        TCanvas recording(clipped, metrics);
        // With the offset {-960, -380} the window shows the part of the frame from (960, 380) to
        // (1280, 620), and this clip is how the recording canvas learns of it.
        recording.IntersectClipRect(0, 0, 320, 240);
        r.DrawScreen(recording, c.at.x(), c.at.y());
        const auto images = Images(clipped);
        ASSERT_EQ(images.size(), 1u) << c.name;
        EXPECT_TRUE(QRect(0, 0, 320, 240).contains(images[0].dest)) << c.name << ": " << images[0].dest.width();
        // Equal sizes mean the image is already made at screen size and is not scaled again while
        // being drawn.
        EXPECT_EQ(images[0].image.size(), images[0].dest.size()) << c.name;

        // On a painter, its device limits it; a recording without a clip gets the whole frame's
        // picture, as every screen did before, and shows the same pixels.
        QImage shown(320, 240, QImage::Format_RGB32), whole(320, 240, QImage::Format_RGB32);
        // A new QImage has undefined content. White also serves below as the sign that nothing was
        // drawn at a pixel.
        shown.fill(Qt::white);
        whole.fill(Qt::white);
        {
            // A separate object, so that the part it reports comes from drawing on the painter and
            // not from the recording above. Zoom and smoothing are set again after Assign.
            TIllustRect fresh;
            fresh.Assign(r);
            fresh.SetZoom(c.zoom);
            fresh.SetSmooth(c.smooth);
            QPainter painter(&shown);
            PainterCanvas canvas(painter);
            fresh.DrawScreen(canvas.Canvas(), c.at.x(), c.at.y());
            // ScreenPicturePart counts from the frame's own corner, so the window is moved by the
            // negated offset before comparing.
            EXPECT_TRUE(QRect(-c.at, QSize(320, 240)).contains(fresh.ScreenPicturePart())) << c.name;
        }
        DisplayList unclipped(QSize(320, 240));
        TCanvas anywhere(unclipped, metrics);
        // The same object last drew only the window's part, so this also checks that it makes its
        // picture anew when more of the frame is wanted.
        r.DrawScreen(anywhere, c.at.x(), c.at.y());
        const int side = int(c.frame * c.zoom);
        EXPECT_EQ(r.ScreenPicturePart(), QRect(0, 0, side, side)) << c.name;
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&whole);
            unclipped.Play(painter, QPoint(0, 0));
        }
        EXPECT_EQ(shown, whole) << c.name;
        // Something of the picture and, with a mask, something outside it shows.
        EXPECT_NE(shown.pixel(160, 120) & 0xFFFFFFu, 0xFFFFFFu) << c.name;
        if (c.mask >= 0) {
            EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu) << c.name;
        }
    }
}

// ---- background ----

struct BackFixture : PictureFixture {
    TBackImage back;
    void SetUp() override {
        // The numbers describe one sheet and must change together: 2362 x 3496 pixels at 600 dpi
        // are 100 x 148 mm, which is 1000 x 1480 in tenths of a millimetre and about 378 x 559
        // pixels at 96 dpi.
        back.SetPaperSize({1000, 1480});
        back.SetZoom(1);
        back.SetRect({0, 0, 378, 559});
        printer.dpiX = printer.dpiY = 600;
        printer.pageWidth = 2362;
        printer.pageHeight = 3496;
    }
    // Runs one print from PreparePrint to DrawPrinter and returns only the images and shapes, so
    // the number of results tells how many things were painted on the page.
    std::vector<DrawOp> Printed() {
        back.PreparePrint({0, 0});
        DisplayList page(QSize(2362, 3496));
        TCanvas canvas(page, metrics, {600, 600});
        back.DrawPrinter(canvas, 0, 0);
        std::vector<DrawOp> out;
        for (const DrawOp& op : page.Ops())
            if (std::holds_alternative<ImageOp>(op) || std::holds_alternative<ShapeOp>(op)) out.push_back(op);
        return out;
    }
};

TEST_F(BackFixture, WhiteColoursDrawNothing) {
    struct Case {
        std::uint8_t kind;
        TColor c1, c2;
        bool drawn;
    } cases[] = {
        {kBackColor, kWhite, kWhite, false},
        {kBackColor, Rgb(255, 0, 0), kWhite, true},
        {kBackGradient, kWhite, kWhite, false},
        {kBackGradient, kWhite, Rgb(255, 0, 0), true},
    };
    for (const Case& c : cases) {
        back.SetKind(c.kind);
        back.SetColor1(c.c1);
        back.SetColor2(c.c2);
        // Renders the screen bitmap for the kind and colours just set. It stays null when the
        // background counts as empty.
        back.Prepare(false);
        EXPECT_EQ(back.IsEmpty(), !c.drawn);
        EXPECT_EQ(!back.ScreenBitmap().isNull(), c.drawn);
        EXPECT_EQ(Printed().size(), c.drawn ? 1u : 0u);
    }
    // The kind is still the gradient of the last case, so only the colours are exchanged here.
    back.SetColor1(Rgb(255, 0, 0));
    back.SetColor2(kWhite);
    back.Prepare(false);
    EXPECT_EQ(QColor(back.ScreenBitmap().pixel(0, 0)), QColor(255, 0, 0));  // angle 0: colour 1 on top
    EXPECT_EQ(QColor(back.ScreenBitmap().pixel(0, 558)), QColor(255, 255, 255));
}

TEST_F(BackFixture, EmptinessDoesNotDependOnRendering) {
    const TGraphic picture = Bitmap(Pattern(4, 4));
    EXPECT_TRUE(back.IsEmpty());
    back.SetKind(kBackTiled);
    EXPECT_TRUE(back.IsEmpty());
    back.SetGraphic(&picture);
    // With zoom 0 and an empty rectangle there is nothing to render into. IsEmpty must still
    // answer from the kind and the picture alone.
    back.SetZoom(0);
    back.SetRect({});
    EXPECT_FALSE(back.IsEmpty());
    back.Clear();
    EXPECT_TRUE(back.IsEmpty());
}

TEST_F(BackFixture, SetGraphicMakesAPictureKind) {
    const TGraphic picture = Bitmap(Pattern(4, 4));
    back.SetKind(kBackColor);
    back.SetGraphic(&picture);
    // A plain colour cannot show a picture, so the kind changes to fitted. The tiled kind set
    // further down already shows one and is kept.
    EXPECT_EQ(back.Kind(), kBackFitted);
    EXPECT_EQ(back.Resolution(), 72);
    back.SetKind(kBackTiled);
    back.SetGraphic(&picture);
    EXPECT_EQ(back.Kind(), kBackTiled);
}

TEST_F(BackFixture, TilesAtThePrintersResolution) {
    const TGraphic picture = Bitmap(Pattern(600, 400));
    back.SetKind(kBackTiled);
    back.SetGraphic(&picture);
    back.SetResolution(300);
    for (std::uint8_t upsideDown : {0, 1}) {
        back.UpsideDown = upsideDown;
        const auto ops = Printed();
        // 600 pixels at 300 dpi are two inches, or 1200 pixels at the printer's 600 dpi, and 400
        // become 800 in the same way.
        EXPECT_EQ(back.PrintPictureSize(), (TPoint{1200, 800}));
        // Part tiles count as whole ones: 2362 / 1200 is just under 2 and 3496 / 800 is about 4.4,
        // giving 2 x 5 tiles and so 10 images.
        EXPECT_EQ(back.Tiles(), (TPoint{2, 5}));
        ASSERT_EQ(ops.size(), 10u);
        const QRect first = std::get<ImageOp>(ops[0]).dest;
        EXPECT_EQ(first.size(), QSize(1200, 800));
        // Upside down, the tiling starts from the opposite corner, so the first tile lies at
        // (1162, 2696) and the cut tiles fall at the top and left.
        EXPECT_EQ(first.topLeft(), upsideDown ? QPoint(2362 - 1200, 3496 - 800) : QPoint(0, 0));
    }
}

TEST_F(BackFixture, UpsideDownBitmapSurvivesSavingAndLoading) {
    const TGraphic picture = Bitmap(Pattern(7, 5));
    // Set before the graphic, because SetGraphic turns the bitmap it stores by a half turn when
    // this is on.
    back.UpsideDown = 1;
    back.SetKind(kBackCentred);
    back.SetGraphic(&picture);
    const Dib shown = back.Data().Picture();
    EXPECT_EQ(shown, *RotateBitmap(picture.bitmap, 2));
    TStream first;
    back.SaveToStream(first);
    // Each loaded background becomes the source of the next round, so a turn added or lost in
    // saving, loading or assigning would show against the first stream and picture.
    for (int round = 0; round < 3; ++round) {
        TStream s;
        back.SaveToStream(s);
        EXPECT_EQ(s.Bytes(), first.Bytes()) << round;
        s.SetPosition(0);
        TBackImage loaded;
        loaded.LoadFromStream(s);
        EXPECT_EQ(loaded.Data().Picture(), shown) << round;
        back.Assign(loaded);
    }
}

TEST_F(BackFixture, OlderAndDamagedBackgrounds) {
    {
        // Version 300: no upside-down byte.
        ScopedLayoutGlobals v(300, 1480);
        TStream s;
        StreamWriter w(s);
        w.Byte(kBackColor);
        w.Color(Rgb(1, 2, 3));
        s.SetPosition(0);
        // Set beforehand so that the 0 expected below proves that loading resets the value when
        // the stream has no byte for it.
        back.UpsideDown = 1;
        back.LoadFromStream(s);
        EXPECT_EQ(s.Left(), 0u);
        EXPECT_EQ(back.Kind(), kBackColor);
        EXPECT_EQ(back.Color1(), Rgb(1, 2, 3));
        EXPECT_EQ(back.UpsideDown, 0);
    }
    {
        // A centred picture without a type is no background.
        TStream s;
        StreamWriter w(s);
        w.Byte(kBackCentred);
        w.InvertedString("");
        w.Int32(96);
        // The upside-down byte, which the version now in force has and version 300 lacks.
        w.Byte(0);
        s.SetPosition(0);
        back.LoadFromStream(s);
        EXPECT_EQ(s.Left(), 0u);
        EXPECT_EQ(back.Kind(), kBackNone);
    }
    {
        // A JPEG length beyond the stream is refused before anything changes.
        back.SetKind(kBackColor);
        TStream s;
        StreamWriter w(s);
        w.Byte(kBackFitted);
        w.InvertedString("jpg");
        // Claims 1,073,741,824 bytes although only two follow.
        w.Int32(1 << 30);
        w.Bytes("\xFF\xD8");
        s.SetPosition(0);
        EXPECT_THROW(back.LoadFromStream(s), LayoutStreamError);
        EXPECT_EQ(back.Kind(), kBackColor);
        // Kind 9 is not one the loader accepts. The count of 2 keeps the zero byte in the string.
        TStream unknown(std::string("\x09\x00", 2));
        EXPECT_THROW(back.LoadFromStream(unknown), LayoutStreamError);
        EXPECT_EQ(back.Kind(), kBackColor);
    }
}

}  // namespace

#include "tests/printmodel/DesignPage.h"
#include "platform/testing/InkBoxes.h"

namespace {

using namespace qv;

// Stands outside the fixtures and therefore sets up its own metrics and globals. The page is 100 x
// 148 mm at 300 dpi.
TEST(DesignPagePdf, MaskedPhotoTransparentPictureAndTiledBackgroundPrintAsTheyShow) {
    constexpr int dpi = 300;
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = dpi;
    printer.pageWidth = 1181;
    printer.pageHeight = 1748;
    ScopedPrinterMetrics use(printer);
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);
    TempDir dir;
    sample::DesignPage page(dir.WriteFile("Itm04.emf", emf::WriteEmf(MaskShapes()[3])));
    // Without a loaded mask the photo would print as a full rectangle and the corner checks at the
    // end would mislead, so the test stops here.
    ASSERT_NE(page.photo.MaskShape(), nullptr);

    DisplayList list(QSize(1181, 1748));
    FixedTextMetrics metrics;
    TCanvas canvas(list, metrics, {dpi, dpi});
    page.Print(canvas);

    const InkRendering r = RenderInk(list, dpi, dir.path());
    ASSERT_EQ(r.error, "");
    std::vector<QRect> areas;
    for (const TIllustRect* p : {&page.photo, &page.clipart}) {
        // Read after page.Print, once the pictures have their places on the printer page. The
        // order, photo before clipart, is relied on where areas is indexed below.
        const TRect pr = p->PrinterRect();
        areas.push_back(QRect(pr.Left, pr.Top, pr.Width(), pr.Height()));
    }
    // The strip reaches from row 1500 to the page's end: 1500 + 248 = 1748.
    areas.push_back(QRect(0, 1500, 1181, 248));  // background tiles below the pictures
    for (const std::string& fault : CompareInk(r, areas, 2)) ADD_FAILURE() << fault;
    // The star's corners are background, its centre photo; the disc's corners are background.
    auto grey = [&](QPoint p) { return qGray(r.pdf.pixel(int(p.x() * r.scale), int(p.y() * r.scale))); };
    const QRect photo = areas[0], disc = areas[1];
    // Lower grey is darker. The limits leave a gap between photo and background, and the corner
    // points lie 40 and 10 pixels inside so that blended edge pixels do not decide the result.
    EXPECT_LT(grey(photo.center()), 160);
    EXPECT_GT(grey(photo.topLeft() + QPoint(40, 40)), 200);
    EXPECT_LT(grey(disc.center()), 128);
    EXPECT_GT(grey(disc.topLeft() + QPoint(10, 10)), 200);
}

}  // namespace
