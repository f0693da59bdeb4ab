// The guard on the counts the dictionary libraries report: a list is made as long as the count
// says, so a count is clamped to what such a list can hold before it sizes anything.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qv {

// Most entries a list of the dictionaries is made with: their counts are 16-bit where the records
// hold them.
inline constexpr std::int64_t kDicListLimit = 32767;

constexpr int ClampCount(std::int64_t count, std::int64_t capacity = kDicListLimit) {
    return static_cast<int>(std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(capacity, 0)));
}

}  // namespace qv
