// The settings dialog's rules, without a screen (EnvModel.h).
#include "app/settingsdialog/EnvModel.h"

#include <QStorageInfo>
#include <QtCore/qnamespace.h>

#include <algorithm>
#include <system_error>

#include "app/shared/AppSubSystem.h"
#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "app/shared/FieldCipher.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Mounts.h"
#include "app/widgets/MyNumberView.h"
#include "app/settings/Settings.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Judges what is typed into the settings dialog and moves the dialog's values between a TEnvValues
// copy, the program globals and the settings file. EnvValuesFromGlobals fills the copy, EnvChanges
// compares an edited copy with the globals, and ApplyEnvValues puts it into them. SaveSettings
// takes no copy and writes the globals, so EnvChanges has to run before ApplyEnvValues, and
// SaveSettings after it. LoadEnvSection and SaveEnvSection handle the last page and the recent
// folders separately.
constexpr const char* kEnvSection = "ENVIRONMENT";

// The folder itself when it exists, else its nearest existing parent.
fs::path NearestExisting(fs::path path) {
    std::error_code ec;
    // With the error code given, a failed query does not throw but counts as "not there", and the
    // walk goes on upwards. If only /mnt exists, /mnt/a/b becomes /mnt/a and then /mnt.
    while (!path.empty() && !fs::exists(path, ec)) {
        const fs::path parent = path.parent_path();
        // The root is its own parent, so without this the loop would not end when even the root
        // cannot be queried.
        if (parent == path) break;
        path = parent;
    }
    return path;
}

std::string DataPathKey(int n) { return "DataPath" + std::to_string(n); }

}  // namespace

// ----- The data folder ------------------------------------------------------------------------------

std::string SystemFileSystemTypeOf(const fs::path& folder) {
    // A share that does not answer is told by the mount table, by the folder's name.
    const std::optional<std::string> asked = AskWithin<std::string>(kMountAnswerLimit, [folder] {
        // QStorageInfo needs a path that exists, and a folder still to be created will lie on the
        // file system of its nearest existing parent.
        const QStorageInfo info(QString::fromStdString(NearestExisting(folder).string()));
        // An invalid storage still counts as an answer, an empty type. The mount table is asked
        // only when AskWithin returns nothing.
        return std::optional<std::string>(info.isValid() ? info.fileSystemType().toStdString() : std::string());
    });
    if (asked) return *asked;
    const std::vector<MountEntry> mounts = MountTable();
    // The folder goes in as named, without NearestExisting, which would query the very disk that
    // has just failed to answer.
    const MountEntry* holding = MountHolding(mounts, folder);
    return holding ? holding->type : std::string();
}

// The checks on the text come first, so that typeOf, which may have to wait for a disk, is asked
// only about an absolute path that the settings file can hold.
DataFolderVerdict CheckDataFolder(const std::string& text, const FileSystemTypeOf& typeOf) {
    if (text.empty()) return DataFolderVerdict::Empty;
    const fs::path folder(text);
    if (!folder.is_absolute()) return DataFolderVerdict::Invalid;
    // The settings file holds the folder in CP932 with its trailing delimiter, in at most 200 bytes.
    const std::optional<std::string> stored = cp932::FromUtf8(WithTrailingSlash(text));
    // The size is in CP932 bytes and includes the final slash. A path of "/" and 99 kanji takes 1
    // + 198 + 1 = 200 bytes and fits; one kanji more makes 202 and is refused.
    if (!stored || stored->size() > kMaxDataPathBytes) return DataFolderVerdict::Invalid;
    const std::string type = typeOf ? typeOf(folder) : std::string();
    if (DriveTypeOf(type) & (kDriveCdRom | kDriveNetwork)) return DataFolderVerdict::NotLocal;
    return DataFolderVerdict::Usable;
}

const char* DataFolderMessage(DataFolderVerdict verdict) {
    switch (verdict) {
        case DataFolderVerdict::Empty:
            return "フォルダーを指定してください  ";
        case DataFolderVerdict::Invalid:
            return "指定したフォルダーは無効です  ";
        case DataFolderVerdict::NotLocal:
            return "ハードディスクドライブか  \r\nリムーバブルドライブを指定してください  ";
        case DataFolderVerdict::Usable:
            break;
    }
    return "";
}

// ----- The history count --------------------------------------------------------------------------

