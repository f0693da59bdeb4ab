/*
 * Launches the map program found under the install folder named in the registry, once both are
 * seen to exist. Mode, position and address choose the arguments, and the result tells only
 * whether the launch started.
 */
#include "maplinks/ZDC.h"

#include <filesystem>

#include "platform/ProcessLauncher.h"

namespace qv {

bool ShowItsmoNaviMap(const TMapSearchParams& params) {
    const std::string folder = RegistryPath(kItsmoNaviKey, "InstallPath");
    if (folder.empty()) return false;
    // Taking ec, the checks return false on a file system error instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return false;
    const std::filesystem::path program = std::filesystem::path(folder) / kItsmoNaviProgram;
    if (!std::filesystem::is_regular_file(program, ec)) return false;

    const MapTarget target =
        ChooseMapTarget(params.Mode, HasPosition(params.Latitude, params.Longitude), !params.Address.empty());
    std::vector<std::string> args;
    switch (target) {
    case MapTarget::Nothing: return false;
    case MapTarget::Position:
        // Seconds of arc with two decimals.
        args = {"1", "tokyo", "second",
                FixedText(params.Longitude / 1000.0L, 2) + "/" + FixedText(params.Latitude / 1000.0L, 2)};
        break;
    case MapTarget::Address:
        args = {"3"};
        // With no address the text is left out, so "3" is followed directly by the shared ending.
        if (!params.Address.empty()) args.push_back(ArgumentText(params.Address));
        break;
    }
    args.insert(args.end(), {"g", "1", "0"});
    return ProcessLauncher::Current().Run(program, args).started;
}

}  // namespace qv
