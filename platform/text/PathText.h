// A path as the program's messages show it. Paths on disk are UTF-8; messages are CP932 bytes, so
// a name that CP932 cannot write stays in its UTF-8 bytes rather than vanish from the message.
#pragma once

#include <filesystem>
#include <string>

#include "platform/text/Cp932.h"

namespace qv::text {

inline std::string PathText(const std::filesystem::path& p) {
    std::string utf8 = p.string();
    if (auto s = cp932::FromUtf8(utf8)) return std::move(*s);
    return utf8;
}

}  // namespace qv::text