int HisCountAfterKey(int position, int key) {
    switch (key) {
        case Qt::Key_PageUp:
            position += 10;
            break;
        case Qt::Key_PageDown:
            position -= 10;
            break;
        case Qt::Key_Up:
            position += 1;
            break;
        case Qt::Key_Down:
            position -= 1;
            break;
        default:
            break;
    }
    // The steps may overshoot, and the clamp brings them back: 25 with Page Up gives 35 and ends
    // at 30, 4 with Page Down gives -6 and ends at 0.
    return std::clamp(position, 0, kMaxHisCount);
}

std::optional<int> TypedHisCount(std::string_view text) {
    const std::string trimmed(TrimBlanks(text));
    // The text passes only if extracting its digits leaves it unchanged, so "1a" fails. The limit
    // of nine characters keeps std::stoi within int, where ten digits could make it throw.
    if (trimmed.empty() || ExtractNumChars(trimmed, kNumDigits) != trimmed || trimmed.size() > 9) return std::nullopt;
    const int value = std::stoi(trimmed);
    if (value < 0 || value > kMaxHisCount) return std::nullopt;
    return value;
}

// ----- Map and route programs ---------------------------------------------------------------------

std::vector<const char*> MapSearchKindNames(int mapSoft) {
    if (mapSoft == 0) return {"緯度・経度を優先", "電話番号を優先"};
    // With a single kind here, a selection of 1 carried over from another program no longer
    // exists, and KeptSearchKind turns it into 0.
    if (mapSoft == 10) return {"住所から検索"};
    return {"緯度・経度を優先", "住所を優先"};
}

// A previous 1 with two kinds stays 1, and with one kind becomes 0. No previous selection (-1)
// also gives the last kind, and a count of 0 gives -1.
int KeptSearchKind(int previous, int count) { return previous >= 0 && previous < count ? previous : count - 1; }

// ----- The common My Number -----------------------------------------------------------------------

// ----- The settings the dialog changes ------------------------------------------------------------

TEnvValues EnvValuesFromGlobals() {
    const ProgramGlobals& g = G();
    TEnvValues v;
    v.searchDrive = g.gSearchDrive;
    v.dataPath = g.gDataPath;
    v.hisCount = g.gHisCount;
    v.viewSplash = g.gViewSplash;
    v.changeData = g.gChangeData;
    v.formClose = g.gFormClose;
    v.confirmation = g.gConfirmation;
    v.outOfTarget = g.gOutOfTarget;
    v.sameNum = g.gSameNum;
    v.bgPaint = g.gBGPaint;
    v.bgColor = g.gBGColor;
    v.mapSoft = g.gMapSoft;
    v.mapSearchKind = g.gMapSearchKind;
    v.rootSoft = g.gRootSoft;
    v.updateCheck = g.gUpdateCheck;
    v.myNumberLabel = g.gMyNumberLabel;
    v.myNumber = g.gMyNumber;
    return v;
}

// A changed search drive, check box for saving or search kind sets no flag, so flags that are all
// false do not mean that there is nothing to save.
TEnvChanges EnvChanges(const TEnvValues& values, const std::string& shownDataPath) {
    const ProgramGlobals& g = G();
    TEnvChanges c;
    // Both sides get the slash first, so /home/a and /home/a/ count as the same folder.
    c.dataPath = WithTrailingSlash(values.dataPath) != WithTrailingSlash(shownDataPath);
    c.hisCount = values.hisCount != g.gHisCount;
    c.listColor = values.bgPaint != g.gBGPaint || values.bgColor != g.gBGColor;
    // The search kind alone changes no link.
    c.linkSoft = values.mapSoft != g.gMapSoft || values.rootSoft != g.gRootSoft;
    c.myNumber = values.myNumberLabel != g.gMyNumberLabel || values.myNumber != g.gMyNumber;
    return c;
}

void ApplyEnvValues(const TEnvValues& v) {
    ProgramGlobals& g = G();
    g.gSearchDrive = v.searchDrive;
    // The data folder goes through SetDataPath instead of a plain assignment because other folders
    // are derived from it and must move with it.
    SetDataPath(v.dataPath);
    g.gHisCount = v.hisCount;
    g.gViewSplash = v.viewSplash;
    g.gChangeData = v.changeData;
    g.gFormClose = v.formClose;
    g.gConfirmation = v.confirmation;
    g.gOutOfTarget = v.outOfTarget;
    g.gSameNum = v.sameNum;
    g.gBGPaint = v.bgPaint;
    g.gBGColor = v.bgColor;
    g.gMapSoft = v.mapSoft;
    g.gMapSearchKind = v.mapSearchKind;
    g.gRootSoft = v.rootSoft;
    g.gUpdateCheck = v.updateCheck;
    g.gMyNumberLabel = v.myNumberLabel;
    g.gMyNumber = v.myNumber;
}

