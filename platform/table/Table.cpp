#include "Table.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <memory>

#include "Collation.h"
#include "Cp932.h"
#include "FileLock.h"
#include "Sql.h"
#include "TableFile.h"
#include "TempFiles.h"

namespace qv::table {
namespace {

using Cell = Table::Cell;
using CellKind = Table::Cell::Kind;

// The engine's page cache: 16 MiB as a rule, 256 MiB while a bulk fill keeps its rows and index
// sorts in memory.
constexpr const char* kNormalCacheSize = "PRAGMA cache_size=-16384;";
constexpr const char* kBulkCacheSize = "PRAGMA cache_size=-262144;";

constexpr int kFirstBatch = 4;
constexpr int kMaxBatch = 1024;

// Switches the engine's zeroing of deleted content to what costs no extra writes, for one step,
// and back to what it was afterwards.
class SecureDeleteOff {
public:
    SecureDeleteOff(sqlite3* db, const std::string& subject) : db_(db) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA secure_delete;", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            was_ = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sql::Exec(db_, "PRAGMA secure_delete=FAST;", subject);
    }
    ~SecureDeleteOff() {
        const char* restore = was_ == 2 ? "PRAGMA secure_delete=FAST;" : was_ ? "PRAGMA secure_delete=ON;" : "PRAGMA secure_delete=OFF;";
        sqlite3_exec(db_, restore, nullptr, nullptr, nullptr);
    }
    SecureDeleteOff(const SecureDeleteOff&) = delete;
    SecureDeleteOff& operator=(const SecureDeleteOff&) = delete;

private:
    sqlite3* db_;
    int was_ = 1;
};

// Resets a statement and its bindings when a call is done with it, so no read lock outlives the call.
struct ResetOnExit {
    sqlite3_stmt* s;
    ~ResetOnExit() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

bool ParseInt(std::string_view s, std::int64_t& out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseDouble(std::string_view s, double& out) {
    s = Trim(s);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

std::string FormatDouble(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

bool ParseBool(std::string_view s, bool& out) {
    s = Trim(s);
    std::string u = Upper(s);
    if (u == "TRUE" || u == "T" || u == "1") out = true;
    else if (u == "FALSE" || u == "F" || u == "0" || u.empty()) out = false;
    else return false;
    return true;
}

std::int32_t ClampInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The codec's CP932 code of every code point of the basic plane (0: none), asked once, so that
// converting a text is one table lookup per character.
const std::uint16_t* EncodeTable() {
    static const std::unique_ptr<std::uint16_t[]> table = [] {
        auto t = std::make_unique<std::uint16_t[]>(0x10000);
        for (char32_t cp = 0; cp < 0x10000; ++cp) t[cp] = cp932::EncodeCodePoint(cp);
        return t;
    }();
    return table.get();
}

// Appends UTF-8 from the file in CP932. Text we wrote always converts; a character that CP932
// lacks, or a broken sequence (one byte at a time), can only come from a file written by another
// tool and becomes '?'. CP932 never takes more bytes than UTF-8, so the text is written in place.
// Plain ASCII (numbers, codes, addresses in Latin letters) is the same in both.
bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void AppendCp932(std::string& out, std::string_view utf8) {
    if (IsAscii(utf8)) {
        out.append(utf8);
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    static const std::uint16_t* const encode = EncodeTable();
    const std::size_t start = out.size();
    out.resize(start + utf8.size());
    char* d = out.data() + start;
    auto more = [&](std::size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned b0 = *p;
        if (b0 < 0x80) {
            *d++ = static_cast<char>(b0);
            ++p;
            continue;
        }
        // Kana and kanji take three bytes: the common case first.
        if ((b0 & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const char32_t cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            const std::uint16_t code = encode[cp];
            if (cp >= 0x800 && code > 0xFF) {  // surrogates have no code
                *d++ = static_cast<char>(code >> 8);
                *d++ = static_cast<char>(code & 0xFF);
                p += 3;
                continue;
            }
        }
        char32_t cp = 0;
        std::size_t n = 0;
        if ((b0 & 0xE0) == 0xC0 && more(1)) {
            cp = ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
            n = cp >= 0x80 ? 2 : 0;
        } else if ((b0 & 0xF0) == 0xE0 && more(1) && more(2)) {
            cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            n = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
        } else if ((b0 & 0xF8) == 0xF0 && more(1) && more(2) && more(3)) {
            cp = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            n = cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
        }
        const std::uint16_t code = n && cp < 0x10000 ? encode[cp] : 0;
        if (code == 0) {
            *d++ = '?';
        } else {
            if (code > 0xFF) *d++ = static_cast<char>(code >> 8);
            *d++ = static_cast<char>(code & 0xFF);
        }
        p += n ? n : 1;
    }
    out.resize(static_cast<std::size_t>(d - out.data()));
}

bool IsTextType(FieldType t) { return t == FieldType::Text || t == FieldType::Memo; }
bool IsIntType(FieldType t) { return t == FieldType::Integer || t == FieldType::AutoInc || t == FieldType::Boolean; }

void BindCell(sqlite3_stmt* s, int param, const Cell& c) {
    switch (c.kind) {
        // Positions and written rows are whole rows: an unloaded cell never gets here.
        case CellKind::Unloaded:
        case CellKind::Null: sqlite3_bind_null(s, param); break;
        case CellKind::Integer: sqlite3_bind_int64(s, param, c.i); break;
        case CellKind::Real: sqlite3_bind_double(s, param, c.d); break;
        case CellKind::Text:
            sqlite3_bind_text(s, param, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC);
            break;
        case CellKind::Blob:
            sqlite3_bind_blob(s, param, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC);
            break;
    }
}

// A field's value as read, borrowed from a row's cell or straight from a statement's column.
struct Value {
    CellKind kind = CellKind::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string_view s;  // UTF-8
};

Value ValueOf(const Cell& c) { return Value{c.kind, c.i, c.d, c.s}; }

// The value of a column as stored. The field's type decides only what a number becomes: a float
// field's value is a real whatever the engine kept. A storage class the type does not hold (a text
// in an integer column, written by another program or left by damage) is kept as it is, so that a
// walk goes on from the row in the engine's order instead of from a made-up value; Readable below
// turns it into no value for the reads.
Value ColumnValue(sqlite3_stmt* s, int col, FieldType type) {
    Value v;
    switch (sqlite3_column_type(s, col)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER:
            if (type == FieldType::Float || type == FieldType::DateTime) {
                v.kind = CellKind::Real;
                v.d = sqlite3_column_double(s, col);
            } else {
                v.kind = CellKind::Integer;
                v.i = sqlite3_column_int64(s, col);
            }
            break;
        case SQLITE_FLOAT:
            v.kind = CellKind::Real;
            v.d = sqlite3_column_double(s, col);
            break;
        case SQLITE_TEXT:
            v.kind = CellKind::Text;
            v.s = sql::ColumnText(s, col);
            break;
        default: {
            v.kind = CellKind::Blob;
            const void* bytes = sqlite3_column_blob(s, col);
            v.s = std::string_view(static_cast<const char*>(bytes), bytes ? static_cast<std::size_t>(sqlite3_column_bytes(s, col)) : 0);
            break;
        }
    }
    return v;
}

// The value for the reads, nullptr (no value) when the field's type does not hold what is stored:
// a text field holds texts; an integer, auto-increment or boolean field integers; a float field
// numbers; a date-time field nothing (the empty date) or a day number that a calendar holds, so
// that a value another program wrote or damage left still lets the row be shown.
const Value* Readable(const FieldDef& f, const Value* v) {
    if (!v) return nullptr;
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: return v->kind == CellKind::Text ? v : nullptr;
        case FieldType::Float: return v->kind == CellKind::Real || v->kind == CellKind::Integer ? v : nullptr;
        case FieldType::DateTime:
            return v->kind == CellKind::Null || (v->kind == CellKind::Real && IsValidDateTime(v->d)) ? v : nullptr;
        default: return v->kind == CellKind::Integer ? v : nullptr;
    }
}

// The reads of a field's value, shared by the cursor's Get* and the bulk reads. A null v means no
// row: empty values.
void AppendFieldText(const FieldDef& f, const Value* v, std::string& out) {
    v = Readable(f, v);
    const Value empty;
    const Value& c = v ? *v : empty;
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: AppendCp932(out, c.s); return;
        case FieldType::Boolean: out += c.i ? "True" : "False"; return;
        case FieldType::Integer:
        case FieldType::AutoInc:
            if (v && c.kind != CellKind::Null) {
                char buf[24];
                const auto r = std::to_chars(buf, buf + sizeof buf, c.i);
                out.append(buf, r.ptr);
            }
            return;
        case FieldType::Float:
            if (v) out += FormatDouble(c.d);
            return;
        case FieldType::DateTime: {
            if (c.kind == CellKind::Null) return;
            int y, mo, d, h, mi, sec, ms;
            DecodeDateTime(c.d, y, mo, d, h, mi, sec, ms);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", y, mo, d, h, mi, sec);
            out += buf;
            return;
        }
    }
}

std::int32_t IntegerOf(const FieldDef& f, const Value* v) {
    v = Readable(f, v);
    if (!v || v->kind == CellKind::Null) return 0;
    if (IsTextType(f.type)) {
        std::int64_t i = 0;
        if (Trim(v->s).empty()) return 0;
        if (!ParseInt(v->s, i)) throw TableError(TableErrorCode::TypeMismatch, f.name);
        return ClampInt32(i);
    }
    if (v->kind == CellKind::Real) return ClampInt32(std::llround(std::clamp(v->d, -4e18, 4e18)));
    return ClampInt32(v->i);
}

bool BooleanOf(const FieldDef& f, const Value* v) {
    v = Readable(f, v);
    if (!v) return false;
    if (IsTextType(f.type)) {
        bool b = false;
        if (!ParseBool(v->s, b)) throw TableError(TableErrorCode::TypeMismatch, f.name);
        return b;
    }
    if (v->kind == CellKind::Real) return v->d != 0;
    return v->i != 0;
}

double FloatOf(const FieldDef& f, const Value* v) {
    v = Readable(f, v);
    if (!v) return 0;
    switch (v->kind) {
        case CellKind::Unloaded:
        case CellKind::Blob:
        case CellKind::Null: return 0;
        case CellKind::Integer: return static_cast<double>(v->i);
        case CellKind::Real: return v->d;
        case CellKind::Text: {
            double d = 0;
            if (Trim(v->s).empty()) return 0;
            if (!ParseDouble(v->s, d)) throw TableError(TableErrorCode::TypeMismatch, f.name);
            return d;
        }
    }
    return 0;
}

bool NullOf(const FieldDef& f, const Value* v) {
    v = Readable(f, v);
    return !v || v->kind == CellKind::Null || (v->kind == CellKind::Text && v->s.empty());
}

Cell IntCell(std::int64_t v) {
    Cell c;
    c.kind = CellKind::Integer;
    c.i = v;
    return c;
}
Cell RealCell(double v) {
    Cell c;
    c.kind = CellKind::Real;
    c.d = v;
    return c;
}
Cell TextCell(std::string utf8) {
    Cell c;
    c.kind = CellKind::Text;
    c.s = std::move(utf8);
    return c;
}

}  // namespace

// ----- life ---------------------------------------------------------------------------------------

Table::Table() = default;
Table::Table(std::filesystem::path file, bool exclusive) : file_(std::move(file)), exclusive_(exclusive) {}

Table::~Table() {
    try {
        Close();
    } catch (...) {
    }
}

void Table::Create(const std::filesystem::path& file, const TableDef& def, std::string_view password,
                   bool buildIndexes) {
    CreateTableFile(file, def, password, buildIndexes);
}

void Table::Pack(const std::filesystem::path& file, std::string_view password) {
    Table t(file, true);
    t.Open(password);
    sql::Exec(t.db_, "VACUUM;", t.subject_);
    t.Close();
}

void Table::CopyFile(const std::filesystem::path& file, const std::filesystem::path& dest, std::string_view password) {
    Table t(file);
    t.Open(password);
    t.CopyTo(dest);
    t.Close();
}

void Table::CopyTo(const std::filesystem::path& dest) const {
    RequireOpen();
    const std::string destSubject = SubjectOf(dest);
    std::filesystem::path temp;
    const auto fail = [&](const std::string& detail) {
        std::error_code ec;
        if (!temp.empty()) {
            std::filesystem::remove(temp, ec);
            std::filesystem::remove(temp.string() + "-journal", ec);
        }
        throw TableError(TableErrorCode::Io, destSubject, detail);
    };
    // The file is made private before the engine writes a byte into it.
    const int created = tempfiles::CreateBeside(dest, temp, 0600);
    if (created < 0) fail("cannot create the temporary copy");
    ::close(created);
    sqlite3* out = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &out, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string detail = out ? sqlite3_errmsg(out) : "open";
        sqlite3_close(out);
        fail(detail);
    }
    sqlite3_backup* backup = sqlite3_backup_init(out, "main", db_, "main");
    int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
    if (backup) sqlite3_backup_finish(backup);
    const std::string detail = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(out);
    if (sqlite3_close(out) != SQLITE_OK) rc = SQLITE_ERROR;
    if (rc != SQLITE_DONE) fail(detail.empty() ? "backup" : detail);
    const int synced = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = synced >= 0 && ::fsync(synced) == 0;
    if (synced >= 0) ::close(synced);
    if (!ok) fail("cannot sync the copy");
    if (::rename(temp.c_str(), dest.c_str()) != 0) fail("cannot put the copy in place");
}

void Table::SetFileName(std::filesystem::path file) {
    if (Active()) Fail(TableErrorCode::AlreadyOpen);
    file_ = std::move(file);
}

void Table::SetExclusive(bool exclusive) {
    if (Active()) Fail(TableErrorCode::AlreadyOpen);
    exclusive_ = exclusive;
}

void Table::Open(std::string_view password) {
    subject_ = SubjectOf(file_);
    if (Active()) Fail(TableErrorCode::AlreadyOpen);
    std::unique_ptr<FileLock> lock;
    switch (FileLock::Acquire(file_, exclusive_, lock)) {
        case FileLock::Result::Locked: break;
        case FileLock::Result::Missing: Fail(TableErrorCode::NotFound);
        case FileLock::Result::Refused: Fail(TableErrorCode::Locked);
        case FileLock::Result::NotRegular: Fail(TableErrorCode::Damaged);
        case FileLock::Result::Failed: Fail(TableErrorCode::Io);
    }
    TableDef def;
    std::string name;
    sqlite3* db = OpenTableFile(file_, password, def, name);

    db_ = db;
    lock_ = std::move(lock);
    def_ = std::move(def);
    name_ = std::move(name);
    fieldByName_.clear();
    selectList_ = "SELECT ";
    std::string columns, params;
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        fieldByName_[Upper(def_.fields[i].name)] = static_cast<int>(i);
        const std::string q = sql::Quote(def_.fields[i].name);
        selectList_ += (i ? ", " : "") + q;
        columns += (i ? ", " : "") + q;
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    selectList_ += " FROM " + sql::Quote(name_);
    insertSql_ = "INSERT INTO " + sql::Quote(name_) + "(" + columns + ") VALUES(" + params + ")";
    keyField_ = def_.FieldIndex(def_.indexes[0].fields[0]);
    // A larger page cache than the engine's default, and pages read through a memory map: the
    // address list walks whole books in index order, which visits the rows' pages at random.
    sql::Exec(db_, std::string(kNormalCacheSize) + " PRAGMA mmap_size=1073741824; PRAGMA temp_store=MEMORY;", subject_);
    // An exclusive open already keeps everyone else out, so the engine may keep its file lock
    // between statements instead of taking and dropping it for every one.
    if (exclusive_) sql::Exec(db_, "PRAGMA locking_mode=EXCLUSIVE;", subject_);

    state_ = State::Browse;
    inTransaction_ = false;
    range_ = Range{};
    try {
        SelectIndex(nullptr);
        First();
    } catch (...) {
        Close();
        throw;
    }
}

void Table::Close() {
    if (!Active()) return;
    state_ = State::Browse;
    refused_.reset();
    if (inTransaction_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    indexesDeferred_ = false;
    deferredIndexes_.clear();
    insert_ = nullptr;
    for (auto& [text, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    findKeyStatements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    lock_.reset();
    state_ = State::Inactive;
    hasCur_ = false;
    bof_ = eof_ = true;
    ClearReadAhead();
    range_ = Range{};
}

// ----- helpers ------------------------------------------------------------------------------------

void Table::Fail(TableErrorCode code, const std::string& subject) const {
    throw TableError(code, subject.empty() ? subject_ : subject);
}

void Table::RequireOpen() const {
    if (!Active()) throw TableError(TableErrorCode::NotOpen, SubjectOf(file_));
}

void Table::RequireBrowse() const {
    RequireOpen();
    if (state_ != State::Browse) Fail(TableErrorCode::AlreadyEditing);
}

sqlite3_stmt* Table::Prepare(const std::string& text) {
    auto it = statements_.find(text);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &s,
                           nullptr) != SQLITE_OK)
        throw sql::EngineError(db_, subject_);
    statements_.emplace(text, s);
    return s;
}

int Table::FieldNo(std::string_view name) const {
    RequireOpen();
    auto it = fieldByName_.find(Upper(name));
    if (it == fieldByName_.end()) throw TableError(TableErrorCode::UnknownField, std::string(name));
    return it->second;
}

namespace {

// The terms by which an index orders the rows (nullptr: the primary index, on the key field):
// its fields, then the key field, so that rows with equal keys follow RecNo.
struct IndexTerms {
    std::vector<int> fields;
    std::vector<std::string> terms;
    std::vector<bool> noCase;
};

IndexTerms TermsOf(const TableDef& def, const IndexDef* index, int keyField) {
    IndexTerms t;
    if (index) {
        const bool ci = (index->options & ixCaseInsensitive) != 0;
        for (const std::string& f : index->fields) {
            const int no = def.FieldIndex(f);
            t.fields.push_back(no);
            t.terms.push_back(sql::KeyTerm(def.fields[static_cast<std::size_t>(no)], ci));
            t.noCase.push_back(ci);
        }
    }
    t.fields.push_back(keyField);
    t.terms.push_back(sql::Quote(def.fields[static_cast<std::size_t>(keyField)].name));
    t.noCase.push_back(false);
    return t;
}

std::string JoinTerms(const std::vector<std::string>& terms, const char* suffix) {
    std::string out;
    for (std::size_t i = 0; i < terms.size(); ++i) out += (i ? ", " : "") + terms[i] + suffix;
    return out;
}

}  // namespace

void Table::SelectIndex(const IndexDef* index) {
    findKeyStatements_.clear();
    IndexTerms t = TermsOf(def_, index, keyField_);
    termFields_ = std::move(t.fields);
    terms_ = std::move(t.terms);
    termNoCase_ = std::move(t.noCase);
    indexFieldCount_ = index ? index->fields.size() : 1;
    indexName_ = index ? index->name : std::string();
    orderAsc_ = JoinTerms(terms_, "");
    orderDesc_ = JoinTerms(terms_, " DESC");
}

std::string Table::OrderOf(const IndexDef* index) const { return JoinTerms(TermsOf(def_, index, keyField_).terms, ""); }

namespace {

void ReadCell(sqlite3_stmt* s, int col, FieldType type, Cell& c) {
    const Value v = ColumnValue(s, col, type);
    c.kind = v.kind;
    c.i = v.i;
    c.d = v.d;
    if (v.kind == CellKind::Text || v.kind == CellKind::Blob) c.s.assign(v.s);
}

}  // namespace

void Table::ReadRow(sqlite3_stmt* s, Row& row) const {
    row.resize(def_.fields.size());
    if (sqlite3_column_count(s) == static_cast<int>(def_.fields.size())) {
        for (std::size_t i = 0; i < def_.fields.size(); ++i) ReadCell(s, static_cast<int>(i), def_.fields[i].type, row[i]);
        return;
    }
    for (Cell& c : row) c.kind = CellKind::Unloaded;
    for (std::size_t col = 0; col < projection_.size(); ++col) {
        const auto f = static_cast<std::size_t>(projection_[col]);
        ReadCell(s, static_cast<int>(col), def_.fields[f].type, row[f]);
    }
}

const Table::Row* Table::Source(int field) const {
    RequireOpen();
    if (field < 0 || static_cast<std::size_t>(field) >= def_.fields.size())
        throw TableError(TableErrorCode::UnknownField, std::to_string(field));
    if (state_ == State::Edit || state_ == State::Insert) return &edit_;
    if (!hasCur_) return nullptr;
    touched_[static_cast<std::size_t>(field)] = true;
    if (cur_[static_cast<std::size_t>(field)].kind == CellKind::Unloaded) {
        // The walk did not fetch this field: read the whole row, and let the next batch bring the
        // field along (the rows read ahead without it are dropped).
        auto* self = const_cast<Table*>(this);
        if (!self->ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, self->cur_)) {
            // Deleted meanwhile by another connection: what was not read stays empty.
            for (std::size_t i = 0; i < cur_.size(); ++i)
                if (cur_[i].kind == CellKind::Unloaded) {
                    const FieldType t = def_.fields[i].type;
                    self->cur_[i] = IsTextType(t) ? TextCell({}) : t == FieldType::DateTime ? Cell{}
                                    : t == FieldType::Float ? RealCell(0) : IntCell(0);
                }
        }
        self->ahead_.count = std::min(ahead_.count, aheadPos_);
        self->aheadExhausted_ = false;
    }
    return &cur_;
}

bool Table::ReadByRowid(std::int64_t rowid, Row& row) {
    sqlite3_stmt* s = Prepare(selectList_ + " WHERE " + terms_.back() + " = ?1");
    ResetOnExit reset{s};
    sqlite3_bind_int64(s, 1, rowid);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        ReadRow(s, row);
        return true;
    }
    if (rc != SQLITE_DONE) throw sql::EngineError(db_, subject_);
    return false;
}

std::vector<Cell> Table::PositionOf(const Row& row) const {
    std::vector<Cell> pos;
    pos.reserve(termFields_.size());
    for (int f : termFields_) pos.push_back(row[static_cast<std::size_t>(f)]);
    return pos;
}

bool Table::ToStorage(const KeyValue& v, int field, bool exact, Cell& out) const {
    const FieldDef& f = def_.fields[static_cast<std::size_t>(field)];
    using K = KeyValue::Kind;
    if (IsTextType(f.type)) {
        std::string cp;
        switch (v.kind()) {
            case K::Null: break;
            case K::Integer: cp = std::to_string(v.integer()); break;
            case K::Float: cp = FormatDouble(v.number()); break;
            case K::Text: cp = v.text(); break;
        }
        if (f.type == FieldType::Text) cp = cp932::CutBytes(cp, static_cast<std::size_t>(f.width));
        auto utf8 = cp932::ToUtf8(cp);
        if (!utf8 && exact) return false;
        out = TextCell(utf8 ? std::move(*utf8) : cp932::ToUtf8Lossy(cp));
        return true;
    }
    double d = 0;
    switch (v.kind()) {
        case K::Null:
            out = f.type == FieldType::DateTime ? Cell{} : IntCell(0);
            if (f.type == FieldType::DateTime || !exact) return true;
            return false;
        case K::Integer: d = static_cast<double>(v.integer()); break;
        case K::Float: d = v.number(); break;
        case K::Text:
            if (!ParseDouble(v.text(), d)) {
                if (exact) return false;
                throw TableError(TableErrorCode::TypeMismatch, f.name);
            }
            break;
    }
    if (IsIntType(f.type)) {
        if (v.kind() == K::Integer) out = IntCell(v.integer());
        else if (d == std::trunc(d)) out = IntCell(static_cast<std::int64_t>(d));
        else if (exact) return false;
        else out = RealCell(d);
    } else {
        out = RealCell(d);
    }
    return true;
}

bool Table::ToKey(const Key& key, bool exact, std::vector<Cell>& out) const {
    if (key.size() > indexFieldCount_) throw TableError(TableErrorCode::TypeMismatch, indexName_);
    out.clear();
    out.resize(key.size());
    for (std::size_t i = 0; i < key.size(); ++i)
        if (!ToStorage(key[i], termFields_[i], exact, out[i])) return false;
    return true;
}

int Table::CompareCells(const Cell& a, const Cell& b, int term) const {
    // The engine's order of storage classes: nothing, numbers, texts, blobs.
    const auto rank = [](CellKind k) { return k == CellKind::Null ? 0 : k == CellKind::Text ? 2 : k == CellKind::Blob ? 3 : 1; };
    if (rank(a.kind) != rank(b.kind)) return rank(a.kind) - rank(b.kind);
    if (a.kind == CellKind::Null) return 0;
    const bool textField =
        IsTextType(def_.fields[static_cast<std::size_t>(termFields_[static_cast<std::size_t>(term)])].type);
    if (a.kind == CellKind::Text && textField)
        return CompareUtf8AsCp932(a.s, b.s, termNoCase_[static_cast<std::size_t>(term)]);
    if (a.kind == CellKind::Text || a.kind == CellKind::Blob) return a.s.compare(b.s) < 0 ? -1 : (a.s == b.s ? 0 : 1);
    if (a.kind == CellKind::Integer && b.kind == CellKind::Integer) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = a.kind == CellKind::Integer ? static_cast<double>(a.i) : a.d;
    const double y = b.kind == CellKind::Integer ? static_cast<double>(b.i) : b.d;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int Table::ComparePrefix(const Row& row, const std::vector<Cell>& bound) const {
    for (std::size_t j = 0; j < bound.size(); ++j) {
        const int c = CompareCells(row[static_cast<std::size_t>(termFields_[j])], bound[j], static_cast<int>(j));
        if (c) return c;
    }
    return 0;
}

bool Table::InsideRange(const Row& row) const {
    if (!range_.active) return true;
    if (!range_.low.empty()) {
        const int c = ComparePrefix(row, range_.low);
        if (c < 0 || (c == 0 && range_.lowExclusive)) return false;
    }
    if (!range_.high.empty()) {
        const int c = ComparePrefix(row, range_.high);
        if (c > 0 || (c == 0 && range_.highExclusive)) return false;
    }
    return true;
}

// ----- keyset levels --------------------------------------------------------------------------------
//
// SQLite seeks an index on "a = ? AND b > ?" but not on a row-value comparison whose last member is
// the rowid, so "the rows after (a, b, RecNo)" is asked as levels, nearest first:
//     a = ? AND b = ? AND RecNo > ?,   a = ? AND b > ?,   a > ?
// A date-time may be empty (NULL), which sorts before every value: "after NULL" is IS NOT NULL, and
// "before v" is "< v" followed by the empty ones.

std::vector<Table::Level> Table::LevelsFrom(const std::vector<Cell>& position, bool forward) const {
    std::vector<Level> levels;
    for (int j = static_cast<int>(position.size()) - 1; j >= 0; --j) {
        Level prefix;
        for (int k = 0; k < j; ++k) prefix.push_back({k, Op::Eq, &position[static_cast<std::size_t>(k)]});
        const Cell& v = position[static_cast<std::size_t>(j)];
        Level level = prefix;
        level.push_back({j, forward ? Op::Gt : Op::Lt, &v});
        levels.push_back(std::move(level));
        const bool nullable = def_.fields[static_cast<std::size_t>(termFields_[static_cast<std::size_t>(j)])].type ==
                              FieldType::DateTime;
        if (!forward && nullable && v.kind != CellKind::Null) {
            prefix.push_back({j, Op::IsNull, nullptr});
            levels.push_back(std::move(prefix));
        }
    }
    return levels;
}

std::vector<Table::Level> Table::LevelsBound(const std::vector<Cell>& key, bool forward, bool inclusive) const {
    if (key.empty()) return {Level{}};
    std::vector<Level> levels;
    if (inclusive) {
        Level all;
        for (std::size_t k = 0; k < key.size(); ++k) all.push_back({static_cast<int>(k), Op::Eq, &key[k]});
        levels.push_back(std::move(all));
    }
    std::vector<Level> rest = LevelsFrom(key, forward);
    for (Level& l : rest) levels.push_back(std::move(l));
    return levels;
}

std::string Table::LevelWhere(const Level& level, std::vector<const Cell*>& binds, bool& impossible) const {
    std::string where;
    impossible = false;
    for (const Cond& c : level) {
        const std::string& t = terms_[static_cast<std::size_t>(c.term)];
        std::string part;
        const bool isNull = c.value && c.value->kind == CellKind::Null;
        switch (c.op) {
            case Op::IsNull: part = t + " IS NULL"; break;
            case Op::Eq:
                if (isNull) part = t + " IS NULL";
                else {
                    binds.push_back(c.value);
                    part = t + " = ?" + std::to_string(binds.size());
                }
                break;
            case Op::Gt:
                if (isNull) part = t + " IS NOT NULL";
                else {
                    binds.push_back(c.value);
                    part = t + " > ?" + std::to_string(binds.size());
                }
                break;
            case Op::Lt:
                if (isNull) {
                    impossible = true;
                    return {};
                }
                binds.push_back(c.value);
                part = t + " < ?" + std::to_string(binds.size());
                break;
        }
        where += (where.empty() ? "" : " AND ") + part;
    }
    return where;
}

bool Table::Fetch(const std::vector<Level>& levels, bool forward, int limit, RowBuffer& out, Filter filter,
                  bool projected) {
    if (projected) {
        // The key terms always come along: the walk goes on from them and checks the range on them.
        std::vector<bool> want = touched_;
        for (int f : termFields_) want[static_cast<std::size_t>(f)] = true;
        projection_.clear();
        projectedSelect_ = "SELECT ";
        for (std::size_t i = 0; i < want.size(); ++i)
            if (want[i]) {
                projectedSelect_ += (projection_.empty() ? "" : ", ") + sql::Quote(def_.fields[i].name);
                projection_.push_back(static_cast<int>(i));
            }
        projectedSelect_ += " FROM " + sql::Quote(name_);
        if (projection_.size() == def_.fields.size()) projected = false;
    }
    const std::string& select = projected ? projectedSelect_ : selectList_;
    for (const Level& level : levels) {
        std::vector<const Cell*> binds;
        bool impossible = false;
        const std::string where = LevelWhere(level, binds, impossible);
        if (impossible) continue;
        const std::string text = select + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " +
                                 (forward ? orderAsc_ : orderDesc_) + " LIMIT ?" + std::to_string(binds.size() + 1);
        sqlite3_stmt* s = Prepare(text);
        ResetOnExit reset{s};
        for (std::size_t i = 0; i < binds.size(); ++i) BindCell(s, static_cast<int>(i + 1), *binds[i]);
        // Skipped rows would count against a LIMIT, so a skipping walk stops by itself.
        sqlite3_bind_int(s, static_cast<int>(binds.size() + 1),
                         filter == Filter::Skip ? -1 : limit - static_cast<int>(out.count));
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            Row& row = out.Add();
            ReadRow(s, row);
            if (filter != Filter::None && !InsideRange(row)) {
                --out.count;
                if (filter == Filter::Stop) return true;
                continue;
            }
            if (static_cast<int>(out.count) >= limit) return false;
        }
        if (rc != SQLITE_DONE) throw sql::EngineError(db_, subject_);
    }
    return true;
}

long long Table::CountLevels(const std::vector<Level>& levels) {
    long long total = 0;
    for (const Level& level : levels) {
        std::vector<const Cell*> binds;
        bool impossible = false;
        const std::string where = LevelWhere(level, binds, impossible);
        if (impossible) continue;
        sqlite3_stmt* s = Prepare("SELECT count(*) FROM " + sql::Quote(name_) + (where.empty() ? "" : " WHERE " + where));
        ResetOnExit reset{s};
        for (std::size_t i = 0; i < binds.size(); ++i) BindCell(s, static_cast<int>(i + 1), *binds[i]);
        if (sqlite3_step(s) != SQLITE_ROW) throw sql::EngineError(db_, subject_);
        total += sqlite3_column_int64(s, 0);
    }
    return total;
}

// ----- moving ---------------------------------------------------------------------------------------

void Table::ClearReadAhead() {
    touched_.assign(def_.fields.size(), false);
    ahead_.count = 0;
    aheadPos_ = 0;
    aheadDir_ = 0;
    aheadExhausted_ = false;
    batch_ = kFirstBatch;
}

bool Table::TakeFetched(bool forward, bool exhausted) {
    aheadDir_ = forward ? 1 : -1;
    aheadExhausted_ = exhausted;
    if (ahead_.empty()) {
        aheadPos_ = 0;
        aheadExhausted_ = true;
        return false;
    }
    cur_.swap(ahead_.front());
    hasCur_ = true;
    aheadPos_ = 1;
    return true;
}

void Table::First() {
    RequireBrowse();
    ClearReadAhead();
    const bool exhausted = Fetch(range_.active ? LevelsBound(range_.low, true, !range_.lowExclusive) : std::vector<Level>{Level{}},
                                 true, 1 + kFirstBatch, ahead_, Filter::Stop);
    if (TakeFetched(true, exhausted)) {
        bof_ = true;
        eof_ = false;
    } else {
        hasCur_ = false;
        bof_ = eof_ = true;
    }
}

void Table::Last() {
    RequireBrowse();
    ClearReadAhead();
    const bool exhausted = Fetch(range_.active ? LevelsBound(range_.high, false, !range_.highExclusive) : std::vector<Level>{Level{}},
                                 false, 1 + kFirstBatch, ahead_, Filter::Stop);
    if (TakeFetched(false, exhausted)) {
        bof_ = false;
        eof_ = true;
    } else {
        hasCur_ = false;
        bof_ = eof_ = true;
    }
}

void Table::MoveBy(bool forward) {
    RequireBrowse();
    bool& edge = forward ? eof_ : bof_;
    bool& other = forward ? bof_ : eof_;
    if (!hasCur_) {
        edge = true;
        return;
    }
    const int dir = forward ? 1 : -1;
    if (aheadDir_ == dir && aheadPos_ < ahead_.count) {
        cur_.swap(ahead_.rows[aheadPos_++]);
        edge = other = false;
        return;
    }
    if (aheadDir_ == dir && aheadExhausted_) {
        edge = true;
        return;
    }
    batch_ = std::min(batch_ * 2, kMaxBatch);
    const std::vector<Cell> position = PositionOf(cur_);
    ahead_.count = 0;
    const bool exhausted = Fetch(LevelsFrom(position, forward), forward, batch_, ahead_, Filter::Stop, true);
    if (!TakeFetched(forward, exhausted)) {
        edge = true;
        return;
    }
    edge = other = false;
}

void Table::Next() { MoveBy(true); }
void Table::Prior() { MoveBy(false); }

bool Table::FindKey(const Key& key) {
    RequireBrowse();
    std::vector<Cell> k;
    if (!ToKey(key, true, k)) return false;
    scratch_.count = 0;
    const bool plain = !range_.active && std::none_of(k.begin(), k.end(), [](const Cell& c) { return c.kind == CellKind::Null; });
    if (plain) {
        // The common lookup (a RecNo, a telephone number) goes straight to its prepared statement.
        if (findKeyStatements_.size() <= k.size()) findKeyStatements_.resize(k.size() + 1, nullptr);
        sqlite3_stmt*& s = findKeyStatements_[k.size()];
        if (!s) {
            std::string where;
            for (std::size_t i = 0; i < k.size(); ++i)
                where += (i ? " AND " : "") + terms_[i] + " = ?" + std::to_string(i + 1);
            s = Prepare(selectList_ + " WHERE " + where + " ORDER BY " + orderAsc_ + " LIMIT 1");
        }
        ResetOnExit reset{s};
        for (std::size_t i = 0; i < k.size(); ++i) BindCell(s, static_cast<int>(i + 1), k[i]);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) ReadRow(s, scratch_.Add());
        else if (rc != SQLITE_DONE) throw sql::EngineError(db_, subject_);
    } else {
        Level level;
        for (std::size_t i = 0; i < k.size(); ++i) level.push_back({static_cast<int>(i), Op::Eq, &k[i]});
        // Inside a range, matches that lie outside it are passed over.
        Fetch({level}, true, 1, scratch_, range_.active ? Filter::Skip : Filter::None);
    }
    if (scratch_.empty()) return false;
    ClearReadAhead();
    cur_.swap(scratch_.front());
    hasCur_ = true;
    bof_ = eof_ = false;
    return true;
}

void Table::FindNearest(const Key& key) {
    RequireBrowse();
    std::vector<Cell> k;
    ToKey(key, false, k);
    scratch_.count = 0;
    Fetch(LevelsBound(k, true, true), true, 1, scratch_, Filter::None);
    if (scratch_.empty()) return Last();
    if (range_.active && !range_.low.empty()) {
        const int c = ComparePrefix(scratch_.front(), range_.low);
        if (c < 0 || (c == 0 && range_.lowExclusive)) return First();
    }
    if (!InsideRange(scratch_.front())) return Last();
    ClearReadAhead();
    cur_.swap(scratch_.front());
    hasCur_ = true;
    bof_ = eof_ = false;
}

bool Table::Locate(std::string_view field, const KeyValue& value) {
    return Locate({{std::string(field), value}});
}

bool Table::Locate(const std::vector<std::pair<std::string, KeyValue>>& fieldValues) {
    RequireBrowse();
    std::vector<Cell> values(fieldValues.size());
    std::string where;
    std::vector<const Cell*> binds;
    for (std::size_t i = 0; i < fieldValues.size(); ++i) {
        const int f = FieldNo(fieldValues[i].first);
        if (!ToStorage(fieldValues[i].second, f, true, values[i])) return false;
        const std::string column = sql::Quote(def_.fields[static_cast<std::size_t>(f)].name);
        if (!where.empty()) where += " AND ";
        if (values[i].kind == CellKind::Null) {
            where += column + " IS NULL";
        } else {
            binds.push_back(&values[i]);
            // Text columns compare through their CP932 collation: equal exactly when the bytes are.
            where += column + " = ?" + std::to_string(binds.size());
        }
    }
    sqlite3_stmt* s = Prepare(selectList_ + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + orderAsc_);
    ResetOnExit reset{s};
    for (std::size_t i = 0; i < binds.size(); ++i) BindCell(s, static_cast<int>(i + 1), *binds[i]);
    Row row;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ReadRow(s, row);
        if (!InsideRange(row)) continue;
        ClearReadAhead();
        cur_.swap(row);
        hasCur_ = true;
        bof_ = eof_ = false;
        return true;
    }
    if (rc != SQLITE_DONE) throw sql::EngineError(db_, subject_);
    return false;
}

