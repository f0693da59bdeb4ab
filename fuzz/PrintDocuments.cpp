/*
 * Builds the documents the fuzz targets work on and draws them. EmptyDocument makes a bare
 * document, SeedPaper gives it sizes, and SeedDocument runs both before adding objects.
 * DrawDocument then takes the objects through their screen and printer paths. SeedPaper also
 * serves as the paper callback of ReadPrintData, so documents read from input and documents
 * written as seeds get the same paper.
 */
#include "fuzz/PrintDocuments.h"

#include <QImage>
#include <QPainter>

#include "platform/draw/Canvas.h"
#include "platform/draw/DisplayList.h"
#include "printmodel/ImageUtils.h"
#include "editors/testing/SampleObjects.h"
#include "platform/draw/TextMetrics.h"

namespace qv::fuzz {

// The picture target draws in back(), so a kind added after design would change the document it
// uses.
const std::vector<DocumentKind>& DocumentKinds() {
    static const std::vector<DocumentKind> kinds = {{"address", EditorKind::Address, kLabelModeLabel},
                                                    {"label", EditorKind::Label, kLabelModeLabel},
                                                    {"card", EditorKind::Label, kLabelModeCard},
                                                    {"design", EditorKind::Design, kLabelModeLabel}};
    return kinds;
}

std::unique_ptr<PrintDocument> EmptyDocument(const DocumentKind& k) {
    auto doc = std::make_unique<PrintDocument>(k.kind);
    doc->SetLabelMode(k.labelMode);
    doc->CreateFixedFrames();
    return doc;
}

bool SeedPaper(PrintDocument& doc) {
    // A design keeps its size in DesignPaper, so this branch returns with PaperFormat untouched.
    if (doc.Kind() == EditorKind::Design) {
        doc.DesignPaper.Width = 1000;
        doc.DesignPaper.Height = 1480;
        return true;
    }
    TPaperFormat paper{};
    paper.Kind = doc.Kind() == EditorKind::Label ? (doc.IsCard() ? 3 : 2) : 0;
    paper.Width = 1000;
    paper.Height = 1480;
    paper.AutoAreaCount = 9;
    // Neighbouring areas overlap: entry 0 is {0, 10, 50, 100} and entry 1 is {10, 10, 60, 100}.
    for (int i = 0; i < 9; ++i) paper.AutoAreas[i] = {10 * i, 10, 10 * i + 50, 100};
    paper.ManualAreaCount = 21;
    for (int i = 0; i < 21; ++i) paper.ManualAreas[i] = {5 * i, 20, 5 * i + 40, 120};
    doc.PaperFormat = paper;
    return true;
}

std::unique_ptr<PrintDocument> SeedDocument(const DocumentKind& k) {
    auto doc = EmptyDocument(k);
    SeedPaper(*doc);
    doc->DisplaySides = k.kind == EditorKind::Label ? 1 : 0;
    AddObjectOfEveryKind(*doc);
    return doc;
}

void DrawDocument(PrintDocument& doc, double zoom) {
    QImage card(320, 320, QImage::Format_RGB32);
    card.fill(Qt::white);
    {
        QPainter painter(&card);
        PainterSink sink(painter, true);
        TCanvas canvas(sink, QtMetrics(), DeviceCaps{96, 96});
        if (doc.Kind() == EditorKind::Design && doc.BackImage) {
            doc.BackImage->SetZoom(zoom);
            doc.BackImage->Prepare(true);
            doc.BackImage->Draw(canvas, 0, 0);
        }
        // Walks the list from back to front, so the first object in ZOrderList is drawn last and
        // ends on top.
        for (auto it = doc.ZOrderList.rbegin(); it != doc.ZOrderList.rend(); ++it) {
            (*it)->SetZoom(zoom);
            (*it)->Prepare(true);
            (*it)->DrawScreen(canvas, 0, 0);
        }
    }
    // At 600 dpi a paper of 100 x 148 mm takes about 2362 x 3496 dots, which fits in this page.
    DisplayList page(QSize(4000, 6000));
    TCanvas printer(page, QtMetrics(), DeviceCaps{600, 600});
    for (auto it = doc.ZOrderList.rbegin(); it != doc.ZOrderList.rend(); ++it) {
        (*it)->CalcPrinterRect({0, 0}, true);
        (*it)->DrawPrinter(printer, 0, 0);
    }
}

}  // namespace qv::fuzz
