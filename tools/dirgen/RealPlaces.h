// The real places of the address master for the profiles that use them (Profiles.h): read from the
// master file that qv-addressmaster writes beside the dictionaries (Dic/AddressMaster.txt).
#pragma once

#include "tools/sampledata/ScaledPlaces.h"

#include <filesystem>
#include <memory>
#include <string>

namespace qv::dirgen {

struct RealPlaces {
    std::shared_ptr<const sampledata::PlaceSet> places;  // null when there is no master
    std::string source;                                   // names the places, one line
};

// The places of folder/AddressMaster.txt; no places when the file is absent. Throws
// std::runtime_error when it is there but damaged.
RealPlaces ReadRealPlaces(const std::filesystem::path& dicFolder);

}  // namespace qv::dirgen
