// A list-printing job into a PDF file, standing in for the printer service's PDF printer in tests
// and the benchmark: an A4 page at dpi with margins, the printable area's top-left at (0, 0).
#pragma once

#include <memory>
#include <string>

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"
#include "printdialogs/ListPrtRender.h"

namespace qv::list_print_testing {

class PdfListPrintJob : public IListPrintJob {
public:
    PdfListPrintJob(const QString& file, int dpi, double marginMm) : writer_(file), dpi_(dpi) {
        writer_.setResolution(dpi);
        writer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter));
    }
    int copies = 0;
    std::string title;
    int pages = 0;
    bool ended = false;

    TListPrintDevice Device() const override {
        const QRect r = writer_.pageLayout().paintRectPixels(dpi_);
        return {dpi_, dpi_, r.width(), r.height()};
    }
    // Where the printable area begins on the page, page pixels.
    QPoint Offset() const { return writer_.pageLayout().paintRectPixels(dpi_).topLeft(); }
    ITextMetrics& Metrics() override { return QtMetrics(); }
    void SetCopies(int n) override { copies = n; }
    bool BeginDoc(const std::string& jobTitle) override {
        title = jobTitle;
        writer_.setTitle(QString::fromStdU16String(cp932::ToWide(jobTitle)));
        if (!painter_.begin(&writer_)) return false;
        canvas_ = std::make_unique<PainterCanvas>(painter_);
        pages = 1;
        return true;
    }
    TCanvas& Canvas() override { return canvas_->Canvas(); }
    void NewPage() override {
        writer_.newPage();
        ++pages;
    }
    void EndDoc() override {
        canvas_.reset();
        painter_.end();
        ended = true;
    }

private:
    QPdfWriter writer_;
    int dpi_;
    QPainter painter_;
    std::unique_ptr<PainterCanvas> canvas_;
};

}  // namespace qv::list_print_testing
