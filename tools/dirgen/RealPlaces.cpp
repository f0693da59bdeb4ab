#include "tools/dirgen/RealPlaces.h"

#include "tools/addressmaster/AddressMaster.h"

namespace qv::dirgen {

RealPlaces ReadRealPlaces(const std::filesystem::path& dicFolder) {
    const std::filesystem::path file = dicFolder / "AddressMaster.txt";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {nullptr, "sample places"};
    const auto master = addressmaster::ReadMasterFile(file);
    // A new master (another package version) has another size, and its demo is written anew.
    return {std::make_shared<const sampledata::PlaceSet>(addressmaster::MasterPlaceSet(master)),
            "address master (" + std::to_string(std::filesystem::file_size(file)) + " bytes)"};
}

}  // namespace qv::dirgen
