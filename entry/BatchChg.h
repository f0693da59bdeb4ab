// Batch change: sets chosen items of every entry selected in the list window to one value each.
//
// The run is a function over the address table, the list's selection and the chosen values, so
// that it works without the dialog. It writes every row in one transaction: a selected entry that
// is gone or a failing address dictionary undoes the whole run, so the book never keeps half a
// batch. Only entries in which a checked item really changes get a new update time and are posted.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QDialog>

#include "app/listwindow/BatchItems.h"
#include "app/books/DBInfo.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QPushButton;
class QRadioButton;

namespace qv {

namespace table {
class Table;
}

// The chosen values: Group, PrivCorp, IgnoreName, PrintTarget, Sender, Keyword[0..7], SymbolMark and
// SymbolColor of a zero-filled record. Keywords are trimmed and cut to their width by the run.
struct TBatchValues {
    TBatchFlags Flags{};
    TAdrsRecord Rec;
};

// The list window's selection as the run reads it (TAddressList's getters).
struct TBatchSelection {
    std::function<int()> GetSelectedIndex;      // first selected row, -1 when none
    std::function<int()> GetLastSelectedIndex;  // last selected row, -1 when none
    std::function<bool(int)> IsSelected;
    std::function<int(int)> GetRecNo;
    std::function<int()> CurrentIndex;
};

// One address lookup: the result code (0 found, 1, 4, 8 not found or not accepted) and on 0 the
// JIS and kajo codes. Throws (with the dictionary's text) on any other failure.
using BatchCodeLookup = std::function<int(const std::string& address, std::string& jisCode, std::string& kajoCode)>;

struct TBatchOutcome {
    enum Status { Done, EntryMissing, Failed };
    Status status = Done;
    std::string message;                 // CP932, for EntryMissing and Failed
    std::vector<std::int32_t> changed;   // RecNo of the changed entries, in list order
    // The list's current row when it changed: the record with the chosen values and its codes as
    // stored, for an open entry editor.
    bool currentChanged = false;
    TAdrsRecord currentValues;
};

// "アドレス帳が読み出せませんでした  "
const std::string& BatchEntryMissingMessage();

// The trimmed keyword cut to the field's width.
std::string BatchKeywordText(const std::string& text);

// Walks the selected rows from the first to the last selected one and applies the checked items.
// lookup is called only when the codes item is checked. now gives the update time. Nothing is kept
// unless the status is Done.
TBatchOutcome RunBatchChange(table::Table& adrs, const TBatchSelection& selection, const TBatchValues& values,
                             const BatchCodeLookup& lookup, const std::function<TDateTime()>& now);

// Makes the address lookup for one run; throws (with the dictionary's text) when the dictionary
// cannot be loaded.
using BatchLookupMaker = std::function<BatchCodeLookup()>;

class TAddressList;

// The dialog "アドレス帳の一括編集" over the list window (its owner).
class TBatchChange : public QDialog {
public:
    static constexpr int kHelpContext = 65;

    explicit TBatchChange(QWidget* owner, BatchLookupMaker lookupMaker = nullptr);

    // The chosen values as the controls show them.
    TBatchValues Values() const;
    // 開始: asks, runs over the list's selection and closes with OK; a refused or failed run keeps
    // the dialog open.
    void Start();
    void ChangeColor();

protected:
    // Enter moves on to the next control instead of pressing a button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateStates();
    // False (said, the field shown and focused) when a chosen keyword holds a character CP932 lacks.
    bool KeywordsStorable();

    TAddressList* list_;
    BatchLookupMaker lookupMaker_;
    std::array<QCheckBox*, kBatchItemCount> checks_{};
    std::array<QWidget*, kBatchItemCount> values_{};
    QRadioButton* rbPrivate_ = nullptr;
    QRadioButton* rbIgnoreOn_ = nullptr;
    std::array<QRadioButton*, 3> rbPrint_{};  // 印刷対象, 印刷除外, 指定なし
    QComboBox* cbxGroup_ = nullptr;
    QComboBox* cbxSender_ = nullptr;
    std::vector<int> senderRecNos_;
    std::array<QWidget*, 8> keywords_{};  // QLineEdit 1-5, QComboBox 6-8
    QComboBox* cbxMark_ = nullptr;
    QFrame* pnlColor_ = nullptr;
    QPushButton* btnColor_ = nullptr;
    QPushButton* btnStart_ = nullptr;
    QColor color_;
};

QWidget* MakeBatchChange(QWidget* owner, BatchLookupMaker lookupMaker);

}  // namespace qv
