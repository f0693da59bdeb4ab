// The open(2) of readers that must tell a missing file from one that exists but cannot be read,
// so that tests can refuse a file to them: root, who runs the tests, reads a mode-000 file.
// Production code never sets the hook.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <sys/types.h>

namespace qv::seam {

// open(2) of path, after the hook (when one is set) has had its say.
int OpenFile(const std::filesystem::path& path, int flags, mode_t mode = 0);

// Called before every OpenFile: nullopt lets the open go on; an errno value makes OpenFile fail
// with that errno without touching the file.
using OpenHook = std::function<std::optional<int>(const std::filesystem::path& path, int flags)>;
// Installs hook (an empty one removes it) and returns the one it replaces.
OpenHook SetOpenHook(OpenHook hook);

}  // namespace qv::seam
