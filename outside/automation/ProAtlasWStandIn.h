// In-process stand-ins of the ProAtlas W and SV automation objects ("ProAtlasW.Map" to
// "ProAtlasSV2.Map"). The first object of a class starts its program: a window with the stand-in
// map that shows itself after a short delay (until then hwndMain answers 0). AddressSearch finds
// the towns of the dictionaries' data; a click on the map, once marks are enabled, sets the mark
// and reports it to the event window. Closing the window ends the program: every call then
// fails. Calls are logged (StandInLog.h).
#pragma once

#include <chrono>

namespace qv::standin {

// How long a starting program takes before it answers.
inline constexpr std::chrono::milliseconds kProAtlasWStartDelay{300};

void RegisterProAtlasWStandIns();

}  // namespace qv::standin
