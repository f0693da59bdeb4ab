// A design page (100 x 148 mm, in 1/96 inch): a tiled background, a photo cut by a mask shape in
// a framed picture object, and a picture drawn without its white. Shared by the print test and the
// print benchmark; the mask file is written by the caller.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "printmodel/BackImage.h"
#include "platform/draw/Canvas.h"
#include "printmodel/IllustRect.h"

namespace qv::sample {

// A landscape of soft bands, kept as JPEG bytes as a loaded photo would be.
inline TGraphic DesignPhoto() {
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, y < 240 ? qRgb(40 + x / 8, 60 + y / 4, 140) : qRgb(30, 90 + (x + y) % 60, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    TGraphic g;
    g.kind = TGraphic::Kind::Jpeg;
    g.jpeg.assign(bytes.constData(), std::size_t(bytes.size()));
    g.bitmap = FromQImage(QImage::fromData(bytes, "JPEG"));
    return g;
}

// A dark red disc on white.
inline TGraphic DesignClipart() {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(140, 0, 0));
        painter.drawEllipse(20, 20, 160, 160);
    }
    TGraphic g;
    g.bitmap = FromQImage(image);
    return g;
}

// A light tile with a dark square in its middle.
inline TGraphic DesignTile() {
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(235, 240, 250));
    for (int y = 20; y < 28; ++y)
        for (int x = 20; x < 28; ++x) image.setPixel(x, y, qRgb(60, 60, 90));
    TGraphic g;
    g.bitmap = FromQImage(image);
    return g;
}

struct DesignPage {
    TBackImage back;
    TIllustRect photo, clipart;

    explicit DesignPage(const std::filesystem::path& maskFile) {
        ClearIllustMaskFiles();
        AddIllustMaskFile(maskFile);
        back.SetPaperSize({1000, 1480});
        back.SetZoom(1);
        back.SetRect({0, 0, 378, 559});
        const TGraphic tile = DesignTile();
        back.SetKind(kBackTiled);
        back.SetGraphic(&tile);
        back.SetResolution(96);

        const TGraphic photoPicture = DesignPhoto();
        photo.SetLayoutRect({40, 40, 338, 264});  // the mask takes the object's rectangle
        photo.SetGraphic(&photoPicture);
        photo.Resolution = 72;
        photo.SetMaskIndex(0);
        photo.Frame().SetFrame(1);
        photo.Frame().SetFrameColor(Rgb(0, 0, 120));
        const TGraphic clip = DesignClipart();
        clipart.SetLayoutRect({110, 300, 270, 460});
        clipart.SetGraphic(&clip);
        clipart.SetTransparentColor(kWhite);
    }
    ~DesignPage() { ClearIllustMaskFiles(); }
    DesignPage(const DesignPage&) = delete;
    DesignPage& operator=(const DesignPage&) = delete;

    // For the current printer: the background from the printable origin, then the pictures.
    void Print(TCanvas& canvas) {
        back.PreparePrint({0, 0});
        back.DrawPrinter(canvas, 0, 0);
        for (TIllustRect* r : {&photo, &clipart}) {
            r->CalcPrinterRect({0, 0}, true);
            r->DrawPrinter(canvas, 0, 0);
        }
        back.EndPrint();
        photo.EndPrint();
        clipart.EndPrint();
    }
};

}  // namespace qv::sample
