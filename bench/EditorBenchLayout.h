// The layout the editors' benchmarks share: 200 free objects on an A4 sheet (150 texts of two
// lines, 40 figures, 10 QR codes), spread over the paper, in the document's lists and drawing
// order.
#pragma once

namespace qv {

class PrintDocument;

inline constexpr int kBenchTexts = 150, kBenchFigures = 40, kBenchQRCodes = 10;

// Adds the objects to a document whose paper is already set up (an empty paper size becomes A4,
// 794 x 1123 layout units).
void BuildEditorBenchLayout(PrintDocument& doc);

}  // namespace qv
