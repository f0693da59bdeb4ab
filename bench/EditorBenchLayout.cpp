#include "EditorBenchLayout.h"

#include <algorithm>
#include <string>

#include "AppSubFont.h"
#include "ImageUtils.h"
#include "SjisLiteral.h"

namespace qv::bench {

namespace {

// The n-th cell of a grid of cols x rows over the paper, a little smaller than the cell.
TRect Cell(const PrintDocument& doc, int n, int cols, int rows) {
    const int w = std::max(1, doc.PaperPixelWidth / cols), h = std::max(1, doc.PaperPixelHeight / rows);
    const int x = (n % cols) * w, y = ((n / cols) % rows) * h;
    return {x + 2, y + 2, x + std::max(3, w - 2), y + std::max(3, h - 2)};
}

template <class T>
T* Place(PrintDocument& doc, std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> object) {
    T* raw = object.get();
    list.push_back(std::move(object));
    doc.ZOrderList.insert(doc.ZOrderList.begin(), raw);
    return raw;
}

}  // namespace

void BuildEditorBenchLayout(PrintDocument& doc, int pictures, int pictureWidth, int pictureHeight) {
    AppFont font;
    SetFontAttrs(&font, kShiftJisCharset, text::Sjis("ＭＳ 明朝"), 10, 0);
    for (int i = 0; i < 150; ++i) {
        auto word = std::make_unique<TWordRect>();
        word->SetFont(font);
        word->SetHorizontal(i % 3 != 0);
        word->SetLineCount(2);
        word->SetLine(0, u"株式会社サンプル" + std::u16string(1, char16_t(u'０' + i % 10)));
        word->SetLine(1, u"東京都千代田区一丁目");
        word->SetLayoutRect(Cell(doc, i, 10, 15));
        Place(doc, doc.WordList, std::move(word));
    }
    for (int i = 0; i < 40; ++i) {
        auto figure = std::make_unique<TFigureRect>();
        figure->SetFigureKind(std::uint8_t(i % 6));
        figure->SetLineDirs(ldHorizontal);
        figure->SetBack(i % 2);
        figure->SetColor1(0x80C0FF);
        figure->SetGradation(std::uint8_t(i % 4 == 1));
        figure->SetLayoutRect(Cell(doc, i, 5, 8));
        Place(doc, doc.FigureList, std::move(figure));
    }
    for (int i = 0; i < 10; ++i) {
        auto qr = std::make_unique<TQRCodeRect>();
        qr->SetText("https://example.jp/" + std::to_string(i));
        qr->SetLayoutRect(Cell(doc, i * 3, 5, 6));
        Place(doc, doc.QRCodeList, std::move(qr));
    }
    for (int i = 0; i < pictures; ++i) {
        TGraphic graphic;
        graphic.bitmap = Dib::Make(pictureWidth, pictureHeight, 24);
        for (std::size_t b = 0; b < graphic.bitmap.bits.size(); ++b) graphic.bitmap.bits[b] = std::uint8_t(b * 7 + i);
        auto picture = std::make_unique<TIllustRect>();
        picture->SetGraphic(&graphic);
        picture->SetLayoutRect(Cell(doc, i, 2, 2));
        Place(doc, doc.IllustList, std::move(picture));
    }
}

}  // namespace qv::bench
