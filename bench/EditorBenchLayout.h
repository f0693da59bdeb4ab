// The bench layout of the print editors: an address-side postcard with 200 free objects (150 texts,
// 40 figures, 10 QR codes) spread over the paper, optionally with pictures of a given size behind
// them. Shared by the editors' benchmarks.
#pragma once

#include <memory>

#include "PrintDocument.h"

namespace qv {

// A 100 x 148 mm postcard layout (the paper set directly, no paper file read) with its addressee
// and sender frames and the 200 objects; pictures of pictureWidth x pictureHeight pixels are added
// at the back.
std::unique_ptr<PrintDocument> MakeEditorBenchLayout(int pictures = 0, int pictureWidth = 3000, int pictureHeight = 2000);

// The paper the bench layout uses, for readers that must find it again.
TPaperFormat EditorBenchPaper();

}  // namespace qv
