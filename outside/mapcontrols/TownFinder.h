// The towns the stand-in maps know: those of the dictionaries' data (Dic/Tirvane.dat, written
// from the address master), so that a stand-in map finds the same places as the dictionaries.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "outside/mapcontrols/StandInMap.h"

namespace qv::standin {

// The dictionary folder of the program (its Dic/).
std::filesystem::path DictionaryFolder();

// The position of an address (CP932): its town's, or its city's when no town matches; nothing
// when no city matches or the data are missing.
std::optional<MapPosition> FindAddress(std::string_view addressCp932,
                                       const std::filesystem::path& dicFolder = DictionaryFolder());

// The towns (names in UTF-8) within a rectangle of positions, at most limit of them.
std::vector<std::pair<QString, MapPosition>> TownsWithin(MapPosition south, MapPosition north, std::size_t limit = 200,
                                                         const std::filesystem::path& dicFolder = DictionaryFolder());

}  // namespace qv::standin
