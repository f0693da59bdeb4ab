// The order of every text index: the CP932 bytes of the texts, compared as unsigned bytes, with
// a-z folded to A-Z for the case-insensitive indexes (only single-byte characters are folded).
// Tables keep text as UTF-8, so the comparison walks both texts a character at a time and maps each
// code point to its CP932 code through the codec's table; no text is converted as a whole.
#pragma once

#include <string_view>

struct sqlite3;

namespace qv::table {

inline constexpr const char* kCollation = "qv_cp932";
inline constexpr const char* kCollationNoCase = "qv_cp932_nocase";

// <0, 0, >0 as the CP932 bytes of two UTF-8 texts compare. A code point that CP932 lacks, or a
// broken UTF-8 sequence, sorts after every character (both sort alike, by their UTF-8 bytes).
int CompareUtf8AsCp932(std::string_view a, std::string_view b, bool noCase);

// Registers both collations on a connection; false when the engine refused.
bool RegisterCollations(sqlite3* db);

}  // namespace qv::table
