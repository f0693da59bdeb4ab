// The window "他のアドレス帳にコピー": copies rows of the list window into another address book.
// One instance at most, modeless, with a task-bar button of its own; the list window makes it and
// calls UpdateDataRange when its rows or its selection change. The copy itself is TAdrsCopier
// (AdrsCopyEngine.h); the range arithmetic below is kept apart from the widgets.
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

#include "AdrsCopyEngine.h"
#include "ListWindowForms.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qv {

// Two small arrow buttons beside an edit (a spin control of its own), named name.
QWidget* MakeUpDown(const QString& name, QToolButton*& up, QToolButton*& down, QWidget* parent);

class TDMQuvarn215;

// The list window's rows as the copy reads them.
class IAdrsCopyRows {
public:
    virtual ~IAdrsCopyRows() = default;
    virtual int RowCount() const = 0;
    virtual int SelCount() const = 0;
    virtual int FirstSelected() const = 0;  // -1 when none
    virtual int LastSelected() const = 0;   // -1 when none
    virtual bool IsSelected(int row) const = 0;
    virtual int RecNo(int row) const = 0;
};

// The range of row numbers (1-based) and its limits: 1 to the number of rows shown, or 0 to 0 when
// the list shows none.
struct TCopyRange {
    int low = 0, high = 0;
    int begin = 0, end = 0;

    // New limits for rowCount rows; begin and end become the limits.
    void SetLimits(int rowCount);
    // The stored bounds taken into the limits, as the window does when it opens.
    void Clamp(int storedBegin, int storedEnd);
    // A typed bound: false (nothing changes) for empty text, any character but 0-9, or a value
    // outside the limits. A new begin above end drags end along; a new end below begin drags begin.
    bool SetBegin(const std::string& text);
    bool SetEnd(const std::string& text);
    // Steps a bound by delta within the limits, dragging the other one as typing does.
    void StepBegin(int delta);
    void StepEnd(int delta);
    // End - Begin + 1, or 0 when Begin is 0.
    int Count() const { return begin == 0 ? 0 : end - begin + 1; }
};

// The rows to copy, as row indexes in the list's order. choice: 0 the selected rows, 1 the range,
// 2 every row shown.
std::vector<int> RowsToCopy(const IAdrsCopyRows& rows, int choice, const TCopyRange& range);
// How many rows RowsToCopy gives, without walking them.
int CopyCount(const IAdrsCopyRows& rows, int choice, const TCopyRange& range);

class TAddressCopy : public QWidget, public IDataRangeWindow {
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
    QRadioButton* rbList = nullptr;
    QRadioButton* rbRange = nullptr;
    QRadioButton* rbAll = nullptr;
    QLineEdit* edtRangeBegin = nullptr;
    QLineEdit* edtRangeEnd = nullptr;
    QWidget* udRangeBegin = nullptr;
    QWidget* udRangeEnd = nullptr;
    QLabel* lblRangeBegin = nullptr;
    QLabel* lblRangeEnd = nullptr;
    QLabel* lblDataCount = nullptr;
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
