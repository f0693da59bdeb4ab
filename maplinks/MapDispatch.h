// The map dispatch: shows the entry or station of the calling form in the chosen map program
// (gMapSoft), or says that the program is not installed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "maplinks/Google.h"
#include "maplinks/LinkRunner.h"
#include "maplinks/MapCmn.h"

class QWidget;

namespace qv {

// The map windows the entry editor opens share the manual's page of the map display and its copy
// settings; the route forms' station maps have the same.
inline constexpr int kEntryMapHelpContext = 60;

struct MapProgramOptions {
    QWidget* owner = nullptr;              // the calling form: owns the link windows and the messages
    std::filesystem::path programFolder;   // where the links find their libraries and starters
    int proAtlasHelpContext = 0;           // help contexts of the two map windows
    int mapFanHelpContext = 0;
    bool wantPosition = false;             // write the position shown last back into the parameters
    // AtlasMate: when set, a search that finds nothing to show (2 or 3) calls this instead of
    // showing the map. When empty the map is shown whatever the search found.
    std::function<void()> atlasMateNothingToShow;
    // What the web map gets; the given parameters when empty.
    std::optional<TMapSearchParams> webMapParams;
    std::string webMapHost = kDefaultWebMapHost;
    LinkLimits limits;
};

// The message of a map program that is not installed (UTF-8); empty outside 0-10.
const char* MapNotInstalledMessage(int mapSoft);

// Shows the map of program mapSoft (0-10; other values do nothing). False when the program is not
// installed (its message has been shown) or mapSoft is out of range. With wantPosition, the links
// that follow the map write the position shown last into params.
bool ShowMapProgram(int mapSoft, TMapSearchParams& params, const MapProgramOptions& options);

}  // namespace qv
