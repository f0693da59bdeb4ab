/*
 * Answers a printer's questions from plain fields that a test sets. Papers() is the base:
 * Defaults() may take its paper from that list and Geometry() looks the record's paper up in it.
 * The scripted dialog hands out its answers from the front of a queue, and the last function joins
 * two fake printers into one service.
 */
#include "platform/testing/FakePrinter.h"

#include <stdexcept>

#include "platform/text/SjisLiteral.h"

namespace qv {

using namespace devmode;

std::vector<PaperSize> FakePrinterDevice::Papers() const {
    // noPapers wins over papers: a filled list is still reported as empty.
    if (noPapers) return {};
    if (!papers.empty()) return papers;
    return {PaperOf(*FindPaperCode(DMPAPER_A4)), PaperOf(*FindPaperCode(DMPAPER_JAPANESE_POSTCARD))};
}

DevModeRecord FakePrinterDevice::Defaults() const {
    DevModeRecord dm = NewRecord(name, driverVersion);
    // front() is reached only with noPapers false, where Papers() has at least its two fallback
    // entries.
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
    // A physical width of 4960 with offsetX 100 and rightMargin 60 leaves 4800.
    g.pageWidth = g.physicalWidth - offsetX - rightMargin;
    g.pageHeight = g.physicalHeight - offsetY - bottomMargin;
    return g;
}

std::optional<PrintSetupChoice> ScriptedPrintSetupDialog::Choose(const PrinterService&, QWidget*) {
    ++shown;
    // Throws because an empty answer already means a cancel.
    if (answers.empty()) throw std::logic_error("the setup dialog was shown without a scripted answer");
    std::optional<PrintSetupChoice> answer = answers.front();
    answers.pop_front();
    return answer;
}

DescribedQueue ServiceWithDescribedQueue() {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::make_unique<FakePrinterDevice>());
    auto mfp = std::make_unique<FakePrinterDevice>();
    mfp->name = "Office-MFP";
    mfp->description = text::Sjis("総務部 複合機");
    DescribedQueue office;
    office.choice.printer = 1;
    // Read before the move below, which leaves mfp null.
    office.choice.paperCode = mfp->Papers().front().code;
    devices.push_back(std::move(mfp));
    office.service = std::make_unique<PrinterService>(std::move(devices), 0);
    return office;
}

}  // namespace qv
