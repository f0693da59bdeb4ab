// The name pop-up: a small window without frame under a name field while its reading is composed,
// listing the surnames or given names that Tessaly.so knows for the reading (readings in the first
// column, up to five written forms beside each). It never takes the focus: the user keeps typing
// in the field, moves in the list with the keys the field hands on, and picks with a double-click
// or Enter. One pop-up exists at a time (TntNameDic); it goes away when closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "dictionaries/NMDEdit.h"
#include "dictionaries/TessalyBinding.h"

class QLabel;
class QRadioButton;
class QTableWidget;
class QTimer;
class QToolButton;

namespace qv {

class TTntNMDEdit;

class TTntNameDic : public QWidget {
    Q_OBJECT
public:
    explicit TTntNameDic(QWidget* owner);
    ~TTntNameDic() override;

    QColor CheckedColor;  // the caption colour of the kind shown
    std::string SelectedName;  // the written form picked (CP932)
    std::string Reading;       // the reading searched; after a pick, the picked name's (CP932)
    std::uint8_t Kind() const { return kind_; }
    bool NoCandidates() const { return noCandidates_; }

    // The folders of Tessaly.so and of its data; both the program folder until set.
    void SetPaths(const std::string& dllFolder, const std::string& dicFolder);
    // Once, before the first use: loads the library (silently nothing when it cannot).
    void Setup();
    // The library's count for value; 0 when there is no library.
    int CountNames(const std::string& value, TNameDicKind kind);
    // Lists count names of Reading; a failing library closes the pop-up.
    void ShowNames(int count);
    void SetKind(int kind);
    // A key the field hands on (Windows key codes); true when the list used it.
    bool HandleKey(std::uint32_t key);
    // Places the pop-up under field, on the screen.
    void PlaceUnder(const QWidget* field);

    // The cell selected (-1, -1: none) and its text.
    int SelectedRow() const { return row_; }
    int SelectedColumn() const { return col_; }
    QString CellText(int row, int column) const;

    // The field the pop-up serves (the original passed its tag).
    QPointer<QLineEdit> Field;

    QTableWidget* sgNameList;
    QRadioButton* rbLineage;
    QRadioButton* rbFirst;
    QTimer* tmrActive;

signals:
    // A name was picked: the owner reads SelectedName, Reading and Kind. Always queued.
    void NameDicSelect();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ChangeKindByUser(int kind);
    void Highlight(int tag);
    void Select(int row, int column);
    void Deselect();
    void FitColumns();
    void MoveToRow(int row);
    void Pick(int row, int column);
    int VisibleRows() const;
    bool GridMouse(QEvent* event);
    bool RadioMouse(QRadioButton* button, QEvent* event);
    void CheckActive();

    TTessalyBinding library_;
    std::string dllFolder_, dicFolder_;
    std::uint8_t kind_ = 0;
    int lastColumn_ = 1;
    bool noCandidates_ = false;
    int highlighted_ = 0;
    int row_ = -1, col_ = -1;
    QLabel* lblKind_;
    QToolButton* btnClose_;
};

// The one pop-up, while it exists.
extern QPointer<TTntNameDic> TntNameDic;

// What a form does for its name fields (entry editor, sender editor, QR-code settings): the field's
// request to show or hide candidates, and the keys the field hands on. The pick goes back into
// the field with InsertDicName.
void NameDicConvertNeed(TTntNMDEdit* field, TNameDicKind kind, bool show, const std::string& value);
bool NameDicKeyDown(std::uint32_t key);
// Connects a field's events to the two above.
void ConnectNameDic(TTntNMDEdit* field);

}  // namespace qv
