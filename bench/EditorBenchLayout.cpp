/*
 * Builds deterministic test documents, so timings from separate runs compare like with like. One
 * routine lays texts, figures and QR codes on a grid; the postcard builder first sets up a new
 * document, runs that routine, then adds generated pictures. Typed lists own the objects, while
 * ZOrderList holds plain pointers to them, front object first.
 */
#include "bench/EditorBenchLayout.h"

#include <string>

#include <QImage>

#include "printmodel/ImageUtils.h"
#include "editors/document/PrintDocument.h"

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
    // Cells fill row by row from the running count n. On 794 x 1123 a cell is 79 x 56, so n = 150,
    // the first figure, gets {0, 840, 75, 892}. Inserting at the beginning puts each object in
    // front of the earlier ones. The pointer stays valid when the unique_ptr moves into its list
    // afterwards, since the object itself does not move.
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

TPaperFormat BenchPostcard() {
    TPaperFormat paper{};
    paper.Width = 1000;
    paper.Height = 1480;
    paper.AutoAreaCount = 9;
    // Steps of 60 with a height of 50 leave gaps of 10; the last area runs from 500 to 550.
    for (int i = 0; i < 9; ++i) paper.AutoAreas[i] = {20, 20 + 60 * i, 300, 70 + 60 * i};
    return paper;
}

std::unique_ptr<PrintDocument> BenchPostcardLayout(int pictures, int width, int height) {
    auto doc = std::make_unique<PrintDocument>(EditorKind::Address);
    doc->PaperFormat = BenchPostcard();
    doc->Loading = true;
    doc->SetManualLayout(0);
    doc->Loading = false;
    doc->InitNewLayout();
    BuildEditorBenchLayout(*doc);
    for (int i = 0; i < pictures; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The offset i * 40 shifts the red ramp, so neighbouring pictures differ; the masks
            // wrap values at 256.
            for (int x = 0; x < width; ++x) line[x] = qRgb((x + i * 40) & 255, y & 255, (x ^ y) & 255);
        }
        TGraphic g;
        g.bitmap = FromQImage(image);
        auto picture = std::make_unique<TIllustRect>();
        picture->SetGraphic(&g);
        picture->SetLayoutRect({20 + 40 * i, 20 + 60 * i, 170 + 40 * i, 120 + 60 * i});
        // Appending puts each picture behind everything placed so far, unlike the grid objects.
        doc->ZOrderList.push_back(picture.get());
        doc->IllustList.push_back(std::move(picture));
    }
    return doc;
}

}  // namespace qv
