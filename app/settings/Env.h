// The settings dialog "環境設定": where the directory data are searched, the data folder, the
// start and history choices, the entry editor's automatic saving, the list background, the map and
// route programs, the update check at start and the common My Number. On "設定" it checks the data
// folder, sets the globals, writes the shared sections of Quvarn215.ini and the My Number file, and
// tells its caller (IEnvironment) what changed.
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

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "MyNumberView.h"
#include "DirData.h"
#include "ListWindowForms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace qv {

class TNumEdit;
class TPaintPanel;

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

// The file-system type ("ext4", "nfs4", "iso9660" ...) of an existing folder.
using FileSystemTypeOf = std::function<std::string(const std::filesystem::path& existingFolder)>;
// This machine's answer.
std::string SystemFileSystemTypeOf(const std::filesystem::path& existingFolder);

// Whether text (trimmed, UTF-8) can be the data folder. The file system is that of the folder, or of
// its nearest existing parent when it does not exist yet.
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

// ----- The dialog ---------------------------------------------------------------------------------

// The up-down arrows beside the history edit: a click asks for the position one step up or down,
// which the owner may refuse; the position stays within its range whatever is set.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(int min, int max, QWidget* parent = nullptr);

    int Position() const { return position_; }
    // Kept within the range; no signal.
    void SetPosition(int value);
    int Min() const { return min_; }
    int Max() const { return max_; }
    // A click on an arrow (+1 up, -1 down).
    void Click(int step);

    // Asked before a click moves the position; false keeps it.
    std::function<bool(int newPosition)> OnChanging;

    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;

signals:
    // After a click moved the position.
    void Clicked(int position);

private:
    int min_;
    int max_;
    int position_;
};

class TEnvironment : public QDialog, public IEnvironment {
    Q_OBJECT
public:
    // The help contexts of the pages.
    static constexpr std::array<int, kEnvPageCount> kHelpContexts = {2, 5, 6, 7, 8, 9, 10};

    explicit TEnvironment(QWidget* parent = nullptr);

    // IEnvironment
    bool CloseForUpdate() const override { return closeForUpdate_; }
    bool DataPathChanged() const override { return changes_.dataPath; }
    bool HisCountChanged() const override { return changes_.hisCount; }
    bool ListColorChanged() const override { return changes_.listColor; }
    bool LinkSoftChanged() const override { return changes_.linkSoft; }
    bool MyNumberChanged() const override { return changes_.myNumber; }

    // ---- what the dialog leans on (tests replace them) ----

    // Before a switch of data folders: the list window keeps its narrow-down condition and list
    // settings in the old folder and closes its modeless windows. False when a window stayed open.
    std::function<bool()> prepareDataPathSwitch;
    // The drive scan of "更新": mount points of the optical drives, with the network ones when asked.
    std::function<std::vector<std::string>(bool includeNetwork)> scanDrives;
    // The on-demand update check: true when the updater was started and the program must end.
    std::function<bool(QWidget* owner)> checkForUpdate;
    // The file-system types the data-folder check asks.
    FileSystemTypeOf fileSystemTypeOf;
    // Runs the hard-disk install dialog: exec() unless a test puts its own.
    std::function<int(QDialog&)> modalRunner;
    // The folder browser of "参照": true with the chosen folder. Unset: SelectFolder.
    std::function<bool(std::filesystem::path& folder)> selectFolder;

    // ---- commands and state, for the widgets and tests ----

    int ActivePage() const;
    void SetActivePage(int page);
    void btnDriveRefreshClick();
    void btnHddInstallClick();
    void btnDataPathClick();
    void btnColorChangeClick();
    void btnColorInitClick();
    void btnUpdateClick();
    void btnOKClick();
    void UpdateMyNumberStatus();
    // The history edit's leave rule; true when the typed count was taken.
    bool HisCountEditDone();
    const std::vector<std::string>& RecentFolders() const { return recent_; }
    const std::vector<TDriveEntry>& DriveEntries() const { return drives_; }

    QTreeWidget* tvMenu = nullptr;
    QStackedWidget* pgcEnv = nullptr;
    // page 0
    QComboBox* cbxDrive = nullptr;
    QPushButton* btnDriveRefresh = nullptr;
    QPushButton* btnHddInstall = nullptr;
    QComboBox* cbxDataPath = nullptr;
    QPushButton* btnDataPath = nullptr;
    // page 1
    QCheckBox* chkViewSplash = nullptr;
    QLineEdit* edtHisCount = nullptr;
    TUpDown* udHisCount = nullptr;
    // page 2
    QCheckBox* chkChangeData = nullptr;
    QCheckBox* chkFormClose = nullptr;
    QCheckBox* chkConfirmation = nullptr;
    QCheckBox* chkOutOfTarget = nullptr;
    QCheckBox* chkSameNum = nullptr;
    // page 3
    QCheckBox* chkBGPaint = nullptr;
    TPaintPanel* pnlBGColor = nullptr;
    QToolButton* btnColorChange = nullptr;
    QToolButton* btnColorInit = nullptr;
    // page 4
    QComboBox* cbxMapSoft = nullptr;
    QComboBox* cbxMapSearchKind = nullptr;
    QComboBox* cbxRootSoft = nullptr;
    // page 5
    QCheckBox* chkUpdateCheck = nullptr;
    QPushButton* btnUpdate = nullptr;
    // page 6
    QComboBox* cbxMyNumberLabel = nullptr;
    TNumEdit* edtMyNumber = nullptr;
    QLabel* imgMyNumber = nullptr;
    QLabel* lblMyNumberCount = nullptr;
    QLabel* lblMyNumberNote = nullptr;

    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Every way of closing keeps the page and the recent folders.
    void done(int result) override;

private:
    QWidget* MakeBasicPage();
    QWidget* MakeOperationPage();
    QWidget* MakeAddressPage();
    QWidget* MakeViewPage();
    QWidget* MakeLinkPage();
    QWidget* MakeUpdatePage();
    QWidget* MakeMyNumberPage();
    void FillDrives();
    void FillMapSearchKinds();
    void UpdateSaveEnabling();
    void UpdateColorEnabling();
    // Page 0 in front, the message, caret at the end of the folder box and the focus there.
    void DataFolderFailure(const char* messageUtf8, unsigned flags);
    void FocusDataPath();
    bool CreateDataFolder(const std::filesystem::path& folder);
    QWidget* FirstControlOfPage(int page) const;
    int Box(const char* utf8, unsigned flags);
    int RunModal(QDialog& dialog);
    TEnvValues ValuesFromControls(const std::string& dataPath) const;

    std::vector<TDriveEntry> drives_;
    std::vector<std::string> recent_;
    int initTab_ = 0;
    std::string shownDataPath_;  // with its trailing '/'
    int rememberedHisCount_ = 0;
    // The common My Number could not be deciphered: an edit left empty keeps it as it is.
    bool myNumberUnreadable_ = false;
    bool closeForUpdate_ = false;
    TEnvChanges changes_;
};

}  // namespace qv
