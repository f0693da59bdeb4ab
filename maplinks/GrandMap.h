// GrandMap: started with the position or the address on its command line, in its own folder.
#pragma once

#include "maplinks/MapCmn.h"

namespace qv {

inline constexpr const char* kGrandMapKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\MapNet\\GrandMap";
inline constexpr const char* kGrandMapProgram = "GrandMap";

// Starts the program (not waiting) with its folder as the working folder. False when it is not
// installed: no install folder, no program in it, or it cannot be started.
bool ShowGrandMap(const TMapSearchParams& params);

}  // namespace qv
