/*
 * Builds the objects as local unique_ptrs, links them into ZOrderList by raw pointer and then
 * moves them into the list of their kind. The raw pointers stay valid because moving a unique_ptr
 * does not move the object it points to. The layout has to be initialised first, as the samples
 * are placed relative to what it leaves in ZOrderList.
 */
#include "editors/testing/SampleObjects.h"

#include <QImage>

#include "printmodel/ImageUtils.h"

namespace qv {

void AddObjectOfEveryKind(PrintDocument& doc) {
    doc.Loading = true;
    doc.SetManualLayout(0);
    doc.Loading = false;
    doc.InitNewLayout();
    auto picture = std::make_unique<TIllustRect>();
    TGraphic g;
    g.bitmap = FromQImage(QImage(4, 3, QImage::Format_RGB32));
    picture->SetGraphic(&g);
    picture->SetLayoutRect({10, 10, 60, 50});
    auto word = std::make_unique<TWordRect>();
    word->SetLineCount(2);
    word->SetLine(0, u"一行目");
    word->SetLine(1, u"二行目");
    word->SetAlign(4);
    word->SetLayoutRect({20, 30, 120, 80});
    auto figure = std::make_unique<TFigureRect>();
    figure->SetFigureKind(2);
    figure->SetLineWidth(3);
    figure->SetLayoutRect({5, 5, 40, 40});
    auto qr = std::make_unique<TQRCodeRect>();
    qr->SetText("QR");
    qr->SetLayoutRect({100, 100, 150, 150});
    // Inserting at the front reverses the loop's order: qr, figure, word, picture end up as
    // picture, word, figure, qr ahead of the existing entries.
    for (TDrawRect* o : {static_cast<TDrawRect*>(qr.get()), static_cast<TDrawRect*>(figure.get()),
                         static_cast<TDrawRect*>(word.get()), static_cast<TDrawRect*>(picture.get())})
        doc.ZOrderList.insert(doc.ZOrderList.begin(), o);
    doc.IllustList.push_back(std::move(picture));
    doc.WordList.push_back(std::move(word));
    doc.FigureList.push_back(std::move(figure));
    doc.QRCodeList.push_back(std::move(qr));
    if (doc.Kind() == EditorKind::Design) {
        doc.BackImage->SetKind(kBackColor);
        doc.BackImage->SetColor1(0x00FFCC);
        doc.SenderBlock = std::make_unique<TSenderRect>();
        doc.SenderBlock->SetLayoutRect({50, 300, 250, 500});
        // Appended, not inserted, so the sender block comes after all entries already listed.
        doc.ZOrderList.push_back(doc.SenderBlock.get());
    }
}

}  // namespace qv
