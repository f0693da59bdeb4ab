// A table's life and durability: opening under its file lock, closing, copying and packing the
// file, the common checks, the change stamp, transactions, and the upkeep of the secondary indexes
// (deferring them for a bulk fill, regenerating them, rebuilding the whole file from its rows).
#include "platform/table/Table.h"

#include <sqlite3.h>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/table/Collation.h"
#include "platform/table/FileLock.h"
#include "platform/table/Sql.h"
#include "platform/table/TableFile.h"
#include "platform/table/TableValues.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv::table {

using namespace detail;

namespace {

// The engine's page cache: 16 MiB as a rule, 256 MiB while a bulk fill keeps its rows and index
// sorts in memory.
constexpr const char* kNormalCacheSize = "PRAGMA cache_size=-16384;";
constexpr const char* kBulkCacheSize = "PRAGMA cache_size=-262144;";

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

void Table::CopyFile(const std::filesystem::path& file, const std::filesystem::path& dest, std::string_view password,
                     CopyCheck check) {
    Table t(file);
    t.Open(password);
    t.CopyTo(dest, check);
    t.Close();
}

std::string Table::IntegrityFindings() const {
    RequireOpen();
    return sql::IntegrityFindings(db_);
}

void Table::CopyTo(const std::filesystem::path& dest, CopyCheck check) const {
    RequireOpen();
    const std::string destSubject = SubjectOf(dest);
    std::filesystem::path temp;
    const auto fail = [&](const std::string& detail, TableErrorCode code = TableErrorCode::Io) {
        std::error_code ec;
        if (!temp.empty()) {
            std::filesystem::remove(temp, ec);
            std::filesystem::remove(temp.string() + "-journal", ec);
        }
        throw TableError(code, code == TableErrorCode::Damaged ? subject_ : destSubject, detail);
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
    // The indexes order by the program's collations, which the check needs to walk them.
    std::string findings;
    if (rc == SQLITE_DONE && check == CopyCheck::Whole)
        findings = RegisterCollations(out) && sql::RegisterRowSum(out) ? sql::IntegrityFindings(out) : std::string("functions");
    if (sqlite3_close(out) != SQLITE_OK) rc = SQLITE_ERROR;
    if (rc != SQLITE_DONE) fail(detail.empty() ? "backup" : detail);
    if (!findings.empty()) fail(findings, TableErrorCode::Damaged);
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

    static std::atomic<std::uint64_t> openings{0};
    db_ = db;
    opening_ = ++openings;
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
    // Deleted rows are overwritten where they lay, whatever the engine's build would do by itself.
    sql::Exec(db_, std::string(kNormalCacheSize) + " PRAGMA mmap_size=1073741824; PRAGMA temp_store=MEMORY;"
              " PRAGMA secure_delete=ON;", subject_);
    // A delete of every row whose pack a kill, or a reader elsewhere, kept from running: the file
    // still holds the deleted text. Packed now, unless someone else reads just now.
    bool packDue = false;
    {
        sql::Statement due(db_, std::string("SELECT 1 FROM qv_meta WHERE key = '") + kPackPending + "'", subject_);
        packDue = due.Step() == SQLITE_ROW;
    }
    if (packDue) FinishPack(db_, false);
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
    takesIntegers_ = false;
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

std::optional<Table::ChangeStamp> Table::Stamp() const {
    if (!Active()) return std::nullopt;
    // The engine's file change counter: 4 bytes, big-endian, at offset 24 of the file header.
    unsigned char counter[4];
    if (!lock_->ReadAt(counter, sizeof counter, 24)) return std::nullopt;
    ChangeStamp stamp;
    stamp.opening = opening_;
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
    // The engine's sorter keeps the keys of an index in one growing block, and sorts them in memory
    // up to the page cache's size, only while its temporary store may be a file; with the store in
    // memory it takes one allocation per row instead, which cost more than a third of the build.
    std::string ddl = "PRAGMA temp_store=DEFAULT;\n";
    for (const std::string& create : deferredIndexes_) ddl += create + ";\n";
    ddl += "PRAGMA temp_store=MEMORY;\n";
    try {
        sql::Exec(db_, ddl, subject_);
    } catch (...) {
        sqlite3_exec(db_, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
        throw;
    }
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