void Table::SetIndexName(std::string_view name) {
    RequireBrowse();
    const IndexDef* index = nullptr;
    if (!name.empty()) {
        index = def_.FindIndex(name);
        if (!index) throw TableError(TableErrorCode::UnknownIndex, std::string(name));
    }
    SelectIndex(index);
    range_ = Range{};
    ClearReadAhead();
    if (hasCur_ && ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, cur_)) {
        bof_ = eof_ = false;
        return;
    }
    First();
}

void Table::SetRange(const Key& low, const Key& high, bool lowExclusive, bool highExclusive) {
    RequireBrowse();
    Range r;
    ToKey(low, false, r.low);
    ToKey(high, false, r.high);
    r.lowExclusive = lowExclusive;
    r.highExclusive = highExclusive;
    r.active = true;
    range_ = std::move(r);
    First();
}

void Table::CancelRange() {
    RequireBrowse();
    range_ = Range{};
    First();
}

int Table::RecordCount() {
    RequireOpen();
    if (!range_.active) return static_cast<int>(CountLevels({Level{}}));
    const long long upTo = CountLevels(LevelsBound(range_.high, false, !range_.highExclusive));
    const long long below = range_.low.empty() ? 0 : CountLevels(LevelsBound(range_.low, false, range_.lowExclusive));
    return static_cast<int>(std::max(0LL, upTo - below));
}

