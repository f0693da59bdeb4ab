// Deleting entries of the open book: the whole selection in one go, with progress that the user
// can cancel, which puts every entry back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/LongWork.h"
#include "platform/table/Table.h"

namespace qv {

struct TDeleteResult {
    bool Cancelled = false;
    // The RecNos of the entries that were deleted, in the order they were asked for; an entry
    // already gone is not among them. Empty when cancelled.
    std::vector<std::int32_t> Deleted;
};

// Deletes the entries of recNos from the address table, all or (on a table error, which passes
// to the caller, or a cancel) none.
TDeleteResult DeleteEntries(table::Table& adrs, const std::vector<std::int32_t>& recNos,
                            const table::Table::DeleteProgress& progress);

// The signs of life of a delete: the progress dialog, with キャンセル, once it has taken half a
// second.
TLongWork::Options DeleteWorkOptions();

}  // namespace qv
