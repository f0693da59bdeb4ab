// The picture masks: the shipped files load, a mask cuts a picture to its shape the same way in
// both variants, on screen and in a PDF.
#include <cstdlib>

#include <QPainter>
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"
#include "platform/testing/InkBoxes.h"
#include "printmodel/MetafileEx.h"
#include "tools/masks/MaskShapes.h"
#include "platform/testing/TempDir.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace qv;

Dib BlackPhoto() {
    Dib d = Dib::Make(40, 30, 24);  // all 0: black
    return d;
}

TEST(PictureMasks, TheShippedFilesLoad) {
    const std::filesystem::path bin = test_folders::Program();
    for (int i = 1; i <= kMaskCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Itm%02d.emf", i);
        SCOPED_TRACE(name);
        const auto mask = TMetafileEx::LoadFromFile(bin / "Common" / "Mask" / name);
        ASSERT_NE(mask, nullptr);
        const QRegion region = mask->FilledRegion(QRect(0, 0, 100, 100));
        EXPECT_FALSE(region.isEmpty());
        EXPECT_TRUE(QRect(0, 0, 101, 101).contains(region.boundingRect()));
        EXPECT_GT(region.boundingRect().width(), 80);
    }
    TempDir dir;
    EXPECT_EQ(TMetafileEx::LoadFromFile(dir.WriteFile("x.emf", "not a metafile")), nullptr);
    EXPECT_EQ(TMetafileEx::LoadFromFile(dir.path() / "missing.emf"), nullptr);
    EXPECT_EQ(TMetafileEx::LoadFromFile(dir.path()), nullptr);
}

TEST(PictureMasks, BothVariantsCutThePictureToTheShape) {
    const auto ellipse = TMetafileEx::FromEmf(MaskShapes()[0]);
    QImage images[2];
    for (int variant = 0; variant < 2; ++variant) {
        images[variant] = QImage(220, 220, QImage::Format_RGB32);
        images[variant].fill(Qt::white);
        QPainter painter(&images[variant]);
        PainterCanvas canvas(painter);
        const QRect dest(10, 10, 200, 200);
        if (variant == 0)
            DrawMaskedPicture(canvas.Canvas(), BlackPhoto(), *ellipse, QRect(0, 0, 199, 199), dest);
        else
            DrawMaskedPictureClipped(canvas.Canvas(), BlackPhoto(), *ellipse, QRect(0, 0, 199, 199), dest);
        // The canvas's own clipping is back afterwards.
        EXPECT_FALSE(canvas.Canvas().ClipRegion().has_value());
    }
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(qGray(images[0].pixel(110, 110)), 0);    // the centre
    EXPECT_EQ(qGray(images[0].pixel(15, 15)), 255);    // a corner of the rectangle, outside the ellipse
    EXPECT_EQ(qGray(images[0].pixel(110, 12)), 0);     // the top of the ellipse
    EXPECT_EQ(qGray(images[0].pixel(5, 110)), 255);    // outside the destination
}

TEST(PictureMasks, AMaskedPhotoPrintsInItsShape) {
    TempDir dir;
    const auto star = TMetafileEx::FromEmf(MaskShapes()[3]);
    DisplayList list(QSize(1200, 1200));
    FixedTextMetrics metrics;
    TCanvas canvas(list, metrics, {600, 600});
    const QRect dest(100, 100, 1000, 1000);
    DrawMaskedPicture(canvas, BlackPhoto(), *star, QRect(0, 0, 999, 999), dest);
    const InkRendering r = RenderInk(list, 600, dir.path());
    ASSERT_EQ(r.error, "");
    // Where the star is, and where it is not, as poppler renders the PDF (300 dpi: half the pixels).
    auto grey = [&](int x, int y) { return qGray(r.pdf.pixel(x / 2, y / 2)); };
    EXPECT_LT(grey(600, 600), 128);   // the centre
    EXPECT_LT(grey(600, 130), 128);   // the top point
    EXPECT_GT(grey(150, 150), 128);   // the corners of the box are outside the star
    EXPECT_GT(grey(1050, 1050), 128);
    EXPECT_GT(grey(600, 1050), 128);  // between the two lower points
    for (const std::string& fault : CompareInk(r, {QRect(0, 0, 1200, 1200), QRect(100, 100, 500, 500), QRect(600, 600, 500, 500)}, 2))
        ADD_FAILURE() << fault;
}

}  // namespace

namespace {

TEST(MetafileEx, DrawnIntoItsRectangleGrownByOnePixel) {
    TMetafileEx meta(10, 10);
    FixedTextMetrics metrics;
    TCanvas canvas(meta.List(), metrics);
    canvas.Brush().color = kBlack;
    canvas.FillRect(QRect(0, 0, 10, 10));
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        meta.Draw(painter, QRect(QPoint(5, 5), QPoint(24, 24)));  // right and bottom 24
    }
    EXPECT_EQ(InkBox(image.convertToFormat(QImage::Format_Grayscale8), QRect(0, 0, 40, 40)), QRect(QPoint(5, 5), QPoint(25, 25)));
}

}  // namespace
