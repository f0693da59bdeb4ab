#include "Sql.h"

#include "Collation.h"
#include "TableError.h"

namespace qv::table::sql {

std::string Quote(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string KeyTerm(const FieldDef& field, bool caseInsensitive) {
    std::string term = Quote(field.name);
    if (field.type == FieldType::Text || field.type == FieldType::Memo) {
        term += " COLLATE ";
        term += caseInsensitive ? kCollationNoCase : kCollation;
    }
    return term;
}

void Exec(sqlite3* db, const std::string& statements, const std::string& subject) {
    char* message = nullptr;
    if (sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string detail = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw TableError(TableErrorCode::Io, subject, detail);
    }
}

Statement::Statement(sqlite3* db, const std::string& text, const std::string& subject) : db_(db), subject_(subject) {
    if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &stmt_, nullptr) != SQLITE_OK)
        throw TableError(TableErrorCode::Io, subject, sqlite3_errmsg(db));
}

int Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw TableError(TableErrorCode::Io, subject_, sqlite3_errmsg(db_));
    return rc;
}

}  // namespace qv::table::sql
