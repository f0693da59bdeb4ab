// The names shown for the map program (gMapSoft, 0-10) and the route program (gRootSoft, 0-1)
// choices, in UTF-8: they are only shown (hints, choice lists), never stored.
#pragma once

#include <array>

namespace qv {

inline constexpr std::array<const char*, 11> gMapSoftNames = {
    "AtlasMate4/5",
    "プロアトラス2002",
    "プロアトラスＷ～Ｗ３/SV～SV7",
    "電子地図帳Ｚ[zi]Ⅱ～５",
    "いつもNAVI",
    "MapFanⅣ/Ⅴ",
    "MapFan.net",
    "MapFan PLANNER1/2",
    "スーパーマップル・デジタル Ver.1～17",
    "グランマップ東京都全域版",
    "Google マップ",
};

inline constexpr std::array<const char*, 2> gRootSoftNames = {"駅すぱあと", "乗換案内"};

}  // namespace qv