int Table::RecordNumber() {
    RequireOpen();
    if (!hasCur_) return 0;
    const std::vector<Cell> pos = PositionOf(state_ == State::Edit ? edit_ : cur_);
    long long before = CountLevels(LevelsFrom(pos, false));
    if (range_.active && !range_.low.empty()) before -= CountLevels(LevelsBound(range_.low, false, range_.lowExclusive));
    return static_cast<int>(before + 1);
}

void Table::Refresh() {
    RequireBrowse();
    ClearReadAhead();
    if (!hasCur_) return First();
    const std::vector<Cell> pos = PositionOf(cur_);
    if (!ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, cur_)) PositionAfterLoss(pos);
}

void Table::PositionAfterLoss(const std::vector<Cell>& oldPosition) {
    ClearReadAhead();
    scratch_.count = 0;
    Fetch(LevelsFrom(oldPosition, true), true, 1, scratch_, Filter::Stop);
    if (!scratch_.empty()) {
        cur_.swap(scratch_.front());
        hasCur_ = true;
        bof_ = eof_ = false;
        return;
    }
    Fetch(LevelsFrom(oldPosition, false), false, 1, scratch_, Filter::Stop);
    if (!scratch_.empty()) {
        cur_.swap(scratch_.front());
        hasCur_ = true;
        bof_ = false;
        eof_ = true;
        return;
    }
    hasCur_ = false;
    bof_ = eof_ = true;
}

