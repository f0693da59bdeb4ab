// "名称一覧": the name-and-address search's pick of one search name from Category.DB, browsed by
// kana row, by the user's own names or by the last 20 chosen, with the upkeep of the table
// (register, change, remove). The rules are in SearchNames.h.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/SearchNames.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeView;
class QWidget;

namespace qv {

class TNameListModel;

class TCategoryList : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 21;

    // category: the table to use; by default the data module's, opened for the dialog's life.
    explicit TCategoryList(QWidget* owner, table::Table* category = nullptr);
    ~TCategoryList() override;

    // After OK: the chosen name (CP932).
    std::string GetSelectedName() const { return chosen_; }

    // The commands, callable without a screen.
    void SetKind(int kind);
    int Kind() const { return kind_; }
    const std::vector<TNameRow>& Rows() const;
    void SelectRows(const std::vector<int>& rows);
    std::vector<int> SelectedRows() const;
    void EntryClick();   // 登録
    void ChangeClick();  // 変更
    void DeleteClick();
    void ChooseClick();
    void TogglePanel();
    bool PanelShown() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Reload(const std::optional<TNameEdit>& select = std::nullopt);
    void SelectionChanged();
    void Store(bool change);
    void FocusEmpty();
    int Tell(const char* utf8, unsigned icon);

    table::Table* table_ = nullptr;
    bool ownOpen_ = false;
    int kind_ = kNameKindHistory;
    std::string chosen_;
    std::unique_ptr<TNameListModel> model_;

    QComboBox* cbxKind = nullptr;
    QTreeView* lvName = nullptr;
    QWidget* pnlEdit = nullptr;
    QLineEdit *edtKana = nullptr, *edtKanji = nullptr;
    QCheckBox* chkOriginal = nullptr;
    QPushButton *btnEntry = nullptr, *btnChange = nullptr, *btnDelete = nullptr, *btnPanel = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;
};

}  // namespace qv
