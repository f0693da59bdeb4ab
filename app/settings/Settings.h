// The program-wide settings and state: one object, ProgramGlobals, read once at start and then
// read directly by every unit through G(). Tests put it back to its start values with
// ResetGlobals().
//
// Encodings: folder globals are UTF-8 paths that end with '/', so that units append file and
// folder names to them as the program always did. Texts that come from or go to records and the
// settings file (book name, My Number label, passwords' stored forms) are CP932.
//
// Settings file Quvarn215.ini in gUserPath (CP932 ini, see IniFile.h). The shared sections:
//
//   section            key                type     default              rule on reading
//   UPDATE PARAMETER   Domain             string   kDefaultUpdateDomain
//                      Path               string   "/check/"
//                      App                string   "/app/"
//   HIDDEN PARAMETER   Path               string   empty                used only when it names an
//                                                                       existing folder
//                      SearchDriveExtend  bool     false
//                      EnableVicinage     bool     false
//                      ProtectKey         string   kDefaultProtectKey   empty means the default
//                      TablePassword      string   kDefaultTablePassword  empty means the default
//                      WebMapHost         string   kDefaultWebMapHost   empty means the default
//   BASE               CD                 string   empty                when HIDDEN Path gave nothing
//                      DataPath           string   gUserPath + "Data/"  an existing absolute folder
//                                                                       of at most 200 CP932 bytes
//                                                                       with its trailing '/'
//                                                                       absent and the default not
//                                                                       storable: the default, no reset
//                      AdrsName           string   "アドレス"           not read after a DataPath reset
//   OPERATION          ViewSplash         bool     true
//                      HisCount           int      10                   0..30, else 10
//   ADDRESS            ChangeData, FormClose, Confirmation, OutOfTarget, SameNum   bool  true
//   VIEW               BGPaint            bool     true
//                      BGColor            int      14680047 (0xDFFFEF, BGR)
//   COOPERATE          Map                int      8                    0..10, else 8
//                      MapSearchKind      int      0                    0..1, else 0
//                      Root               int      0                    0..1, else 0
//   UPDATE             UpdateCheck        bool     true
//   MYNUMBER           MyNumberLabel      string   "共通マイナンバー"   cut to 22 bytes, never
//                                                                       inside a character
//
// The program never writes UPDATE PARAMETER or HIDDEN PARAMETER: they are the administrator's.
// The two keys ProtectKey and TablePassword hold what used to be built into the program (the key
// of the enciphered address-book fields and the password of the tables); their defaults are the
// old built-in values, so existing books stay readable.
//
// Registry (RegistryStore, key kProgramKey): Type = the start-up password, Point = the
// administrator password, both as password hashes (PasswordCheck.h) written by the administrator tool; a value
// that is not empty means that password is set.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/bookdata/DBInfoTables.h"

class QWidget;

namespace qv {

inline constexpr const char* kSettingsFileName = "Quvarn215.ini";
inline constexpr const char* kMyNumberFileName = "Quvarn215.mnb";
inline constexpr const char* kDefaultUpdateDomain = "update.kessa.example";
inline constexpr const char* kDefaultProtectKey = "3948kq210zdwhnsa";
inline constexpr const char* kDefaultTablePassword = kBuiltInTablePassword;  // DBInfo.h
// The web map service's host (HTTPS, path "/maps", query key "q").
inline constexpr const char* kDefaultWebMapHost = "www.google.com";
// The longest data folder the settings keep, in CP932 bytes with its trailing delimiter.
inline constexpr std::size_t kMaxDataPathBytes = 200;
// The longest My Number caption, in CP932 bytes.
inline constexpr std::size_t kMaxMyNumberLabelBytes = 22;

struct ProgramGlobals {
    ProgramGlobals();

    // Folders of the run (main routine and install record).
    std::string gExePath;   // the program's folder
    std::string gUserPath;  // the per-user data folder, or gExePath when it cannot be made
    bool gHddInstalled = false;
    std::string gHddDataPath;  // folder that holds the installed directory data's Dt00/
    std::string gCategoryPath;  // gUserPath + "Category/"

