// The crafted files that once crashed or hung a reader, kept in tests/data/repro of the source
// tree. Header-only and Qt-free, so that every test program and the fuzz replays can use it.
#pragma once

#include <filesystem>
#include <string_view>

#ifndef QV_REPRO_DIR
#error "QV_REPRO_DIR names tests/data/repro of the source tree (QvReproFiles sets it)"
#endif

namespace qv {

inline std::filesystem::path ReproDir() { return QV_REPRO_DIR; }
inline std::filesystem::path ReproFile(std::string_view name) { return ReproDir() / name; }

}  // namespace qv
