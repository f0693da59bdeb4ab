// The name library Tessaly.so: readings (half-width katakana) to the surnames and given names that
// its data file Tessaly.dat knows. Shared by the library, the program's binding and the tests.
//
// Every entry point takes the reading, a reserved 0, its output and the folder of Tessaly.dat last
// (texts zero-terminated). The count calls answer kTessalyFound or kTessalyNone; a list call fills
// at most count items and answers kTessalyFound. kTessalyBadCall and kTessalyNoData are our own
// failures (a null or negative argument; the data file is missing, unreadable or damaged).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

#pragma pack(push, 1)
// One name: reading and written form, each zero-padded in 12 bytes (so at most 11 bytes of text).
struct TNameDicItem {
    char Reading[12];
    char Name[12];
};
#pragma pack(pop)
static_assert(sizeof(TNameDicItem) == 24);
static_assert(offsetof(TNameDicItem, Reading) == 0);
static_assert(offsetof(TNameDicItem, Name) == 12);

enum : std::int32_t {
    kTessalyFound = 0,
    kTessalyBadCall = 1,
    kTessalyNoData = 2,
    kTessalyNone = 8,
};

inline constexpr const char* kTessalyLibraryFile = "Tessaly.so";
inline constexpr const char* kTessalyDataFile = "Tessaly.dat";

using TessalyCountFn = std::int32_t (*)(const char* reading, std::int32_t reserved, std::int32_t* count,
                                        const char* folder);
using TessalyListFn = std::int32_t (*)(const char* reading, std::int32_t reserved, TNameDicItem* items,
                                       std::int32_t count, const char* folder);

}  // namespace qv
