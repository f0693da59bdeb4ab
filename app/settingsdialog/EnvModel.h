// The settings dialog's rules, without a screen: the data folder's check, the history count's
// keys and typing, the map programs' search kinds, the values the dialog changes and how they reach
// the globals and Quvarn215.ini, and the dialog's own section of that file.
//
// Its own section of Quvarn215.ini, written whenever it closes (only when the file exists, so that
// a first start left with Cancel writes nothing):
//   ENVIRONMENT  InitTab               the page shown last, 0-6 (anything else reads as 0)
//                DataPath1..DataPath5  the recent data folders, most recent first (CP932)
//
// The data folder here is an absolute path on a local file system (not a network or optical one)
// whose path with its trailing '/' takes at most 200 CP932 bytes: the same rule the settings apply
// at the next start, so a folder accepted here is never dropped then.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kEnvPageCount = 7;
inline constexpr int kDefaultBGColor = 0xDFFFEF;  // BGR
inline constexpr int kMaxHisCount = 30;
inline constexpr int kRecentDataPathCount = 5;

// ----- The data folder ------------------------------------------------------------------------------

enum class DataFolderVerdict {
    Usable,
    Empty,     // "フォルダーを指定してください  "
    Invalid,   // not absolute, a character CP932 lacks, over 200 bytes: "指定したフォルダーは無効です  "
    NotLocal,  // on a network or optical file system: "ハードディスクドライブか ..."
};

// The file-system type ("ext4", "nfs4", "iso9660" ...) of a folder, or of its nearest existing parent
// when it does not exist yet.
using FileSystemTypeOf = std::function<std::string(const std::filesystem::path& folder)>;
// This machine's answer; where the disk does not answer in time (a share whose server has gone),
// the mount table's for the folder's name.
std::string SystemFileSystemTypeOf(const std::filesystem::path& folder);

// Whether text (trimmed, UTF-8) can be the data folder, by its file system (typeOf).
DataFolderVerdict CheckDataFolder(const std::string& text, const FileSystemTypeOf& typeOf);
// The message of a verdict other than Usable (UTF-8, as the program shows it).
const char* DataFolderMessage(DataFolderVerdict verdict);

// ----- The history count --------------------------------------------------------------------------

// The position after Page Up, Page Down, Up or Down (Qt key codes) in the history edit, kept to
// 0..30; other keys leave it.
int HisCountAfterKey(int position, int key);
// The count typed into the history edit when it can be taken: digits only (blanks around them
// ignored) and within 0..30. Nothing means the edit shows the remembered value again.
std::optional<int> TypedHisCount(std::string_view text);

// ----- Map and route programs ---------------------------------------------------------------------

// The search kinds offered for a map program (UTF-8).
std::vector<const char*> MapSearchKindNames(int mapSoft);
// The search kind kept when the list is refilled: the previous one while it exists, else the last.
int KeptSearchKind(int previous, int count);

// ----- The common My Number -----------------------------------------------------------------------

// MyNumberStatusOf and its picture: MyNumberView.h.

// ----- The settings the dialog changes ------------------------------------------------------------

struct TEnvValues {
    std::string searchDrive;  // UTF-8, without a trailing '/'
    std::string dataPath;     // UTF-8, with a trailing '/'
    int hisCount = 10;
    bool viewSplash = true;
    bool changeData = true;
    bool formClose = true;
    bool confirmation = true;
    bool outOfTarget = true;
    bool sameNum = true;
    bool bgPaint = true;
    int bgColor = kDefaultBGColor;
    int mapSoft = 8;
    int mapSearchKind = 0;
    int rootSoft = 0;
    bool updateCheck = true;
    std::string myNumberLabel;  // CP932
    std::string myNumber;       // enciphered field text
};

TEnvValues EnvValuesFromGlobals();

struct TEnvChanges {
    bool dataPath = false;
    bool hisCount = false;
    bool listColor = false;
    bool linkSoft = false;
    bool myNumber = false;
};

// What values change against the globals. shownDataPath is the data folder the dialog showed when
// it opened; folders compare exactly, with their trailing '/'.
TEnvChanges EnvChanges(const TEnvValues& values, const std::string& shownDataPath);

// Sets the globals (the seven folders follow the data folder).
void ApplyEnvValues(const TEnvValues& values);

struct TSaveSettingsResult {
    bool settingsWritten = false;
    bool myNumberWritten = false;
};

// Writes the globals into Quvarn215.ini (BASE CD, DataPath, AdrsName; OPERATION HisCount,
// ViewSplash; ADDRESS ChangeData, FormClose, Confirmation, OutOfTarget, SameNum; VIEW BGPaint,
// BGColor; COOPERATE Map, MapSearchKind, Root; UPDATE UpdateCheck; MYNUMBER MyNumberLabel), then
// writes Quvarn215.mnb whole, or deletes it when gMyNumber is empty. Tells nobody.
TSaveSettingsResult SaveSettings();

// ----- The dialog's own section -------------------------------------------------------------------

struct TEnvSection {
    int initTab = 0;
    std::vector<std::string> recent;  // UTF-8 folders
};

TEnvSection LoadEnvSection();
// Writes InitTab and the first five recent folders, only when Quvarn215.ini exists.
bool SaveEnvSection(const TEnvSection& section);
// Puts folder first, taking it out of where it was.
void MoveToFront(std::vector<std::string>& recent, const std::string& folder);

}  // namespace qv
