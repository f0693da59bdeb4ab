// The crafted files that once crashed or hung a reader, kept in tests/data/repro of the source
// tree. Header-only and Qt-free, so that every test program and the fuzz replays can use it.
//
// The source tree is found through QV_SOURCE_DIR, which ctest sets for every test program, not
// through a path compiled in: that would make the objects of each clone differ, and a second clone
// would compile them again instead of taking them from the compiler cache.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace qv {

inline std::filesystem::path ReproDir() {
    const char* source = std::getenv("QV_SOURCE_DIR");
    if (!source || !*source) throw std::runtime_error("QV_SOURCE_DIR names the source tree (ctest sets it)");
    return std::filesystem::path(source) / "tests" / "data" / "repro";
}
inline std::filesystem::path ReproFile(std::string_view name) { return ReproDir() / name; }

}  // namespace qv
