// Table file format
// =================
//
// One table is one SQLite 3 database file, named as the table ("Adrs.DB" holds the table "Adrs"),
// kept in rollback-journal mode (journal_mode=DELETE, never WAL), so a closed table is that one file
// and backup and restore copy it as it is. A "-journal" beside it is a write that did not finish;
// the engine rolls it back on the next open. The file holds four kinds of objects:
//
//   qv_meta(key TEXT PRIMARY KEY, value)        the table's identity, one row per key:
//       'format'    'QvTable'
//       'version'   1
//       'table'     the table's name (the file name without extension when created)
//       'salt'      16 random bytes (BLOB)
//       'password'  SHA-256 of salt followed by the table password, 32 bytes (BLOB)
//       'pack'      1 while the file still holds the text of rows that a delete of every row
//                   freed: the next open packs the file (Table::Open). Absent otherwise.
//
//   qv_fields(no INTEGER PRIMARY KEY, name TEXT, type TEXT, width INTEGER, required INTEGER)
//       one row per field, no = 0, 1, ... in field order; type is one of Text, Memo, Integer,
//       AutoInc, Boolean, Float, DateTime; width in CP932 bytes for Text (1-255) and Memo, else 0.
//
//   qv_indexes(no INTEGER PRIMARY KEY, name TEXT, fields TEXT, options INTEGER)
//       no = 0 is the primary index (name ''); fields are names separated by ';'; options add up
//       1 primary, 2 unique, 4 case-insensitive.
//
//   "<table>"   the rows, one column per field, same names, same order:
//       the primary key field   INTEGER PRIMARY KEY (the rowid), with AUTOINCREMENT when AutoInc
//       Text, Memo              TEXT NOT NULL DEFAULT '' COLLATE qv_cp932, UTF-8
//       Integer, Boolean        INTEGER NOT NULL DEFAULT 0 (Boolean 0 or 1)
//       Float                   REAL NOT NULL DEFAULT 0
//       DateTime                REAL, NULL when empty; days since 1899-12-30 (= julianday - 2415018.5)
//
//   "<table>.<index>"   one SQLite index per secondary index, on its fields in order; text fields
//       carry COLLATE qv_cp932 or, for a case-insensitive index, qv_cp932_nocase (the CP932 byte
//       order, Collation.h). Rows with equal keys follow the rowid, the RecNo.
//
// Any SQLite tool reads the rows; sorting or changing them needs the two collations, which only
// the program registers.
//
// A reader trusts nothing of this: the description must pass ValidateDefinition, the data table's
// columns must have the names, types and NOT NULL flags that the description gives, and salt and
// hash their sizes; anything else is a damaged table. Triggers and views are switched off and the
// schema is not trusted, so a crafted file runs nothing of its own when we write to it.

#include "platform/table/TableFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>

#include "platform/table/Collation.h"
#include "platform/text/Cp932.h"
#include "platform/table/PasswordHash.h"
#include "platform/table/Sql.h"
#include "platform/table/TableError.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv::table {
namespace {

constexpr const char* kFormat = "QvTable";
constexpr int kVersion = 1;

struct TypeName {
    FieldType type;
    const char* name;
    const char* sqlType;
    bool notNull;
};

constexpr std::array kTypes = {
    TypeName{FieldType::Text, "Text", "TEXT", true},
    TypeName{FieldType::Memo, "Memo", "TEXT", true},
    TypeName{FieldType::Integer, "Integer", "INTEGER", true},
    TypeName{FieldType::AutoInc, "AutoInc", "INTEGER", true},
    TypeName{FieldType::Boolean, "Boolean", "INTEGER", true},
    TypeName{FieldType::Float, "Float", "REAL", true},
    TypeName{FieldType::DateTime, "DateTime", "REAL", false},
};

const TypeName& Describe(FieldType type) {
    for (const TypeName& t : kTypes)
        if (t.type == type) return t;
    return kTypes[0];
}

bool TypeFromName(std::string_view name, FieldType& type) {
    for (const TypeName& t : kTypes)
        if (name == t.name) {
            type = t.type;
            return true;
        }
    return false;
}

std::string ColumnDefinition(const TableDef& def, std::size_t i) {
    const FieldDef& f = def.fields[i];
    std::string col = sql::Quote(f.name) + " ";
    if (static_cast<int>(i) == def.FieldIndex(def.indexes[0].fields[0]))
        return col + (f.type == FieldType::AutoInc ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "INTEGER PRIMARY KEY NOT NULL");
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo:
            return col + "TEXT NOT NULL DEFAULT '' COLLATE " + kCollation;
        case FieldType::Float:
            return col + "REAL NOT NULL DEFAULT 0";
        case FieldType::DateTime:
            return col + "REAL";
        default:
            return col + "INTEGER NOT NULL DEFAULT 0";
    }
}

