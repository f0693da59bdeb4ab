/*
 * Finds the program through its registry folder, settles whether the position or the address is
 * shown, and starts it with matching arguments. A missing folder or file ends the call before
 * arguments are built.
 */
#include "maplinks/GrandMap.h"

#include <filesystem>

#include "platform/ProcessLauncher.h"

namespace qv {

bool ShowGrandMap(const TMapSearchParams& params) {
    const std::string folder = RegistryPath(kGrandMapKey, "Install Directory");
    if (folder.empty()) return false;
    const std::filesystem::path program = std::filesystem::path(folder) / kGrandMapProgram;
    // With ec a path that cannot be examined reads as not installed instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) return false;

    const std::int32_t mode =
        ResolveCommandLineMode(params.Mode, HasPosition(params.Latitude, params.Longitude), !params.Address.empty());
    std::vector<std::string> args;
    if (mode == 1) {
        args = {"/A"};
        if (!params.Address.empty()) args.push_back(ArgumentText(params.Address));
    } else {
        // Decimal degrees of the Tokyo datum.
        args = {"/M", FixedText(MsToDegrees(params.Latitude), 6), FixedText(MsToDegrees(params.Longitude), 6)};
    }
    args.push_back("2500");
    return ProcessLauncher::Current().Run(program, args, program.parent_path()).started;
}

}  // namespace qv
