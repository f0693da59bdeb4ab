// Where the directory data are read from, the check every directory search makes first, and the
// data set that the hard-disk install copies.
//
// The directory-data root is the installed copy (gHddDataPath + "Dt00/") when the data were
// installed, else the folder "Quvarn215/" on the product disc (gSearchDrive). A disc here is a
// mounted optical file system, identified by its mount point, or the administrator's folder
// override (HIDDEN PARAMETER / Path in the settings file), which stands for the disc's root: the
// set-up of a machine without a disc drive points it at a copy of the disc. The dictionaries lie
// apart, in the program folder's Dic/.
//
// The machine is reached through two seams so that tests run on folders: IDriveTable (the discs
// that can be chosen, with their labels) and IDiskSpace (free space and allocation unit).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace qv {

// The folder on the disc (and, installed, the folder Dt00/) that holds the directory data.
inline constexpr const char* kDiscDataFolder = "Quvarn215";
inline constexpr const char* kHddDataFolder = "Dt00";
// A product disc's volume label begins with this, compared without regard to case or blanks.
inline constexpr const char* kProductDiscLabelPrefix = "quvarn";
// The working space an install wants beyond the copy itself.
inline constexpr std::int64_t kInstallHeadroom = 10485760;

// The directory-data root with a trailing '/' (UTF-8).
std::string DirectoryDataRoot();
// The dictionary folder: the program folder's Dic/.
std::string DictionaryFolder();
// The folder of one business category under root: "%05d/".
std::string CategoryDataFolder(const std::string& root, int categoryCode);

// Whether the directory data can be read now; when not, the message for the installed copy or for
// the disc (information icon, the product title, where the window system puts it). Tests folders
// only, reads no file.
bool CheckSearchDataReady();

// ----- The data set --------------------------------------------------------------------------------

struct TDirDataFile {
    const char* name;
    std::uint32_t size;  // bytes, as the space estimate counts them
};
struct TDirDataCategory {
    int code;             // the folder is "%05d"
    std::uint32_t ai3;    // corpai3's size; corpai1 and corpai2 count 1,024 bytes each
    std::uint32_t am;     // corpam's size
};
// The common files in the root, in copy order.
const std::array<TDirDataFile, 17>& DirectoryDataFiles();
// The category folders, in copy order; each holds these files.
const std::array<TDirDataCategory, 72>& DirectoryDataCategories();
inline constexpr std::array<const char*, 4> kCategoryDataFiles = {"corpai1", "corpai2", "corpai3", "corpam"};

// Bytes the installed copy takes, each file rounded up to whole clusters (0: unknown, sizes as they are).
std::uint64_t InstallNeedSize(std::uint32_t clusterSize);
// Whether free space leaves more than the headroom after the copy.
bool EnoughSpaceForInstall(std::uint64_t freeSize, std::uint64_t needSize);

// ----- Discs ---------------------------------------------------------------------------------------

struct TDriveEntry {
    std::string id;          // mount point or override folder (UTF-8), without a trailing '/'
    std::string label;       // volume label (UTF-8), trimmed
    bool labelKnown = false;  // false when the label could not be read (no medium)
    bool folderOverride = false;
};

// The text a list shows: "<id> [label]", or the id alone without a label.
std::string DriveCaption(const TDriveEntry& drive);
// Whether the entry holds the product disc: the override when it holds Quvarn215/, a disc when its
// label begins with the product prefix.
bool IsProductDisc(const TDriveEntry& drive);

class IDriveTable {
public:
    virtual ~IDriveTable() = default;
    // The discs that can be chosen now: the override folder first when there is one, then the
    // optical drives in mount-point order.
    virtual std::vector<TDriveEntry> Scan() = 0;
};

class IDiskSpace {
public:
    virtual ~IDiskSpace() = default;
    // Free bytes of the file system holding folder; 0 when it cannot be told.
    virtual std::uint64_t FreeBytes(const std::filesystem::path& folder) = 0;
    // Bytes per allocation unit there; 0 when it cannot be told.
    virtual std::uint32_t ClusterSize(const std::filesystem::path& folder) = 0;
};

// This machine's discs (the scan also refills gDrives with the optical drives) and space.
IDriveTable& SystemDriveTable();
IDiskSpace& SystemDiskSpace();

// The administrator's folder that stands for the disc, when it names an existing folder; else empty.
std::string DataFolderOverride();

}  // namespace qv