std::string JoinFields(const std::vector<std::string>& fields) {
    std::string out;
    for (const std::string& f : fields) {
        if (!out.empty()) out += ';';
        out += f;
    }
    return out;
}

// Settings of every connection: the collations, defensive mode, no triggers or views, an untrusted
// schema, a bounded wait for other writers, and the rollback journal.
void Configure(sqlite3* db, const std::string& subject) {
    if (!RegisterCollations(db) || !sql::RegisterRowSum(db)) throw TableError(TableErrorCode::Io, subject, sqlite3_errmsg(db));
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() {
        if (db) sqlite3_close_v2(db);
    }
    sqlite3* release() {
        sqlite3* d = db;
        db = nullptr;
        return d;
    }
};

// Renames tmp to file unless file exists.
bool RenameNoReplace(const std::filesystem::path& tmp, const std::filesystem::path& file) {
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name too.
    if (::link(tmp.c_str(), file.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return false;
    std::filesystem::rename(tmp, file);
    return true;
}

}  // namespace

std::string TableNameOf(const std::filesystem::path& file) { return file.stem().string(); }

std::string SubjectOf(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (auto s = cp932::FromUtf8(name)) return *s;
    std::string out;
    std::size_t len = 0;
    for (std::size_t pos = 0; pos < name.size(); pos += len) {
        auto cp = cp932::DecodeUtf8At(name, pos, len);
        if (!cp) len = 1;
        const std::uint16_t code = cp ? cp932::EncodeCodePoint(*cp) : 0;
        if (code == 0) out += '?';
        else cp932::AppendCode(out, code);
    }
    return out;
}

std::string IndexSqlName(const std::string& table, const IndexDef& index) {
    return sql::Quote(table + "." + index.name);
}

std::vector<std::string> CreateIndexStatementList(const std::string& name, const TableDef& def, std::string_view schema) {
    std::vector<std::string> list;
    for (std::size_t i = 1; i < def.indexes.size(); ++i) {
        const IndexDef& ix = def.indexes[i];
        std::string out = (ix.options & ixUnique) ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
        if (!schema.empty()) out += sql::Quote(schema) + ".";
        out += IndexSqlName(name, ix) + " ON " + sql::Quote(name) + "(";
        for (std::size_t k = 0; k < ix.fields.size(); ++k) {
            if (k) out += ", ";
            out += sql::KeyTerm(def.fields[static_cast<std::size_t>(def.FieldIndex(ix.fields[k]))],
                                (ix.options & ixCaseInsensitive) != 0);
        }
        out += ");\n";
        list.push_back(std::move(out));
    }
    return list;
}

std::string CreateIndexStatements(const std::string& name, const TableDef& def, std::string_view schema) {
    std::string out;
    for (const std::string& statement : CreateIndexStatementList(name, def, schema)) out += statement;
    return out;
}

void CreateTableFile(const std::filesystem::path& file, const TableDef& def, std::string_view password,
                     bool buildIndexes, std::string_view tableName) {
    ValidateDefinition(def);
    const std::string subject = SubjectOf(file);
    const std::string name = tableName.empty() ? TableNameOf(file) : std::string(tableName);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) throw TableError(TableErrorCode::AlreadyExists, subject);

    const std::filesystem::path tmp = tempfiles::Beside(file);
    Connection c;
    if (sqlite3_open_v2(tmp.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
                        nullptr) != SQLITE_OK) {
        const std::string detail = c.db ? sqlite3_errmsg(c.db) : "out of memory";
        throw TableError(TableErrorCode::Io, subject, detail);
    }
    try {
        Configure(c.db, subject);
        sql::Exec(c.db, "PRAGMA journal_mode=DELETE; BEGIN;", subject);
        std::string ddl =
            "CREATE TABLE qv_meta(key TEXT PRIMARY KEY NOT NULL, value);\n"
            "CREATE TABLE qv_fields(no INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, "
            "width INTEGER NOT NULL, required INTEGER NOT NULL);\n"
            "CREATE TABLE qv_indexes(no INTEGER PRIMARY KEY, name TEXT NOT NULL, fields TEXT NOT NULL, "
            "options INTEGER NOT NULL);\n";
        ddl += "CREATE TABLE " + sql::Quote(name) + "(";
        for (std::size_t i = 0; i < def.fields.size(); ++i) ddl += (i ? ", " : "") + ColumnDefinition(def, i);
        ddl += ");\n";
        if (buildIndexes) ddl += CreateIndexStatements(name, def);
        sql::Exec(c.db, ddl, subject);

        const std::string salt = NewSalt();
        const std::string hash = HashPassword(salt, password);
        {
            sql::Statement meta(c.db, "INSERT INTO qv_meta(key, value) VALUES(?1, ?2)", subject);
            auto put = [&](const char* key, auto bind) {
                sqlite3_reset(meta.get());
                sqlite3_bind_text(meta.get(), 1, key, -1, SQLITE_STATIC);
                bind(meta.get());
                meta.Step();
            };
            put("format", [](sqlite3_stmt* s) { sqlite3_bind_text(s, 2, kFormat, -1, SQLITE_STATIC); });
            put("version", [](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, kVersion); });
            put("table", [&](sqlite3_stmt* s) { sqlite3_bind_text(s, 2, name.c_str(), -1, SQLITE_TRANSIENT); });
            put("salt", [&](sqlite3_stmt* s) {
                sqlite3_bind_blob(s, 2, salt.data(), static_cast<int>(salt.size()), SQLITE_TRANSIENT);
            });
            put("password", [&](sqlite3_stmt* s) {
                sqlite3_bind_blob(s, 2, hash.data(), static_cast<int>(hash.size()), SQLITE_TRANSIENT);
            });
        }
        {
            sql::Statement field(c.db, "INSERT INTO qv_fields VALUES(?1, ?2, ?3, ?4, ?5)", subject);
            for (std::size_t i = 0; i < def.fields.size(); ++i) {
                const FieldDef& f = def.fields[i];
                sqlite3_reset(field.get());
                sqlite3_bind_int64(field.get(), 1, static_cast<sqlite3_int64>(i));
                sqlite3_bind_text(field.get(), 2, f.name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(field.get(), 3, Describe(f.type).name, -1, SQLITE_STATIC);
                sqlite3_bind_int(field.get(), 4, f.width);
                sqlite3_bind_int(field.get(), 5, f.required ? 1 : 0);
                field.Step();
            }
            sql::Statement index(c.db, "INSERT INTO qv_indexes VALUES(?1, ?2, ?3, ?4)", subject);
            for (std::size_t i = 0; i < def.indexes.size(); ++i) {
                const IndexDef& ix = def.indexes[i];
                const std::string fields = JoinFields(ix.fields);
                sqlite3_reset(index.get());
                sqlite3_bind_int64(index.get(), 1, static_cast<sqlite3_int64>(i));
                sqlite3_bind_text(index.get(), 2, ix.name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(index.get(), 3, fields.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(index.get(), 4, static_cast<int>(ix.options));
                index.Step();
            }
        }
        sql::Exec(c.db, "COMMIT;", subject);
        if (sqlite3_close(c.release()) != SQLITE_OK) throw TableError(TableErrorCode::Io, subject, "close");
        if (!RenameNoReplace(tmp, file)) {
            std::filesystem::remove(tmp, ec);
            throw TableError(TableErrorCode::AlreadyExists, subject);
        }
    } catch (...) {
        if (c.db) sqlite3_close_v2(c.release());
        std::filesystem::remove(tmp, ec);
        std::filesystem::remove(tmp.string() + "-journal", ec);
        throw;
    }
}

sqlite3* OpenTableFile(const std::filesystem::path& file, std::string_view password, TableDef& def,
                       std::string& name) {
    const std::string subject = SubjectOf(file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw TableError(TableErrorCode::NotFound, subject);
    Connection c;
    if (sqlite3_open_v2(file.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw sql::EngineError(c.db, subject);
    Configure(c.db, subject);
    auto damaged = [&](const std::string& why) { return TableError(TableErrorCode::Damaged, subject, why); };

    // Reading the first page also rolls back a journal left by a write that did not finish.
    try {
        sql::Exec(c.db, "PRAGMA journal_mode=DELETE;", subject);
    } catch (const TableError& e) {
        throw damaged(e.Detail());
    }

    std::string format, tableName, salt, hash;
    long long version = 0;
    try {
        sql::Statement meta(c.db, "SELECT key, value FROM qv_meta", subject);
        while (meta.Step() == SQLITE_ROW) {
            const std::string_view key = sql::ColumnText(meta.get(), 0);
            sqlite3_stmt* s = meta.get();
            auto blob = [&]() {
                const void* p = sqlite3_column_blob(s, 1);
                return std::string(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
            };
            if (key == "format") format = std::string(sql::ColumnText(s, 1));
            else if (key == "version") version = sqlite3_column_int64(s, 1);
            else if (key == "table") tableName = std::string(sql::ColumnText(s, 1));
            else if (key == "salt" && sqlite3_column_type(s, 1) == SQLITE_BLOB) salt = blob();
            else if (key == "password" && sqlite3_column_type(s, 1) == SQLITE_BLOB) hash = blob();
        }
    } catch (const TableError& e) {
        throw damaged(e.Detail());
    }
    if (format != kFormat || version != kVersion) throw damaged("not a table file of this format");
    if (tableName.empty() || tableName.size() > 255 || tableName.find('\0') != std::string::npos)
        throw damaged("table name");
    if (salt.size() != kSaltBytes || hash.size() != kHashBytes) throw damaged("password record");

    TableDef read;
    try {
        sql::Statement fields(c.db, "SELECT no, name, type, width, required FROM qv_fields ORDER BY no", subject);
        for (long long expect = 0; fields.Step() == SQLITE_ROW; ++expect) {
            sqlite3_stmt* s = fields.get();
            FieldDef f;
            f.name = std::string(sql::ColumnText(s, 1));
            const long long width = sqlite3_column_int64(s, 3);
            if (sqlite3_column_int64(s, 0) != expect || !TypeFromName(sql::ColumnText(s, 2), f.type) || width < 0 ||
                width > 255 || read.fields.size() >= 1000)
                throw damaged("field description");
            f.width = static_cast<int>(width);
            f.required = sqlite3_column_int64(s, 4) != 0;
            read.fields.push_back(std::move(f));
        }
        sql::Statement indexes(c.db, "SELECT no, name, fields, options FROM qv_indexes ORDER BY no", subject);
        for (long long expect = 0; indexes.Step() == SQLITE_ROW; ++expect) {
            sqlite3_stmt* s = indexes.get();
            const long long options = sqlite3_column_int64(s, 3);
            if (sqlite3_column_int64(s, 0) != expect || options < 0 || options > 7 || read.indexes.size() >= 1000)
                throw damaged("index description");
            read.indexes.push_back(IndexDef{std::string(sql::ColumnText(s, 1)), SplitFieldList(sql::ColumnText(s, 2)),
                                            static_cast<unsigned>(options)});
        }
        ValidateDefinition(read);
    } catch (const TableError& e) {
        if (e.Code() == TableErrorCode::Damaged) throw;
        throw damaged(e.what());
    }

    // The data table must be what the description says.
    try {
        sql::Statement info(c.db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)", subject);
        sqlite3_bind_text(info.get(), 1, tableName.c_str(), -1, SQLITE_TRANSIENT);
        const int key = read.FieldIndex(read.indexes[0].fields[0]);
        std::size_t i = 0;
        for (; info.Step() == SQLITE_ROW; ++i) {
            sqlite3_stmt* s = info.get();
            if (i >= read.fields.size()) throw damaged("extra column");
            const FieldDef& f = read.fields[i];
            const TypeName& t = Describe(f.type);
            const bool isKey = static_cast<int>(i) == key;
            if (sql::ColumnText(s, 0) != f.name || sql::ColumnText(s, 1) != t.sqlType ||
                (sqlite3_column_int(s, 3) != 0) != isKey || (!isKey && (sqlite3_column_int(s, 2) != 0) != t.notNull))
                throw damaged("column '" + f.name + "'");
        }
        if (i != read.fields.size()) throw damaged("missing columns");
    } catch (const TableError& e) {
        if (e.Code() == TableErrorCode::Damaged) throw;
        throw damaged(e.Detail());
    }

    if (!PasswordMatches(salt, hash, password)) throw TableError(TableErrorCode::WrongPassword, subject);
    def = std::move(read);
    name = std::move(tableName);
    return c.release();
}

}  // namespace qv::table
