// The folders of the build under test: the program folder, where the build puts the program, its
// libraries and shipped files, and the source tree. ctest names them to every test program and fuzz
// replay (QV_BIN_DIR, QV_SOURCE_DIR); a program run by hand is given them the same way.
//
// Found through the environment, not through paths compiled in: those would make the objects of
// each clone differ, and a second clone would compile them again instead of taking them from the
// compiler cache. Header-only and Qt-free, so that every test program and fuzz target can use it.
//
// A folder that is not named throws, with a message that says which variable is missing; GoogleTest
// reports that as the test's failure, and a fuzz replay stops with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qv::test_folders {

inline std::filesystem::path Named(const char* variable, const char* what) {
    const char* value = std::getenv(variable);
    if (!value || !*value)
        throw std::runtime_error(std::string(variable) + " is not set: it names " + what +
                                 "; run the test through ctest, which sets it");
    return value;
}

// The program folder of the build (QV_BIN_DIR).
inline std::filesystem::path Program() { return Named("QV_BIN_DIR", "the program folder of the build"); }

// The source tree (QV_SOURCE_DIR).
inline std::filesystem::path Source() { return Named("QV_SOURCE_DIR", "the source tree"); }

}  // namespace qv::test_folders