// ----- writing ---------------------------------------------------------------------------------------

void Table::Append() {
    RequireBrowse();
    edit_.assign(def_.fields.size(), Cell{});
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        switch (def_.fields[i].type) {
            case FieldType::Text:
            case FieldType::Memo: edit_[i] = TextCell({}); break;
            case FieldType::Float: edit_[i] = RealCell(0); break;
            case FieldType::DateTime:
            case FieldType::AutoInc: break;  // empty; the table numbers the row
            default: edit_[i] = IntCell(0); break;
        }
    }
    modified_.assign(def_.fields.size(), false);
    refused_.reset();
    state_ = State::Insert;
}

void Table::Edit() {
    RequireBrowse();
    if (!hasCur_) Fail(TableErrorCode::NoCurrentRecord);
    Row fresh;
    if (!ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, fresh))
        throw TableError(TableErrorCode::RecordDeleted, subject_);
    cur_ = fresh;
    edit_ = std::move(fresh);
    modified_.assign(def_.fields.size(), false);
    refused_.reset();
    state_ = State::Edit;
}

void Table::Cancel() {
    RequireOpen();
    if (state_ == State::Browse) return;
    state_ = State::Browse;
    refused_.reset();
}

void Table::Post() {
    RequireOpen();
    if (state_ != State::Edit && state_ != State::Insert) Fail(TableErrorCode::NotEditing);
    if (refused_) throw *refused_;
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        const FieldDef& f = def_.fields[i];
        if (f.required && f.type != FieldType::AutoInc &&
            (edit_[i].kind == CellKind::Null || (edit_[i].kind == CellKind::Text && edit_[i].s.empty())))
            throw TableError(TableErrorCode::RequiredField, f.name);
    }
    std::int64_t rowid = 0;
    auto check = [&](int rc) {
        if (rc == SQLITE_DONE) return;
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_ROWID)
            throw TableError(TableErrorCode::KeyViolation, subject_, sqlite3_errmsg(db_));
        throw sql::EngineError(db_, subject_);
    };
    if (state_ == State::Insert) {
        if (!insert_) insert_ = Prepare(insertSql_);
        sqlite3_stmt* s = insert_;
        ResetOnExit reset{s};
        for (std::size_t i = 0; i < edit_.size(); ++i) BindCell(s, static_cast<int>(i + 1), edit_[i]);
        check(sqlite3_step(s));
        rowid = sqlite3_last_insert_rowid(db_);
    } else {
        const std::int64_t old = cur_[static_cast<std::size_t>(keyField_)].i;
        rowid = modified_[static_cast<std::size_t>(keyField_)] ? edit_[static_cast<std::size_t>(keyField_)].i : old;
        std::string set;
        std::vector<const Cell*> binds;
        for (std::size_t i = 0; i < edit_.size(); ++i)
            if (modified_[i]) {
                binds.push_back(&edit_[i]);
                set += (set.empty() ? "" : ", ") + sql::Quote(def_.fields[i].name) + " = ?" + std::to_string(binds.size());
            }
        if (!set.empty()) {
            sqlite3_stmt* s = Prepare("UPDATE " + sql::Quote(name_) + " SET " + set + " WHERE " + terms_.back() +
                                      " = ?" + std::to_string(binds.size() + 1));
            ResetOnExit reset{s};
            for (std::size_t i = 0; i < binds.size(); ++i) BindCell(s, static_cast<int>(i + 1), *binds[i]);
            sqlite3_bind_int64(s, static_cast<int>(binds.size() + 1), old);
            check(sqlite3_step(s));
            if (sqlite3_changes(db_) == 0) throw TableError(TableErrorCode::RecordDeleted, subject_);
        }
    }
    // The row as written is the row as stored: the engine keeps every value as it was bound.
    state_ = State::Browse;
    refused_.reset();
    ClearReadAhead();
    cur_.swap(edit_);
    cur_[static_cast<std::size_t>(keyField_)] = IntCell(rowid);
    hasCur_ = true;
    bof_ = eof_ = false;
}

