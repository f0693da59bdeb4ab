// qv-install-standins FOLDER [DIRECTORY]: installs the stand-ins of the outside map programs for a trial of the
// map links. The programs go into install folders below FOLDER, MappleKick into the program
// folder; the keys that find them go into the registry file QUVARN_REGISTRY names (never the
// machine's file, which is root's and is written by the administrator tool) and into the user's
// registry file in the data folder. The program follows QUVARN_REGISTRY only when run by root.
// AtlasMate's libraries go into the program folder and its number table into its data folder,
// written from the exchange runs of DIRECTORY/Dic (a folder qv-dirgen wrote), else of the
// program's own Dic/.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/AtlasMate/AtlasMateApi.h"
#include "platform/text/Cp932.h"
#include "platform/Folders.h"
#include "outside/mapprograms/IMapFanControl.h"
#include "outside/mapprograms/IMapFanCooperate.h"
#include "outside/mapprograms/IProAtlasControl.h"
#include "outside/mapprograms/IProAtlasWMap.h"
#include "outside/mapprograms/IMappleDocument.h"
#include "outside/mapprograms/INodeDetector.h"
#include "outside/mapprograms/INorikaeSdk.h"
#include "outside/mapprograms/IRailServControl.h"
#include "outside/mapprograms/AutomationFactory.h"
#include "outside/dictdata/DicData.h"
#include "platform/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

struct Key {
    bool user;         // the per-user file, else the QUVARN_REGISTRY file
    std::string path;  // key path
    std::string name;
    std::string value;  // UTF-8
};

// The built stand-ins, found from the folder of this installer's own file (not the program folder,
// which QUVARN_EXEDIR may move): the build places both, and a path compiled in would make this
// object differ in every clone of the tree, so that no clone could take it from the compiler cache.
fs::path StandInsFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path() / QV_STANDINS_FROM_INSTALLER;
}

