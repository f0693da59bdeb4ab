// The window "他のアドレス帳にコピー": copies rows of the list window into another address book.
// One instance at most, modeless, with a task-bar button of its own; the list window makes it and
// calls UpdateDataRange when its rows or its selection change. The copy itself is TAdrsCopier
// (AdrsCopyEngine.h); the record range is TCopyRange (RecordRange.h), shared with the export.
//
// Settings, section ADRS COPY of the settings file: Left, Top (96-dpi units, written when the window
// goes), DataSelect 0-2, BeginPos, EndPos, Tel, Fax, Portable1, Portable2, BothType 0-1,
// SameNumCheck 0-1, SameCustomCheck 0-1 (default 1), SameAddDateTime, SameUpdDateTime (default
// true); all but the position are written after each copy that ran.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/bookdata/AdrsCopyEngine.h"
#include "app/shared/RecordRange.h"
#include "app/listwindow/ListWindowForms.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qv {

class TDMQuvarn215;

class TAddressCopy : public QWidget, public IDataRangeWindow, public TRecordChoiceControls {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 63;

    // rows and dm must outlive the window. Reads its settings and fills the destination list from
    // gAdrsFolders.
    TAddressCopy(std::unique_ptr<IAdrsCopyRows> rows, TDMQuvarn215& dm, QWidget* parent = nullptr);
    ~TAddressCopy() override;

    void UpdateDataRange() override;

    // "コピー".
    void btnCopyClick();
    // The rules as the controls give them.
    TAdrsCopyRules Rules() const;
    int DataChoice() const;
    const TCopyRange& Range() const { return range_; }
    // The clock of the copied rows' times (tests set a fixed one).
    void SetClock(std::function<TDateTime()> now) { now_ = std::move(now); }
    // The row limit of a destination (tests set a small one).
    void SetMaxRows(int maxRows) { maxRows_ = maxRows; }

    QListWidget* lvAdrs = nullptr;
    // The record choice's controls are TRecordChoiceControls' (rbList ... lblDataCount).
    QCheckBox* chkTel = nullptr;
    QCheckBox* chkFax = nullptr;
    QCheckBox* chkPortable1 = nullptr;
    QCheckBox* chkPortable2 = nullptr;
    QRadioButton* rbAnd = nullptr;
    QRadioButton* rbOr = nullptr;
    QRadioButton* rbNewAdd = nullptr;
    QRadioButton* rbNotAdd = nullptr;
    QRadioButton* rbDestUpdate = nullptr;
    QRadioButton* rbNotUpdate = nullptr;
    QCheckBox* chkSameAddDateTime = nullptr;
    QCheckBox* chkSameUpdDateTime = nullptr;
    QProgressBar* pgbarAdrsCopy = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void ReadSettings();
    bool WriteSettings();
    void FillDestinations();
    void NumberKindsChanged();
    void DataChoiceChanged();
    // The range's two edits, handled as the export handles its own.
    TRangeEdits RangeEdits();
    void ShowRange();
    void RecountData();
    void RangeEdited(QLineEdit* edit);
    void StepRange(QLineEdit* edit, int delta);
    void CancelClick();

    std::unique_ptr<IAdrsCopyRows> rows_;
    TDMQuvarn215& dm_;
    TCopyRange range_;
    int dataCount_ = 0;
    std::function<TDateTime()> now_ = NowDateTime;
    int maxRows_ = kMaxAdrsRecords;
    bool copying_ = false;
    bool cancelRequested_ = false;
};

// The window over the program's list window (what the form factory makes).
QWidget* MakeAddressCopy(QWidget* listWindow);

}  // namespace qv
