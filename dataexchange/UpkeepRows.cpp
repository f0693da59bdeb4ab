/*
 * Walks a whole table inside one transaction, letting a callback edit each row, and then posts or
 * cancels that row. Every error that ends the loop reaches one outer handler, which cancels an
 * open edit and rolls back.
 */
#include "dataexchange/UpkeepRows.h"

#include <sqlite3.h>

#include <stdexcept>

#include "platform/table/Table.h"
#include "platform/table/TableError.h"

namespace qv {

namespace {

// The engine ended the transaction by itself: nothing of this table may be kept.
struct TransactionLost : std::runtime_error {
    TransactionLost() : std::runtime_error("transaction lost") {}
};

}  // namespace

int RewriteRowsInTransaction(table::Table& t, const std::function<bool(table::Table&)>& rewrite, bool stamp,
                             TDateTime now, const std::function<void()>& step) {
    t.SetIndexName("");
    if (t.RecordCount() == 0) return 0;
    int changed = 0;
    t.StartTransaction();
    try {
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            if (!rewrite(t)) {
                t.Cancel();
            } else {
                if (stamp) t.SetDateTime("UpdDateTime", now);
                try {
                    t.Post();
                    ++changed;
                } catch (const table::TableError& e) {
                    if (!table::IsFieldCheck(e)) throw;
                    t.Cancel();
                    // SQLite reports autocommit as on only when no transaction is open, so
                    // non-zero here means the refused post also ended the transaction and with it
                    // the earlier rows.
                    if (sqlite3_get_autocommit(t.Handle()) != 0) throw TransactionLost();
                }
            }
            if (step) step();
        }
        t.Commit();
    } catch (...) {
        // Errors of this clean-up are swallowed so that the caller gets the one that started it.
        try {
            if (t.GetState() != table::Table::State::Browse) t.Cancel();
        } catch (...) {
        }
        try {
            if (t.InTransaction()) t.Rollback();
        } catch (...) {
        }
        throw;
    }
    t.FlushBuffers();
    return changed;
}

}  // namespace qv
