#include "platform/table/Sql.h"

#include "platform/table/Collation.h"
#include "platform/table/TableError.h"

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

TableError EngineError(sqlite3* db, const std::string& subject, std::string detail) {
    const int rc = db ? sqlite3_errcode(db) & 0xFF : SQLITE_NOMEM;
    if (detail.empty()) detail = db ? sqlite3_errmsg(db) : "out of memory";
    const bool damaged = rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
    return TableError(damaged ? TableErrorCode::Damaged : TableErrorCode::Io, subject, std::move(detail));
}

void Exec(sqlite3* db, const std::string& statements, const std::string& subject) {
    char* message = nullptr;
    if (sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string detail = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw EngineError(db, subject, detail);
    }
}

Statement::Statement(sqlite3* db, const std::string& text, const std::string& subject) : db_(db), subject_(subject) {
    if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &stmt_, nullptr) != SQLITE_OK)
        throw EngineError(db, subject);
}

int Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw EngineError(db_, subject_);
    return rc;
}

std::string IntegrityFindings(sqlite3* db) {
    // A few findings say enough; the check stops once it has them.
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA main.integrity_check(5)", -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return sqlite3_errmsg(db);
    }
    std::string findings;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const std::string_view line = ColumnText(s, 0);
        if (line == "ok") continue;
        findings += (findings.empty() ? "" : "; ") + std::string(line);
    }
    if (rc != SQLITE_DONE) findings += (findings.empty() ? "" : "; ") + std::string(sqlite3_errmsg(db));
    sqlite3_finalize(s);
    return findings;
}

}  // namespace qv::table::sql
