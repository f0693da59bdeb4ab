/*
 * Runs the chosen entries through the table's bulk delete, reports which of them went, and
 * supplies the cursor, caption and cancel settings for showing that work.
 */
#include "app/books/DeleteEntries.h"

#include <algorithm>

#include "platform/AppInfo.h"
#include "platform/QtText.h"

namespace qv {

TDeleteResult DeleteEntries(table::Table& adrs, const std::vector<std::int32_t>& recNos,
                            const table::Table::DeleteProgress& progress) {
    TDeleteResult result;
    const auto gone = adrs.DeleteKeys(std::vector<std::int64_t>(recNos.begin(), recNos.end()), progress);
    if (!gone) {
        result.Cancelled = true;
        return result;
    }
    // Walking recNos rather than gone keeps the order asked for: 7, 3, 5 with 3 and 7 gone gives
    // 7, 3. The binary search needs gone in ascending order.
    for (std::int32_t recNo : recNos)
        if (std::binary_search(gone->begin(), gone->end(), std::int64_t{recNo})) result.Deleted.push_back(recNo);
    return result;
}

TLongWork::Options DeleteWorkOptions() {
    TLongWork::Options options;
    options.Times.WaitCursorAfter = std::chrono::seconds(0);
    options.Times.ProgressAfter = std::chrono::milliseconds(500);
    options.Caption = FromCp932(kProductTitle);
    options.Label = QString::fromUtf8("選択したデータを削除しています...");
    options.CanCancel = true;
    return options;
}

}  // namespace qv
