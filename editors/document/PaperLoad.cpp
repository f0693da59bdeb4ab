/*
 * Copies one paper record into the document and derives the measurements that depend on it. The
 * three loaders differ in their source and in how they report a miss, but each checks the id
 * first, copies the record and only then calls DerivePaperState, so a failed load leaves the
 * document's paper alone. DerivePaperState also sets the global gPaperScale, so it has to run
 * again whenever the paper in the document changes. The barcode fit is a separate step that the
 * loaders do not perform.
 */
#include "editors/document/PaperLoad.h"

#include <cstdlib>

#include "app/shared/AppSubMsgBox.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "printdialogs/core/PaperPanel.h"
#include "editors/document/PrintDocument.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

EditorPaperFiles EditorPaperFiles::Default() {
    const PaperFiles papers = PaperFiles::Default();
    return {papers.shipped, papers.custom, folders::ProgramFolder() / "Common" / kDesignPaperFile};
}

void ShowPaperFileMissing(QWidget* owner) {
    ShowMsgBoxPos(owner, text::Sjis("用紙情報ファイルが見つかりません  "), "", MB_OK | MB_ICONERROR);
}

void DerivePaperState(PrintDocument& doc) {
    const bool design = doc.Kind() == EditorKind::Design;
    const int width = design ? doc.DesignPaper.Width : doc.PaperFormat.Width;
    const int height = design ? doc.DesignPaper.Height : doc.PaperFormat.Height;
    gPaperScale = PaperScaleFor(width, height, doc.Kind() == EditorKind::Label);
    doc.PaperPixelWidth = PieceExtent(width);
    doc.PaperPixelHeight = PieceExtent(height);
    // The fallback uses the pixel sizes set just above, so they have to be current before this
    // point.
    if (doc.Hooks.updatePrintableRect)
        doc.Hooks.updatePrintableRect(doc);
    else
        doc.PrintableRect = {0, 0, doc.PaperPixelWidth, doc.PaperPixelHeight};
    if (doc.Kind() == EditorKind::Address) doc.TakePaperPicture();
}

void FitPaperBarcode(PrintDocument& doc) {
    if (doc.Kind() == EditorKind::Design) return;
    // A negative PaperId marks a custom paper, which the label rule has to know. PaperId must
    // therefore already belong to the paper in PaperFormat.
    const BarcodeFit fit = FitBarcode(doc.Kind() == EditorKind::Label ? LabelBarcodeLength(doc.PaperFormat, doc.PaperId < 0)
                                                                      : LayoutBarcodeLength(doc.PaperFormat));
    doc.NoBarcode = fit.noBarcode ? 1 : 0;
    doc.BarcodeSize = fit.size;
}

PaperLoadResult LoadPaperFormat(PrintDocument& doc, const EditorPaperFiles& files) {
    const ShippedPapers shipped = LoadShippedPapers(files.shipped);
    if (shipped.formats.empty()) {
        ShowPaperFileMissing(doc.MessageOwner);
        return PaperLoadResult::NoFile;
    }
    // An id past the records would read beyond them: that paper is not there.
    if (doc.PaperId < 0 || std::size_t(doc.PaperId) >= shipped.formats.size()) return PaperLoadResult::NoPaper;
    doc.PaperFormat = shipped.formats[std::size_t(doc.PaperId)];
    // The grid is looked up from the format just copied, so the two stay a pair.
    doc.PaperGrid = shipped.GridOf(doc.PaperFormat);
    if (doc.Kind() == EditorKind::Label) doc.Horizontal = IsHorizontalPaper(doc.PaperFormat) ? 1 : 0;
    DerivePaperState(doc);
    return PaperLoadResult::Loaded;
}

bool LoadCustomPaper(PrintDocument& doc, const EditorPaperFiles& files) {
    const CustomPapers customs = LoadCustomPapers(files.custom);
    if (customs.state != CustomFileState::Ours) return false;
    // Custom papers are found by positive id while the document holds the id negated: PaperId -3
    // looks for the record with Id 3.
    const std::int32_t id = std::abs(doc.PaperId);
    // The id alone is not enough: the record's kind must also suit the editor, and for labels the
    // card or label mode. A design document matches nothing.
    const auto fits = [&doc](std::uint8_t kind) {
        if (doc.Kind() == EditorKind::Address) return kind == pkPostcard || kind == pkEnvelope;
        if (doc.Kind() == EditorKind::Label) return kind == (doc.IsCard() ? pkCard : pkLabel);
        return false;
    };
    for (const TCustomPaper& paper : customs.papers) {
        // The first record with the right id and kind wins; a later duplicate is not reached.
        if (paper.Id != id || !fits(paper.Format.Kind)) continue;
        doc.PaperFormat = paper.Format;
        if (doc.Kind() == EditorKind::Label) doc.Horizontal = paper.Horizontal != 0 ? 1 : 0;
        // A custom postcard or envelope keeps the grid number of its shipped base, as the paper
        // dialog reads it; custom labels and cards number their own grids.
        doc.PaperGrid = doc.Kind() == EditorKind::Address ? LoadShippedPapers(files.shipped).GridOf(paper.Format)
                                                          : customs.GridOf(paper);
        DerivePaperState(doc);
        return true;
    }
    return false;
}

PaperLoadResult LoadDesignPaper(PrintDocument& doc, const EditorPaperFiles& files) {
    const DesignPapers designs = LoadDesignPapers(files.design);
    if (!designs.valid) {
        ShowPaperFileMissing(doc.MessageOwner);
        return PaperLoadResult::NoFile;
    }
    // Both bounds are tested before indexing: with 5 papers the ids 0 to 4 pass, while -1 and 5
    // are reported as missing.
    if (doc.PaperId < 0 || std::size_t(doc.PaperId) >= designs.papers.size()) {
        ShowPaperFileMissing(doc.MessageOwner);
        return PaperLoadResult::NoPaper;
    }
    doc.DesignPaper = designs.papers[std::size_t(doc.PaperId)];
    // Has to follow the copy, because it takes the width and height from DesignPaper.
    DerivePaperState(doc);
    return PaperLoadResult::Loaded;
}

}  // namespace qv
