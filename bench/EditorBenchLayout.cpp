#include "EditorBenchLayout.h"

#include <string>

#include "ImageUtils.h"
#include "PrintDocument.h"

namespace qv {

namespace {

// Object i of n at a place of its own on a 378 x 559 postcard.
TRect Place(int i, int width, int height) {
    const int x = 8 + (i * 37) % 300, y = 8 + (i * 53) % 480;
    return {x, y, x + width, y + height};
}

}  // namespace

void AddEditorBenchLayout(PrintDocument& doc, EditorBenchPictures pictures) {
    int at = 0;
    for (int i = 0; i < 150; ++i, ++at) {
        auto word = std::make_unique<TWordRect>();
        word->SetLineCount(2);
        word->SetLine(0, u"謹賀新年");
        word->SetLine(1, u"本年もよろしくお願いいたします " + std::u16string(1, char16_t(u'0' + i % 10)));
        word->SetLayoutRect(Place(at, 60, 24));
        doc.ZOrderList.push_back(word.get());
        doc.WordList.push_back(std::move(word));
    }
    for (int i = 0; i < 40; ++i, ++at) {
        auto figure = std::make_unique<TFigureRect>();
        figure->SetLayoutRect(Place(at, 40, 30));
        doc.ZOrderList.push_back(figure.get());
        doc.FigureList.push_back(std::move(figure));
    }
    for (int i = 0; i < 10; ++i, ++at) {
        auto qr = std::make_unique<TQRCodeRect>();
        qr->SetText("https://example.jp/" + std::to_string(i));
        qr->SetLayoutRect(Place(at, 48, 48));
        doc.ZOrderList.push_back(qr.get());
        doc.QRCodeList.push_back(std::move(qr));
    }
    for (int i = 0; i < pictures.count; ++i, ++at) {
        TGraphic graphic;
        graphic.bitmap = Dib::Make(pictures.width, pictures.height, 24);
        auto picture = std::make_unique<TIllustRect>();
        picture->SetGraphic(&graphic);
        picture->SetLayoutRect(Place(at, 150, 100));
        doc.ZOrderList.push_back(picture.get());
        doc.IllustList.push_back(std::move(picture));
    }
}

}  // namespace qv
