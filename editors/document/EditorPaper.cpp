/*
 * Derives a font scale and the visible address sides from a paper's measurements and kind.
 */
#include "editors/document/EditorPaper.h"

#include <algorithm>

namespace qv {

int PaperScaleFor(int width, int height, bool labelEditor) {
    const int longer = std::max(width, height);
    // Halving comes first: 911 gives 455 * 3 = 1365.
    return labelEditor ? longer / 2 * 3 : longer;
}

std::uint8_t AddressDisplaySides(const TPaperFormat& paper, bool senderSide) {
    if (paper.Kind == pkEnvelope) return senderSide ? 2 : 1;
    return paper.AutoAreaCount < 5 ? 1 : 0;
}

}  // namespace qv
