// "絞り込み": the dialog in which the user builds the address list's narrow-down condition (NarrowDown.h),
// one item in the simple view, up to ten joined items in the advanced view, with named patterns
// kept in Search.ptn of the data folder.
//
// Settings: Quvarn215.ini, section ADRS SCH, key ViewType (0 simple, 1 advanced; default 0), read
// when the dialog is made and written when it goes, also after キャンセル.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "app/listwindow/ListWindowTools.h"
#include "app/books/NarrowDown.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace qv {

class TDMQuvarn215;

class TAddressSearch : public QDialog, public INarrowDownDialog {
    Q_OBJECT
public:
    static constexpr int kHelpSimple = 46;
    static constexpr int kHelpAdvanced = 47;
    static constexpr int kMaxItems = 10;
    static constexpr int kFirstYear = 2016;  // the year lists run from here down to kLastYear
    static constexpr int kLastYear = 1995;

    // dm gives the drop-downs of earlier inputs (none without it).
    explicit TAddressSearch(QWidget* owner = nullptr, TDMQuvarn215* dm = nullptr);
    // Writes ViewType.
    ~TAddressSearch() override;

    // Before showing: the list window's condition.
    void SetCondition(const TNarrowDownCondition& condition) override;
    // After OK: the items of the list in their order, and the combine mode.
    void GetCondition(TNarrowDownCondition& condition) const override;

    int ViewType() const { return viewType_; }
    int HelpContext() const { return viewType_ == 0 ? kHelpSimple : kHelpAdvanced; }
    const std::vector<TNarrowDownItem>& Items() const { return items_; }
    const std::vector<TNarrowDownPattern>& Patterns() const { return patterns_; }

    // ---- the dialog's commands, callable without a screen ----

    // "高度な設定方法に切り替える" / "通常の設定方法に戻す".
    void btnChangeViewClick();
    // The item list changed to its current row: prepares the editor unless it shows that row already.
    void cbxItemChange();
    // The item the editor holds.
    TNarrowDownItem BuildItem() const;
    // False (said, focus on the text) when the text the editor holds has a character the book's
    // CP932 lacks: a condition with it would look for "?".
    bool ContentSearchable();
    // Loads a condition item into the editor.
    void ShowItem(const TNarrowDownItem& item);
    void bbtnAddClick();
    void bbtnUpdateClick();
    void bbtnDeleteClick();
    void bbtnClearClick();
    // Double click on a row of the condition list.
    void lvConditionDblClick(int row);
    void UpdateButtons();
    void btnViewClick();   // "絞り込む"
    void btnClearClick();  // "絞り込みの解除"
    void bbtnViewPatternClick();
    void bbtnSavePatternClick();
    void bbtnDeletePatternClick();
    void FillPatternList();

    // The three texts of a condition row: caption (as the item list shows it), value, condition.
    struct RowTexts {
        QString caption, value, condition;
    };
    RowTexts ConditionRowTexts(const TNarrowDownItem& item) const;

    // ---- controls (object names as the program names them) ----

    QWidget* pnlPattern = nullptr;
    QComboBox* cbxPattern = nullptr;
    QPushButton* bbtnViewPattern = nullptr;
    QPushButton* bbtnSavePattern = nullptr;
    QPushButton* bbtnDeletePattern = nullptr;

    QGroupBox* gbxItem = nullptr;
    QComboBox* cbxItem = nullptr;
    QLineEdit* edtContent = nullptr;
    QLineEdit* edtContentTnt = nullptr;
    QComboBox* cbxContentRW = nullptr;
    QComboBox* cbxContentRO = nullptr;
    QWidget* pnlContentPubDate = nullptr;
    QComboBox* cbxPubFromYear = nullptr;
    QComboBox* cbxPubFromMonth = nullptr;
    QComboBox* cbxPubToYear = nullptr;
    QComboBox* cbxPubToMonth = nullptr;
    QLabel* lblCondition = nullptr;
    QComboBox* cbxCondition = nullptr;
    QCheckBox* chkNotCondition = nullptr;

    QWidget* pnlCondition = nullptr;
    QTreeWidget* lvCondition = nullptr;
    QPushButton* bbtnAdd = nullptr;
    QPushButton* bbtnUpdate = nullptr;
    QPushButton* bbtnDelete = nullptr;
    QPushButton* bbtnClear = nullptr;
    QWidget* pnlKind = nullptr;
    QRadioButton* rbAnd = nullptr;
    QRadioButton* rbOr = nullptr;

    QWidget* pnlButtons = nullptr;
    QPushButton* btnView = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnChangeView = nullptr;
    QPushButton* btnClear = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ApplyViewType();
    void PrepareEditor(int row);
    void SetRowTexts(int row, const TNarrowDownItem& item);
    void AppendItem(const TNarrowDownItem& item);
    std::vector<int> SelectedRows() const;
    // The selected rows that Update and Delete work on; none when the list is empty (the focus
    // goes to the item) or nothing in it is selected (the focus goes to the list).
    std::vector<int> RowsToChange();
    void SelectOnly(int row);
    std::string PatternName() const;
    int FindPattern(const std::string& name) const;
    void LoadCondition(const TNarrowDownCondition& condition);
    void Tell(const char* utf8);
    void PaintChecks();
    void SaveViewType();

    TDMQuvarn215* dm_;
    QWidget* owner_;
    int viewType_ = 0;
    int readViewType_ = 0;
    int lastRow_ = -1;  // the item row the editor was last prepared for
    std::vector<TNarrowDownItem> items_;
    std::vector<TNarrowDownPattern> patterns_;
};

}  // namespace qv
