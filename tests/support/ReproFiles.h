// The crafted files that once crashed or hung a reader, kept in tests/data/repro of the source
// tree. Header-only and Qt-free, so that every test program and the fuzz replays can use it.
#pragma once

#include <filesystem>
#include <string_view>

#include "tests/support/TestFolders.h"

namespace qv {

inline std::filesystem::path ReproDir() { return test_folders::Source() / "tests" / "data" / "repro"; }
inline std::filesystem::path ReproFile(std::string_view name) { return ReproDir() / name; }

}  // namespace qv
