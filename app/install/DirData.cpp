/*
 * Works out where the directory data lie, how much room a copy of them takes, and which discs they
 * can be read from. The path functions read the program globals at each call and prefer an
 * installed copy to the disc. Two fixed tables name the files of the data set; the size estimate
 * sums them and their order is the copy order. A scan turns the override folder and the optical
 * drives into entries of one type, which IsProductDisc then judges by their content or by their
 * label.
 */
#include "app/install/DirData.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubSystem.h"
#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/Mounts.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The error_code overload makes a missing or unreadable path count as no folder instead of
// throwing.
bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Control characters count as blanks too, so "\tAB \r\n" becomes "AB". The bytes are compared as
// unsigned, since the bytes of UTF-8 text above 0x7F could otherwise be negative and be cut off as
// blanks.
std::string Trim(std::string s) {
    const auto blank = [](unsigned char c) { return c <= ' '; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

}  // namespace

// Builds the path without testing that it exists; CheckSearchDataReady does that. gHddDataPath is
// joined without a separator and so has to end in '/' already, while the drive gets its '/' here.
std::string DirectoryDataRoot() {
    const ProgramGlobals& g = G();
    if (g.gHddInstalled) return WithTrailingSlash(g.gHddDataPath + kHddDataFolder);
    return WithTrailingSlash(g.gSearchDrive + "/" + kDiscDataFolder);
}

std::string DictionaryFolder() { return WithTrailingSlash(G().gExePath + "Dic"); }

std::string CategoryDataFolder(const std::string& root, int categoryCode) {
    char name[16];
    // The precision pads with zeros to five digits: 13001 gives "13001/" and 42 would give
    // "00042/". Sixteen characters hold any 32-bit int with its sign, the slash and the
    // terminator.
    std::snprintf(name, sizeof name, "%.5d/", categoryCode);
    return WithTrailingSlash(root) + name;
}

// The install flag decides which place is tested. When it is set and the folder is gone, the
// answer is false even if the product disc is mounted, because DirectoryDataRoot would still point
// at the installed copy.
bool CheckSearchDataReady() {
    const ProgramGlobals& g = G();
    if (g.gHddInstalled) {
        if (IsFolder(fs::path(g.gHddDataPath) / kHddDataFolder)) return true;
        ShowMsgBoxPos(nullptr,
                      text::Sjis("Tovana2017 Ver.21.5 Omnarの電話帳データがHDD内に見つかりません  \r\n確認してください  "),
                      kProductTitle, MB_OK | MB_ICONINFORMATION, kMsgBoxSystem);
        return false;
    }
    if (!g.gSearchDrive.empty() && IsFolder(fs::path(g.gSearchDrive) / kDiscDataFolder)) return true;
    ShowMsgBoxPos(nullptr, text::Sjis("Tovana2017 Ver.21.5 OmnarのCD-ROMを入れてください  "), kProductTitle,
                  MB_OK | MB_ICONINFORMATION, kMsgBoxSystem);
    return false;
}

// ----- The data set --------------------------------------------------------------------------------

const std::array<TDirDataFile, 17>& DirectoryDataFiles() {
    // These sizes feed the estimate in InstallNeedSize. The copy itself measures the source files,
    // so a differing size here shifts the space figure but not what is copied.
    static const std::array<TDirDataFile, 17> files = {{
        {"corpai1", 1024}, {"corpai2", 8192}, {"corpai3", 930816}, {"corpam", 238159872}, {"corpbi1", 1024},
        {"corpbi2", 4096}, {"corpbm", 1804288}, {"corpci1", 1024}, {"corpci2", 81920}, {"corpcm", 82862080},
        {"corpfti1", 4096}, {"corpfti2", 16384}, {"corpftm", 6944000}, {"corpkm", 1415832}, {"corpti1", 2048},
        {"corpti2", 131072}, {"corptm", 66568192},
    }};
    return files;
}

const std::array<TDirDataCategory, 72>& DirectoryDataCategories() {
    static const std::array<TDirDataCategory, 72> categories = {{
        {13001, 1024, 57344}, {13002, 1024, 55296}, {13003, 1024, 141312}, {13004, 1024, 139264},
        {13005, 1024, 32768}, {13006, 1024, 16384}, {13007, 3072, 622592}, {14001, 2048, 319488},
        {14002, 1024, 12288}, {14003, 1024, 16384}, {15001, 1024, 143360}, {15002, 1024, 32768},
        {15003, 1024, 92160}, {15004, 1024, 176128}, {15005, 1024, 43008}, {15006, 5120, 1216512},
        {16001, 7168, 1832960}, {16002, 4096, 1028096}, {16003, 2048, 524288}, {16004, 2048, 305152},
        {16005, 1024, 184320}, {16006, 1024, 49152}, {16007, 1024, 194560}, {16008, 4096, 870400},
        {16009, 1024, 6144}, {17001, 13312, 3188736}, {17002, 4096, 940032}, {17003, 26624, 6756352},
        {17004, 1024, 59392}, {17005, 1024, 217088}, {18001, 6144, 1327104}, {18002, 29696, 7559168},
        {18003, 2048, 489472}, {18004, 1024, 12288}, {18005, 8192, 1990656}, {18006, 1024, 53248},
        {18007, 5120, 1081344}, {18008, 1024, 8192}, {18009, 11264, 2791424}, {18010, 12288, 2885632},
        {18011, 4096, 878592}, {18012, 8192, 1910784}, {18013, 4096, 983040}, {18014, 7168, 1587200},
        {18015, 8192, 1904640}, {18016, 4096, 794624}, {18017, 3072, 573440}, {18018, 2048, 479232},
        {18019, 14336, 3612672}, {18020, 5120, 1181696}, {18021, 9216, 2230272}, {18022, 1024, 262144},
        {18023, 1024, 141312}, {18024, 1024, 18432}, {18025, 21504, 5414912}, {18026, 1024, 215040},
        {18027, 1024, 57344}, {18028, 3072, 651264}, {18029, 2048, 346112}, {18030, 7168, 1660928},
        {18031, 1024, 141312}, {18032, 1024, 53248}, {18033, 1024, 98304}, {18034, 1024, 57344},
        {18035, 1024, 24576}, {18036, 1024, 49152}, {18037, 3072, 548864}, {18038, 2048, 348160},
        {18039, 1024, 77824}, {18040, 1024, 59392}, {18041, 1024, 198656}, {18042, 1024, 200704},
    }};
    return categories;
}

// Each file is rounded by itself because it occupies whole clusters. With 4,096-byte clusters a
// file of 1,024 bytes counts (1024 + 4095) / 4096 * 4096 = 4,096, and one of 8,192 stays as it is.
// The sum is kept in 64 bits.
std::uint64_t InstallNeedSize(std::uint32_t clusterSize) {
    const auto rounded = [clusterSize](std::uint64_t size) -> std::uint64_t {
        if (clusterSize == 0) return size;
        return (size + clusterSize - 1) / clusterSize * clusterSize;
    };
    std::uint64_t total = 0;
    for (const TDirDataFile& f : DirectoryDataFiles()) total += rounded(f.size);
    // The two constants are corpai1 and corpai2, which the category table leaves out because they
    // count the same in each folder.
    for (const TDirDataCategory& c : DirectoryDataCategories())
        total += rounded(1024) + rounded(1024) + rounded(c.ai3) + rounded(c.am);
    return total;
}

bool EnoughSpaceForInstall(std::uint64_t freeSize, std::uint64_t needSize) {
    // The subtraction is signed so that too little space gives a negative number instead of
    // wrapping to a huge one. Exactly the headroom is not enough: 510,485,760 free against
    // 500,000,000 needed leaves 10,485,760 and yields false.
    return static_cast<std::int64_t>(freeSize) - static_cast<std::int64_t>(needSize) > kInstallHeadroom;
}

// ----- Discs ---------------------------------------------------------------------------------------

std::string DriveCaption(const TDriveEntry& drive) {
    if (drive.label.empty()) return drive.id;
    return drive.id + " [" + drive.label + "]";
}

// The override folder is judged by what it contains, a disc by its label alone, without looking at
// its files. A label " QUVARN215 " is trimmed and lowered to "quvarn215" and matches. A disc whose
// label could not be read is refused.
bool IsProductDisc(const TDriveEntry& drive) {
    if (drive.id.empty()) return false;
    if (drive.folderOverride) return IsFolder(fs::path(drive.id) / kDiscDataFolder);
    if (!drive.labelKnown) return false;
    std::string label = Trim(drive.label);
    std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::tolower(c); });
    // Searching backwards from position 0 can match at the start and nowhere else, so this is a
    // prefix test.
    return label.rfind(kProductDiscLabelPrefix, 0) == 0;
}

