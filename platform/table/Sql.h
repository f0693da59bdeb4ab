// Small helpers over the SQLite C API shared by the table layer's units.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "platform/table/TableDef.h"
#include "platform/table/TableError.h"

namespace qv::table::sql {

// "name" with inner double quotes doubled: the only way a name reaches a statement.
std::string Quote(std::string_view name);

// The term by which an index orders a field: text compares through the CP932 collation (a-z folded
// for a case-insensitive index), every other type by value.
std::string KeyTerm(const FieldDef& field, bool caseInsensitive);

// The error of the engine's last failed call on db, naming subject: a file the engine finds damaged
// (not a database, a corrupt page) is a damaged table, anything else a failed read or write.
TableError EngineError(sqlite3* db, const std::string& subject, std::string detail = {});

// Runs statements that return no rows; throws EngineError naming subject on failure.
void Exec(sqlite3* db, const std::string& statements, const std::string& subject);

// Registers the row-sum aggregate that IntegrityFindings needs; false when the engine refused.
bool RegisterRowSum(sqlite3* db);

// The check of db's main file: the engine's check of its pages and records, then every index
// against its table's rows (same count, same values with the same rowids). Empty when it finds
// nothing, else its first findings. A check that cannot run is a finding too. The connection needs
// the collations and RegisterRowSum.
std::string IntegrityFindings(sqlite3* db);

// One prepared statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const std::string& text, const std::string& subject);
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    // SQLITE_ROW or SQLITE_DONE; throws on anything else.
    int Step();

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string subject_;
};

// Text of a column as a string_view (empty for NULL). The column's value is asked once and read
// directly, which the engine allows on a connection that one thread uses at a time, as each of
// ours is; a whole book's texts go through here.
inline std::string_view ColumnText(sqlite3_stmt* s, int col) {
    sqlite3_value* v = sqlite3_column_value(s, col);
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

}  // namespace qv::table::sql
