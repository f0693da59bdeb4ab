// The area search behind the area exports (Engine.h: SearchAreaPage, CountArea): validation, the
// name keywords, the record filter, the rows, the cursor, the four search modes with house-number
// paging, the count and the progress reports. The files are read through AreaIndex.h and
// AreaMaster.h.
//
// One engine serves one export call. Between calls only the caller's cursor carries state (besides
// the masked-number list kept while its file stays the same, FileCache.h): a record position
// (master block, stored number, ordinal) names one master record, and a page is resumed at the
// record its cursor names.
#pragma once

#include "searchlib/AreaScanObserver.h"
#include "searchlib/Engine.h"
#include "searchlib/include/ZelmotRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelmot {

// Room a text needs for NormaliseKeyword.
inline constexpr std::size_t kNormaliseBuffer = 126;
// The bytes of the result that replace the text.
inline constexpr std::size_t kNormalisedKept = 100;
// The result stops growing at this many bytes.
inline constexpr std::size_t kNormaliseLimit = 124;

// Rewrites a zero-terminated CP932 text in place (a buffer of at least kNormaliseBuffer bytes, or
// one whose text ends before byte kNormalisedKept) for comparing names with keywords:
// - a single byte 0x20-0x7E or 0xA1-0xDF becomes its full-width character by the C runtime's
//   table (a half-width voiced mark stays a character of its own); every other single byte is
//   dropped;
// - a double-byte character stays, except the small kana ぁぃぅぇぉっゃゅょゎ ァィゥェォッャュョヮ,
//   which become their full-size forms, and ヶ ヵ, which become ケ カ;
// - the result stops when the text ends or the result reaches 124 bytes; its first 100 bytes (with
//   its terminating zero when it is shorter) replace the first 100 bytes of the text, and bytes of
//   the text after its first 100 are left as they were.
void NormaliseKeyword(char* text);

using HouseKey = std::array<char, 17>;

// The key that orders house numbers: "00000,00000,00000", three groups of five digits filled from
// the runs of digits of the text that "-" separates (full-width digits and "－" count as their
// half-width forms). A run goes right-aligned into its group; the first character that is neither
// a digit nor "-" ends the key. A run of more than five digits gives "99999,00000,00000" in the
// first group and "00000,00000,00000" in the others. Keys compare as 17 bytes.
HouseKey HouseNumberKey(std::string_view text);

// How a forward scan splits the blocks that may hold its area among the library's threads
// (ScanPool.h). Tests set other shapes: chunks of a block or two split a small directory as finely
// as a large one is split, and no split at all is the scan record by record to compare with.
struct TScanSplitShape {
    std::int64_t chunkBlocks = 256;  // blocks one thread reads by one pread and examines, 1-256 (a page
                                     // scan at most 64); 0: no split
    std::int64_t pageLead = 32;      // blocks a page scan reads by itself before it splits the rest
};
void SetScanSplitShape(const TScanSplitShape& shape);

// Result of the validation: 0, or 4 when the area code has not 0, 2, 5, 8 or 11 characters, the
// marker is not 1, the search mode or match kind is outside 0-3, a month bound has not 0, 4 or 6
// characters, or the legal form is outside 0-8.
std::int32_t ValidateAreaRequest(const TAreaSearchRequest& request);

}  // namespace zelmot
