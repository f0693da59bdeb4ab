/*
 * Finds the position of an address, or the towns inside a rectangle, in the dictionaries' data.
 * Both searches load the data through one helper, walk from cities to the towns in their blocks,
 * and turn the stored units into ms, 256 units becoming 1000 ms. When the data cannot be loaded,
 * the result is empty.
 */
#include "outside/mapcontrols/TownFinder.h"

#include <cmath>

#include "outside/dictdata/AddressMatch.h"
#include "platform/text/Cp932.h"
#include "platform/Folders.h"

namespace qv::standin {
namespace {

// Dictionary positions are 1/256 seconds of arc.
std::int64_t TownMs(std::int32_t sec256) { return std::llround(sec256 * 1000.0 / 256.0); }

// The folder is handed on with a closing slash, except when it is empty. Callers hold the returned
// pointer while they use references into the cities and blocks.
std::shared_ptr<const dicapi::DicData> Data(const std::filesystem::path& dicFolder) {
    std::string folder = dicFolder.string();
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return dicapi::LoadDicData(folder.c_str(), "Tirvane.dat", "Tirvane");
}

}  // namespace

std::filesystem::path DictionaryFolder() { return folders::ProgramFolder() / "Dic"; }

std::optional<MapPosition> FindAddress(std::string_view address, const std::filesystem::path& dicFolder) {
    if (address.empty()) return std::nullopt;
    const auto d = Data(dicFolder);
    if (!d) return std::nullopt;
    for (const dicapi::CityMatch& m : dicapi::MatchCities(*d, address)) {
        // Matches are tried in the order given, passing over those not marked whole.
        if (!m.whole) continue;
        const dicapi::City& c = d->cities[m.city];
        const dicapi::CityBlock* b = d->Block(c);
        if (!b) return std::nullopt;
        // A zero latitude or longitude counts as no position. The town is then dropped for its
        // city, and a city without a position gives way to the next match.
        if (const dicapi::Town* t = dicapi::BestTown(*b, m.rest); t && t->latitude && t->longitude)
            return MapPosition{TownMs(t->latitude), TownMs(t->longitude)};
        if (c.latitude && c.longitude) return MapPosition{TownMs(c.latitude), TownMs(c.longitude)};
    }
    return std::nullopt;
}

std::vector<std::pair<QString, MapPosition>> TownsWithin(MapPosition south, MapPosition north, std::size_t limit,
                                                         const std::filesystem::path& dicFolder) {
    std::vector<std::pair<QString, MapPosition>> found;
    const auto d = Data(dicFolder);
    if (!d) return found;
    for (const dicapi::City& c : d->cities) {
        const dicapi::CityBlock* b = d->Block(c);
        // One city without a block empties the whole result, including towns already found.
        if (!b) return {};
        for (const dicapi::Town& t : b->towns) {
            const MapPosition at{TownMs(t.latitude), TownMs(t.longitude)};
            // Positions on the edges of the rectangle count as inside; towns without a name are
            // left out.
            if (at.latitude < south.latitude || at.latitude > north.latitude || at.longitude < south.longitude ||
                at.longitude > north.longitude || t.name().empty())
                continue;
            found.emplace_back(QString::fromStdString(cp932::ToUtf8Lossy(t.name())), at);
            // The search stops in data order, so a full result holds the first towns met, not
            // those nearest the middle.
            if (found.size() >= limit) return found;
        }
    }
    return found;
}

}  // namespace qv::standin
