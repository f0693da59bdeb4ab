// Places and telephone number plans for sample directories of any size.
//
// The hand-made set (AddressSet.cpp, AreaCodes.cpp) holds a few dozen cities: enough for the demo
// and for the dictionaries the program ships, far too few for a directory of millions of entries.
// LargePlaceSet() keeps that set unchanged and grows it procedurally to all 47 prefectures, with
// about 1,700 more cities (none with more than kMaxTownKeysPerCity town keys) and the area codes
// that serve them. Nothing here is a second list of places: every added name, code and position is
// derived from a fixed seed, so the set is the same on every machine and in every run.
//
// A number plan tells which telephone numbers exist: for each fixed-line area code the exchanges
// in use, given as the five digits after the leading zero of a 10-digit number (area code and
// exchange together; 03-5xxx-... is 35xxx). An exchange in use is never shadowed by a longer code
// (a number 0422-... is never a number of 042) and its first digit is 2-9, as in the real plan.
// The hyphenation table of a set is one record per exchange in use plus one wherever the length of
// the longest code changes, so every number of the plan is hyphenated with the groups of its own
// code.
#pragma once

#include "tools/sampledata/AddressSet.h"
#include "tools/sampledata/AreaCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::sampledata {

inline constexpr std::size_t kMaxTownKeysPerCity = 2000;

struct PlaceSet {
    std::vector<SamplePrefecture> prefectures;  // ascending by number
    // share[p][c]: the part of a directory's entries that lives in city c of prefectures[p]
    // (population of the prefecture, spread over its cities by their number of town keys); the
    // shares add up to 1.
    std::vector<std::vector<double>> share;
    // cityCode[p][c]: index into areaCodes of the fixed-line code that serves the city.
    std::vector<std::vector<std::size_t>> cityCode;
    std::vector<AreaCode> areaCodes;  // ascending by code
    // exchanges[i]: the exchanges in use of areaCodes[i], ascending (empty for service codes).
    std::vector<std::vector<std::uint32_t>> exchanges;
    // cityExchanges[p][c]: the run [first, last) of the exchanges of the city's code that are the
    // city's own, so that a number tells its city; empty when every city of a code may use all of
    // its exchanges.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> cityExchanges;
};

// The hand-made places and area codes, every free exchange of every code in use.
const PlaceSet& SamplePlaceSet();

// A set of any places and the area codes that serve them (every city listed by one fixed-line
// code), with every free exchange of every code in use. With exchangesByCity the exchanges of a
// code are shared out among its cities in runs, in the order the code lists them. Throws
// std::logic_error for a city that no code serves, or that gets no exchange.
PlaceSet PlaceSetOf(std::vector<SamplePrefecture> prefectures, std::vector<AreaCode> areaCodes,
                    bool exchangesByCity = false);

// The hand-made set grown to the whole country, about 20,000 exchanges in use. Built once (a
// fraction of a second); safe to call from any thread.
const PlaceSet& LargePlaceSet();

// Approximate population of prefecture 1-47 in units of 10,000 (0 for any other number).
int PrefecturePopulation(int number);

// For every five-digit value 0-99999 (the digits after the leading zero of a 10-digit number), the
// length of the area code of the longest fixed-line code of the table that begins it (its first
// group), its leading zero included; 0 where none does. A code is the digits its numbers begin
// with: mostly the area code itself, but 0429 for the numbers 04-29xx-xxxx of an area whose
// numbers begin with the digits of another area's longer code (042).
std::vector<std::uint8_t> CodeLengthTable(const std::vector<AreaCode>& codes);

// The hyphenation records of a set: exchanges in use and changes of the code length, ascending.
std::vector<HyphenRun> HyphenRecords(const PlaceSet& set);

// Total number of town keys and of exchanges in use of a set.
std::size_t TownKeyCount(const PlaceSet& set);
std::size_t ExchangeCount(const PlaceSet& set);

}  // namespace qv::sampledata
