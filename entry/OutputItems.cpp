/*
 * Turns two stored comma lists into an ordered item array and back, and changes that order for a
 * dialog. ReadOutputItems pairs the stored numbers with table rows and falls back to the whole
 * table when the list does not fit; the two list functions write the array out again.
 * OutputItemOrder works on its own copy, so its changes reach the settings only when a caller
 * stores what Items() returns.
 */
#include "entry/OutputItems.h"

#include <algorithm>
#include <charconv>

#include "app/books/DBInfo.h"

namespace qv {
namespace {

// The parts are views into s and live no longer than its text. Empty parts are kept: an empty
// string gives one empty part, "1,,2" gives three.
std::vector<std::string_view> SplitCommas(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = s.find(',');
        parts.push_back(s.substr(0, comma));
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return parts;
}

bool ToInt(std::string_view s, int& value) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // from_chars may stop early, as at the x of "12x", so the end is compared too.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

template <class Items>
std::vector<int> Numbers(const Items& table) {
    std::vector<int> numbers;
    for (const auto& row : table) {
        int n = 0;
        numbers.push_back(ToInt(row.No, n) ? n : static_cast<int>(numbers.size()));
    }
    return numbers;
}

}  // namespace

// A list with an entry that is not a number is treated as a missing one: the table order, all
// output, is what a user who never chose anything sees.
TOutputItems ReadOutputItems(std::string_view indexList, std::string_view flagList,
                             const std::vector<int>& tableNumbers) {
    const std::size_t n = tableNumbers.size();
    TOutputItems items;
    const std::vector<std::string_view> numbers = SplitCommas(indexList);
    bool valid = numbers.size() == n;
    for (std::size_t i = 0; valid && i < n; ++i) {
        TOutputItem item;
        valid = ToInt(numbers[i], item.Number);
        const auto row = std::find(tableNumbers.begin(), tableNumbers.end(), item.Number);
        // With table numbers 1,2,3 a stored "3,1,2" gives the Index values 2,0,1.
        item.Index = row == tableNumbers.end() ? 0 : static_cast<int>(row - tableNumbers.begin());
        item.Output = true;
        items.push_back(item);
    }
    if (!valid) {
        items.clear();
        for (std::size_t i = 0; i < n; ++i) items.push_back({tableNumbers[i], static_cast<int>(i), true});
        return items;
    }
    const std::vector<std::string_view> flags = SplitCommas(flagList);
    if (flags.size() == n)
        for (std::size_t i = 0; i < n; ++i) items[i].Output = flags[i] == "1";
    return items;
}

std::string OutputItemIndexList(const TOutputItems& items) {
    std::string s;
    for (const TOutputItem& item : items) s += (s.empty() ? "" : ",") + std::to_string(item.Number);
    return s;
}

std::string OutputItemFlagList(const TOutputItems& items) {
    std::string s;
    for (const TOutputItem& item : items) {
        if (!s.empty()) s += ',';
        s += item.Output ? '1' : '0';
    }
    return s;
}

std::vector<int> SearchExportNumbers() { return Numbers(SearchExportItems()); }
std::vector<int> AdrsExportNumbers() { return Numbers(AdrsExportItems()); }

int OutputItemOrder::MoveTo(int row, int to) {
    if (row < 0 || row >= Count()) return row;
    // The guard above makes Count() at least 1, as clamp needs; MoveUp on row 0 asks for -1 and
    // stays.
    to = std::clamp(to, 0, Count() - 1);
    if (to == row) return row;
    const TOutputItem item = items_[static_cast<std::size_t>(row)];
    items_.erase(items_.begin() + row);
    // The target counts after the erase: moving row 0 of A B C D to 2 leaves B C D, then B C A D.
    items_.insert(items_.begin() + to, item);
    return to;
}

void OutputItemOrder::SetChecked(int row, bool on) {
    if (row >= 0 && row < Count()) items_[static_cast<std::size_t>(row)].Output = on;
}

void OutputItemOrder::CheckAll() {
    for (TOutputItem& item : items_) item.Output = true;
}

void OutputItemOrder::RestoreOrder() {
    // Stable, so items that share Index 0 for want of a table row keep their present order.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TOutputItem& a, const TOutputItem& b) { return a.Index < b.Index; });
}

bool OutputItemOrder::AnyChecked() const {
    return std::any_of(items_.begin(), items_.end(), [](const TOutputItem& i) { return i.Output; });
}

}  // namespace qv
