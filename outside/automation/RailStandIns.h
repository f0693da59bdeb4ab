// In-process stand-ins of Norikae Annai's automation objects: the route service
// "RailServ.Control" (its folder from the registry, the route request logged), the node detector
// "RailServ.MNNodeDetector" and the SDK "NorikaeDllSDK100.NorikaeAnnai" with its station
// candidates. The stations are those of the station library Morvask.so and its station file in
// the program folder, so both route programs agree. The objects can be made only while
// qv-install-standins has registered their classes.
#pragma once

namespace qv::standin {

// The value of the route service's class key that names the program's folder.
inline constexpr const char* kRailServPathValue = "Path";

// Registers the makers with the AutomationFactory.
void RegisterRailStandIns();

}  // namespace qv::standin
