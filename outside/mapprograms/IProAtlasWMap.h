// The automation object of ProAtlas W and SV ("ProAtlasW.Map" and the later versions' names).
// Position texts are the program's "degrees/minutes/seconds+ms" texts; texts are CP932. A failed
// call gives false or an empty optional.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "outside/mapprograms/AutomationFactory.h"

namespace qv {

struct ProAtlasWVersion {
    const char* key;        // registry key below HKEY_LOCAL_MACHINE\SOFTWARE
    const char* className;  // automation class
};
// Versions 1 to 5 at indexes 0 to 4.
inline constexpr ProAtlasWVersion kProAtlasWVersions[5] = {
    {"ALPS\\PROATLAS", "ProAtlasW.Map"},
    {"ALPS\\PROATLASW2", "ProAtlasW2.Map"},
    {"ALPS\\PROATLASW3", "ProAtlasW3.Map"},
    {"ALPS\\PROATLASSV", "ProAtlasSV.Map"},
    {"Alps_Mapping_K.K.\\PROATLASSV", "ProAtlasSV2.Map"},
};

// Where the program reports its events: the window given to SetEventWindow receives the message
// number given there (the program sends it when the user has set a mark).
class IProAtlasWEvents {
public:
    virtual ~IProAtlasWEvents() = default;
    virtual void ProAtlasWEvent(int message) = 0;
};

class IProAtlasWMap : public AutomationObject {
public:
    virtual std::optional<std::intptr_t> hwndMain() = 0;  // the program's main window, 0 while it starts
    virtual std::optional<bool> AddressSearch(std::string& address) = 0;
    virtual bool MoveTo(std::string& latitude, std::string& longitude) = 0;
    virtual std::optional<int> NumLayer() = 0;
    virtual std::optional<std::string> LayerName(int index) = 0;
    virtual std::optional<bool> ChangeLayer(std::string& layerName) = 0;
    virtual bool SetEnableAddedText(bool enable) = 0;  // property EnableAddedText
    virtual bool SetEnableMark(bool enable) = 0;       // property EnableMark
    virtual bool SetEventWindow(IProAtlasWEvents* window, int message) = 0;  // nullptr: no more events
    virtual std::optional<std::string> MarkLatitude() = 0;
    virtual std::optional<std::string> MarkLongitude() = 0;
    virtual std::optional<int> LatitudeOfMap() = 0;  // ms
    virtual std::optional<int> LongitudeOfMap() = 0;
};

}  // namespace qv
