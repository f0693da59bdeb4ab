// The discs and the disk space of a machine without optical drives and with room on its disk: what
// the hard-disk install and the disc choice see when a test or the manual's pictures open them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/install/DirData.h"

namespace qv::testing_support {

class NoDrives final : public IDriveTable {
public:
    std::vector<TDriveEntry> Scan() override { return {}; }
};

class PlentyOfSpace final : public IDiskSpace {
public:
    std::uint64_t FreeBytes(const std::filesystem::path&) override { return 1ull << 40; }
    std::uint32_t ClusterSize(const std::filesystem::path&) override { return 4096; }
};

}  // namespace qv::testing_support