void Table::Delete() {
    RequireOpen();
    if (state_ == State::Insert) return Cancel();
    if (state_ == State::Edit) Cancel();
    if (!hasCur_) Fail(TableErrorCode::NoCurrentRecord);
    const std::vector<Cell> pos = PositionOf(cur_);
    sqlite3_stmt* s = Prepare("DELETE FROM " + sql::Quote(name_) + " WHERE " + terms_.back() + " = ?1");
    int changes = 0;
    {
        ResetOnExit reset{s};
        sqlite3_bind_int64(s, 1, cur_[static_cast<std::size_t>(keyField_)].i);
        if (sqlite3_step(s) != SQLITE_DONE) throw sql::EngineError(db_, subject_);
        changes = sqlite3_changes(db_);
    }
    PositionAfterLoss(pos);
    if (changes == 0) throw TableError(TableErrorCode::RecordDeleted, subject_);
}

bool Table::RebuildsIndexesToDelete(std::size_t doomed, std::size_t rows, std::size_t indexes) {
    if (indexes == 0 || doomed == 0) return false;
    if (doomed >= rows) return true;
    // Taking a row's entries out of every index one by one costs several times what building the
    // entries of a row that stays costs. Measured on a book of 100,000 entries with 21 indexes,
    // the two ways take about the same time when a third of the rows go (2.8 s against 3.3 s at
    // a third, 3.4 s against 2.1 s at a quarter).
    const std::size_t kept = rows - doomed;
    return doomed * 2 >= kept;
}

