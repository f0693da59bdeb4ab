#include "MaskedNumbers.h"

#include "Engine.h"
#include "FileCache.h"
#include "NumberText.h"

#include <algorithm>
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
    auto values = std::make_shared<TMaskedNumberList::Values>();
    values->sorted.reserve(bytes.size() / 4);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        values->sorted.push_back(std::uint32_t{bytes[i]} << 24 | std::uint32_t{bytes[i + 1]} << 16 |
                                 std::uint32_t{bytes[i + 2]} << 8 | bytes[i + 3]);
    std::sort(values->sorted.begin(), values->sorted.end());
    values->bitmap.assign((std::size_t{1} << TMaskedNumberList::Values::kHashBits) / 64, 0);
    for (const std::uint32_t v : values->sorted) {
        const std::uint32_t h = TMaskedNumberList::Values::Hash(v);
        values->bitmap[h / 64] |= std::uint64_t{1} << (h % 64);
    }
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

void TMaskedNumberList::Close() { values_.reset(); }

bool TMaskedNumberList::HoldsSorted(std::uint32_t value) const {
    return std::binary_search(values_->sorted.begin(), values_->sorted.end(), value);
}

bool TMaskedNumberList::Contains(std::string_view number) const {
    const std::string digits = NumberCharacters(number);
    if ((digits.size() != 9 && digits.size() != 10) || digits[0] != '0') return false;
    // Beginning with "0", the text has no sign or blank for atol to read, so the value is at most
    // 999,999,999 and never negative.
    return Holds(static_cast<std::uint32_t>(LeadingDecimal(digits)));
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
