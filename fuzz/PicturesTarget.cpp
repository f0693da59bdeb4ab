// Pictures: a BMP or JPEG file as the picture command, dropped files and the background dialog load
// it (the name's extension and the bytes decide), put into an illustration object, turned and
// flipped as its settings do, and drawn on the card and the printer; and the metafile records of the
// figures, which print-data files carry.
#include <QBuffer>
#include <QImage>

#include "platform/stream/Emf.h"
#include "fuzz/FuzzTarget.h"
#include "printmodel/ImageUtils.h"
#include "printmodel/IllustRect.h"
#include "fuzz/PrintDocuments.h"
#include "printmodel/Resample.h"

namespace fs = std::filesystem;

namespace {

void UsePicture(const qv::TGraphic& graphic, int dpi) {
    const QImage image = qv::ToQImage(graphic.bitmap);
    QImage dest(64, 48, QImage::Format_RGB32);
    qv::DrawCenteredPicture(image, dpi, dest, 1.0);
    qv::DrawTiledPicture(image, dpi, dest, true, 0.5);
    qv::Dib source = graphic.bitmap, scaled;
    qv::ResampleBitmap(&source, &scaled, 40, qv::ResampleMode::Area, 30);
    qv::TIllustRect picture;
    picture.SetGraphic(&graphic);
    picture.SetLayoutRect({10, 10, 200, 160});
    picture.Rotate(1);
    picture.Flip(0);
    auto doc = qv::fuzz::EmptyDocument(qv::fuzz::DocumentKinds().back());
    qv::fuzz::SeedPaper(*doc);
    doc->ZOrderList.push_back(&picture);
    qv::fuzz::DrawDocument(*doc, 1.0);
    doc->ZOrderList.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::StartQt();
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    // Among the picture extensions the bytes decide, so one name stands for them all: a picture at
    // the size limit costs seconds under the sanitizers, and decoding it twice doubled that.
    int dpi = 96;
    try {
        if (auto graphic = qv::LoadPictureFile(qv::fuzz::PutFile("picture.jpg", bytes), dpi)) UsePicture(*graphic, dpi);
    } catch (const std::runtime_error&) {
        // a file that cannot be opened: the callers say so
    }
    (void)qv::emf::ReadEmf(bytes);
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    // Bitmaps as the program writes them (the picture data of print-data files and the paper
    // pictures), and JPEG files as its thumbnails are written.
    StartQt();
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) * 5));
    const Dib dib = FromQImage(image);
    WriteSeed(folder, "rgb.bmp", WriteBmp(dib));
    if (auto turned = RotateBitmap(dib, 1)) WriteSeed(folder, "turned.bmp", WriteBmp(*turned));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG");
    }
    WriteSeed(folder, "picture.jpg", std::string_view(jpeg.constData(), std::size_t(jpeg.size())));
    emf::Picture shape;
    shape.width = 100;
    shape.height = 80;
    shape.figures.push_back({emf::FigureKind::Ellipse, {}, {}, 0, 0, 100, 80, 0, 0, emf::ALTERNATE});
    shape.figures.push_back({emf::FigureKind::Polygon, {{0, 0}, {50, 80}, {100, 0}}, {}, 0, 0, 0, 0, 0, 0, emf::WINDING});
    WriteSeed(folder, "shape.emf", emf::WriteEmf(shape));
}
