// The municipal changes of April 1996 to September 2016 that the address conversion knows, and
// the writer of the conversion libraries' data folder (README.md).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::addconv {

// One former municipality and what it became (UTF-8).
struct Merger {
    const char* date;          // the day the change took effect (YYYY-MM-DD)
    const char* prefecture;
    const char* county;        // the former municipality's county (郡), empty for a city
    const char* former;        // the former municipality
    const char* municipality;  // what holds it today: the city, with its ward where it has wards
    const char* restPrefix;    // text that stands before the former town names there today
    const char* source;
};

// The table shipped with the program.
const std::vector<Merger>& Mergers();

// Writes Selvarn.dat (the cities and towns of dicFolder/Tirvane.dat) and Hurmida.dat (the mergers
// whose municipality the dictionary knows) into outFolder, each through a temporary file and a
// rename. report receives one line per merger left out. False, with the reason in *error, when
// the dictionary cannot be read or a file cannot be written; nothing is replaced then.
bool WriteAddConv(const std::filesystem::path& dicFolder, const std::filesystem::path& outFolder,
                  const std::vector<Merger>& mergers, std::vector<std::string>& report, std::string* error);

}  // namespace qv::addconv
