#include "platform/text/MbcsSearch.h"

#include "platform/text/Cp932.h"

namespace qv::text {

std::size_t FindAtCharBoundary(std::string_view text, std::string_view needle, std::size_t from) {
    if (from > text.size()) return std::string_view::npos;
    // Byte search for candidates, then keep a character walk just behind them: the walk only ever
    // moves forward, so the whole search stays linear in the text apart from the byte matching.
    std::size_t boundary = from;
    std::size_t candidate = text.find(needle, from);
    while (candidate != std::string_view::npos) {
        while (boundary < candidate) boundary += cp932::CharLength(text, boundary);
        if (boundary == candidate) return candidate;
        candidate = text.find(needle, boundary);
    }
    return std::string_view::npos;
}

}  // namespace qv::text
