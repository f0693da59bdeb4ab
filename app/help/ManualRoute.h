// Where F1 lands in the manual: help context n on page n + kManualPageOffset (counted from 0), since
// the cover and three pages of contents come first. The program's help route and the manual's
// writer both take it from here.
#pragma once

namespace qv {

inline constexpr int kManualPageOffset = 3;

}  // namespace qv
