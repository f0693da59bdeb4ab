#include "tools/dirgen/SampleDirectory.h"

#include "tools/dirgen/Categories.h"
#include "tools/dirgen/Generator.h"

#include "tools/dictwriter/DictionaryWriter.h"
#include "tools/dirwriter/DirectoryWriter.h"
#include "tools/dirwriter/PreparedDirectory.h"
#include "tools/stationwriter/StationWriter.h"
#include "tools/sampledata/ScaledPlaces.h"

#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace qv::dirgen {
namespace {

namespace fs = std::filesystem;

// Number changes of the sample plan, in effect since the dates given: each one repeats what the
// table says for its code, so a number is written the same with or without the additions.
const dictwriter::HyphenAddition kAdditions[] = {
    {"1267", 5, 2001, 4, 1},
    {"4992", 5, 1999, 1, 1},
};

// What the address-code dictionary written from the same places says for each code: prefecture,
// city, town and block names joined. Taken from the places themselves, which is the same text
// without decoding a town block per code.
std::function<std::string(const std::string&)> AddressPrefixes(const sampledata::PlaceSet& places) {
    auto prefixes = std::make_shared<std::unordered_map<std::string, std::string>>();
    for (const auto& p : places.prefectures)
        for (const auto& c : p.cities)
            for (const auto& t : c.towns) (*prefixes)[sampledata::AddressCode(p, c, t)] = p.name + c.name + t.town + t.chome;
    return [prefixes](const std::string& code) {
        const auto it = prefixes->find(code);
        return it == prefixes->end() ? std::string() : it->second;
    };
}

}  // namespace

void WriteDictionaries(const Profile& profile, const std::vector<std::string>& maskedNumbers, const fs::path& folder,
                       const sampledata::PlaceSet* given) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot make the folder " + folder.string() + ": " + ec.message());
    if (given || profile.wholeCountry) {
        const auto& places = given ? *given : sampledata::LargePlaceSet();
        std::vector<dictwriter::HyphenRecord> records;
        for (const auto& r : sampledata::HyphenRecords(places)) records.push_back({r.value, r.codeLength});
        dictwriter::WriteHyphenTable(folder / "DBHYP", records);
        dictwriter::WriteAddressDictionary(folder / "dbmtad.dat", places.prefectures);
    } else {
        dictwriter::WriteSampleDictionaries(folder);
    }
    dictwriter::WriteHyphenAdditions(folder / "DBHYPADD", kAdditions);
    dictwriter::WriteMaskedNumbers(folder / "Dbzormsk", maskedNumbers);
    WriteCategoryFile(folder);
    // The station library's file, from the same places as the directory's towns.
    stationwriter::WriteStationFile(folder / "Morvask.dat", given                  ? given->prefectures
                                                            : profile.wholeCountry ? sampledata::LargePlaceSet().prefectures
                                                                                   : sampledata::SamplePlaceSet().prefectures);
}

WrittenDirectory WriteSampleDirectory(const Profile& profile, std::uint64_t seed, const fs::path& dataRoot,
                                      const fs::path& dicFolder, const sampledata::PlaceSet* places) {
    std::error_code ec;
    if (fs::exists(dataRoot, ec)) throw std::runtime_error(dataRoot.string() + " exists already");
    GeneratedDirectory generated = Generate(profile, seed, places);
    WriteDictionaries(profile, generated.maskedNumbers, dicFolder, places);

    WrittenDirectory out;
    out.entries = generated.entries.size();
    dirwriter::PreparedDirectory prepared = dirwriter::Prepare(std::move(generated.entries));
    prepared.addressPrefix = AddressPrefixes(places                 ? *places
                                             : profile.wholeCountry ? sampledata::LargePlaceSet()
                                                                    : sampledata::SamplePlaceSet());

    // Into a folder of its own beside the root, renamed when every file is there.
    const fs::path partial = dataRoot.parent_path() / ("." + dataRoot.filename().string() + ".partial-" + std::to_string(::getpid()));
    fs::remove_all(partial, ec);
    try {
        out.files = dirwriter::WriteDirectory(prepared, partial);
        fs::rename(partial, dataRoot);
    } catch (...) {
        fs::remove_all(partial, ec);
        throw;
    }
    out.masterBytes = fs::file_size(dataRoot / "corpam", ec);
    return out;
}

}  // namespace qv::dirgen
