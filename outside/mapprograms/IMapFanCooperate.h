// The cooperation objects of MapFan.net and MapFan PLANNER: the same interface under two class
// identifiers. Results are HRESULT-style (0 = success); an empty optional is a call that failed
// outright (the object went away).
#pragma once

#include <optional>
#include <string>

#include "outside/mapprograms/AutomationFactory.h"

namespace qv {

inline constexpr const char* kMapFanNetClass = "{5DF26BEB-BD13-423D-AC71-36FAA4CDF8E1}";
inline constexpr const char* kMapFanPlanClass = "{BD890734-2485-40A4-A90E-FD883551A76D}";

class IMapFanCooperate : public AutomationObject {
public:
    // Longitude and latitude in 1/256 second of arc, Tokyo datum.
    virtual std::optional<int> ShowPosition(int longitude, int latitude, int scale) = 0;
    virtual std::optional<int> ShowAddress(const std::u16string& address) = 0;
    // ready: non-zero when the map program can take a request.
    virtual std::optional<int> IsReady(int& ready) = 0;
};

}  // namespace qv
