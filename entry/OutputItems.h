// The items of a text output: which items are written and in which order. The search-result
// output (15 items) and the entry editor's clipboard copy (73 items) keep such an array, store it
// as two comma lists in their settings and let the user change it in an item selection dialog.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TOutputItem {
    int Number = 0;       // as the settings store it (the item table's first column)
    int Index = 0;        // the item's row in the item table
    bool Output = false;  // written (checked)
};

using TOutputItems = std::vector<TOutputItem>;

// The array from the two stored lists. tableNumbers: the item table's numbers, row by row. When
// indexList is not exactly one number per table row, the array is the table in its order, every
// item output, and flagList is not read; otherwise a flag list of another length outputs all.
// An item's Index is the row whose number equals its Number (row 0 when none does).
TOutputItems ReadOutputItems(std::string_view indexList, std::string_view flagList,
                             const std::vector<int>& tableNumbers);
// The two lists to store: the numbers and the flags ("1"/"0"), each joined by ",".
std::string OutputItemIndexList(const TOutputItems& items);
std::string OutputItemFlagList(const TOutputItems& items);

// The numbers of the two item tables.
std::vector<int> SearchExportNumbers();
std::vector<int> AdrsExportNumbers();

// What the item selection dialogs do to their own copy of the array; the dialog's list shows it
// row by row. Moves of a row outside the array or to where it already is do nothing; each move
// answers the row the item is now in.
class OutputItemOrder {
public:
    explicit OutputItemOrder(TOutputItems items) : items_(std::move(items)) {}
    const TOutputItems& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }

    int MoveToTop(int row) { return MoveTo(row, 0); }
    int MoveUp(int row) { return MoveTo(row, row - 1); }
    int MoveDown(int row) { return MoveTo(row, row + 1); }
    int MoveToBottom(int row) { return MoveTo(row, Count() - 1); }
    void SetChecked(int row, bool on);
    void CheckAll();
    // Back to table order (by Index); every item keeps its check.
    void RestoreOrder();
    bool AnyChecked() const;

private:
    int MoveTo(int row, int to);
    TOutputItems items_;
};

}  // namespace qv
