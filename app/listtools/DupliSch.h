// "重複データの表示": the choice of the one or two items whose duplicates the address list shows
// instead of its ordinary rows. The rows themselves come from DupliData.h.
#pragma once

#include <QDialog>

#include <array>

#include "app/listwindow/ListWindowTools.h"

class QComboBox;
class QPushButton;

namespace qv {

class TDuplicateSearch : public QDialog, public IDuplicateDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 49;

    explicit TDuplicateSearch(QWidget* parent = nullptr);

    // Before showing: the list window's DupliItems (first 0 = the display is off, else item 1-4;
    // second 0 = no second item, else 1-4).
    void SetCondition(const std::array<int, 2>& items) override;
    // After OK: the chosen items, or 0 and 0 after "重複データ表示の解除".
    std::array<int, 2> GetCondition() const override;

    // The dialog's commands, callable without a screen.
    void btnViewClick();
    void btnClearClick();

    QComboBox* cbxItem1 = nullptr;
    QComboBox* cbxItem2 = nullptr;
    QPushButton* btnView = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<int, 2> remembered_{0, 0};
    bool cleared_ = false;
};

}  // namespace qv
