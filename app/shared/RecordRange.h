// The record range of the copy and the export ("n 件目 ～ m 件目"), and which of the list's rows a
// choice of the selection, the range or every row gives, kept apart from the widgets; with the
// handling of the range's two edits that both windows share.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QRadioButton;
class QString;
class QToolButton;
class QWidget;

namespace qv {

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

// The range's two edits as both windows handle them: a typed bound taken (shown again either way,
// its text selected when taken), the arrow keys and the up-down buttons stepping a bound after what
// was typed is taken. recount runs after each change; trimTyped takes a bound with blanks around it.
struct TRangeEdits {
    TCopyRange& range;
    QLineEdit* begin;
    QLineEdit* end;
    std::function<void()> recount;
    bool trimTyped = false;

    void Show() const;
    // True when the edit's text became its bound.
    bool Take(QLineEdit* edit) const;
    void Step(QLineEdit* edit, int delta) const;
    // Up and Down step by 1, Page Up and Page Down by 10; false for any other key.
    bool StepKey(QLineEdit* edit, int key) const;
};

// Two small arrow buttons beside an edit (a spin control of its own), named name.
QWidget* MakeUpDown(const QString& name, QToolButton*& up, QToolButton*& down, QWidget* parent);

// The record choice's controls, as the copy and the export lay them out in their group box: the
// three choices (tags 0, 1, 2 in group), the range row (two edits of at most six characters with
// the input method closed, each with its up-down buttons, and the labels "件目 ～" and "件目") and
// the count after its caption.
struct TRecordChoiceControls {
    QButtonGroup* group = nullptr;
    QRadioButton *rbList = nullptr, *rbRange = nullptr, *rbAll = nullptr;
    QLineEdit *edtRangeBegin = nullptr, *edtRangeEnd = nullptr;
    QWidget *udRangeBegin = nullptr, *udRangeEnd = nullptr;
    QLabel *lblRangeBegin = nullptr, *lblRangeEnd = nullptr, *lblDataCount = nullptr;
};

// What the window does with the range row: owner filters the edits' keys, edited runs when an edit
// is left, step when an up-down button is pressed (by 1 or -1).
struct TRecordChoiceHandlers {
    QObject* owner;
    std::function<void(QLineEdit*)> edited;
    std::function<void(QLineEdit*, int)> step;
};

// Builds the controls into box (which takes a grid layout).
TRecordChoiceControls MakeRecordChoice(QGroupBox* box, const QString& countCaption, const TRecordChoiceHandlers& h);

}  // namespace qv
