#include "MaskedNumbers.h"

#include "Engine.h"
#include "NumberText.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace zelmot {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void TMaskedNumberList::Open(std::string_view folder) {
    Close();
    const std::string path = std::string(folder) + "Dbzormsk";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return;
    std::vector<std::uint32_t> values;
    unsigned char buf[4096];
    std::size_t kept = 0;  // bytes of a value cut by the end of the buffer
    for (;;) {
        const std::size_t n = std::fread(buf + kept, 1, sizeof buf - kept, file.get());
        if (n == 0) break;
        const std::size_t have = kept + n;
        std::size_t i = 0;
        for (; i + 4 <= have; i += 4)
            values.push_back(std::uint32_t{buf[i]} << 24 | std::uint32_t{buf[i + 1]} << 16 |
                             std::uint32_t{buf[i + 2]} << 8 | buf[i + 3]);
        kept = have - i;
        std::copy(buf + i, buf + have, buf);
    }
    if (std::ferror(file.get())) return;  // unreadable: masks nothing
    std::sort(values.begin(), values.end());
    values_ = std::move(values);
    open_ = true;
}

void TMaskedNumberList::Close() {
    open_ = false;
    values_.clear();
    values_.shrink_to_fit();
}

bool TMaskedNumberList::Holds(std::uint32_t value) const {
    return open_ && std::binary_search(values_.begin(), values_.end(), value);
}

bool TMaskedNumberList::Contains(std::string_view number) const {
    const std::string digits = NumberCharacters(number);
    if ((digits.size() != 9 && digits.size() != 10) || digits[0] != '0') return false;
    // Beginning with "0", the text has no sign or blank for atol to read, so the value is at most
    // 999,999,999 and never negative.
    return Holds(static_cast<std::uint32_t>(LeadingDecimal(digits)));
}

bool TMaskedNumberList::ContainsStored(std::uint32_t value) const {
    // "0" and the value have 9 or 10 characters only for values of 8 or 9 digits.
    return value >= 10'000'000 && value <= 999'999'999 && Holds(value);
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
