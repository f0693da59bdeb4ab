// The layout the editors' benchmarks share: 200 free objects on an A4 sheet (150 texts of two
// lines, 40 figures, 10 QR codes), spread over the paper, in the document's lists and drawing
// order.
#pragma once

#include <memory>

#include "printdialogs/paper/PaperRecords.h"

namespace qv {

class PrintDocument;

inline constexpr int kBenchTexts = 150, kBenchFigures = 40, kBenchQRCodes = 10;

// Adds the objects to a document whose paper is already set up (an empty paper size becomes A4,
// 794 x 1123 layout units).
void BuildEditorBenchLayout(PrintDocument& doc);

// The address-side postcard of the print-data benchmarks (with its nine automatic areas).
TPaperFormat BenchPostcard();
// A new address-side document on that postcard with the bench layout and, at the back, `pictures`
// pictures of width x height pixels.
std::unique_ptr<PrintDocument> BenchPostcardLayout(int pictures, int width, int height);

}  // namespace qv
