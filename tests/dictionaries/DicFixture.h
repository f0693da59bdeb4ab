// A small address master written at test time, and every dictionary written from it into a
// private folder: three prefectures with cities that share a name (府中市), a city with 45 towns
// (the telephone dictionary's chunks of 20), a town for the rest of a city and a large office.
#pragma once

#include <filesystem>
#include <string>

namespace qv::testing {

struct DicFixture {
    std::filesystem::path folder;  // the dictionaries (the program's Dic/)
    std::string dic;               // folder with its final '/'
    std::string bin;               // the program folder with the built libraries, final '/'

    // A telephone number of the city with that JIS code (from the dictionary's exchange runs).
    std::string NumberOf(const std::string& jis) const;
};

// Written once per test program; removed at its end.
const DicFixture& Dictionaries();

}  // namespace qv::testing
