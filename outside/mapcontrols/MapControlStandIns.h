// Stand-ins of the outside map controls, all over the stand-in map (StandInMap.h): the ProAtlas
// 2002 map control with a few areas (each with its layers) and the MapFan IV/V map control with
// its scale set and the address-lookup control. They find the towns of the dictionaries' data.
// They can be made only where qv-install-standins registered their classes.
#pragma once

namespace qv::standin {

void RegisterMapControlStandIns();

}  // namespace qv::standin