std::optional<std::vector<std::int64_t>> Table::DeleteKeys(std::vector<std::int64_t> keys, const DeleteProgress& progress) {
    RequireOpen();
    if (state_ == State::Insert || state_ == State::Edit) Cancel();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const std::string table = sql::Quote(name_);
    const std::string keyName = sql::Quote(def_.fields[static_cast<std::size_t>(keyField_)].name);

    // From here on no other connection writes: the rows counted are the rows deleted.
    const bool own = !inTransaction_;
    if (own) StartTransaction();
    auto undo = [&] {
        try {
            if (!sqlite3_get_autocommit(db_)) sql::Exec(db_, "ROLLBACK TO qv_delete_keys; RELEASE qv_delete_keys;", subject_);
        } catch (const TableError&) {
        }
        try {
            if (own && inTransaction_) Rollback();
        } catch (const TableError&) {
        }
    };
    std::vector<std::int64_t> doomed;
    bool stopped = false;
    try {
        sql::Exec(db_, "SAVEPOINT qv_delete_keys;", subject_);
        // The keys that have a row, and the number of rows: one walk of the primary key.
        std::size_t rows = 0;
        {
            sqlite3_stmt* s = Prepare("SELECT " + keyName + " FROM " + table + " ORDER BY " + keyName);
            ResetOnExit reset{s};
            auto next = keys.begin();
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                ++rows;
                const std::int64_t key = sqlite3_column_int64(s, 0);
                while (next != keys.end() && *next < key) ++next;
                if (next != keys.end() && *next == key) doomed.push_back(key);
            }
            if (rc != SQLITE_DONE) throw TableError(TableErrorCode::Io, subject_, sqlite3_errmsg(db_));
        }

        const std::vector<std::pair<std::string, std::string>> indexes = SecondaryIndexes();
        const bool rebuild = RebuildsIndexesToDelete(doomed.size(), rows, indexes.size());
        const bool all = !doomed.empty() && doomed.size() == rows;

        // Progress in rows deleted, with dropping and building an index weighed as the rows they cost.
        const std::size_t n = std::max<std::size_t>(indexes.size(), 1);
        const std::size_t dropUnits = rebuild ? rows / 4 / n + 1 : 0;
        const std::size_t buildUnits = rebuild ? (rows - doomed.size()) * 2 / n + 1 : 0;
        const std::size_t total = doomed.size() + (rebuild ? indexes.size() * (dropUnits + buildUnits) : 0);
        std::size_t done = 0;
        auto goOn = [&](std::size_t step) {
            done += step;
            return !progress || progress(std::min(done, total), total);
        };

        // Emptying the table frees every page of it. Zeroing each freed page as well would write
        // the whole file twice (page and journal); the file is packed instead once the delete
        // has landed, which leaves none of the old rows in it either.
        std::optional<SecureDeleteOff> fast;
        if (rebuild && all && own) fast.emplace(db_, subject_);
        stopped = !doomed.empty() && !goOn(0);
        for (std::size_t i = 0; rebuild && !stopped && i < indexes.size(); ++i) {
            sql::Exec(db_, "DROP INDEX " + sql::Quote(indexes[i].first) + ";", subject_);
            stopped = !goOn(dropUnits);
        }
        if (!stopped && rebuild && all) {
            // Without a condition the engine empties the table's pages at once.
            sql::Exec(db_, "DELETE FROM " + table + ";", subject_);
            stopped = !goOn(doomed.size());
        } else if (!stopped) {
            constexpr std::size_t kStep = 512;
            sqlite3_stmt* s = Prepare("DELETE FROM " + table + " WHERE " + keyName + " = ?1");
            for (std::size_t i = 0; i < doomed.size() && !stopped; ++i) {
                ResetOnExit reset{s};
                sqlite3_bind_int64(s, 1, doomed[i]);
                if (sqlite3_step(s) != SQLITE_DONE) throw TableError(TableErrorCode::Io, subject_, sqlite3_errmsg(db_));
                if ((i + 1) % kStep == 0 || i + 1 == doomed.size()) stopped = !goOn((i % kStep) + 1);
            }
        }
        for (std::size_t i = 0; rebuild && !stopped && i < indexes.size(); ++i) {
            sql::Exec(db_, indexes[i].second, subject_);
            stopped = !goOn(buildUnits);
        }
        fast.reset();
        if (!stopped) {
            sql::Exec(db_, "RELEASE qv_delete_keys;", subject_);
            if (own) Commit();
        }
        if (!stopped && rebuild && all && !inTransaction_) {
            // An empty table packs in a moment. When another connection is reading just now the
            // pack waits for the next one (the freed pages are then reused or packed later).
            if (sqlite3_exec(db_, "VACUUM;", nullptr, nullptr, nullptr) != SQLITE_OK && !sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
    } catch (...) {
        undo();
        ClearReadAhead();
        throw;
    }
    if (stopped) undo();
    // The current row as Delete leaves it: kept, or the one after it.
    ClearReadAhead();
    if (hasCur_) {
        const std::vector<Cell> pos = PositionOf(cur_);
        if (!ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, cur_)) PositionAfterLoss(pos);
    }
    if (stopped) return std::nullopt;
    return doomed;
}

// ----- fields ----------------------------------------------------------------------------------------

namespace {
// The value a field read sees: the cell of the row it comes from, or none (nullptr).
const Value* FieldValue(const Table::Row* row, int field, Value& holder) {
    if (!row) return nullptr;
    holder = ValueOf((*row)[static_cast<std::size_t>(field)]);
    return &holder;
}
}  // namespace

