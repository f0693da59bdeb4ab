#include "EditorBenchLayout.h"

#include <string>

#include "PrintDocument.h"

namespace qv {

void BuildEditorBenchLayout(PrintDocument& doc) {
    if (doc.PaperPixelWidth <= 0 || doc.PaperPixelHeight <= 0) {
        doc.PaperPixelWidth = 794;
        doc.PaperPixelHeight = 1123;
        doc.PrintableRect = {0, 0, doc.PaperPixelWidth, doc.PaperPixelHeight};
    }
    if (doc.Zoom == 0) doc.Zoom = 1;
    const int columns = 10;
    const int cellW = doc.PaperPixelWidth / columns, cellH = doc.PaperPixelHeight / 20;
    int n = 0;
    auto place = [&](TDrawRect& object) {
        const int x = (n % columns) * cellW, y = (n / columns) * cellH;
        object.SetLayoutRect({x, y, x + cellW - 4, y + cellH - 4});
        object.SetZoom(doc.Zoom);
        doc.ZOrderList.insert(doc.ZOrderList.begin(), &object);
        ++n;
    };
    for (int i = 0; i < kBenchTexts; ++i) {
        auto text = std::make_unique<TWordRect>();
        text->Assign(*doc.DefaultWord);
        text->SetFont(doc.DefaultWord->Font());
        text->SetHorizontal(1);
        text->SetLineCount(2);
        text->SetLine(0, u"株式会社サンプル");
        text->SetLine(1, u"営業部 " + std::u16string(1, char16_t(u'0' + i % 10)));
        place(*text);
        doc.WordList.push_back(std::move(text));
    }
    for (int i = 0; i < kBenchFigures; ++i) {
        auto figure = std::make_unique<TFigureRect>();
        figure->SetFigureKind(static_cast<std::uint8_t>(i % 6));
        place(*figure);
        doc.FigureList.push_back(std::move(figure));
    }
    for (int i = 0; i < kBenchQRCodes; ++i) {
        auto code = std::make_unique<TQRCodeRect>();
        code->SetText("https://example.jp/" + std::to_string(i));
        place(*code);
        doc.QRCodeList.push_back(std::move(code));
    }
}

}  // namespace qv
