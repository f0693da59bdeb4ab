// The narrow-down dialog's condition list (adding, changing and deleting its rows) and its saved
// patterns.
#include "app/listtools/AdrsSch.h"

#include <algorithm>
#include <filesystem>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "app/shared/FieldText.h"
#include "platform/MessageBoxService.h"
#include "app/books/NarrowDown.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

using text::Sjis;

// Takes the three texts from ConditionRowTexts and puts them in an existing row. The row must be
// there already, because topLevelItem returns null for any other number; AppendItem therefore
// creates the line before it calls this.
void TAddressSearch::SetRowTexts(int row, const TNarrowDownItem& item) {
    const RowTexts t = ConditionRowTexts(item);
    QTreeWidgetItem* line = lvCondition->topLevelItem(row);
    line->setText(0, t.caption);
    line->setText(1, t.value);
    line->setText(2, t.condition);
}

// Keeps items_ and lvCondition in step: row n of the list shows items_[n], and the selection,
// update and delete code relies on that. Neither the limit of ten nor duplicates are checked here;
// bbtnAddClick does that.
void TAddressSearch::AppendItem(const TNarrowDownItem& item) {
    items_.push_back(item);
    // Constructing the line with the tree as parent appends it and gives it to the tree, so its
    // row is the count minus one.
    new QTreeWidgetItem(lvCondition);
    SetRowTexts(lvCondition->topLevelItemCount() - 1, item);
}

