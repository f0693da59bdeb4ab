// Restore of a backup (or of any data folder of the same layout, see BkupDat.h) into the data
// folder or another folder: the wizard "復元", the choice of the folder each book goes into, and
// the run.
//
// A book whose folder name is taken in the destination (by a book pending deletion, or one that a
// pending rename moves away) is restored under a free name "<name>（n）" and renamed to its own
// name through AdrsOp.ini after the operations ahead of it; the start-up's book scan carries them out.
#pragma once

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/books/AdrsFolders.h"
#include "dataexchange/BkupDat.h"
#include "app/listwindow/ListWindowForms.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace qv {

class IDiskSpace;
class TDMQuvarn215;

// The destination's pending operations, as the target choice reads and extends them. Names CP932.
struct TRestorePlan {
    std::vector<std::string> renameFrom, renameTo;  // newest first
    std::vector<std::string> pendingDeletes;        // only those whose folder exists

    // Inserts a rename at the front (the newest).
    void AddRename(const std::string& from, const std::string& to);
    // The renames oldest first, as AdrsOp.ini keeps them.
    std::vector<PendingRename> RenamesOldestFirst() const;
};

// Reads the destination's AdrsOp.ini (adrsPath is the destination's Adrs/ folder).
TRestorePlan ReadRestorePlan(const std::filesystem::path& adrsPath);

// The folder (CP932) that source book n goes into. hasFolder tells whether the destination's Adrs/
// holds a folder of that name (letter case ignored). openBooks is the program's book list when
// the destination is the data folder and the open book is among the restored ones, else nullptr.
// Adds the rename of a free name to plan when one is used.
std::string ChooseRestoreTarget(const std::string& n, TRestorePlan& plan,
                                const std::function<bool(const std::string&)>& hasFolder,
                                const std::vector<TAdrsFolderInfo>* openBooks);

// The book folders (CP932 names) of a backup's Adrs/ that hold a table, sorted; names that CP932
// cannot spell or that are no single folder name are left out.
std::vector<std::string> ListSourceBooks(const std::filesystem::path& sourceAdrs);

// Bytes the restore of these books and files takes at the destination.
std::uint64_t RestoreNeedSize(const std::filesystem::path& source, const std::vector<std::string>& books,
                              std::uint32_t clusterSize);

struct TRestoreResult {
    TCopyRows rows;
    bool pendingOpsWritten = true;  // false: AdrsOp.ini could not be written
};

// Restores source into dest (both made already). plan comes from ReadRestorePlan(dest/Adrs) and is
// extended; openBooks as for ChooseRestoreTarget. The search-name tables always go into the
// per-user Category/ folder.
TRestoreResult RunRestore(const std::filesystem::path& source, const std::filesystem::path& dest,
                          const std::vector<std::string>& books, TRestorePlan& plan,
                          const std::vector<TAdrsFolderInfo>* openBooks);

class TRestoreData : public QDialog, public IRestoreData {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 141;

    // closeForms asks the program's modeless windows to close (false: one stayed open).
    TRestoreData(IDiskSpace& space, TDMQuvarn215* dm, std::function<bool()> closeForms, QWidget* parent = nullptr);

    bool GetChangeDataPath() const override;

    bool btnNextClick();
    void btnBackClick();
    void btnRestoreClick();
    void btnCloseClick();
    void BrowseClick(int tag);

    const std::vector<std::string>& SourceBooks() const { return sourceBooks_; }
    const TRestoreResult& Result() const { return result_; }

    QStackedWidget* pages = nullptr;
    QLineEdit* edtSource = nullptr;
    QPushButton* btnSourceBrowse = nullptr;
    QRadioButton* rbCurrent = nullptr;
    QRadioButton* rbFolder = nullptr;
    QLineEdit* edtDest = nullptr;
    QPushButton* btnDestBrowse = nullptr;
    TPathPanel* pnlSource = nullptr;
    TPathPanel* pnlDest = nullptr;
    QLabel* pnlNeedSize = nullptr;
    QLabel* pnlFreeSize = nullptr;
    QTreeWidget* lvResult = nullptr;
    QCheckBox* chkChangeDataPath = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Box(const char* utf8, unsigned flags);
    bool DestIsDataFolder() const;

    IDiskSpace& space_;
    TDMQuvarn215* dm_;
    std::function<bool()> closeForms_;
    std::filesystem::path srcPath_, destPath_;
    std::vector<std::string> sourceBooks_;
    std::uint64_t needSize_ = 0, freeSize_ = 0;
    TRestoreResult result_;
};

// The wizards over the program's machine, for the list window's form factory.
QWidget* MakeBackupData(QWidget* owner);
QWidget* MakeRestoreData(QWidget* owner);

}  // namespace qv
