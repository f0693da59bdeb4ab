// The automation object "Mapple.Document" of the old Super Mapple Digital program. Positions are
// ms on the Tokyo datum; texts are CP932. A failed call gives false or an empty optional.
#pragma once

#include <optional>
#include <string>

#include "outside/mapprograms/AutomationFactory.h"

namespace qv {

inline constexpr const char* kMappleDocumentClass = "Mapple.Document";

class IMappleDocument : public AutomationObject {
public:
    virtual bool SetVisible(int visible) = 0;                             // property Visible
    virtual std::optional<bool> Move(int& longitude, int& latitude) = 0;  // true: moved there
    virtual std::optional<int> MoveAddress(std::string& address) = 0;     // above 0: found
    virtual bool SetMapClass(int& mapClass) = 0;
    virtual bool SetZoom(int& zoom) = 0;
    virtual std::optional<int> GetLat() = 0;  // the map's position
    virtual std::optional<int> GetLon() = 0;
};

}  // namespace qv
