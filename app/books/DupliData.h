// The duplicate display's rows: the entries whose chosen item, or pair of items, another entry of
// the shown group shares. Pure functions over the entries in primary (RecNo) order; the list
// window's row index calls them when its duplicate display is on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/books/EntryFields.h"

namespace qv {

// DupliItems values: 0 none (display off / no second item), then the four items.
enum : int {
    kDupliNone = 0,
    kDupliTel = 1,
    kDupliAddress = 2,
    kDupliCorp = 3,
    kDupliName = 4,
};

// "電話番号", "住所", "会社名", "名前" (CP932), for items 1..4.
const std::vector<std::string>& DupliItemNames();

struct TDupliData {
    std::int32_t RecNo = 0;
    std::int32_t Group = 0;
    std::string Key1;
    std::optional<std::string> Key2;  // only with a second item
};

// The entry's text of a duplicate item 1..4, untrimmed: the address is its four fields joined.
std::string DupliKey(const TEntryView& entry, int item);

// The fields that the keys of items 1..4 read.
TFieldNeeds NeedsOfDupli(int item1, int item2);

// One record of an entry for items (item1, item2); item2 0 gives no Key2.
TDupliData MakeDupliData(const TEntryView& entry, int item1, int item2);

// Stable sort: Key1, then Key2 (absent counts as empty), then, when a group is chosen in the list
// (viewGroup >= 1), Group; texts compare byte by byte. Equal records keep their order.
void SortDupliData(std::vector<TDupliData>& list, int viewGroup);

struct TDupliRows {
    std::vector<std::int32_t> Rows;  // RecNos in display order
    int CurrentIndex = -1;           // position of currentRecNo, -1 when not shown
};

// The shown rows from records sorted by SortDupliData: every run of two or more non-blank records
// of the chosen group with equal keys. A record is blank when Key1 is empty or, with a second item,
// both keys are.
TDupliRows ScanDuplicates(const std::vector<TDupliData>& sorted, int viewGroup, std::int32_t currentRecNo);

// The whole build from one record per entry in primary order: sort, then scan.
TDupliRows BuildDuplicateList(std::vector<TDupliData> records, int viewGroup, std::int32_t currentRecNo);

}  // namespace qv
