// The items a batch change of the list's selection can set, which the batch change dialog, its run
// and an open entry editor (IEntryEditor::ApplyBatchChange) speak of alike.
#pragma once

#include <array>

namespace qv {

// The items, in the order they are applied and handed to an open entry editor.
enum TBatchItem : int {
    kBatchGroup = 0,
    kBatchCodes,
    kBatchPrivCorp,
    kBatchIgnoreName,
    kBatchPrintTarget,
    kBatchSender,
    kBatchKeyword1,  // .. kBatchKeyword1 + 7
    kBatchSymbolMark = kBatchKeyword1 + 8,
    kBatchSymbolColor,
    kBatchItemCount
};
static_assert(kBatchItemCount == 16);

using TBatchFlags = std::array<bool, kBatchItemCount>;

}  // namespace qv
