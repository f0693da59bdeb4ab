#include "searchlib/MaskedNumbers.h"

#include "searchlib/Engine.h"
#include "searchlib/FileCache.h"
#include "searchlib/NumberText.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>

namespace zelmot {
namespace {

// The lists of the dictionary folders used lately.
TFileCache<TMaskedNumberList::Values>& Cache() {
    static TFileCache<TMaskedNumberList::Values> cache(4);
    return cache;
}

std::shared_ptr<const TMaskedNumberList::Values> ReadList(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    FileIdentity id;
    std::int64_t readStart = 0;
    if (ReadWholeFile(path, bytes, id, readStart) != FileState::Regular) return nullptr;  // masks nothing
    std::vector<std::uint32_t> listed;
    listed.reserve(bytes.size() / 4);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        listed.push_back(std::uint32_t{bytes[i]} << 24 | std::uint32_t{bytes[i + 1]} << 16 | std::uint32_t{bytes[i + 2]} << 8 |
                         bytes[i + 3]);
    auto values = std::make_shared<const TMaskedNumberList::Values>(listed);
    Cache().Keep(path, id, readStart, values);
    return values;
}

}  // namespace

void TMaskedNumberList::Open(std::string_view folder) {
    Close();
    const std::string path = std::string(folder) + "Dbzormsk";
    FileIdentity id;
    if (StatFile(path, id) != FileState::Regular) return;  // missing or unreadable: masks nothing
    values_ = Cache().Find(path, id);
    if (!values_) values_ = ReadList(path);
}

// A word of the filter for every value (at least 32 KiB, at most 512 KiB): with the ten thousand
// numbers of a large directory about one question in a thousand passes it in vain.
TMaskedNumberList::Values::Values(const std::vector<std::uint32_t>& values) {
    std::size_t words = 8192;
    while (words < values.size() && words < 131072) words *= 2;
    wordShift = static_cast<std::uint32_t>(32 - std::countr_zero(words));
    filter.assign(words, 0);
    std::size_t slots = 16;
    while (slots < 2 * values.size()) slots *= 2;
    table.assign(slots, 0);
    const TMaskFilter view{filter.data(), wordShift};
    for (const std::uint32_t v : values) {
        if (v == 0) continue;  // no stored number has the value 0, and 0 marks a free slot
        filter[view.WordOf(v)] |= TMaskFilter::BitsOf(v);
        for (std::size_t at = v * TMaskFilter::kWordMultiplier & (slots - 1);; at = (at + 1) & (slots - 1)) {
            if (table[at] == v) break;
            if (table[at] == 0) {
                table[at] = v;
                break;
            }
        }
    }
}

bool TMaskedNumberList::Values::Holds(std::uint32_t value) const {
    const std::size_t mask = table.size() - 1;
    for (std::size_t at = value * TMaskFilter::kWordMultiplier & mask;; at = (at + 1) & mask) {
        if (table[at] == value) return value != 0;
        if (table[at] == 0) return false;
    }
}

void TMaskedNumberList::Close() { values_.reset(); }

bool TMaskedNumberList::Contains(std::string_view number) const {
    const std::string digits = NumberCharacters(number);
    if ((digits.size() != 9 && digits.size() != 10) || digits[0] != '0') return false;
    // Beginning with "0", the text has no sign or blank for atol to read, so the value is at most
    // 999,999,999 and never negative.
    const auto value = static_cast<std::uint32_t>(LeadingDecimal(digits));
    return Filter().MayHold(value) && values_->Holds(value);
}

bool TMaskedNumberList::IsMasked(std::string_view number, std::string_view folder) {
    TMaskedNumberList list;
    list.Open(folder);
    return list.Contains(number);
}

// zor_tel_mask: a fresh list for every call.
bool IsMaskedNumber(const char* number, const char* folder) {
    if (!number || !folder) return false;
    return TMaskedNumberList::IsMasked(number, folder);
}

}  // namespace zelmot
