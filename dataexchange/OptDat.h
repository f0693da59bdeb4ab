// The two table upkeep dialogs of the list window's option menu: "データの最適化" packs the open
// book and the sender table; "インデックス修復" builds the indexes of a chosen book and/or the sender
// table again. Both close every other window first and keep a safety copy of what they touch.
#pragma once

#include <QDialog>

#include <functional>
#include <initializer_list>
#include <string>

#include "app/listwindow/ListWindowForms.h"

class QCheckBox;
class QLabel;
class QVBoxLayout;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace qv {

class TDMQuvarn215;
struct TAdrsFolderInfo;

// Asks the list window to close every other window; false when one stays open.
using TCloseAllForms = std::function<bool()>;

// Shared by the upkeep dialogs.
// The question each run starts with (Yes/No, No the default); true on Yes.
bool UpkeepConfirmed(QWidget* owner, const char* utf8);
// A fixed text under the others.
QLabel* AddUpkeepText(QVBoxLayout* column, const char* utf8);
// The body of a conversion dialog: its texts, a progress bar and 変換 / 閉じる (閉じる rejects).
struct TUpkeepConvertControls {
    QProgressBar* Progress = nullptr;
    QPushButton *Convert = nullptr, *Close = nullptr;
};
TUpkeepConvertControls BuildUpkeepConvertDialog(QDialog* dialog, std::initializer_list<const char*> texts);
// The open book's entry of gAdrsFolders, nullptr when none.
const TAdrsFolderInfo* OpenBookEntry();
// The list window's CloseAllForms when owner is the list window.
TCloseAllForms ListWindowCloser(QWidget* owner);

// Packs the open book's table and the sender table; the open book is open again afterwards. False
// when either pack failed (nothing is lost: a pack rewrites the file or leaves it as it was).
bool PackOpenBookAndSender(TDMQuvarn215& dm);

// Builds the indexes of the open book's table again (exclusively), back in shared use afterwards.
// Throws the table layer's error when the rebuild fails.
void RegenerateOpenBook(TDMQuvarn215& dm);
// Another book, or the sender table, through the data module's exclusive second table. False when it
// could not be opened (the data module has said so); throws when the rebuild fails.
bool RegenerateOtherBook(TDMQuvarn215& dm, const std::string& folder);
bool RegenerateSender(TDMQuvarn215& dm);

class TOptimizeData : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 142;

    TOptimizeData(TDMQuvarn215* dm, TCloseAllForms closeAll, QWidget* parent = nullptr);
    // "最適化".
    void btnOptimizeClick();

    QPushButton* btnOptimize = nullptr;
    QPushButton* btnClose = nullptr;

private:
    TDMQuvarn215* dm_;
    TCloseAllForms closeAll_;
};

class TRepairIndex : public QDialog, public IRepairIndex {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 143;

    TRepairIndex(TDMQuvarn215* dm, TCloseAllForms closeAll, QWidget* parent = nullptr);
    // "修復".
    void btnRepairClick();
    void UpdateChecks();
    // The open book was the one repaired.
    bool Repaired() const override { return repaired_; }

    QCheckBox* chkAdrs = nullptr;
    QCheckBox* chkSender = nullptr;
    QListWidget* lstBooks = nullptr;
    QPushButton* btnRepair = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListBooks();

    TDMQuvarn215* dm_;
    TCloseAllForms closeAll_;
    std::vector<int> bookIndexes_;  // gAdrsFolders index of each listed row
    bool repaired_ = false;
};

QWidget* MakeOptimizeData(QWidget* owner);
QWidget* MakeRepairIndex(QWidget* owner);

}  // namespace qv
