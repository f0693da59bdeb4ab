/*
 * Narrows an address text to cities and then towns by comparing name beginnings. MatchCities
 * removes the prefecture and city names and passes on what is left, which MatchTowns or BestTown
 * compares with the towns of that city's block. The results point into the dictionary data and the
 * input text, so both must outlive them.
 */
#include "outside/dictdata/AddressMatch.h"

namespace dicapi {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A town with an empty name stands for the rest of the city.
const Town* RestOfCity(const CityBlock& b) {
    for (const Town& t : b.towns)
        if (t.name().empty()) return &t;
    return nullptr;
}

}  // namespace

std::vector<CityMatch> MatchCities(const DicData& d, std::string_view text) {
    int prefecture = -1;
    std::string_view rest = text;
    // The first prefecture that fits ends the search and limits the cities below to its own;
    // without one, cities of every prefecture are tried.
    for (std::size_t i = 0; i < d.prefectures.size(); ++i)
        if (!d.prefectures[i].name.empty() && StartsWith(text, d.prefectures[i].name)) {
            prefecture = static_cast<int>(i);
            rest = text.substr(d.prefectures[i].name.size());
            break;
        }
    std::vector<CityMatch> out;
    for (std::size_t i = 0; i < d.cities.size(); ++i) {
        const City& c = d.cities[i];
        if (prefecture >= 0 && c.prefecture != prefecture) continue;
        // The whole name is tested first, since an exact match would satisfy the second test too.
        // An empty text without a prefecture matches no city.
        if (!c.name.empty() && StartsWith(rest, c.name))
            out.push_back({i, rest.substr(c.name.size()), true});
        else if ((!rest.empty() && StartsWith(c.name, rest)) || (rest.empty() && prefecture >= 0))
            out.push_back({i, {}, false});
    }
    return out;
}

std::vector<const Town*> MatchTowns(const CityBlock& b, std::string_view rest) {
    std::vector<const Town*> out;
    for (const Town& t : b.towns)
        if (rest.empty() || (!t.name().empty() && (StartsWith(rest, t.name()) || StartsWith(t.name(), rest)))) out.push_back(&t);
    if (out.empty())
        if (const Town* t = RestOfCity(b)) out.push_back(t);
    return out;
}

// With towns "AB" and "ABC", the rest "ABCD" gives "ABC". Unlike MatchTowns, it does not accept a
// name that is only begun.
const Town* BestTown(const CityBlock& b, std::string_view rest) {
    const Town* best = nullptr;
    for (const Town& t : b.towns)
        if (!t.name().empty() && StartsWith(rest, t.name()) && (!best || t.name().size() > best->name().size())) best = &t;
    return best ? best : RestOfCity(b);
}

}  // namespace dicapi