std::string Table::GetString(int field) const {
    RequireOpen();
    const Row* row = Source(field);
    Value holder;
    std::string out;
    AppendFieldText(def_.fields[static_cast<std::size_t>(field)], FieldValue(row, field, holder), out);
    return out;
}

std::int32_t Table::GetInteger(int field) const {
    const Row* row = Source(field);
    Value holder;
    const Value* value = FieldValue(row, field, holder);
    return IntegerOf(def_.fields[static_cast<std::size_t>(field)], value);
}

bool Table::GetBoolean(int field) const {
    const Row* row = Source(field);
    Value holder;
    const Value* value = FieldValue(row, field, holder);
    return BooleanOf(def_.fields[static_cast<std::size_t>(field)], value);
}

double Table::GetFloat(int field) const {
    const Row* row = Source(field);
    Value holder;
    const Value* value = FieldValue(row, field, holder);
    return FloatOf(def_.fields[static_cast<std::size_t>(field)], value);
}

bool Table::IsNull(int field) const {
    const Row* row = Source(field);
    Value holder;
    const Value* value = FieldValue(row, field, holder);
    return NullOf(def_.fields[static_cast<std::size_t>(field)], value);
}

void Table::Refuse(const TableError& error) {
    refused_ = error;
    throw error;
}

Cell& Table::EditCell(int field) {
    RequireOpen();
    if (state_ != State::Edit && state_ != State::Insert) Fail(TableErrorCode::NotEditing);
    const FieldDef& f = def_.fields.at(static_cast<std::size_t>(field));
    if (f.type == FieldType::AutoInc) throw TableError(TableErrorCode::ReadOnlyField, f.name);
    modified_[static_cast<std::size_t>(field)] = true;
    return edit_[static_cast<std::size_t>(field)];
}

void Table::SetString(int field, std::string_view cp932) {
    RequireOpen();
    const FieldDef& f = def_.fields.at(static_cast<std::size_t>(field));
    if (IsTextType(f.type)) {
        if (state_ != State::Edit && state_ != State::Insert) Fail(TableErrorCode::NotEditing);
        // The whole text must be CP932, also the part that the width cuts off.
        const std::size_t keep =
            f.type == FieldType::Text ? cp932::CutLength(cp932, static_cast<std::size_t>(f.width)) : cp932.size();
        auto utf8 = cp932::ToUtf8(cp932.substr(0, keep));
        if (!utf8 || !cp932::IsValid(cp932.substr(keep))) Refuse(TableError(TableErrorCode::InvalidText, f.name));
        EditCell(field) = TextCell(std::move(*utf8));
        return;
    }
    std::int64_t i = 0;
    double d = 0;
    bool b = false;
    switch (f.type) {
        case FieldType::Integer:
        case FieldType::AutoInc:
            if (Trim(cp932).empty()) return SetInteger(field, 0);
            if (!ParseInt(cp932, i)) Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
            return SetInteger(field, i);
        case FieldType::Boolean:
            if (!ParseBool(cp932, b)) Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
            return SetBoolean(field, b);
        case FieldType::Float:
            if (Trim(cp932).empty()) return SetFloat(field, 0);
            if (!ParseDouble(cp932, d)) Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
            return SetFloat(field, d);
        case FieldType::DateTime:
            if (Trim(cp932).empty()) return SetNull(field);
            if (!ParseDouble(cp932, d)) Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
            return SetDateTime(field, d);
        default: break;
    }
}

void Table::SetInteger(int field, std::int64_t value) {
    RequireOpen();
    const FieldDef& f = def_.fields.at(static_cast<std::size_t>(field));
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: return SetString(field, std::to_string(value));
        case FieldType::Boolean: EditCell(field) = IntCell(value != 0 ? 1 : 0); return;
        case FieldType::Float:
        case FieldType::DateTime: EditCell(field) = RealCell(static_cast<double>(value)); return;
        default:
            if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
                if (state_ != State::Edit && state_ != State::Insert) Fail(TableErrorCode::NotEditing);
                Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
            }
            EditCell(field) = IntCell(value);
    }
}

void Table::SetBoolean(int field, bool value) {
    RequireOpen();
    const FieldDef& f = def_.fields.at(static_cast<std::size_t>(field));
    if (IsTextType(f.type)) return SetString(field, value ? "True" : "False");
    if (!IsIntType(f.type)) {
        if (state_ != State::Edit && state_ != State::Insert) Fail(TableErrorCode::NotEditing);
        Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
    }
    EditCell(field) = IntCell(value ? 1 : 0);
}

void Table::SetFloat(int field, double value) {
    RequireOpen();
    const FieldDef& f = def_.fields.at(static_cast<std::size_t>(field));
    if (state_ != State::Edit && state_ != State::Insert) Fail(TableErrorCode::NotEditing);
    if (!std::isfinite(value)) Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: return SetString(field, FormatDouble(value));
        case FieldType::Float:
        case FieldType::DateTime: EditCell(field) = RealCell(value); return;
        case FieldType::Boolean: Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
        default:
            if (std::fabs(value) > 2147483647.0) Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
            return SetInteger(field, std::llround(value));
    }
}

void Table::SetDateTime(int field, TDateTime value) {
    RequireOpen();
    const FieldDef& f = def_.fields.at(static_cast<std::size_t>(field));
    if (state_ != State::Edit && state_ != State::Insert) Fail(TableErrorCode::NotEditing);
    if (f.type != FieldType::DateTime && f.type != FieldType::Float)
        Refuse(TableError(TableErrorCode::TypeMismatch, f.name));
    SetFloat(field, value);
}

void Table::SetNull(int field) {
    RequireOpen();
    const FieldDef& f = def_.fields.at(static_cast<std::size_t>(field));
    Cell& c = EditCell(field);
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: c = TextCell({}); break;
        case FieldType::DateTime: c = Cell{}; break;
        case FieldType::Float: c = RealCell(0); break;
        default: c = IntCell(0); break;
    }
}

// ----- bulk reads ------------------------------------------------------------------------------------

void Table::ReadColumns(const std::vector<int>& fields, std::string_view indexName,
                        const std::function<bool(const ColumnRow&)>& each) {
    RequireOpen();
    const IndexDef* index = nullptr;
    if (!indexName.empty()) {
        index = def_.FindIndex(indexName);
        if (!index) throw TableError(TableErrorCode::UnknownIndex, std::string(indexName));
    }
    ReadColumnsWhere(fields, index, std::nullopt, each);
}

void Table::ReadColumnsFrom(const std::vector<int>& fields, std::int64_t fromKey,
                            const std::function<bool(const ColumnRow&)>& each) {
    RequireOpen();
    ReadColumnsWhere(fields, nullptr, fromKey, each);
}

void Table::ReadColumnsWhere(const std::vector<int>& fields, const IndexDef* index, std::optional<std::int64_t> fromKey,
                             const std::function<bool(const ColumnRow&)>& each) {
    ColumnRow row;
    row.def_ = &def_;
    row.columns_.reserve(fields.size());
    std::string text = "SELECT ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] < 0 || static_cast<std::size_t>(fields[i]) >= def_.fields.size())
            throw TableError(TableErrorCode::UnknownField, std::to_string(fields[i]));
        text += (i ? ", " : "") + sql::Quote(def_.fields[static_cast<std::size_t>(fields[i])].name);
        row.columns_.push_back(ColumnRow::Column{fields[i], {}, {}, false});
    }
    if (fields.empty()) text += "1";
    text += " FROM " + sql::Quote(name_);
    if (fromKey) text += " WHERE " + sql::Quote(def_.fields[static_cast<std::size_t>(keyField_)].name) + " >= ?1";
    text += " ORDER BY " + OrderOf(index);
    sqlite3_stmt* s = Prepare(text);
    ResetOnExit reset{s};
    if (fromKey) sqlite3_bind_int64(s, 1, *fromKey);
    row.stmt_ = s;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        for (const auto& c : row.columns_) c.converted = false;
        if (!each(row)) return;
    }
    if (rc != SQLITE_DONE) throw sql::EngineError(db_, subject_);
}

std::string_view Table::ColumnRow::Text(std::size_t column) const {
    const Column& c = columns_.at(column);
    if (!c.converted) {
        c.converted = true;
        const FieldDef& f = def_->fields[static_cast<std::size_t>(c.field)];
        if (IsTextType(f.type) && sqlite3_column_type(stmt_, static_cast<int>(column)) == SQLITE_TEXT) {
            // ASCII is the same in CP932: the engine's copy of the row serves as it is.
            const std::string_view utf8 = sql::ColumnText(stmt_, static_cast<int>(column));
            if (IsAscii(utf8)) return c.view = utf8;
            c.text.clear();
            AppendCp932(c.text, utf8);
        } else {
            const Value v = ColumnValue(stmt_, static_cast<int>(column), f.type);
            c.text.clear();
            AppendFieldText(f, &v, c.text);
        }
        c.view = c.text;
    }
    return c.view;
}

