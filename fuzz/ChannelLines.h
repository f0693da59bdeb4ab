// The lines a channel's listener gathers from bytes that a socket hands over in pieces of varied
// sizes, as the image tool and the manual viewer gather them (their one line buffer).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outside/Feldrin/ImageToolProtocol.h"

namespace qv::fuzz {

inline std::vector<std::string> LinesInPieces(std::string_view bytes) {
    qv::imagetool::LineBuffer buffer;
    std::vector<std::string> lines;
    for (std::size_t step = 1; !bytes.empty(); step = step * 7 % 61 + 1) {
        const std::string_view piece = bytes.substr(0, step);
        bytes.remove_prefix(piece.size());
        if (!buffer.Feed(piece, lines)) break;
    }
    return lines;
}

}  // namespace qv::fuzz
