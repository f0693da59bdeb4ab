// The AtlasMate link: shows an entry's position or telephone number in AtlasMate's own map window
// through its libraries (Atm95.so, DTMap32.so, MarkDll.so in the program folder) and takes the
// position the map was left at; also writes AtlasMate mark files for the mark export.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "outside/AtlasMate/AtlasMateApi.h"
#include "maplinks/LinkLibrary.h"
#include "maplinks/LinkRunner.h"
#include "maplinks/MapCmn.h"

class QWidget;

namespace qv {

// The AtlasMate data folder found last (UTF-8 path ending in "dtmp/"), handed to DTMapAdrs.
extern std::string gAtlasMateDataPath;

// The volume label of a mount point; empty when it has none or cannot be read.
using VolumeLabelReader = std::function<std::optional<QString>(const std::string& mountPoint)>;
std::optional<QString> ReadVolumeLabel(const std::string& mountPoint);

// The installed AtlasMate (5.0, then 4.0) or a disc labelled "AtlasMate" among drives; keeps its
// data folder in gAtlasMateDataPath.
bool FindAtlasMateData(const std::vector<std::string>& drives, const VolumeLabelReader& labelOf = ReadVolumeLabel);
bool FindAtlasMateData();  // over gDrives

class TAtlasMateView {
public:
    explicit TAtlasMateView(QWidget* owner, LinkLimits limits = {});
    ~TAtlasMateView();

    void SetProgramPath(const std::filesystem::path& folder) { programFolder_ = folder; }
    void SetOwnerHandle(QWidget* window) { messageOwner_ = window; }
    // 0 show at the position, 1 by telephone number, 2 and 3 nothing to show.
    int SetSearchParams(const TMapSearchParams& params);
    // Runs the link as the modal hidden window did; returns when the map was closed.
    void ShowModal();

    // One mark of the mark export; false for an entry without a position (no library touched),
    // a library that is not there, or a mark that was not written.
    bool SaveMarkFile(const std::filesystem::path& file, std::uint32_t latitude, std::uint32_t longitude,
                      const std::string& titleCp932);

    std::uint32_t MapLatitude = 0;
    std::uint32_t MapLongitude = 0;

    // The steps of the run, open to tests. 0 (or 1 for a position near the number) with mesh set;
    // another value when there is nothing to show.
    int PositionToMesh(atlasmate::TAtlasMeshPos& mesh);
    int SearchByTel(atlasmate::TAtlasMeshPos& mesh);

private:
    void RunLink();

    QWidget* owner_;
    QWidget* messageOwner_ = nullptr;
    LinkLimits limits_;
    std::filesystem::path programFolder_;
    std::int32_t mode_ = 0;
    std::uint32_t latitude_ = 0;
    std::uint32_t longitude_ = 0;
    std::string tel_;
    LinkLibrary atm95_;
    LinkLibrary dtmap32_;
    LinkLibrary markDll_;
};

// A DTMapAdrs answer read strictly: the mesh as 8 hexadecimal digits, X and Y as decimal numbers;
// nothing when a text is not such a number.
std::optional<atlasmate::TAtlasMeshPos> ParseDTMapResult(const atlasmate::TDTMapAdrsResult& result);

}  // namespace qv
