// The print-layout bench document: a postcard design of 200 free objects (150 texts, 40 figures,
// 10 QR codes) spread over the paper at zoom 1, the first of each kind frontmost. A QR code takes
// its size from its symbol when it is first prepared (drawn).
#pragma once

#include "PrintDocument.h"

namespace qv {

// Fills an empty design document (paper 378 x 559 layout units, zoom 1, ready).
void BuildEditorBenchLayout(PrintDocument& doc);

}  // namespace qv
