// The 47 prefectures in the order of their JIS X 0401 codes (1 北海道, 13 東京都, 47 沖縄県).
//
// Names are the kanji names with their suffix; readings are half-width katakana with small kana
// written as large kana (ﾄｳｷﾖｳﾄ), as the directory data and the address tables spell them. Both
// are CP932 texts of at most 8 bytes. The tables are built once, on first use, and are safe to
// read from any thread.
#pragma once

#include <string_view>

namespace qv::text {

inline constexpr int kPrefectureCount = 47;

// Name of prefecture code 1-47; empty for any other code.
std::string_view PrefectureName(int code);

// Reading of prefecture code 1-47; empty for any other code.
std::string_view PrefectureReading(int code);

}  // namespace qv::text
