// The tiny sample directory (the qv-dirgen "tiny" profile), written once per test program into a
// private temporary folder, and the folder of this build's Zelmot17.so.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/testing/TempDir.h"
#include "tests/support/TestFolders.h"
#include "tools/dirgen/SampleDirectory.h"

namespace qv::testing_support {

class TinyDirectory {
public:
    static const TinyDirectory& Get() {
        static const std::unique_ptr<TinyDirectory> written(new TinyDirectory);
        return *written;
    }
    // The folders as the library's records carry them, ending in "/".
    std::string Data() const { return dir_.path().string() + "/Quvarn215/"; }
    std::string Dic() const { return dir_.path().string() + "/Dic/"; }

private:
    TinyDirectory() {
        dirgen::WriteSampleDirectory(*dirgen::FindProfile("tiny"), dirgen::kDefaultSeed, dir_.path() / "Quvarn215",
                                     dir_.path() / "Dic");
    }
    TempDir dir_;
};

// The folder Zelmot17.so of this build is loaded from, ending in "/".
inline std::string ZelmotFolder() { return test_folders::Program().string() + "/"; }

// Text into a fixed field, zero-filled, cut to leave its terminating zero.
template <std::size_t N>
void SetField(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace qv::testing_support
