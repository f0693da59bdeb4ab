#include "EditorBenchLayout.h"

#include <string>

namespace qv {

void BuildEditorBenchLayout(PrintDocument& doc) {
    doc.PaperPixelWidth = 378;
    doc.PaperPixelHeight = 559;
    doc.Zoom = 1;
    doc.LayoutReady = true;
    // A grid of places, 10 across and 20 down, each object 30 x 20 within its cell.
    auto place = [](int i) {
        const int x = (i % 10) * 37, y = (i / 10) * 27;
        return TRect{x + 2, y + 2, x + 32, y + 22};
    };
    int at = 0;
    for (int i = 0; i < 150; ++i) {
        auto w = std::make_unique<TWordRect>();
        w->SetLineCount(1);
        w->SetLine(0, u"テキスト" + std::u16string(1, char16_t(u'0' + i % 10)));
        w->SetZoom(doc.Zoom);
        w->SetLayoutRect(place(at++));
        doc.ZOrderList.push_back(w.get());
        doc.WordList.push_back(std::move(w));
    }
    for (int i = 0; i < 40; ++i) {
        auto f = std::make_unique<TFigureRect>();
        f->SetZoom(doc.Zoom);
        f->SetLayoutRect(place(at++));
        doc.ZOrderList.push_back(f.get());
        doc.FigureList.push_back(std::move(f));
    }
    for (int i = 0; i < 10; ++i) {
        auto q = std::make_unique<TQRCodeRect>();
        q->SetZoom(doc.Zoom);
        q->SetLayoutRect(place(at++));
        doc.ZOrderList.push_back(q.get());
        doc.QRCodeList.push_back(std::move(q));
    }
}

}  // namespace qv
