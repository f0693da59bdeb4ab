#include "app/settings/Settings.h"


#include <climits>
#include <system_error>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "app/bookdata/DBInfoTables.h"
#include "app/shared/FieldCipher.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/text/PathText.h"
#include "platform/RegistryStore.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using text::Sjis;

// The default of a number or a switch is the first value of its global (Settings.h): one home,
// which a settings file without the key and a fresh ProgramGlobals alike take.
const ProgramGlobals kDefaults{};

// Integer keys with their allowed range; a value outside it reads as the default.
struct IntegerSetting {
    const char* section;
    const char* key;
    int min;
    int max;
    int ProgramGlobals::*global;
};
constexpr IntegerSetting kIntegerSettings[] = {
    {"OPERATION", "HisCount", 0, 30, &ProgramGlobals::gHisCount},
    {"VIEW", "BGColor", INT_MIN, INT_MAX, &ProgramGlobals::gBGColor},
    {"COOPERATE", "Map", 0, 10, &ProgramGlobals::gMapSoft},
    {"COOPERATE", "MapSearchKind", 0, 1, &ProgramGlobals::gMapSearchKind},
    {"COOPERATE", "Root", 0, 1, &ProgramGlobals::gRootSoft},
};

struct BoolSetting {
    const char* section;
    const char* key;
    bool ProgramGlobals::*global;
};
constexpr BoolSetting kBoolSettings[] = {
    {"HIDDEN PARAMETER", "SearchDriveExtend", &ProgramGlobals::gSearchDriveExtend},
    {"HIDDEN PARAMETER", "EnableVicinage", &ProgramGlobals::gEnableVicinage},
    {"ADDRESS", "ChangeData", &ProgramGlobals::gChangeData},
    {"ADDRESS", "FormClose", &ProgramGlobals::gFormClose},
    {"ADDRESS", "Confirmation", &ProgramGlobals::gConfirmation},
    {"ADDRESS", "OutOfTarget", &ProgramGlobals::gOutOfTarget},
    {"ADDRESS", "SameNum", &ProgramGlobals::gSameNum},
    {"VIEW", "BGPaint", &ProgramGlobals::gBGPaint},
    {"UPDATE", "UpdateCheck", &ProgramGlobals::gUpdateCheck},
};

// Plain strings; an empty stored value is kept as it is unless emptyMeansDefault.
struct StringSetting {
    const char* section;
    const char* key;
    const char* def;
    bool emptyMeansDefault;
    std::string ProgramGlobals::*global;
};
constexpr StringSetting kStringSettings[] = {
    {"UPDATE PARAMETER", "Domain", kDefaultUpdateDomain, false, &ProgramGlobals::gUpdateDomain},
    {"UPDATE PARAMETER", "Path", "/check/", false, &ProgramGlobals::gUpdatePath},
    {"UPDATE PARAMETER", "App", "/app/", false, &ProgramGlobals::gAppDownloadPath},
    {"HIDDEN PARAMETER", "ProtectKey", kDefaultProtectKey, true, &ProgramGlobals::gProtectKey},
    {"HIDDEN PARAMETER", "TablePassword", kDefaultTablePassword, true, &ProgramGlobals::gTablePassword},
    {"HIDDEN PARAMETER", "WebMapHost", kDefaultWebMapHost, true, &ProgramGlobals::gWebMapHost},
};

bool IsFolder(const std::string& utf8Path) {
    std::error_code ec;
    return !utf8Path.empty() && fs::is_directory(fs::path(utf8Path), ec);
}

// A folder named in the CP932 settings file, as a UTF-8 path; empty when the text is not valid
// CP932 or the folder is not an existing absolute one.
std::string ExistingFolderFromSetting(const std::string& stored) {
    std::optional<std::string> utf8 = cp932::ToUtf8(stored);
    if (!utf8 || utf8->empty() || !fs::path(*utf8).is_absolute() || !IsFolder(*utf8)) return {};
    return *utf8;
}