// Walks the rows from the top, so the numbers come out ascending. bbtnDeleteClick needs that order
// to delete from the back, and front() is the uppermost selected row.
std::vector<int> TAddressSearch::SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < lvCondition->topLevelItemCount(); ++i)
        if (lvCondition->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

void TAddressSearch::SelectOnly(int row) {
    QTreeWidgetItem* line = lvCondition->topLevelItem(row);
    lvCondition->clearSelection();
    lvCondition->setCurrentItem(line, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvCondition->scrollToItem(line);
}

// Replaces the whole list and the combine mode. The editor is left alone; callers load the first
// item into it themselves.
void TAddressSearch::LoadCondition(const TNarrowDownCondition& condition) {
    items_.clear();
    lvCondition->clear();
    for (const auto& item : condition.Items) AppendItem(item);
    (condition.AndAll ? rbAnd : rbOr)->setChecked(true);
    UpdateButtons();
}

void TAddressSearch::SetCondition(const TNarrowDownCondition& condition) {
    LoadCondition(condition);
    // UpdateButtons does not touch btnClear, so its state is set here from the condition that came
    // in: with no items there is nothing to lift.
    btnClear->setEnabled(!items_.empty());
    if (!items_.empty()) ShowItem(items_.front());
}

void TAddressSearch::GetCondition(TNarrowDownCondition& condition) const {
    condition.Items = items_;
    condition.AndAll = rbAnd->isChecked();
}

void TAddressSearch::bbtnAddClick() {
    if (static_cast<int>(items_.size()) < kMaxItems) {
        // Leaves before the lines at the end, since moving the focus to the list would take it
        // away from the text to be mended.
        if (!ContentSearchable()) return;
        const TNarrowDownItem item = BuildItem();
        // An item equal to one already listed is not added again, and no message is shown.
        if (std::find(items_.begin(), items_.end(), item) == items_.end()) {
            AppendItem(item);
            SelectOnly(static_cast<int>(items_.size()) - 1);
        }
    }
    UpdateButtons();
    if (viewType_ == 1) lvCondition->setFocus();
}

std::vector<int> TAddressSearch::RowsToChange() {
    if (items_.empty()) {
        cbxItem->setFocus();
        return {};
    }
    std::vector<int> selected = SelectedRows();
    if (selected.empty()) lvCondition->setFocus();
    return selected;
}

void TAddressSearch::bbtnUpdateClick() {
    const std::vector<int> selected = RowsToChange();
    if (selected.empty() || !ContentSearchable()) return;
    const TNarrowDownItem item = BuildItem();
    // The search covers the row being changed too, so an update that alters nothing also ends
    // here.
    if (std::find(items_.begin(), items_.end(), item) != items_.end()) return;
    // bbtnUpdate is enabled for exactly one selected row; if this is called with more, the
    // uppermost one is changed.
    const int row = selected.front();
    items_[static_cast<std::size_t>(row)] = item;
    SetRowTexts(row, item);
    lvCondition->scrollToItem(lvCondition->topLevelItem(row));
    UpdateButtons();
}

void TAddressSearch::bbtnDeleteClick() {
    const std::vector<int> selected = RowsToChange();
    if (selected.empty()) return;
    // Goes from the last row to the first so that the numbers still to come stay valid. With rows
    // 1 and 3 selected, 3 goes first and row 1 is still row 1.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        items_.erase(items_.begin() + *it);
        // takeTopLevelItem hands the line over to the caller, which has to delete it.
        delete lvCondition->takeTopLevelItem(*it);
    }
    if (!items_.empty()) {
        // Selects the row that moved up into the first gap, or the new last one. Deleting rows 2
        // and 3 of four leaves two, and min(2, 1) selects row 1.
        SelectOnly(std::min(selected.front(), static_cast<int>(items_.size()) - 1));
        lvCondition->setFocus();
    }
    UpdateButtons();
}

void TAddressSearch::bbtnClearClick() {
    items_.clear();
    lvCondition->clear();
    UpdateButtons();
}

void TAddressSearch::lvConditionDblClick(int row) {
    if (row < 0 || row >= static_cast<int>(items_.size())) return;
    ShowItem(items_[static_cast<std::size_t>(row)]);
}

// Has to run after each change of items_ or of the selection, as the states are worked out afresh
// from both. Update needs exactly one selected row, Delete at least one.
void TAddressSearch::UpdateButtons() {
    const int count = static_cast<int>(items_.size());
    const int selected = static_cast<int>(SelectedRows().size());
    bbtnSavePattern->setEnabled(count > 0);
    bbtnAdd->setEnabled(count < kMaxItems);
    bbtnUpdate->setEnabled(selected == 1);
    bbtnDelete->setEnabled(selected > 0);
    bbtnClear->setEnabled(count > 0);
}

void TAddressSearch::btnViewClick() {
    if (viewType_ == 0) {
        // A refused text keeps the dialog, and the condition it came with, for the user to mend it.
        if (!ContentSearchable()) return;
        // The simple view has no list of its own to offer, so the list is rebuilt from the editor:
        // emptied, then given the one item. In the advanced view the list goes out as it stands,
        // without what is still in the editor.
        bbtnClearClick();
        bbtnAddClick();
    }
    accept();
}

void TAddressSearch::btnClearClick() {
    // With the list empty, GetCondition returns no items after the accept.
    bbtnClearClick();
    accept();
}

// ---- patterns ----

void TAddressSearch::Tell(const char* utf8) {
    ShowMsgBoxPos(this, Sjis(utf8), kProductTitle, MB_OK | MB_ICONINFORMATION);
}

// The name as patterns are stored and compared: in CP932 and trimmed, so blanks typed around it do
// not make a different pattern.
std::string TAddressSearch::PatternName() const {
    return std::string(TrimBlanks(ToCp932(cbxPattern->currentText())));
}

// Compares the bytes exactly, so "abc" and "ABC" are two patterns. Returns -1 when there is none.
int TAddressSearch::FindPattern(const std::string& name) const {
    for (std::size_t i = 0; i < patterns_.size(); ++i)
        if (patterns_[i].Name == name) return static_cast<int>(i);
    return -1;
}

void TAddressSearch::bbtnViewPatternClick() {
    const std::string name = PatternName();
    if (name.empty()) {
        Tell("表示したいパターン名を入力してください  ");
        cbxPattern->setFocus();
        return;
    }
    const int index = FindPattern(name);
    if (index < 0) {
        Tell("指定したパターン名は保存されていません  ");
        return;
    }
    // An index into patterns_ is also the index in the combo box, because FillPatternList adds the
    // names in the same order.
    cbxPattern->setCurrentIndex(index);
    const TNarrowDownCondition condition = patterns_[static_cast<std::size_t>(index)].Condition;
    LoadCondition(condition);
    btnClear->setEnabled(!items_.empty());
    if (!items_.empty()) ShowItem(items_.front());
}

void TAddressSearch::bbtnSavePatternClick() {
    const std::string name = PatternName();
    if (name.empty()) {
        Tell("保存するにはパターン名を入力してください  ");
        cbxPattern->setFocus();
        return;
    }
    // FindPattern and the file work with the CP932 name, so a name that does not survive the
    // conversion must be refused before it is looked up or stored.
    if (!CheckCp932Field(this, cbxPattern->currentText(), "パターン名", true)) {
        cbxPattern->setFocus();
        return;
    }
    TNarrowDownCondition condition;
    // Saves the rows of the list and the combine mode; an item only in the editor is not part of
    // the pattern. An existing pattern of that name is overwritten without a question.
    GetCondition(condition);
    const int index = FindPattern(name);
    if (index >= 0) patterns_[static_cast<std::size_t>(index)].Condition = condition;
    else patterns_.push_back({name, condition});
    // A failed write has told the user; the patterns stay as the dialog now holds them.
    SavePatterns(std::filesystem::path(G().gDataPath) / kSearchPatternFile, patterns_);
    FillPatternList();
}

void TAddressSearch::bbtnDeletePatternClick() {
    const std::string name = PatternName();
    if (name.empty()) {
        Tell("削除したいパターン名を入力してください  ");
        cbxPattern->setFocus();
        return;
    }
    if (ShowMsgBoxPos(this, Sjis("選択しているパターンを削除します  \r\nよろしいですか？  "), kProductTitle,
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int index = FindPattern(name);
    if (index < 0) return;
    patterns_.erase(patterns_.begin() + index);
    SavePatterns(std::filesystem::path(G().gDataPath) / kSearchPatternFile, patterns_);
    FillPatternList();
    cbxPattern->setFocus();
}

void TAddressSearch::FillPatternList() {
    // Read before clear(), which empties the edit field as well.
    const std::string typed = PatternName();
    cbxPattern->clear();
    for (const auto& p : patterns_) cbxPattern->addItem(FromCp932(p.Name));
    const int index = typed.empty() ? -1 : FindPattern(typed);
    // Adding to an empty combo box makes the first entry current, so -1 is set explicitly when the
    // name is not found. After a save the name is found and stays; after a delete it is gone and
    // the field is emptied.
    cbxPattern->setCurrentIndex(index);
    if (index < 0) cbxPattern->setEditText(QString());
    bbtnViewPattern->setEnabled(!patterns_.empty());
    bbtnDeletePattern->setEnabled(!patterns_.empty());
}

}  // namespace qv
