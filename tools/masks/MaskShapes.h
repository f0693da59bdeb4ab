// The picture masks that ship with the program (Common/Mask/Itm01.emf ... Itm13.emf): shapes drawn
// black in a 1000 x 1000 frame, which cut a picture into their outline.
#pragma once

#include <vector>

#include "platform/stream/Emf.h"

namespace qv {

constexpr int kMaskCount = 13;
std::vector<emf::Picture> MaskShapes();

}  // namespace qv