// The stored data folder when it can be used: an existing absolute folder whose path, with its
// trailing delimiter, fits the settings' 200 CP932 bytes. Empty otherwise.
std::string UsableDataPath(const std::string& stored) {
    std::string folder = ExistingFolderFromSetting(stored);
    if (folder.empty()) return {};
    folder = WithTrailingSlash(folder);
    std::optional<std::string> bytes = cp932::FromUtf8(folder);
    if (!bytes || bytes->size() > kMaxDataPathBytes) return {};
    return folder;
}

// Whether the settings file can hold folder as its data folder: CP932 text of at most 200 bytes with
// its trailing delimiter.
bool StorableDataPath(const std::string& folder) {
    std::optional<std::string> bytes = cp932::FromUtf8(WithTrailingSlash(folder));
    return bytes && bytes->size() <= kMaxDataPathBytes;
}

}  // namespace

ProgramGlobals::ProgramGlobals()
    : gUpdateDomain(kDefaultUpdateDomain),
      gUpdatePath("/check/"),
      gAppDownloadPath("/app/"),
      gAdrsName(Sjis("アドレス")),
      gMyNumberLabel(Sjis("共通マイナンバー")),
      gProtectKey(kDefaultProtectKey),
      gTablePassword(kDefaultTablePassword),
      gWebMapHost(kDefaultWebMapHost) {
    gGroupNames[0] = Sjis("指定なし");
}

ProgramGlobals& G() {
    static ProgramGlobals globals;
    return globals;
}

void ResetGlobals() { G() = ProgramGlobals(); }

std::string WithTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

fs::path SettingsFilePath() { return fs::path(G().gUserPath) / kSettingsFileName; }

void ReadViewSplash() {
    IniFile ini(SettingsFilePath());
    G().gViewSplash = ini.ReadBool("OPERATION", "ViewSplash", true);
}

void SetDataPath(const std::string& dataPath) {
    ProgramGlobals& g = G();
    g.gDataPath = WithTrailingSlash(dataPath);
    g.gAdrsPath = g.gDataPath + "Adrs/";
    g.gOtherPath = g.gDataPath + "Other/";
    g.gHistoryPath = g.gDataPath + "History/";
    g.gLayoutPath = g.gDataPath + "Layout/";
    g.gLabelPath = g.gDataPath + "Label/";
    g.gCardPath = g.gDataPath + "Card/";
    g.gDesignPath = g.gDataPath + "Design/";
}

TDataModuleSettings DataModuleSettingsFromGlobals() {
    const ProgramGlobals& g = G();
    TDataModuleSettings settings;
    settings.DataPath = g.gDataPath;
    settings.AdrsPath = g.gAdrsPath;
    settings.OtherPath = g.gOtherPath;
    settings.HistoryPath = g.gHistoryPath;
    settings.CategoryPath = g.gUserPath + "Category/";
    settings.TablePassword = g.gTablePassword;
    return settings;
}

