// A plausible directory, made from a seed: the same profile and seed give the same entries, in the
// same order, on every machine.
//
// Every entry is a company (or one of its lines) with a Japanese name and its reading, a legal form,
// a month of first publication between 1995 and 2016, and an address in one of the places of the
// profile's place set: city, town and block from the set, then a house number and sometimes a
// building. Its telephone number lies in an exchange in use of the area code that serves the city,
// so the hyphenation dictionary of the set writes it with its own code. Companies have a line of
// kind 0, 2 (telephone and fax) or 3 (main number), and some a separate fax line (kind 1); a few
// groups of two to eight companies at one address share one number. About 27% of the entries
// belong to one of the 72 business categories, in proportion to the categories' sizes on the disc.
//
// One name part has a known frequency, for questions whose answer size must be known in advance:
// kRareWord stands in about one name in 1,000.
#pragma once

#include "tools/dirgen/Profiles.h"
#include "tools/dirwriter/DirectoryEntry.h"
#include "tools/sampledata/ScaledPlaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::dirgen {

// UTF-8; stands at the start of about one name in 1,000 and nowhere else.
inline constexpr const char* kRareWord = "翠鳳";

struct GeneratedDirectory {
    std::vector<dirwriter::DirectoryEntry> entries;  // with the category each one lists, if any
    std::vector<std::string> maskedNumbers;  // bare digits, numbers that entries carry
};

// Throws std::logic_error when the profile's places cannot hold its entries (a fault of the tables).
// places, when given, replaces the profile's own place set.
GeneratedDirectory Generate(const Profile& profile, std::uint64_t seed = kDefaultSeed,
                            const sampledata::PlaceSet* places = nullptr);

}  // namespace qv::dirgen
