// qv-dirgen PROFILE FOLDER [SEED]: generates a sample directory (profiles in Profiles.h) and writes
// its data into FOLDER/Quvarn215/ and its dictionaries into FOLDER/Dic/. FOLDER/Quvarn215 must not
// exist. A profile of real places takes them from the address master in the program's Dic/ folder
// (Dic/AddressMaster.txt beside this program) when there is one. Exit status 0 on success, 1 when
// writing fails, 2 for a wrong call.
#include "tools/dirgen/RealPlaces.h"
#include "tools/dirgen/SampleDirectory.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace qv::dirgen;
    const Profile* profile = argc >= 3 ? FindProfile(argv[1]) : nullptr;
    char* end = nullptr;
    const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], &end, 10) : kDefaultSeed;
    if (!profile || argc > 4 || (argc == 4 && (end == argv[3] || *end != '\0'))) {
        std::cerr << "usage: qv-dirgen PROFILE FOLDER [SEED]\nprofiles:";
        for (const Profile& p : Profiles()) std::cerr << " " << p.name << " (" << p.entries << " entries)";
        std::cerr << "\n";
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    try {
        const auto start = std::chrono::steady_clock::now();
        RealPlaces real;
        if (profile->realPlaces) {
            std::error_code ec;
            real = ReadRealPlaces(std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "Dic");
            std::cout << profile->name << ": the places of the " << real.source << "\n";
        }
        const WrittenDirectory written =
            WriteSampleDirectory(*profile, seed, folder / "Quvarn215", folder / "Dic", real.places.get());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::cout << profile->name << ": " << written.entries << " entries, " << written.files << " files, area master "
                  << written.masterBytes / (1024 * 1024) << " MiB, in " << took.count() << " s: " << folder.string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "qv-dirgen: " << e.what() << "\n";
        return 1;
    }
}
