// The row index of the open book: which entries the address list shows (RecNos in display order),
// the navigation position, and the selection cache that the other windows read for every row. The
// list control is reached through IRowView only, so the index works and is tested without a screen.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/books/BlockMemory.h"
#include "app/books/NarrowDown.h"

namespace qv {

class TBookCopy;

// The list control as the row index uses it. Selection changes that SetRowSelected causes come
// back through TRowIndex::SelectItemChanged / StateRangeChanged, as the user's do.
class IRowView {
public:
    virtual ~IRowView() = default;
    // Empties the list and gives it count rows, none selected or focused.
    virtual void ResetRows(int count) = 0;
    virtual int SelectedCount() const = 0;
    virtual int FocusedRow() const = 0;  // -1 none
    virtual void SetRowSelected(int row, bool selected) = 0;
    virtual void FocusRow(int row) = 0;
    virtual void ScrollIntoView(int row) = 0;
};

// What decides the shown rows.
struct TRowQuery {
    int ViewGroup = 0;
    int SortType = 0;
    bool SortDir = true;  // ascending
    const TNarrowDownCondition* NarrowDown = nullptr;
    bool DisableSearch = false;  // narrowing down and the duplicate display switched off
    int DupliItem1 = 0;          // 0: duplicate display off
    int DupliItem2 = 0;
};

class TRowIndex {
public:
    explicit TRowIndex(IRowView* view = nullptr) : view_(view) {}
    void SetView(IRowView* view) { view_ = view; }

    // --- Building ---
    // The RecNo that a rebuild keeps current: Rows[CurrentIndex], else -1.
    std::int32_t CurrentRecNo() const;
    // Fills the rows from the copy: the duplicate display when DupliItem1 > 0 and the search is not
    // disabled, else the entries that the group choice and condition accept in the sort order.
    // CurrentIndex becomes the row of keepRecNo (-1 when not shown); the selection cache is
    // cleared and the view gets the new row count. When the table cannot be read, the error
    // passes to the caller and the list is left without rows.
    void Rebuild(TBookCopy& copy, const TRowQuery& query, std::int32_t keepRecNo);
    // No rows (a book that could not be opened).
    void Clear();

    // --- Rows ---
    const TBlockVector<std::int32_t>& Rows() const { return rows_; }
    int GetRecordCount() const { return static_cast<int>(rows_.size()); }
    std::int32_t GetRecNo(int index) const;  // -1 outside the rows
    int IndexOfRecNo(std::int32_t recNo) const;  // -1 when not shown or negative

    int CurrentIndex = -1;  // the row last read; -1 none
    bool IsFirst() const;
    bool IsLast() const;
    void SetCurrentIndex(int index);  // -1..last row, else nothing

    // --- Selection ---
    bool IsSelected(int index) const;
    void SetSelected(int index, bool select);  // selecting also focuses
    void SelectRow(int index, bool exclusive, bool makeVisible);
    int GetSelCount() const;  // as the list control counts them
    int GetFocusedIndex() const;
    int GetSelectedIndex() const;
    int GetLastSelectedIndex() const;

    // The list control's selection events: one row (-1: every row changed), or a range.
    void SelectItemChanged(int row, bool selected);
    void StateRangeChanged(int start, int end, bool selected);

    // The first selected row last announced to the print editors; -1 at first and whenever the list
    // is empty.
    int LastSelAnnounced = -1;
    // After every selection event: the selection changed (hasSelection: at least one row is
    // selected), and, when it differs from the last announced one, the new first selected row.
    std::function<void(bool hasSelection)> OnSelectionChanged;
    std::function<void(int firstSelected)> OnFirstSelectedChanged;

private:
    void Build(TBookCopy& copy, const TRowQuery& query, std::int32_t keepRecNo);
    void AfterSelectionEvent();

    IRowView* view_;
    TBlockVector<std::int32_t> rows_;
    std::vector<bool> selected_;
};

}  // namespace qv
