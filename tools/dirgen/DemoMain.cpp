// qv-demo-data: makes the demo directory when none exists (DemoData.h). run.sh calls it before
// the program starts. Exit status 0 when the demo data are in place or the settings name other
// data, 1 when something could not be written.
#include "tools/dirgen/DemoData.h"
#include "tools/dirgen/RealPlaces.h"

#include "platform/Folders.h"

#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    if (argc != 1) {
        std::cerr << "usage: qv-demo-data\n";
        return 2;
    }
    const std::filesystem::path program = qv::folders::ProgramFolder();
    // The user's own data folder, where the program keeps his settings: never the program folder,
    // which other users share.
    const std::optional<std::filesystem::path> appData = qv::folders::AppDataFolder();
    if (!appData) {
        std::cerr << "qv-demo-data: the user's data folder cannot be made or is not the user's own; no demo data written\n";
        return 1;
    }
    try {
        const qv::dirgen::Profile& demo = *qv::dirgen::FindProfile("demo");
        // The real towns when an address master has been built into the dictionaries' folder.
        const qv::dirgen::RealPlaces real = qv::dirgen::ReadRealPlaces(program / "Dic");
        qv::dirgen::EnsureDemoData(demo, *appData, program, std::cout, real.places.get(), real.source);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "qv-demo-data: " << e.what() << "\n";
        return 1;
    }
}
