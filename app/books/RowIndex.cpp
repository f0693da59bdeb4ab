/*
 * Turns a query over the book's copy into the RecNos the list shows, and keeps the current row and
 * a cache of the selected rows beside them. Rebuild and Clear replace the rows; after either one
 * the cache has as many entries as there are rows, so one check against the row count covers both.
 * A selection made here goes out to the view, whose event brings it back into the cache and on to
 * the callbacks; without a view the cache is changed directly.
 */
#include "app/books/RowIndex.h"

#include <algorithm>

#include "app/books/BookCopy.h"
#include "app/books/DupliData.h"

namespace qv {

std::int32_t TRowIndex::CurrentRecNo() const { return GetRecNo(CurrentIndex); }

void TRowIndex::Rebuild(TBookCopy& copy, const TRowQuery& query, std::int32_t keepRecNo) {
    try {
        Build(copy, query, keepRecNo);
    } catch (...) {
        // The table could not be read: no rows rather than rows the list no longer matches.
        Clear();
        throw;
    }
    // Sized before the view is reset, since selection events that come back from the view index
    // this cache.
    selected_.assign(rows_.size(), false);
    if (rows_.empty()) LastSelAnnounced = -1;
    if (view_) view_->ResetRows(GetRecordCount());
}

void TRowIndex::Build(TBookCopy& copy, const TRowQuery& query, std::int32_t keepRecNo) {
    CurrentIndex = -1;
    rows_.clear();
    if (query.DupliItem1 > 0 && !query.DisableSearch) {
        copy.Require(NeedsOfDupli(query.DupliItem1, query.DupliItem2));
        std::vector<TDupliData> records;
        records.reserve(copy.Size());
        for (std::size_t i = 0; i < copy.Size(); ++i)
            records.push_back(MakeDupliData(copy.At(i), query.DupliItem1, query.DupliItem2));
        TDupliRows built = BuildDuplicateList(std::move(records), query.ViewGroup, keepRecNo);
        rows_.assign(built.Rows.begin(), built.Rows.end());
        CurrentIndex = built.CurrentIndex;
    } else {
        TNarrowDownMatcher matcher(MakeNarrowDownContext(query.ViewGroup, query.NarrowDown, query.DisableSearch));
        const bool narrowing = query.NarrowDown && !query.DisableSearch;
        // The order holds row numbers of the copy, ascending, and serves both directions below.
        // Fields for a condition are asked for only when one is applied.
        const TBlockVector<std::uint32_t>& order =
            copy.Prepare(query.SortType, narrowing ? NeedsOf(*query.NarrowDown) : TFieldNeeds{});
        // The test runs over the copy in its own order, which reads its memory front to back; the
        // sort order would jump about in it from row to row. The whole list needs no test.
        std::vector<std::uint8_t> kept;
        // kept stays empty when every row is accepted, and take then skips the test.
        std::size_t keptCount = copy.Size();
        if (!matcher.AcceptsEvery()) {
            kept.resize(copy.Size());
            keptCount = 0;
            for (std::size_t row = 0; row < kept.size(); ++row) {
                kept[row] = matcher.Match(copy.At(row)) ? 1 : 0;
                keptCount += kept[row];
            }
        }
        rows_.reserve(keptCount);
        auto take = [&](std::uint32_t row) {
            if (!kept.empty() && !kept[row]) return;
            const std::int32_t recNo = copy.RecNoAt(row);
            // The row is pushed next, so the size is its index: with 4 rows taken it becomes row
            // 4.
            if (recNo == keepRecNo) CurrentIndex = static_cast<int>(rows_.size());
            rows_.push_back(recNo);
        };
        if (query.SortDir)
            std::for_each(order.begin(), order.end(), take);
        else
            std::for_each(order.rbegin(), order.rend(), take);
    }
}

void TRowIndex::Clear() {
    CurrentIndex = -1;
    rows_.clear();
    selected_.clear();
    LastSelAnnounced = -1;
    if (view_) view_->ResetRows(0);
}

std::int32_t TRowIndex::GetRecNo(int index) const {
    return index >= 0 && index < GetRecordCount() ? rows_[static_cast<std::size_t>(index)] : -1;
}

int TRowIndex::IndexOfRecNo(std::int32_t recNo) const {
    // A negative RecNo, such as GetRecNo gives outside the rows, is found nowhere.
    if (recNo < 0) return -1;
    const auto it = std::find(rows_.begin(), rows_.end(), recNo);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

// A current row of -1 counts as first, but as last only when there are no rows.
bool TRowIndex::IsFirst() const { return rows_.empty() || CurrentIndex <= 0; }

bool TRowIndex::IsLast() const { return rows_.empty() || CurrentIndex >= GetRecordCount() - 1; }

void TRowIndex::SetCurrentIndex(int index) {
    if (index >= -1 && index < GetRecordCount()) CurrentIndex = index;
}

bool TRowIndex::IsSelected(int index) const {
    return index >= 0 && index < GetRecordCount() && selected_[static_cast<std::size_t>(index)];
}

// With a view the cache is not written here: the view's event does it through SelectItemChanged.
// Without one that call is made directly, so the callbacks run then too.
void TRowIndex::SetSelected(int index, bool select) {
    if (index < 0 || index >= GetRecordCount()) return;
    if (!view_) {
        SelectItemChanged(index, select);
        return;
    }
    if (select) view_->FocusRow(index);
    view_->SetRowSelected(index, select);
}

void TRowIndex::SelectRow(int index, bool exclusive, bool makeVisible) {
    if (rows_.empty()) {
        LastSelAnnounced = -1;
        return;
    }
    // With 5 rows, index 9 selects row 4.
    index = std::clamp(index, 0, GetRecordCount() - 1);
    // From the last row up, until the control counts no selected row any more.
    if (exclusive && GetSelCount() > 0) {
        for (int i = GetRecordCount() - 1; i >= 0; --i) {
            if (!IsSelected(i)) continue;
            SetSelected(i, false);
            if (GetSelCount() == 0) break;
        }
    }
    SetSelected(index, true);
    if (makeVisible && view_) view_->ScrollIntoView(index);
}

int TRowIndex::GetSelCount() const {
    // The view's count leads where there is one; the cache is counted only without it.
    if (view_) return view_->SelectedCount();
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

int TRowIndex::GetFocusedIndex() const { return view_ ? view_->FocusedRow() : -1; }

int TRowIndex::GetSelectedIndex() const {
    const auto it = std::find(selected_.begin(), selected_.end(), true);
    return it == selected_.end() ? -1 : static_cast<int>(it - selected_.begin());
}

int TRowIndex::GetLastSelectedIndex() const {
    if (GetSelCount() == 0) return -1;
    for (int i = GetRecordCount() - 1; i >= 0; --i)
        if (IsSelected(i)) return i;
    return -1;
}

void TRowIndex::SelectItemChanged(int row, bool selected) {
    if (row < 0) {
        selected_.assign(rows_.size(), false);
    } else if (row < GetRecordCount()) {
        selected_[static_cast<std::size_t>(row)] = selected;
    }
    AfterSelectionEvent();
}

void TRowIndex::StateRangeChanged(int start, int end, bool selected) {
    // Clipped to the rows: with 5 of them, 3..9 marks 3 and 4, and a range wholly outside marks
    // none.
    start = std::max(start, 0);
    end = std::min(end, GetRecordCount() - 1);
    for (int i = start; i <= end; ++i) selected_[static_cast<std::size_t>(i)] = selected;
    AfterSelectionEvent();
}

// Selecting row 7 and then adding 3 announces both; adding 5 after that announces nothing, as 3 is
// still first. An emptied selection keeps the last announced row.
void TRowIndex::AfterSelectionEvent() {
    const bool any = GetSelCount() > 0;
    if (OnSelectionChanged) OnSelectionChanged(any);
    if (!any) return;
    const int first = GetSelectedIndex();
    if (first != LastSelAnnounced) {
        // Noted before the call, so a selection event raised inside it does not announce the same
        // row again.
        LastSelAnnounced = first;
        if (OnFirstSelectedChanged) OnFirstSelectedChanged(first);
    }
}

}  // namespace qv
