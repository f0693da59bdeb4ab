#include "platform/stream/DataFormSetting.h"

#include "platform/text/Cp932.h"

namespace qv {

// A stored length above the field's room reads as the room: the record was written by us or
// damaged, and the text never reaches into the next field.
std::string TDataFormSetting::Short(std::size_t at) const {
    const std::size_t n = raw_[at] < kShortMax ? raw_[at] : kShortMax;
    return std::string(reinterpret_cast<const char*>(raw_.data() + at + 1), n);
}

void TDataFormSetting::SetShort(std::size_t at, std::string_view v) {
    const std::size_t n = cp932::CutLength(v, kShortMax);
    raw_[at] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) raw_[at + 1 + i] = static_cast<std::uint8_t>(v[i]);
}

}  // namespace qv