std::int32_t Table::ColumnRow::Integer(std::size_t column) const {
    const FieldDef& f = def_->fields[static_cast<std::size_t>(columns_.at(column).field)];
    const Value v = ColumnValue(stmt_, static_cast<int>(column), f.type);
    return IntegerOf(f, &v);
}

bool Table::ColumnRow::Boolean(std::size_t column) const {
    const FieldDef& f = def_->fields[static_cast<std::size_t>(columns_.at(column).field)];
    const Value v = ColumnValue(stmt_, static_cast<int>(column), f.type);
    return BooleanOf(f, &v);
}

double Table::ColumnRow::Float(std::size_t column) const {
    const FieldDef& f = def_->fields[static_cast<std::size_t>(columns_.at(column).field)];
    const Value v = ColumnValue(stmt_, static_cast<int>(column), f.type);
    return FloatOf(f, &v);
}

bool Table::ColumnRow::IsNull(std::size_t column) const {
    const FieldDef& f = def_->fields[static_cast<std::size_t>(columns_.at(column).field)];
    const Value v = ColumnValue(stmt_, static_cast<int>(column), f.type);
    return NullOf(f, &v);
}

std::optional<Table::ChangeStamp> Table::Stamp() const {
    if (!Active()) return std::nullopt;
    // The engine's file change counter: 4 bytes, big-endian, at offset 24 of the file header.
    unsigned char counter[4];
    if (!lock_->ReadAt(counter, sizeof counter, 24)) return std::nullopt;
    ChangeStamp stamp;
    stamp.fileCounter = (std::uint32_t{counter[0]} << 24) | (std::uint32_t{counter[1]} << 16) |
                        (std::uint32_t{counter[2]} << 8) | counter[3];
    stamp.ownChanges = sqlite3_total_changes64(db_);
    return stamp;
}

// ----- transactions and upkeep -------------------------------------------------------------------------

void Table::StartTransaction() {
    RequireOpen();
    if (inTransaction_) throw TableError(TableErrorCode::TransactionState, subject_);
    sql::Exec(db_, "BEGIN IMMEDIATE;", subject_);
    inTransaction_ = true;
}

void Table::Commit() {
    RequireOpen();
    if (!inTransaction_) throw TableError(TableErrorCode::TransactionState, subject_);
    if (sqlite3_get_autocommit(db_)) {
        // The engine rolled the transaction back itself after an error it could not go on from.
        Rollback();
        throw TableError(TableErrorCode::Io, subject_, "transaction rolled back by the engine");
    }
    // A failure here leaves the transaction open, for the caller's Rollback.
    BuildDeferredIndexes();
    sql::Exec(db_, "COMMIT;", subject_);
    inTransaction_ = false;
}

void Table::Rollback() {
    RequireOpen();
    if (!inTransaction_) throw TableError(TableErrorCode::TransactionState, subject_);
    Cancel();
    if (!sqlite3_get_autocommit(db_)) sql::Exec(db_, "ROLLBACK;", subject_);
    inTransaction_ = false;
    // The engine brought the dropped indexes back with everything else.
    EndDeferredIndexes();
    ClearReadAhead();
    if (!hasCur_) return First();
    const std::vector<Cell> pos = PositionOf(cur_);
    if (!ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, cur_)) PositionAfterLoss(pos);
}

std::vector<std::pair<std::string, std::string>> Table::SecondaryIndexes() {
    std::vector<std::string> existing;
    sqlite3_stmt* s = Prepare("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL");
    {
        ResetOnExit reset{s};
        sqlite3_bind_text(s, 1, name_.c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) existing.emplace_back(sql::ColumnText(s, 0));
        if (rc != SQLITE_DONE) throw sql::EngineError(db_, subject_);
    }
    std::vector<std::pair<std::string, std::string>> indexes;
    const std::vector<std::string> creates = CreateIndexStatementList(name_, def_);
    for (std::size_t i = 1; i < def_.indexes.size() && i - 1 < creates.size(); ++i) {
        const std::string ix = name_ + "." + def_.indexes[i].name;
        if (std::find(existing.begin(), existing.end(), ix) != existing.end()) indexes.emplace_back(ix, creates[i - 1]);
    }
    return indexes;
}

void Table::DeferIndexes() {
    RequireBrowse();
    if (!inTransaction_) throw TableError(TableErrorCode::TransactionState, subject_);
    if (indexesDeferred_) return;
    std::string ddl;
    for (const auto& [name, create] : SecondaryIndexes()) {
        ddl += "DROP INDEX " + sql::Quote(name) + ";\n";
        deferredIndexes_.push_back(create);
    }
    indexesDeferred_ = true;
    // The rows and then each index's sort stay in memory instead of spilling to the file.
    ddl += kBulkCacheSize;
    sql::Exec(db_, ddl, subject_);
}

void Table::BuildDeferredIndexes() {
    if (!indexesDeferred_) return;
    std::string ddl;
    for (const std::string& create : deferredIndexes_) ddl += create + ";\n";
    sql::Exec(db_, ddl, subject_);
    EndDeferredIndexes();
}

void Table::EndDeferredIndexes() {
    if (!indexesDeferred_) return;
    indexesDeferred_ = false;
    deferredIndexes_.clear();
    sqlite3_exec(db_, kNormalCacheSize, nullptr, nullptr, nullptr);
}

void Table::RegenerateIndexes() {
    RequireBrowse();
    if (!exclusive_) Fail(TableErrorCode::NotExclusive);
    bool hasIndexes = false;
    {
        sqlite3_stmt* s = Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL");
        ResetOnExit reset{s};
        sqlite3_bind_text(s, 1, name_.c_str(), -1, SQLITE_TRANSIENT);
        hasIndexes = sqlite3_step(s) == SQLITE_ROW;
    }
    if (hasIndexes) {
        RebuildFromRows();
    } else {
        const bool own = !inTransaction_;
        if (own) StartTransaction();
        try {
            sql::Exec(db_, CreateIndexStatements(name_, def_), subject_);
            if (own) Commit();
        } catch (...) {
            if (own) Rollback();
            throw;
        }
    }
    // Statements planned against the old indexes are prepared again on their next use.
    Refresh();
}

void Table::RebuildFromRows() {
    if (inTransaction_) Fail(TableErrorCode::TransactionState);
    const std::filesystem::path fresh = tempfiles::Beside(file_);
    struct Discard {
        sqlite3* db;
        const std::filesystem::path& file;
        bool attached = false;
        ~Discard() {
            if (attached) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_exec(db, "DETACH DATABASE qv_fresh", nullptr, nullptr, nullptr);
            }
            std::error_code ec;
            std::filesystem::remove(file, ec);
            std::filesystem::remove(file.string() + "-journal", ec);
        }
    } discard{db_, fresh};
    CreateTableFile(fresh, def_, {}, false, name_);
    {
        sqlite3_stmt* attach = Prepare("ATTACH DATABASE ?1 AS qv_fresh");
        ResetOnExit reset{attach};
        sqlite3_bind_text(attach, 1, fresh.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(attach) != SQLITE_DONE) throw sql::EngineError(db_, subject_);
    }
    discard.attached = true;
    // The fresh file is only the source of the copy below: a kill leaves it to the next start.
    const std::string table = sql::Quote(name_);
    std::string copy =
        "PRAGMA qv_fresh.journal_mode=OFF; PRAGMA qv_fresh.synchronous=OFF; BEGIN;"
        "DELETE FROM qv_fresh.qv_meta; INSERT INTO qv_fresh.qv_meta SELECT key, value FROM main.qv_meta;"
        "INSERT INTO qv_fresh." + table + " SELECT * FROM main." + table + " NOT INDEXED ORDER BY rowid;";
    if (def_.fields[static_cast<std::size_t>(keyField_)].type == FieldType::AutoInc)
        copy += "DELETE FROM qv_fresh.sqlite_sequence;"
                "INSERT INTO qv_fresh.sqlite_sequence(name, seq) SELECT name, seq FROM main.sqlite_sequence;";
    copy += CreateIndexStatements(name_, def_, "qv_fresh") + "COMMIT; DETACH DATABASE qv_fresh;";
    sql::Exec(db_, copy, subject_);
    discard.attached = false;

    sqlite3* source = nullptr;
    if (sqlite3_open_v2(fresh.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(source);
        Fail(TableErrorCode::Io);
    }
    sqlite3_backup* backup = sqlite3_backup_init(db_, "main", source, "main");
    const int stepped = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
    const int finished = backup ? sqlite3_backup_finish(backup) : SQLITE_ERROR;
    sqlite3_close(source);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) throw sql::EngineError(db_, subject_);
}

Transaction::~Transaction() {
    if (done_ || !table_.Active() || !table_.InTransaction()) return;
    try {
        table_.Rollback();
    } catch (...) {
    }
}

void Transaction::Commit() {
    table_.Commit();
    done_ = true;
}

}  // namespace qv::table
