// "表示項目の設定": which of the address list's fifty columns are shown, and in which order. The
// dialog works on a copy of the list window's column slots; widths pass through unchanged.
#pragma once

#include <QDialog>

#include <span>
#include <vector>

#include "app/books/AdrsListDefs.h"
#include "app/listwindow/ListWindowTools.h"

class QListWidget;
class QPushButton;

namespace qv {

class THeaderSelect : public QDialog, public IColumnDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 42;

    explicit THeaderSelect(QWidget* parent = nullptr);

    // Before showing: the list window's slots in their order. Fills the list and selects its first row.
    void SetColumns(std::span<const TAdrsListColumn> columns) override;
    // After OK: every slot in the dialog's order, Visible as its row is checked. columns has the size
    // given to SetColumns.
    void GetColumns(std::span<TAdrsListColumn> columns) const override;

    // The dialog's commands, callable without a screen. toEnd: "最上段" / "最下段" (tag 1).
    void btnUpClick(bool toEnd);
    void btnDownClick(bool toEnd);
    void btnAllViewClick();
    void btnResetViewClick();
    void btnResetOrderClick();
    void btnOkClick();
    // Double click: toggles the check of the focused row.
    void ToggleFocusedRow();

    QListWidget* lvHeader = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    void FocusRow(int row);
    void SyncChecks();
    void MoveFocused(int to);

    std::vector<TAdrsListColumn> columns_;
    QPushButton* btnTop = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnBottom = nullptr;
    QPushButton* btnAllView = nullptr;
    QPushButton* btnResetView = nullptr;
    QPushButton* btnResetOrder = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The caption a slot shows in the dialog: the keyword name for the keyword columns, else the
// caption of its table row.
std::string HeaderCaption(const TAdrsListColumn& column);

}  // namespace qv
