// "対象除外選択": for the current search name, the names searched together with it (targets) and
// the names left out of its results (exclusions), each chosen from candidates; and "項目の作成"
// (TOriginalEdit), the user's own target or exclusion items. The rules are in SearchNames.h.
#pragma once

#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "search/SearchNames.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

// The three tables the dialogs work on; by default the data module's (which the name-and-address
// search keeps open).
struct TSearchNameTables {
    table::Table* Target = nullptr;
    table::Table* Exception = nullptr;
    table::Table* Original = nullptr;
    static TSearchNameTables Program();
};

class TTargetException : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 22;
    // The four lists: the target pair, then the exclusion pair.
    enum List { Targets = 0, TargetCandidates = 1, Exclusions = 2, ExclusionCandidates = 3 };

    explicit TTargetException(QWidget* owner, TSearchNameTables tables = TSearchNameTables::Program());

    void SetSearchName(const std::string& name);
    // 設定 succeeded, or the item creator changed the user's items.
    bool Changed() const { return changed_; }

    const std::vector<TKeyedName>& Names(List list) const { return lists_[list]; }
    // Moves the selected entry of list into its partner (追加 from a candidate list, 削除 from a
    // chosen one); all: every entry.
    void Move(List from, bool all = false);
    void Select(List list, int row);
    int Selected(List list) const;
    void SetClick();
    // 項目の作成 of the target (0) or exclusion (1) group; runner shows the creator (tests).
    void OriginalClick(int kind);
    // The item creator deleted the user's item name of kind: its first entry leaves both lists.
    void ForgetItem(int kind, const std::string& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void Show(List list, int selected);
    void UpdateButtons();
    static List PartnerOf(List list) { return static_cast<List>(list ^ 1); }

    TSearchNameTables tables_;
    std::string searchName_;
    std::array<std::vector<TKeyedName>, 4> lists_;
    bool changed_ = false;

    QLineEdit* edtSearchName = nullptr;
    std::array<QListWidget*, 4> lbx{};
    // 追加, 削除, すべて追加, すべて削除 of each group: [group][0..3].
    std::array<std::array<QPushButton*, 4>, 2> btnMove{};
    std::array<QPushButton*, 2> btnOriginal{};
    QPushButton *btnSet = nullptr, *btnCancel = nullptr;
};

class TOriginalEdit : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 23;

    // opener: the choice dialog whose lists lose the deleted items (may be null).
    TOriginalEdit(QWidget* owner, TSearchNameTables tables, TTargetException* opener = nullptr);

    void SetItemKind(int kind);
    void SetSearchName(const std::string& name);
    bool Changed() const { return changed_; }

    std::vector<std::string> Items() const { return items_; }
    void SelectItems(const std::vector<int>& rows);
    void EntryClick();
    void DeleteClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reload();
    void Refuse(const char* utf8);

    TSearchNameTables tables_;
    TTargetException* opener_;
    int kind_ = 0;
    std::string searchName_;
    std::vector<std::string> items_;
    bool changed_ = false;

    QLineEdit* edtItem = nullptr;
    QListWidget* lbxItem = nullptr;
    QPushButton *btnEntry = nullptr, *btnDelete = nullptr, *btnClose = nullptr;

    friend class TTargetException;
};

}  // namespace qv
