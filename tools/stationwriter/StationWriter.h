// The station file of the station library Morvask.so (Dic/Morvask.dat, FORMAT.md beside this
// file), written from the same places as the directory and its dictionaries: the real stations of
// a small hand-kept table in the cities it knows, a stand-in station at the centre of every other
// city, and a stand-in at any town that would otherwise have no station within the library's
// search radius, so that every town of the places has one.
#pragma once

#include "tools/sampledata/AddressSet.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::stationwriter {

class StationWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One station. Texts are CP932; positions in 1/256 second of arc.
struct Station {
    std::int32_t serial = 0;   // from 1, in the order of the file
    std::string kickCode;      // 6 digits
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::string name;          // at most 53 bytes
    std::string reading;       // half-width katakana, at most 31 bytes
    std::vector<std::string> lines;  // each at most 53 bytes
};

// The stations of the places, ascending by serial.
std::vector<Station> StationsOf(const std::vector<sampledata::SamplePrefecture>& places);

// Writes the stations as the station file, whole or not at all. Throws StationWriteError.
void WriteStationFile(const std::filesystem::path& file, const std::vector<Station>& stations);

// Both in one.
void WriteStationFile(const std::filesystem::path& file, const std::vector<sampledata::SamplePrefecture>& places);

}  // namespace qv::stationwriter
