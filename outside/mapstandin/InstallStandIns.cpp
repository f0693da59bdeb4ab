// qv-install-standins FOLDER: installs the stand-ins of the outside map programs for a trial of the
// map links. The programs go into install folders below FOLDER, MappleKick into the program
// folder; the keys that find them go into the registry file QUVARN_REGISTRY names (never the
// machine's file, which is root's and is written by the administrator tool) and into the user's
// registry file in the data folder. The program follows QUVARN_REGISTRY only when run by root.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Cp932.h"
#include "Folders.h"
#include "IMapFanCooperate.h"
#include "IMappleDocument.h"
#include "INodeDetector.h"
#include "INorikaeSdk.h"
#include "IRailServControl.h"
#include "AutomationFactory.h"
#include "RegistryStore.h"

namespace fs = std::filesystem;

namespace {

struct Key {
    bool user;         // the per-user file, else the QUVARN_REGISTRY file
    std::string path;  // key path
    std::string name;
    std::string value;  // UTF-8
};

bool CopyProgram(const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(QV_MAPSTANDIN_PATH, to, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(to, fs::perms(0755), ec);
    if (ec) std::fprintf(stderr, "qv-install-standins: cannot copy the stand-in to %s: %s\n", to.c_str(), ec.message().c_str());
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: QUVARN_REGISTRY=FILE qv-install-standins FOLDER\n");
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
    const std::vector<fs::path> programs = {zenrin, itsmo / "bin" / "its-moNavi", grand / "GrandMap",
                                            mapple / "Mapple", programFolder / "MappleKick"};
    for (const fs::path& p : programs)
        if (!CopyProgram(p)) return 1;
    // Ekispert's starter, which the route form starts from the program folder.
    if (!CopyProgram(programFolder / "Exp_kick")) return 1;
    // Norikae Annai's folder, which its route service names.
    fs::create_directories(root / "Norikae", ec);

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
    };
    for (const Key& key : keys) {
        const std::optional<std::string> value = qv::cp932::FromUtf8(key.value);
        const fs::path file = key.user ? userFile : fs::path(machineFile);
        if (!value || !qv::RegistryWriter(file).WriteString(key.path, key.name, *value)) {
            std::fprintf(stderr, "qv-install-standins: cannot write %s in %s\n", key.path.c_str(), file.c_str());
            return 1;
        }
    }
    std::printf("stand-ins installed below %s; MappleKick in %s\nkeys in %s and %s\n", root.c_str(),
                programFolder.c_str(), machineFile, userFile.c_str());
    return 0;
}
