// The design the two item selection dialogs share ("出力項目の設定" of the search-result output and
// "コピーする項目の設定" of the entry editor's copy): a checked list of the items in their order,
// buttons that move the focused item, check all and restore the table order, and OK refused while
// nothing is checked. The dialog works on its own copy of the opener's array.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "entry/OutputItems.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

class TItemSelectDialog : public QDialog {
    Q_OBJECT
public:
    // captions: the caption of each table row (CP932), by Index. checkAllCaption: すべて出力 or
    // すべてコピー; noneMessage: the message (UTF-8) of an OK with nothing checked.
    TItemSelectDialog(QWidget* owner, const char* caption, int helpContext, std::vector<std::string> captions,
                      const char* checkAllCaption, const char* noneMessage);

    // The list shows items, the first row focused and selected.
    void SetItemList(const TOutputItems& items);
    // The array in the order shown, with the checks of the list.
    const TOutputItems& ItemList() const { return order_.Items(); }

    // The buttons' work, on the focused row.
    void MoveClick(int tag);  // 0 最上段, 1 上, 2 下, 3 最下段
    void CheckAllClick();
    void RestoreClick();
    // OK: refused (with its message) while nothing is checked.
    void OkClick();

    QListWidget* lvItem = nullptr;
    QToolButton *sbtnTop = nullptr, *sbtnUp = nullptr, *sbtnDown = nullptr, *sbtnBottom = nullptr;
    QPushButton *btnAllCheck = nullptr, *btnResort = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter in from moves the focus to to, without a beep and without closing the dialog.
    void AddEnterStep(QWidget* from, QWidget* to);
    // For the copy dialog's option, on a row of its own below the list and the buttons beside it.
    QVBoxLayout* OptionArea() const { return options_; }

private:
    void Fill(int focusRow);
    void TakeChecks();

    std::vector<std::string> captions_;
    const char* noneMessage_;
    OutputItemOrder order_{{}};
    QVBoxLayout* options_ = nullptr;
    bool filling_ = false;
    std::vector<std::pair<QObject*, QWidget*>> enterSteps_;
};

}  // namespace qv
