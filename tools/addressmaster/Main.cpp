// qv-addressmaster POSTAL PLACES NAMES OUTPUT: builds the address master from the postal table of
// the package (POSTAL: its master/ folder), the place and name entries of the IPA dictionary
// (PLACES, NAMES: Noun.place.csv and Noun.name.csv in UTF-8) and MeCab, checks it, and writes every
// dictionary into OUTPUT, which must not exist. Nothing is written when a check fails. Exit status
// 0 on success, 1 when the inputs cannot be read or fail a check, 2 for a wrong call.
#include "tools/addressmaster/Dictionaries.h"

#include <unistd.h>

#include <iostream>

namespace {

namespace fs = std::filesystem;
using namespace qv::addressmaster;

bool Report(const std::vector<std::string>& faults, const char* what) {
    if (faults.empty()) return true;
    std::cerr << "qv-addressmaster: " << what << " (" << faults.size() << " faults; nothing written):\n";
    for (std::size_t i = 0; i < faults.size() && i < 20; ++i) std::cerr << "  " << faults[i] << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: qv-addressmaster POSTAL-FOLDER PLACES.csv NAMES.csv OUTPUT-FOLDER\n";
        return 2;
    }
    const fs::path output = argv[4];
    std::error_code ec;
    if (fs::exists(output, ec)) {
        std::cerr << "qv-addressmaster: " << output.string() << " exists already\n";
        return 2;
    }
    const fs::path partial = output.parent_path() / ("." + output.filename().string() + ".partial-" + std::to_string(::getpid()));
    try {
        const PostalTable postal = ReadPostalTable(argv[1]);
        const auto places = ReadPlaceReadings(argv[2]);
        NameCounts nameCounts;
        const auto names = ReadNameEntries(argv[3], &nameCounts);
        const ReadingDeriver derive = MeCabDeriver();
        if (!derive) std::cerr << "qv-addressmaster: built without MeCab; towns that are no place entry get no reading\n";

        const Master master = BuildMaster(postal, places, derive);
        // The full table holds every known code; a smaller one is checked on those it has.
        const bool fullTable = postal.rows.size() > 100'000;
        if (!Report(CheckMaster(master), "the address master is not consistent") ||
            !Report(CheckKnownCodes(master, fullTable), "known postal codes come out wrong"))
            return 1;

        fs::remove_all(partial, ec);
        WriteAllDictionaries(master, names, partial);
        if (!Report(CheckAgreement(partial), "the dictionaries disagree with dbmtad.dat")) {
            fs::remove_all(partial, ec);
            return 1;
        }
        fs::rename(partial, output);
        const MasterCounts n = Count(master);
        std::cout << "address master: " << postal.rows.size() << " postal rows (" << postal.leftOut
                  << " building groups without 7-digit codes left out), " << n.cities << " cities, " << n.towns
                  << " towns (" << n.exactReadings << " readings from place entries, " << n.towns - n.exactReadings
                  << " derived), " << n.offices << " offices; names: " << names.size() << " of " << nameCounts.read
                  << " entries fit; written to " << output.string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        fs::remove_all(partial, ec);
        std::cerr << "qv-addressmaster: " << e.what() << "\n";
        return 1;
    }
}
