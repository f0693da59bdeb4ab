// Pictures drawn smaller or larger than their pixel size with good quality: bilinear, bicubic and
// area-average resampling of 24-bit bitmaps, on scan lines with 16.16 fixed-point positions and
// tabulated weights (no floating point per pixel).
#pragma once

#include <array>
#include <cstdint>

#include "platform/stream/Dib.h"
#include "platform/stream/LayoutStream.h"

namespace qv {

// Area averages only when the picture becomes smaller both ways; otherwise it is bicubic.
enum class ResampleMode : std::uint8_t { Bilinear = 0, Bicubic = 1, Area = 2 };

// Fills dest (at least width x height) with source resampled to width x height; without dest the
// result replaces source.
void ResampleBitmap(Dib* source, Dib* dest, int width, ResampleMode mode, int height);
// Resamples source to a virtual width x height picture and writes its rectangle part into dest
// at origin (without dest: part becomes source). Does nothing without a source, for a part outside
// the picture, a negative origin or a dest too small for part at origin. Source (and dest) are
// 24-bit afterwards.
void ResampleRect(Dib* source, Dib* dest, int width, ResampleMode mode, TPoint origin, TRect part, int height);

// The bicubic weights of the four neighbours (at distances 1 + u, u, 1 - u, 2 - u) for the
// sub-pixel phase u = phase / 256, in 16.16.
std::array<std::int32_t, 4> BicubicWeights(int phase);

}  // namespace qv
