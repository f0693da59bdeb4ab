// How the address dictionaries read an address text: an optional prefecture name, then a city
// name, then a town name, each matched from the start of what is left. Texts are CP932; a name
// matched byte for byte from a character boundary ends on one too.
#pragma once

#include "outside/dictdata/DicData.h"

#include <string_view>
#include <vector>

namespace dicapi {

struct CityMatch {
    std::size_t city = 0;
    std::string_view rest;  // the text after the city's name; empty when the name was only begun
    bool whole = false;     // the text holds the city's whole name
};

// The cities the text may mean, in dictionary order: those whose name the text begins with, or
// (when nothing is left but the start of a name) whose name begins with what is left; a
// prefecture name alone means all its cities.
std::vector<CityMatch> MatchCities(const DicData& d, std::string_view text);

// The towns of a city (its block) that rest may mean, in file order: every town when rest is
// empty; else the named towns whose name rest begins with or that begin with rest, and failing
// those the city's town for the rest of the city.
std::vector<const Town*> MatchTowns(const CityBlock& b, std::string_view rest);

// The one town of a city (its block) that rest names: the longest name rest begins with; else the
// town for the rest of the city; nullptr when neither.
const Town* BestTown(const CityBlock& b, std::string_view rest);

}  // namespace dicapi
