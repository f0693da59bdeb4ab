#include "platform/table/Sql.h"

#include "platform/table/Collation.h"
#include "platform/table/TableError.h"

#include <cstdint>
#include <cstring>
#include <vector>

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

namespace {

constexpr const char* kRowSum = "qv_row_sum";

// One row's values (type and stored bytes, in argument order) mixed into 64 bits, eight bytes at a
// time; the final mix spreads every input bit over the result, so that a sum of many rows still
// moves when any one of them changes.
std::uint64_t RowHash(int argc, sqlite3_value** argv) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(argc);
    const auto mix = [&h](std::uint64_t word) { h = (h ^ word) * 0x100000001B3ull + 0x632BE59BD9B4E019ull; h ^= h >> 29; };
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        const int type = sqlite3_value_type(v);
        mix(static_cast<std::uint64_t>(type));
        if (type == SQLITE_INTEGER) {
            mix(static_cast<std::uint64_t>(sqlite3_value_int64(v)));
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            mix(bits);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const auto* p = static_cast<const unsigned char*>(type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v))
                                                                                   : sqlite3_value_blob(v));
            const std::size_t n = static_cast<std::size_t>(sqlite3_value_bytes(v));
            mix(n);
            std::size_t k = 0;
            for (; k + 8 <= n; k += 8) {
                std::uint64_t word;
                std::memcpy(&word, p + k, 8);
                mix(word);
            }
            std::uint64_t tail = 0;
            if (k < n) std::memcpy(&tail, p + k, n - k);
            mix(tail);
        }
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// The aggregate adds the rows' hashes modulo 2^64: the sum does not depend on the order in which
// a table or an index gives its rows.
void RowSumStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* sum = static_cast<std::uint64_t*>(sqlite3_aggregate_context(ctx, sizeof(std::uint64_t)));
    if (sum) *sum += RowHash(argc, argv);
}

void RowSumFinal(sqlite3_context* ctx) {
    const auto* sum = static_cast<std::uint64_t*>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(sum ? *sum : 0));
}

// Calls row for every row of a query; false when it cannot run.
template <typename Row>
bool EachRow(sqlite3* db, const std::string& query, Row row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
    sqlite3_finalize(s);
    return rc == SQLITE_DONE;
}

// The findings of a check pragma ("ok" alone when whole); a check that cannot run is a finding too.
std::string PragmaFindings(sqlite3* db, const char* pragma) {
    std::string findings;
    const auto add = [&](std::string_view line) { (findings += findings.empty() ? "" : "; ") += line; };
    if (!EachRow(db, pragma, [&](sqlite3_stmt* s) {
            if (ColumnText(s, 0) != "ok") add(ColumnText(s, 0));
        }))
        add(sqlite3_errmsg(db));
    return findings;
}

// The first column of every row of a query; false when it cannot run.
bool Texts(sqlite3* db, const std::string& query, std::vector<std::string>& out) {
    return EachRow(db, query, [&](sqlite3_stmt* s) { out.emplace_back(ColumnText(s, 0)); });
}

// Every column of a query's rows as integers; false when it cannot run.
bool Integers(sqlite3* db, const std::string& query, std::vector<std::int64_t>& out) {
    return EachRow(db, query, [&](sqlite3_stmt* s) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) out.push_back(sqlite3_column_int64(s, i));
    });
}

std::string Literal(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

struct IndexTerms {
    std::string name;
    std::string terms;  // "count(*), qv_row_sum(columns..., rowid)"
};

// Every index of every table as the count and row sum over its columns; false when an index is
// not on plain columns (an expression, a partial index, a table without rowids): the sums cannot
// stand for it.
bool IndexSums(sqlite3* db, std::vector<std::pair<std::string, std::vector<IndexTerms>>>& out) {
    std::vector<std::string> names, withoutRowid;
    const std::string tables = "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND ";
    if (!Texts(db, tables + "NOT wr AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", names) || !Texts(db, tables + "wr", withoutRowid) ||
        !withoutRowid.empty())
        return false;
    for (const std::string& table : names) {
        std::vector<std::string> indexes, partial;
        if (!Texts(db, "SELECT name FROM pragma_index_list(" + Literal(table) + ", 'main')", indexes) ||
            !Texts(db, "SELECT name FROM pragma_index_list(" + Literal(table) + ", 'main') WHERE partial", partial) ||
            !partial.empty())
            return false;
        std::vector<IndexTerms> sums;
        for (const std::string& index : indexes) {
            std::vector<std::string> columns;
            std::vector<std::string> expressions;
            const std::string info = "FROM pragma_index_xinfo(" + Literal(index) + ", 'main') WHERE key";
            if (!Texts(db, "SELECT name " + info + " AND cid >= 0 ORDER BY seqno", columns) ||
                !Texts(db, "SELECT cid " + info + " AND cid < 0", expressions) || !expressions.empty() || columns.empty())
                return false;
            std::string terms = std::string("count(*), ") + kRowSum + "(";
            for (const std::string& column : columns) terms += Quote(column) + ", ";
            sums.push_back({index, terms + "rowid)"});
        }
        if (!sums.empty()) out.emplace_back(table, std::move(sums));
    }
    return true;
}

}  // namespace

bool RegisterRowSum(sqlite3* db) {
    return sqlite3_create_function_v2(db, kRowSum, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                      nullptr, RowSumStep, RowSumFinal, nullptr) == SQLITE_OK;
}

std::string IntegrityFindings(sqlite3* db) {
    // The pages and their records first; a few findings say enough, the check stops at them.
    if (std::string findings = PragmaFindings(db, "PRAGMA main.quick_check(5)"); !findings.empty()) return findings;
    // Then each index against its table's rows: a scan of the index alone and one of the table give
    // the same count and the same sum of row hashes over the index's columns and rowid, or an entry
    // is missing, extra or holds other values than its row. This finds what the engine's full check
    // finds by looking every row up in every index, at the cost of one pass over each.
    std::vector<std::pair<std::string, std::vector<IndexTerms>>> tables;
    if (!IndexSums(db, tables)) return PragmaFindings(db, "PRAGMA main.integrity_check(5)");
    std::string findings;
    for (const auto& [table, indexes] : tables) {
        std::string rows = "SELECT ";
        for (std::size_t i = 0; i < indexes.size(); ++i) rows += (i ? ", " : "") + indexes[i].terms;
        std::vector<std::int64_t> fromRows;
        if (!Integers(db, rows + " FROM main." + Quote(table) + " NOT INDEXED", fromRows)) return sqlite3_errmsg(db);
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            std::vector<std::int64_t> fromIndex;
            if (!Integers(db, "SELECT " + indexes[i].terms + " FROM main." + Quote(table) + " INDEXED BY " + Quote(indexes[i].name),
                          fromIndex))
                return sqlite3_errmsg(db);
            if (fromRows.size() != 2 * indexes.size() || fromIndex.size() != 2 || fromIndex[0] != fromRows[2 * i] ||
                fromIndex[1] != fromRows[2 * i + 1]) {
                findings += (findings.empty() ? "" : "; ") + std::string("index ") + indexes[i].name +
                            " disagrees with the rows of " + table;
            }
        }
    }
    return findings;
}

}  // namespace qv::table::sql