    // Read by LoadSettings.
    bool gFirstStart = false;
    std::string gUpdateDomain;
    std::string gUpdatePath;
    std::string gAppDownloadPath;
    std::string gSearchDrive;  // root of the directory data, without a trailing delimiter
    bool gSearchDriveExtend = false;
    bool gEnableVicinage = false;
    std::vector<std::string> gDrives;  // mount points found by the drive scan, in order (gDriveCount = size)
    std::string gDataPath;
    bool gDataPathReset = false;
    // The data folder is the default one and the settings file cannot hold its path (a character
    // CP932 lacks, or more than 200 bytes): it is used without being stored.
    bool gDataPathUnstorable = false;
    std::string gAdrsName;  // CP932
    bool gAdrsNameReset = false;
    std::string gAdrsPath, gOtherPath, gHistoryPath, gLayoutPath, gLabelPath, gCardPath, gDesignPath;
    bool gViewSplash = true;
    int gHisCount = 10;
    bool gChangeData = true;
    bool gFormClose = true;
    bool gConfirmation = true;
    bool gOutOfTarget = true;
    bool gSameNum = true;
    bool gBGPaint = true;
    int gBGColor = 0xDFFFEF;
    int gMapSoft = 8;
    int gMapSearchKind = 0;
    int gRootSoft = 0;
    bool gUpdateCheck = true;
    std::string gMyNumberLabel;  // CP932
    std::string gMyNumber;       // enciphered field text of the common My Number
    std::string gStartPassword;  // password hash (PasswordCheck.h), empty when no start-up password is set
    std::string gAdminPassword;  // password hash (PasswordCheck.h), empty when no administrator password is set
    bool gAdminMode = false;
    std::string gProtectKey;     // key of the enciphered address-book fields
    std::string gTablePassword;  // password of the address-book tables
    std::string gWebMapHost;     // host of the web map service

    // Set by the book folders, the list window and the item-name settings.
    std::vector<TAdrsFolderInfo> gAdrsFolders;
    int gAdrsIndex = -1;
    std::array<std::string, 11> gGroupNames;  // 0 is "指定なし" (CP932)
    std::array<std::string, 8> gKeywordNames;
    std::array<std::uint8_t, 8> gKeywordModes{};
    std::array<std::string, 10> gProtectMemoNames;
    std::array<std::uint8_t, 10> gProtectMemoModes{};
    bool gInfoCheck = true;

    // The message-side design editor's object clipboard: made by its first copy, outliving the
    // editor; the end of the run frees it.
    std::optional<std::string> gDesignClipboard;
};

// The one instance.
ProgramGlobals& G();
// Puts every global back to its start value (tests).
void ResetGlobals();

// What LoadSettings needs of the machine besides the files.
struct SettingsEnvironment {
    // Mount points of the optical drives, and of the network drives when includeNetwork, in
    // order. Unset: no drive.
    std::function<std::vector<std::string>(bool includeNetwork)> scanDrives;
    // Owner of the one message LoadSettings may show.
    QWidget* messageOwner = nullptr;
};

// Path of the settings file in gUserPath.
std::filesystem::path SettingsFilePath();

// Reads OPERATION / ViewSplash (default true) into gViewSplash.
void ReadViewSplash();

// Fills every global of the settings from Quvarn215.ini, Quvarn215.mnb and the registry. Needs
// gExePath, gUserPath and the install state; creates gDataPath when missing. A registry file
// that exists but cannot be read is told about (error box) and answers false before anything
// else is read or made: the start must stop.
bool LoadSettings(const SettingsEnvironment& env);

// Writes BASE / DataPath = gDataPath into the settings file. False when the file cannot be
// written or the folder has a character the CP932 file cannot hold or is over 200 bytes (nothing
// is written then).
bool SaveDataPath();

// Sets gDataPath (a folder ending with '/') and the seven folders derived from it.
void SetDataPath(const std::string& dataPath);

// The data module's settings as the globals give them: the data folder's four folders, the
// per-user category folder (the one CopyCategoryTables sets as gCategoryPath) and the table
// password. For the data module made at the start and for the one kept after a data-folder change.
TDataModuleSettings DataModuleSettingsFromGlobals();

// Folder helpers shared by the start-up units: a UTF-8 path with one trailing '/'.
std::string WithTrailingSlash(std::string path);
std::string WithoutTrailingSlash(std::string path);

}  // namespace qv