TSaveSettingsResult SaveSettings() {
    const ProgramGlobals& g = G();
    TSaveSettingsResult result;
    IniFile ini(SettingsFilePath());
    // Text without a CP932 form is written as an empty string, which replaces the value stored
    // before.
    ini.WriteString("BASE", "CD", cp932::FromUtf8(g.gSearchDrive).value_or(std::string()));
    ini.WriteString("BASE", "DataPath", cp932::FromUtf8(g.gDataPath).value_or(std::string()));
    ini.WriteString("BASE", "AdrsName", g.gAdrsName);
    ini.WriteInteger("OPERATION", "HisCount", g.gHisCount);
    ini.WriteBool("OPERATION", "ViewSplash", g.gViewSplash);
    ini.WriteBool("ADDRESS", "ChangeData", g.gChangeData);
    ini.WriteBool("ADDRESS", "FormClose", g.gFormClose);
    ini.WriteBool("ADDRESS", "Confirmation", g.gConfirmation);
    ini.WriteBool("ADDRESS", "OutOfTarget", g.gOutOfTarget);
    ini.WriteBool("ADDRESS", "SameNum", g.gSameNum);
    ini.WriteBool("VIEW", "BGPaint", g.gBGPaint);
    ini.WriteInteger("VIEW", "BGColor", g.gBGColor);
    ini.WriteInteger("COOPERATE", "Map", g.gMapSoft);
    ini.WriteInteger("COOPERATE", "MapSearchKind", g.gMapSearchKind);
    ini.WriteInteger("COOPERATE", "Root", g.gRootSoft);
    ini.WriteBool("UPDATE", "UpdateCheck", g.gUpdateCheck);
    ini.WriteString("MYNUMBER", "MyNumberLabel", g.gMyNumberLabel);
    result.settingsWritten = ini.UpdateFile();
    // The My Number file is handled even when the settings file could not be written, and each
    // outcome has its own flag so that the caller can tell which one failed.
    result.myNumberWritten = SaveMyNumberFile(fs::path(g.gUserPath) / kMyNumberFileName, g.gMyNumber);
    return result;
}

// ----- The dialog's own section -------------------------------------------------------------------

TEnvSection LoadEnvSection() {
    const IniFile ini(SettingsFilePath());
    TEnvSection section;
    section.initTab = ini.ReadInteger(kEnvSection, "InitTab", 0);
    if (section.initTab < 0 || section.initTab >= kEnvPageCount) section.initTab = 0;
    for (int n = 1; n <= kRecentDataPathCount; ++n) {
        const std::optional<std::string> folder = cp932::ToUtf8(ini.ReadString(kEnvSection, DataPathKey(n), ""));
        if (!folder || folder->empty()) continue;
        // The first of two equal folders stays, which is the more recent one. Skipped entries
        // leave no hole: DataPath1 and DataPath3 alone load as positions 0 and 1.
        if (std::find(section.recent.begin(), section.recent.end(), *folder) != section.recent.end()) continue;
        section.recent.push_back(*folder);
    }
    return section;
}

bool SaveEnvSection(const TEnvSection& section) {
    const fs::path file = SettingsFilePath();
    std::error_code ec;
    // No file is a success, not a failure. A query that fails also ends here, since exists then
    // returns false.
    if (!fs::exists(file, ec)) return true;
    IniFile ini(file);
    ini.WriteInteger(kEnvSection, "InitTab", section.initTab);
    // All the numbered keys go first; otherwise a list that shrank from five folders to three
    // would leave the old DataPath4 and DataPath5 behind.
    for (int n = 1; n <= kRecentDataPathCount; ++n) ini.DeleteKey(kEnvSection, DataPathKey(n));
    int n = 0;
    for (const std::string& folder : section.recent) {
        if (n == kRecentDataPathCount) break;
        // The number rises only for a folder that CP932 can hold. If the second of three cannot be
        // stored, the third becomes DataPath2.
        if (const std::optional<std::string> stored = cp932::FromUtf8(folder)) ini.WriteString(kEnvSection, DataPathKey(++n), *stored);
    }
    return ini.UpdateFile();
}

void MoveToFront(std::vector<std::string>& recent, const std::string& folder) {
    // Every copy of folder is removed. The argument must not refer to an element of recent,
    // because the erase shifts the elements before the insert reads it. The list is not shortened
    // here; SaveEnvSection stops at its limit.
    recent.erase(std::remove(recent.begin(), recent.end(), folder), recent.end());
    recent.insert(recent.begin(), folder);
}

}  // namespace qv
