/*
 * Draws the stored text as a QR bitmap with a blank border. Refresh does all the work, so a
 * changed setting shows only after the next call. It clears the old results first, which leaves an
 * empty picture and zero sizes when encoding fails.
 */
#include "outside/QRmaker/QRmakerControl.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <qrencode.h>

namespace qv {

bool TQRmakerControl::Refresh() {
    picture_ = Dib();
    modules_ = 0;
    mm_ = 0;
    int width = 21;  // version 1, for blank data
    std::vector<unsigned char> dark;
    if (!data_.empty()) {
        QRcode* code = QRcode_encodeString(data_.c_str(), 0, QR_ECLEVEL_M, QR_MODE_KANJI, 1);
        if (!code) return false;
        width = code->width;
        dark.assign(code->data, code->data + static_cast<std::size_t>(width) * static_cast<std::size_t>(width));
        QRcode_free(code);
    }
    modules_ = width + 2 * kQuietModules;
    const int largest = std::max(1, kLargestSide / modules_);
    const int size = std::clamp<int>(size_, 1, largest), dpi = std::max<int>(1, dpi_);
    // Size 3 at 300 dpi gives lround(9.375) = 9 pixels a module; a blank symbol of 21 + 8 = 29
    // modules is then 261 pixels a side.
    const int pixels = std::clamp(static_cast<int>(std::lround(size * dpi / 96.0)), 1, largest);
    mm_ = static_cast<float>(modules_ * size / 96.0 * 25.4);
    picture_ = Dib::Make(modules_ * pixels, modules_ * pixels, 1);
    picture_.palette = {BgrToRgb(back_), BgrToRgb(fore_)};
    picture_.xPelsPerMeter = picture_.yPelsPerMeter = static_cast<std::int32_t>(std::lround(dpi / 0.0254));
    for (int y = 0; y < width && !dark.empty(); ++y)
        for (int x = 0; x < width; ++x) {
            // libqrencode keeps the colour in the lowest bit, 1 for dark; the other bits describe
            // the module's role.
            if (!(dark[static_cast<std::size_t>(y * width + x)] & 1)) continue;
            for (int py = 0; py < pixels; ++py)
                for (int px = 0; px < pixels; ++px)
                    picture_.SetRaw((x + kQuietModules) * pixels + px, (y + kQuietModules) * pixels + py, 1);
        }
    return true;
}

}  // namespace qv