bool LoadSettings(const SettingsEnvironment& env) {
    ProgramGlobals& g = G();
    // The registry first: when it cannot be read, whether a start-up password is set is unknown,
    // and the start stops before anything is made or shown.
    const RegistryStore registry(folders::RegistryFile());
    if (registry.State() == RegistryState::Unreadable) {
        ShowMsgBoxPos(env.messageOwner,
                      Sjis("パスワード設定ファイル（") + text::PathText(registry.File()) +
                          Sjis("）が読み込めません  \r\n管理者に連絡してください  "),
                      kProductTitle, MB_ICONERROR, kMsgBoxSystem);
        return false;
    }

    std::error_code ec;
    const fs::path iniPath = SettingsFilePath();
    const bool iniExists = fs::exists(iniPath, ec);
    IniFile ini(iniPath);
    // A settings file that holds nothing but HIDDEN PARAMETER's Path was written by the set-up of
    // a machine without the product disc (the folder of its directory data), before the user ever
    // started the program: that start is still the first.
    const std::vector<std::string> sections = ini.ReadSections();
    const bool onlySetUp = sections.size() == 1 && cp932::CompareBytesNoCase(sections[0], "HIDDEN PARAMETER") == 0 &&
                           ini.ReadSection(sections[0]) == std::vector<std::string>{"Path"};
    g.gFirstStart = !iniExists || onlySetUp;

    for (const StringSetting& s : kStringSettings) {
        std::string value = ini.ReadString(s.section, s.key, s.def);
        if (value.empty() && s.emptyMeansDefault) value = s.def;
        g.*s.global = std::move(value);
    }
    for (const BoolSetting& s : kBoolSettings) g.*s.global = ini.ReadBool(s.section, s.key, kDefaults.*s.global);

    // The directory data: the administrator's override folder, else the configured drive, else
    // the first drive found.
    g.gSearchDrive = WithoutTrailingSlash(ExistingFolderFromSetting(ini.ReadString("HIDDEN PARAMETER", "Path", "")));
    g.gDrives = env.scanDrives ? env.scanDrives(g.gSearchDriveExtend) : std::vector<std::string>();
    if (g.gDrives.size() > 26) g.gDrives.resize(26);
    if (g.gSearchDrive.empty() && !g.gHddInstalled && g.gDrives.empty()) {
        ShowMsgBoxPos(env.messageOwner,
                      Sjis("使用可能な CD-ROM/DVD-ROM ドライブが検出できませんでした  \r\n"
                           "CD-ROM/DVD-ROM を使用した検索は利用できません  "),
                      kProductTitle, MB_ICONINFORMATION, kMsgBoxSystem);
    }
    if (g.gSearchDrive.empty()) {
        std::string cd = cp932::ToUtf8(ini.ReadString("BASE", "CD", "")).value_or(std::string());
        if (!cd.empty())
            g.gSearchDrive = WithoutTrailingSlash(cd);
        else if (!g.gDrives.empty())
            g.gSearchDrive = g.gDrives.front();
    }

    // The data folder and the book opened last.
    std::string dataPath = UsableDataPath(ini.ReadString("BASE", "DataPath", ""));
    g.gDataPathReset = dataPath.empty();
    g.gDataPathUnstorable = false;
    if (g.gDataPathReset) {
        dataPath = g.gUserPath + "Data/";
        // A default folder the settings file cannot hold is never stored, so its absence is no
        // switch of folders: reporting one at every start would send the user to the book
        // choice for ever.
        if (!ini.ValueExists("BASE", "DataPath") && !StorableDataPath(dataPath)) {
            g.gDataPathReset = false;
            g.gDataPathUnstorable = true;
        }
    }
    SetDataPath(dataPath);
    if (!IsFolder(g.gDataPath)) folders::CreatePrivateFolder(fs::path(g.gDataPath));

    const std::string defaultBook = Sjis("アドレス");
    g.gAdrsNameReset = false;
    g.gAdrsName = g.gDataPathReset ? std::string() : ini.ReadString("BASE", "AdrsName", "");
    if (g.gAdrsName.empty()) {
        g.gAdrsName = defaultBook;
        g.gAdrsNameReset = true;
    }

    for (const IntegerSetting& s : kIntegerSettings) {
        const int def = kDefaults.*s.global;
        const int value = ini.ReadInteger(s.section, s.key, def);
        g.*s.global = (value < s.min || value > s.max) ? def : value;
    }
    g.gMyNumberLabel = ini.ReadString("MYNUMBER", "MyNumberLabel", Sjis("共通マイナンバー"));
    if (!g.gMyNumberLabel.empty()) g.gMyNumberLabel = cp932::CutBytes(g.gMyNumberLabel, kMaxMyNumberLabelBytes);

    g.gMyNumber = LoadMyNumberFile(fs::path(g.gUserPath) / kMyNumberFileName);

    g.gStartPassword.clear();
    g.gAdminPassword.clear();
    if (registry.KeyExists(kProgramKey)) {
        g.gStartPassword = registry.ReadString(kProgramKey, "Type").value_or(std::string());
        g.gAdminPassword = registry.ReadString(kProgramKey, "Point").value_or(std::string());
    }
    g.gAdminMode = false;
    return true;
}

bool SaveDataPath() {
    // A folder the next start would not take back is not written: it would pass for a switch of
    // folders at every start.
    if (!StorableDataPath(G().gDataPath)) return false;
    std::optional<std::string> stored = cp932::FromUtf8(G().gDataPath);
    if (!stored) return false;
    IniFile ini(SettingsFilePath());
    ini.WriteString("BASE", "DataPath", *stored);
    return ini.UpdateFile();
}

}  // namespace qv
