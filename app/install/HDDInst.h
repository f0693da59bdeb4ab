// The hard-disk install of the directory data: the dialog "電話帳データのインストール" and the work
// behind it, apart from the widgets so that tests run it on folders.
//
// The copy goes into a temporary folder beside gUserPath + "Dt00/" (TempFiles.h: a killed copy's
// is removed at the next start) and becomes Dt00/ in one rename once every file arrived, so a
// cancelled or failed copy never leaves a partial Dt00/. The install record
// (HdiRW.h) is written after the copy; when it cannot be written the copy is taken back again,
// because a copy without its record would never be used. Uninstall deletes Dt00/ and then the
// record; a folder that cannot be deleted whole keeps the state "installed".
#pragma once

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/install/DirData.h"

class QLabel;
class QPushButton;

namespace qv {

class TNumEdit;

enum class InstallCopyResult { Done, Cancelled, Failed };

// Phases of the copy, each with its progress title.
enum class InstallPhase { CommonFiles, CategoryFiles };

// Copies the data set from discData (the disc's Quvarn215/ folder) into userPath/Dt00/, all or
// nothing. progress(phase, bytes done, bytes in all) may cancel by answering false. A missing or
// unreadable source file fails the copy before anything is written; *failedFile names it.
InstallCopyResult CopyDirectoryData(const std::filesystem::path& discData, const std::filesystem::path& userPath,
                                    const std::function<bool(InstallPhase, std::uint64_t, std::uint64_t)>& progress,
                                    std::string* failedFile = nullptr);

// Writes the install record when gHddInstalled, deletes it otherwise; false when that failed.
bool SaveInstallRecord();

// Deletes the installed copy (gHddDataPath + "Dt00/") and sets the state to not installed. False,
// with the state left as it was, when files of the copy remain.
bool UninstallData();

// Bytes as megabytes with two decimals and thousands separators ("1,234.56").
std::string FormatMegabytes(std::uint64_t bytes);

class THDDInstall : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 3;

    THDDInstall(IDriveTable& drives, IDiskSpace& space, QWidget* parent = nullptr);

    std::uint32_t ClusterSize() const { return clusterSize_; }
    std::uint64_t NeedSize() const { return needSize_; }
    std::uint64_t FreeSize() const { return freeSize_; }

    void RefreshSizes();
    void UpdateInstallButtons();
    void btnInstallClick();
    void btnUninstallClick();

    // Lets a test answer the disc dialog: called with the dialog before it is shown modally; the
    // dialog's answer is then what the hook left in it (accept or reject). Unset: shown to the user.
    std::function<void(class TChangeDisc&)> discDialogHook;

    QLabel* lblNeedCaption = nullptr;
    TNumEdit* edtNeedSize = nullptr;
    TNumEdit* edtFreeSize = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnInstall = nullptr;
    QPushButton* btnUninstall = nullptr;
    QPushButton* btnClose = nullptr;

private:
    // Finds the disc (asking the user while it is not the product disc) and copies. True when the
    // data are installed afterwards.
    bool InstallData();
    int Box(const char* utf8, unsigned flags);

    IDriveTable& drives_;
    IDiskSpace& space_;
    std::uint32_t clusterSize_ = 0;
    std::uint64_t needSize_ = 0;
    std::uint64_t freeSize_ = 0;
};

}  // namespace qv