std::string DataFolderOverride() {
    const IniFile ini(SettingsFilePath());
    // The settings file is CP932; the folder's name on disk is UTF-8.
    const std::string value = cp932::ToUtf8(ini.ReadString("HIDDEN PARAMETER", "Path", "")).value_or(std::string());
    // A relative path is refused because its meaning would change with the working directory. Text
    // that fails the conversion has become empty and ends here as well.
    if (value.empty() || !fs::path(value).is_absolute() || !IsFolder(value)) return {};
    return WithoutTrailingSlash(value);
}

namespace {

class SystemDrives final : public IDriveTable {
public:
    std::vector<TDriveEntry> Scan() override {
        std::vector<TDriveEntry> out;
        if (std::string folder = DataFolderOverride(); !folder.empty())
            out.push_back({folder, kDiscDataFolder, true, true});
        std::vector<std::string> drives = ScanDrives(kDriveCdRom);
        // The globals receive the optical drives without the override folder, which exists just as
        // an entry of the returned list.
        G().gDrives = drives;
        const std::vector<std::optional<std::string>> labels = VolumeLabels(drives);
        // labels[i] belongs to drives[i]. A missing label and an empty one both show as an empty
        // string, so labelKnown carries the difference.
        for (std::size_t i = 0; i < drives.size(); ++i)
            out.push_back({drives[i], labels[i] ? Trim(*labels[i]) : std::string(), labels[i].has_value(), false});
        return out;
    }
};

class SystemSpace final : public IDiskSpace {
public:
    std::uint64_t FreeBytes(const fs::path& folder) override {
        const std::optional<MountFacts> facts = FactsOfMount(folder);
        // A folder that does not exist reports 0 even when its mount is known, and the install
        // dialog then shows no figure and refuses to install.
        return facts && IsFolder(folder) ? facts->available : 0;
    }
    std::uint32_t ClusterSize(const fs::path& folder) override {
        const std::optional<MountFacts> facts = FactsOfMount(folder);
        // A unit of 0 makes InstallNeedSize add up the plain file sizes.
        return facts ? facts->unit : 0;
    }
};

}  // namespace

IDriveTable& SystemDriveTable() {
    static SystemDrives drives;
    return drives;
}

IDiskSpace& SystemDiskSpace() {
    static SystemSpace space;
    return space;
}

}  // namespace qv
