// its-mo NAVI: started with the position or the address on its command line.
#pragma once

#include "maplinks/MapCmn.h"

namespace qv {

inline constexpr const char* kItsmoNaviKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZENRIN\\ZmapNet\\PC";
inline constexpr const char* kItsmoNaviProgram = "bin/its-moNavi";

// Starts the program (not waiting). False when it is not installed (no install folder holding the
// program, or it cannot be started) or the mode is neither 0 nor 1.
bool ShowItsmoNaviMap(const TMapSearchParams& params);

}  // namespace qv
