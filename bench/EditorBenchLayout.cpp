#include "EditorBenchLayout.h"

#include <QImage>

#include "ImageUtils.h"

namespace qv {

TPaperFormat EditorBenchPaper() {
    TPaperFormat paper{};
    paper.Kind = 0;
    paper.Width = 1000;
    paper.Height = 1480;
    paper.AutoAreaCount = 9;
    for (int i = 0; i < 9; ++i) paper.AutoAreas[i] = {20 + 30 * (i % 3), 20 + 150 * (i / 3), 120 + 30 * (i % 3), 160 + 150 * (i / 3)};
    paper.ManualAreaCount = 21;
    for (int i = 0; i < 21; ++i) paper.ManualAreas[i] = {10 + 15 * (i % 7), 20 + 170 * (i / 7), 110 + 15 * (i % 7), 150 + 170 * (i / 7)};
    return paper;
}

std::unique_ptr<PrintDocument> MakeEditorBenchLayout(int pictures, int pictureWidth, int pictureHeight) {
    auto doc = std::make_unique<PrintDocument>(EditorKind::Address);
    doc->PaperFormat = EditorBenchPaper();
    doc->DisplaySides = 0;
    doc->Loading = true;
    doc->SetManualLayout(0);
    doc->Loading = false;
    doc->InitNewLayout();

    auto spot = [](int i, int w, int h) {
        const int x = 10 + (i * 37) % 300, y = 10 + (i * 53) % 480;
        return TRect{x, y, x + w, y + h};
    };
    for (int i = 0; i < 150; ++i) {
        auto word = std::make_unique<TWordRect>();
        word->SetLineCount(2);
        word->SetLine(0, u"謹賀新年 " + std::u16string(1, char16_t(u'０' + i % 10)));
        word->SetLine(1, u"本年もよろしくお願い申し上げます");
        word->SetAlign(i % 9);
        word->SetLayoutRect(spot(i, 80, 30));
        doc->ZOrderList.insert(doc->ZOrderList.begin(), word.get());
        doc->WordList.push_back(std::move(word));
    }
    for (int i = 0; i < 40; ++i) {
        auto figure = std::make_unique<TFigureRect>();
        figure->SetFigureKind(std::uint8_t(i % 4));
        figure->SetLineWidth(1 + i % 3);
        figure->SetColor1(0x3366CC);
        figure->SetLayoutRect(spot(i + 150, 50, 40));
        doc->ZOrderList.insert(doc->ZOrderList.begin(), figure.get());
        doc->FigureList.push_back(std::move(figure));
    }
    for (int i = 0; i < 10; ++i) {
        auto qr = std::make_unique<TQRCodeRect>();
        qr->SetText("https://example.jp/" + std::to_string(i));
        qr->SetLayoutRect(spot(i + 190, 60, 60));
        doc->ZOrderList.insert(doc->ZOrderList.begin(), qr.get());
        doc->QRCodeList.push_back(std::move(qr));
    }
    for (int i = 0; i < pictures; ++i) {
        QImage image(pictureWidth, pictureHeight, QImage::Format_RGB32);
        for (int y = 0; y < pictureHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < pictureWidth; ++x) line[x] = qRgb((x + i * 40) & 255, y & 255, (x ^ y) & 255);
        }
        TGraphic g;
        g.bitmap = FromQImage(image);
        auto picture = std::make_unique<TIllustRect>();
        picture->SetGraphic(&g);
        picture->SetLayoutRect(spot(i * 7, 150, 100));
        doc->ZOrderList.push_back(picture.get());
        doc->IllustList.push_back(std::move(picture));
    }
    return doc;
}

}  // namespace qv
