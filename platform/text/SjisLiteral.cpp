/*
 * Converts through the CP932 codec and turns its empty result into an exception that quotes the
 * text.
 */
#include "platform/text/SjisLiteral.h"

#include "platform/text/Cp932.h"

#include <stdexcept>

namespace qv::text {

std::string Sjis(std::string_view utf8) {
    auto converted = cp932::FromUtf8(utf8);
    if (!converted) throw std::logic_error("text has no CP932 form: " + std::string(utf8));
    return std::move(*converted);
}

}  // namespace qv::text
