// What the text export and the mark-file export share: the record-choice panel "出力データの選択"
// (the list's selected rows, a range of its shown rows, or all of them, with the record count),
// the rows it visits, and the window's place in FILE EXPORT / MARK EXPORT.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QGroupBox>

#include "app/listwindow/ListWindowRows.h"
#include "app/shared/RecordRange.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace qv {

class TAddressList;

class TDataSelectPanel : public QGroupBox, public TRecordChoiceControls {
    Q_OBJECT
public:
    // countCaption: "出力データ件数：" or "出力対象件数：".
    TDataSelectPanel(std::unique_ptr<IAdrsCopyRows> rows, const char* countCaption, QWidget* parent);

    // At the window's creation: the stored choice and range taken into the list's bounds.
    void InitDataRange(int choice, int storedBegin, int storedEnd);
    // The list's rows or selection changed: new bounds (the whole list) when the row count changed,
    // then a recount.
    void UpdateDataRange();
    // Counts again with the list's current rows (when the window is activated and before an output,
    // as the list window does not report every change).
    void Recount();

    int Choice() const;
    const TCopyRange& Range() const { return range_; }
    int DataCount() const { return dataCount_; }
    // The list's row indexes the output visits, in order.
    std::vector<int> RowsToVisit() const { return RowsToCopy(*rows_, Choice(), range_); }
    const IAdrsCopyRows& Rows() const { return *rows_; }

    // Typed text of a range edit taken (or the previous value restored), and the arrow steps.
    void RangeEdited(QLineEdit* edit);
    void StepRange(QLineEdit* edit, int delta);

    // The controls are TRecordChoiceControls' (rbList ... lblDataCount).

signals:
    void CountChanged(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChoiceChanged();
    // The range's two edits, handled as the copy handles its own.
    TRangeEdits RangeEdits();
    void ShowRange();

    std::unique_ptr<IAdrsCopyRows> rows_;
    TCopyRange range_;
    int dataCount_ = 0;
};

// An export window activated while one of the program's modal dialogs is open brings that dialog
// forward instead. True when there was one.
bool BringModalDialogForward(const QWidget* window);

// The window's place: Left and Top of section (96-dpi units), by default centred on the screen.
void LoadExportPosition(QWidget* window, const char* section);
void SaveExportPosition(const QWidget* window, const char* section);

}  // namespace qv
