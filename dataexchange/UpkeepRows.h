// The row loop the conversion tools share: every row of a table rewritten in one transaction of
// the table's own, so that a conversion lands whole or not at all.
#pragma once

#include <functional>

#include "platform/table/DateTime.h"

namespace qv {

namespace table {
class Table;
}

// Puts every row of the open table t (primary order) in edit mode and hands it to rewrite, which
// sets the fields it changes and answers whether it changed any. A changed row gets
// UpdDateTime = now when stamp and is posted; a row the table's field checks refuse keeps its
// values and is not counted; any other failure (or the engine ending the transaction itself)
// rolls the whole table back and throws. step is called once per row. Answers the changed rows.
int RewriteRowsInTransaction(table::Table& t, const std::function<bool(table::Table&)>& rewrite, bool stamp,
                             TDateTime now, const std::function<void()>& step);

}  // namespace qv
