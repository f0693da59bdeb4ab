#include "maplinks/Zenrin.h"

#include "platform/ProcessLauncher.h"

namespace qv {

bool ShowZenrinMap(const TMapSearchParams& params) {
    // The value names the program itself; it is one path, whatever blanks it holds.
    const std::string program = RegistryPath(kZenrinKey, "Directory");
    if (program.empty()) return false;
    const std::int32_t mode =
        ResolveCommandLineMode(params.Mode, HasPosition(params.Latitude, params.Longitude), !params.Address.empty());
    // Positions in tenths of a second of arc.
    std::vector<std::string> args = {std::to_string(params.Longitude / 100), std::to_string(params.Latitude / 100),
                                     "0", "0", "0", "0", "2", std::to_string(mode)};
    if (!params.Address.empty()) args.push_back(ArgumentText(params.Address));
    return ProcessLauncher::Current().Run(program, args).started;
}

}  // namespace qv
