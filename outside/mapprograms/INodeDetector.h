// The node-detector object "RailServ.MNNodeDetector" of Norikae Annai: the stations near a
// position (ms, Tokyo datum). A failed call gives false or an empty optional.
#pragma once

#include <optional>
#include <string>

#include "outside/mapprograms/AutomationFactory.h"

namespace qv {

inline constexpr const char* kNodeDetectorClass = "RailServ.MNNodeDetector";

class INodeDetector : public AutomationObject {
public:
    virtual bool DetectNearNodes(int count, int& latitude, int& longitude, int radius) = 0;
    virtual std::optional<int> NodeCount() = 0;
    virtual bool GetNodeInfo(int index, std::u16string& name, std::u16string& second, int& latitude,
                             int& longitude) = 0;
};

}  // namespace qv
