// Backup of the data folder: the wizard "バックアップ" and the work behind it, and the safety copy
// that the import and the maintenance tools take of a book before they change it.
//
// A backup folder holds (source in brackets):
//   Adrs/<book's Name>/Adrs.DB, Group.dat   (Adrs/<book's Folder>, each book not pending deletion)
//   Adrs/AdrsMng.ini
//   Other/Sender.DB, Other/Original.DB
//   Category/Category.DB, Target.DB, Exception.DB   (the per-user Category/ folder)
//   Layout/*.gpl, Label/*.gpa, Card/*.gpc, Design/*.gpd
//   History/*.mtd (the six history files)
//   Search.ptn, LPCustom.tpl, CstmL.fmt, Sender.ini
//   Backup.ini                              (the completion mark, below)
// The restore reads this layout back.
//
// The completion mark: Backup.ini in the backup's root, section [BACKUP], key Complete. The run
// writes it with 0 before its first copy (and copies nothing when it cannot), and with 1 after its
// last only when every set was copied whole, its tables checked: a run that was killed, lost its
// disk, or met a set it could not copy (a damaged book) leaves a mark that says 0. Backups made before the mark existed have no such
// file, and neither has a data folder that is restored from directly: a folder without the file is
// taken as complete, as it always was. A folder is incomplete exactly when the file is there and
// does not say 1, or cannot be read.
#pragma once

#include <QDialog>
#include <QLabel>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/books/AdrsFolders.h"
#include "dataexchange/FileSets.h"

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace qv {

class IDiskSpace;

// The default backup folder: the data folder + "yyyymmdd hhnnss/" of now (UTF-8).
std::string DefaultBackupFolder();
// The folder 参照 opens at for the destination typed (or proposed): its nearest existing folder,
// unless that lies in the program's hidden per-user folder (the proposal is a new folder in the
// data folder there, where a user never looks for his backups); else the documents folder.
std::filesystem::path BackupBrowseStart(const std::filesystem::path& destination);
// The last complete backup the wizard wrote, kept in the program's settings file across runs;
// empty when there was none or it is gone. The restore proposes it as its source.
std::filesystem::path LastBackupFolder();
void NoteLastBackupFolder(const std::filesystem::path& folder);
// Bytes the backup of the current data folder takes, each file rounded to clusters.
std::uint64_t BackupNeedSize(std::uint32_t clusterSize);
// Backs the current data folder up into dest (made already), between the two completion marks.
// Every set gets its row; a failed set never stops the run, but leaves the backup incomplete. A
// mark that cannot be written gets the row "バックアップ完了情報ファイル" (kCopyFailed): the
// restore will not take that backup (and when the first cannot, nothing is copied).
TCopyRows RunBackup(const std::filesystem::path& dest);

inline constexpr const char* kBackupMarkFile = "Backup.ini";
// Writes the completion mark of a backup in folder (see above); false when it cannot.
bool WriteBackupMark(const std::filesystem::path& folder, bool complete);
// True when folder holds a backup whose run did not finish (see above).
bool BackupIncomplete(const std::filesystem::path& folder);

// The safety copy: the book's table (and the sender table when withSender) into
// gDataPath + folderName + "/Adrs/<Name>/" (and ".../Other/"). False when a file could not be
// copied; the caller then stops with its message.
bool SafetyCopy(const std::string& folderName, const TAdrsFolderInfo& book, bool withSender);
// The sender table alone into gDataPath + folderName + "/Other/".
bool SafetyCopySender(const std::string& folderName);

// The message of a failed safety copy: 「バックアップ（<folder>）が作成できませんでした  \r\n<what>を中止します  」 (CP932).
std::string SafetyCopyFailedText(const std::string& folderName, const std::string& whatUtf8);

// The result list both wizards show: columns "ファイル", "成否", "要因".
QTreeWidget* MakeResultList(QWidget* parent);
void ShowRows(QTreeWidget* list, const TCopyRows& rows);

// The parts both wizards share: the buttons under the pages (キャンセル, < 戻る, 次へ >, the run
// button, 閉じる; back and run disabled, close hidden) in a row, a sunken panel, and the two
// size rows of the confirmation page ("必要なサイズ：", "現在の空き容量：", each panel with "KB").
struct TWizardButtons {
    QPushButton *cancel, *back, *next, *run, *close;
    QHBoxLayout* row;
};
TWizardButtons MakeWizardButtons(QWidget* owner, const char* runCaption, const char* runName);
QLabel* MakeSunkenPanel(QWidget* parent, const char* name);

// A sunken panel of the confirmation page that shows a folder: as wide as the folder's edit on the
// first page asks to be, whatever folder either shows, so that the wizard is sized once, by its
// rows and not by a path, and its buttons stay where they are from page to page. It may be narrower
// where the work area has less room. A folder longer than it shows shortened in the middle ("…"),
// whole in the panel's tool tip.
class TPathPanel : public QLabel {
public:
    TPathPanel(QWidget* parent, const char* name, const QLineEdit& folder);
    void SetPath(const QString& path);
    const QString& Path() const { return path_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPath();
    QString path_;
    int width_ = 0;
};
void AddSizeRows(QGridLayout* grid, int firstRow, QWidget* page, QLabel* need, QLabel* free);

class TBackupData : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 140;

    TBackupData(IDiskSpace& space, QWidget* parent = nullptr);

    // "次へ >": checks the destination and shows the sizes; false (with the message) when it is
    // the data folder.
    bool btnNextClick();
    void btnBackClick();
    // "バックアップ".
    void btnBackupClick();
    void btnBrowseClick();

    const std::filesystem::path& DestPath() const { return destPath_; }
    std::uint64_t NeedSize() const { return needSize_; }
    std::uint64_t FreeSize() const { return freeSize_; }
    const TCopyRows& Rows() const { return rows_; }

    QStackedWidget* pages = nullptr;
    QLineEdit* edtDest = nullptr;
    QPushButton* btnBrowse = nullptr;
    TPathPanel* pnlDest = nullptr;
    QLabel* pnlNeedSize = nullptr;
    QLabel* pnlFreeSize = nullptr;
    QTreeWidget* lvResult = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Box(const char* utf8, unsigned flags);

    IDiskSpace& space_;
    std::filesystem::path destPath_;
    std::uint32_t clusterSize_ = 0;
    std::uint64_t needSize_ = 0;
    std::uint64_t freeSize_ = 0;
    TCopyRows rows_;
};

}  // namespace qv
