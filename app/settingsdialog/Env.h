// The settings dialog "環境設定": where the directory data are searched, the data folder, the
// start and history choices, the entry editor's automatic saving, the list background, the map and
// route programs, the update check at start and the common My Number. On "設定" it checks the data
// folder, sets the globals, writes the shared sections of Quvarn215.ini and the My Number file, and
// tells its caller (IEnvironment) what changed.
//
// Its rules, which its tests call without a screen, are in EnvModel.h.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "app/settingsdialog/EnvModel.h"
#include "app/widgets/MyNumberView.h"
#include "app/install/DirData.h"
#include "app/listwindow/ListWindowForms.h"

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
