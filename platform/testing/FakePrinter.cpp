#include "platform/testing/FakePrinter.h"

#include <stdexcept>

namespace qv {

using namespace devmode;

std::vector<PaperSize> FakePrinterDevice::Papers() const {
    if (noPapers) return {};
    if (!papers.empty()) return papers;
    return {PaperOf(*FindPaperCode(DMPAPER_A4)), PaperOf(*FindPaperCode(DMPAPER_JAPANESE_POSTCARD))};
}

DevModeRecord FakePrinterDevice::Defaults() const {
    DevModeRecord dm = NewRecord(name, driverVersion);
    SetShort(dm, kPaperSize, defaultPaper ? defaultPaper : noPapers ? DMPAPER_A4 : Papers().front().code);
    return dm;
}

void FakePrinterDevice::Validate(DevModeRecord& dm) const {
    if (GetShort(dm, kPaperSize) == DMPAPER_USER && alterUserWidth != 0)
        SetShort(dm, kPaperWidth, std::int16_t(GetShort(dm, kPaperWidth) + alterUserWidth));
}

PageGeometry FakePrinterDevice::Geometry(const DevModeRecord& dm) const {
    PageGeometry g;
    g.dpiX = dpiX;
    g.dpiY = dpiY;
    const PaperExtent paper = SelectedPaper(dm, Papers());
    g.physicalWidth = TenthMmToPixels(paper.width, dpiX);
    g.physicalHeight = TenthMmToPixels(paper.length, dpiY);
    g.offsetX = offsetX;
    g.offsetY = offsetY;
    g.pageWidth = g.physicalWidth - offsetX - rightMargin;
    g.pageHeight = g.physicalHeight - offsetY - bottomMargin;
    return g;
}

std::optional<PrintSetupChoice> ScriptedPrintSetupDialog::Choose(const PrinterService&, QWidget*) {
    ++shown;
    if (answers.empty()) throw std::logic_error("the setup dialog was shown without a scripted answer");
    std::optional<PrintSetupChoice> answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace qv
