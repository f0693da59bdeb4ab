/*
 * Reads picture names from paper records, converts paper measures and picks the font scale and the
 * sides shown.
 */
#include "EditorPaper.h"

#include <algorithm>

#include "AppSubText.h"

namespace qv {

std::string PaperPictureName(const TPaperFormat& paper) {
    // The first byte is the length; it is capped at the buffer, so a wrong length cannot read
    // beyond the field.
    const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(paper.Picture[0]), sizeof(paper.Picture) - 1);
    return std::string(paper.Picture + 1, n);
}

int TenthMmToLayout(int tenthMm) {
    // 254 tenths of a millimetre are one inch, or 96 units; 1000 give 377.95 and so 378.
    return static_cast<int>(RoundHalfAway(static_cast<long double>(tenthMm) / 254 * 96));
}

int PaperScaleFor(int width, int height, bool labelEditor) {
    const int longer = std::max(width, height);
    // The division truncates first: 555 gives 277 * 3 = 831.
    return labelEditor ? longer / 2 * 3 : longer;
}

std::uint8_t AddressDisplaySides(const TPaperFormat& paper, bool senderSide) {
    if (paper.Kind == pkEnvelope) return senderSide ? 2 : 1;
    return paper.AutoAreaCount < 5 ? 1 : 0;
}

}  // namespace qv
