// The layout the editor benchmarks share: 200 free objects (150 texts, 40 figures, 10 QR codes)
// spread over the paper of a set-up document, and optionally pictures of a given size.
#pragma once

#include "PrintDocument.h"

namespace qv::bench {

// Adds the 200 objects (and pictures of pictureWidth x pictureHeight) to doc's free lists and to
// the front of its drawing order, each inside the paper.
void BuildEditorBenchLayout(PrintDocument& doc, int pictures = 0, int pictureWidth = 3000, int pictureHeight = 2000);

}  // namespace qv::bench
