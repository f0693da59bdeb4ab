// What the two channel targets (the image tool's and the manual viewer's) share: the lines a
// listener gathers from bytes that a socket hands over in pieces of varied sizes, as both gather
// them (their one line buffer), the screens a frame is placed on, and the stop on a broken promise.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <QRect>

#include "platform/UserChannel.h"

namespace qv::fuzz {

inline std::vector<std::string> LinesInPieces(std::string_view bytes) {
    qv::channel::LineBuffer buffer;
    std::vector<std::string> lines;
    for (std::size_t step = 1; !bytes.empty(); step = step * 7 % 61 + 1) {
        const std::string_view piece = bytes.substr(0, step);
        bytes.remove_prefix(piece.size());
        if (!buffer.Feed(piece, lines)) break;
    }
    return lines;
}

// A screen at the origin, one left of and above it, and one smaller than any window.
inline const QRect kChannelScreens[] = {{0, 0, 1366, 738}, {-1920, -200, 1920, 1080}, {0, 0, 200, 100}};

inline void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace qv::fuzz
