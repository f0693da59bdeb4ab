/*
 * Converts UTF-8 text to CP932, turning a failed conversion into an exception that quotes the
 * input.
 */
#include "SampleText.h"

#include "Cp932.h"

#include <stdexcept>

namespace qv::sampledata {

std::string Sjis(std::string_view utf8) {
    auto text = qv::cp932::FromUtf8(utf8);
    if (!text) throw std::logic_error("sample text not representable in CP932: " + std::string(utf8));
    return *text;
}

}  // namespace qv::sampledata
