// The Zenrin electronic map Z[zi]: started with the position or the address on its command line.
#pragma once

#include "maplinks/MapCmn.h"

namespace qv {

inline constexpr const char* kZenrinKey = "HKEY_CURRENT_USER\\Software\\ZENRIN\\EmapZ\\InstallInfo";

// Starts the program (not waiting). False when it is not installed: no program named in the
// user's registry, or it cannot be started.
bool ShowZenrinMap(const TMapSearchParams& params);

}  // namespace qv