bool CopyProgram(const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(StandInsFolder() / "qv-mapstandin", to, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(to, fs::perms(0755), ec);
    if (ec) std::fprintf(stderr, "qv-install-standins: cannot copy the stand-in to %s: %s\n", to.c_str(), ec.message().c_str());
    return !ec;
}

bool CopyLibrary(const char* name, const fs::path& folder) {
    std::error_code ec;
    fs::copy_file(StandInsFolder() / name, folder / name, fs::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "qv-install-standins: cannot copy %s: %s\n", name, ec.message().c_str());
    return !ec;
}

// AtlasMate's number table (see outside/AtlasMate/DTMap32.cpp) from the dictionaries' exchange
// runs: each run at the position of its city (1/256 s in the dictionaries, ms in the table).
bool WriteNumberTable(const fs::path& dicFolder, const fs::path& file) {
    const std::string folder = dicFolder.string() + "/";
    const auto d = dicapi::LoadDicData(folder.c_str(), "Lunaro.dat", "Lunaro");
    const std::vector<dicapi::AreaRun>* runs = d ? d->Areas() : nullptr;
    if (!runs)
        std::fprintf(stderr, "qv-install-standins: no exchange runs in %s/Lunaro.dat: AtlasMate finds no number\n",
                     dicFolder.c_str());
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    std::fputs("# DTMap numbers 1\n", out);
    const auto ms = [](std::int32_t sec256) { return static_cast<long long>(sec256) * 1000 / 256; };
    for (const dicapi::AreaRun& r : runs ? *runs : std::vector<dicapi::AreaRun>()) {
        const dicapi::City& c = d->cities[r.city];
        std::fprintf(out, "R\t%.*s\t%.*s\t%.*s\t%lld\t%lld\n", int(r.areaCode.size()), r.areaCode.data(),
                     int(r.first.size()), r.first.data(), int(r.last.size()), r.last.data(), ms(c.latitude),
                     ms(c.longitude));
    }
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: QUVARN_REGISTRY=FILE qv-install-standins FOLDER [DIRECTORY]\n");
        return 2;
    }
    const char* machineFile = std::getenv("QUVARN_REGISTRY");
    if (!machineFile || !*machineFile) {
        std::fprintf(stderr, "qv-install-standins: QUVARN_REGISTRY must name the registry file to write (a trial one)\n");
        return 2;
    }
    std::error_code ec;
    const fs::path root = fs::absolute(argv[1], ec);
    const fs::path userFile = qv::folders::UserRegistryFile();
    if (ec || userFile.empty()) {
        std::fprintf(stderr, "qv-install-standins: no folder for the stand-ins or no data folder\n");
        return 1;
    }
    const fs::path programFolder = qv::folders::ProgramFolder();

    const fs::path zenrin = root / "EmapZ" / "EmapZ";
    const fs::path itsmo = root / "ZmapNet";
    const fs::path grand = root / "GrandMap";
    const fs::path mapple = root / "Mapple";
    const fs::path atlasMate = root / "AtlasMate";
    const fs::path proAtlasW = root / "ProAtlasW2";
    const std::vector<fs::path> programs = {zenrin, itsmo / "bin" / "its-moNavi", grand / "GrandMap",
                                            mapple / "Mapple", programFolder / "MappleKick",
                                            atlasMate / "AtlasMate", proAtlasW / "ProAtlasW2"};
    for (const fs::path& p : programs)
        if (!CopyProgram(p)) return 1;
    // Ekispert's starter, which the route form starts from the program folder.
    if (!CopyProgram(programFolder / "Exp_kick")) return 1;
    // Norikae Annai's folder, which its route service names.
    fs::create_directories(root / "Norikae", ec);
    for (const char* name : {"Atm95.so", "DTMap32.so", "MarkDll.so"})
        if (!CopyLibrary(name, programFolder)) return 1;
    const fs::path dicFolder = argc == 3 ? fs::path(argv[2]) / "Dic" : programFolder / "Dic";
    if (!WriteNumberTable(dicFolder, atlasMate / "dtmp" / "numbers.dat")) return 1;

    const std::string stand = "outside/automation";
    const std::vector<Key> keys = {
        {true, "HKEY_CURRENT_USER\\Software\\ZENRIN\\EmapZ\\InstallInfo", "Directory", zenrin.string()},
        {true, "HKEY_CURRENT_USER\\Software\\Super Mapple\\Version 1.0.1R\\Mapple\\App", "Path", mapple.string() + "/"},
        {false, "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZENRIN\\ZmapNet\\PC", "InstallPath", itsmo.string() + "/"},
        {false, "HKEY_LOCAL_MACHINE\\SOFTWARE\\MapNet\\GrandMap", "Install Directory", grand.string() + "/"},
        {false, qv::ClassKeyPath(qv::kMappleDocumentClass), "StandIn", stand},
        {false, qv::ClassKeyPath(qv::kMapFanNetClass), "StandIn", stand},
        {false, qv::ClassKeyPath(qv::kMapFanPlanClass), "StandIn", stand},
        {false, qv::ClassKeyPath(qv::kRailServControlClass), "StandIn", stand},
        {false, qv::ClassKeyPath(qv::kRailServControlClass), "Path", (root / "Norikae").string() + "/"},
        {false, qv::ClassKeyPath(qv::kNodeDetectorClass), "StandIn", stand},
        {false, qv::ClassKeyPath(qv::kNorikaeSdkClass), "StandIn", stand},
        {false, qv::kAtlasMate5Key, "exe", (atlasMate / "AtlasMate").string()},
        {false, "HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\PROATLASW2", "installpath", proAtlasW.string() + "/"},
        {false, "HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\PROATLASW2", "AppPath", (proAtlasW / "ProAtlasW2").string()},
        {false, qv::ClassKeyPath(qv::kProAtlasWVersions[1].className), "StandIn", stand},
        {false, "HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\Rdw70\\Map", "StandIn", "outside/mapcontrols"},
        {false, qv::ClassKeyPath(qv::kProAtlasControlClass), "StandIn", "outside/mapcontrols"},
        {false, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Increment P Corporation\\MapFan\\5.0", "StandIn", "outside/mapcontrols"},
        {false, qv::ClassKeyPath(qv::kMapFanMapClass), "StandIn", "outside/mapcontrols"},
        {false, qv::ClassKeyPath(qv::kMapFanAdrsClass), "StandIn", "outside/mapcontrols"},
    };
    for (const Key& key : keys) {
        const std::optional<std::string> value = qv::cp932::FromUtf8(key.value);
        const fs::path file = key.user ? userFile : fs::path(machineFile);
        if (!value || !qv::RegistryWriter(file).WriteString(key.path, key.name, *value)) {
            std::fprintf(stderr, "qv-install-standins: cannot write %s in %s\n", key.path.c_str(), file.c_str());
            return 1;
        }
    }
    std::printf("stand-ins installed below %s; MappleKick and AtlasMate's libraries in %s\nkeys in %s and %s\n", root.c_str(),
                programFolder.c_str(), machineFile, userFile.c_str());
    return 0;
}
