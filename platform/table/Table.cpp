// A table's life and durability: opening under its file lock, closing, copying and packing the
// file, the common checks, the change stamp, transactions, and the upkeep of the secondary indexes
// (deferring them for a bulk fill, regenerating them, rebuilding the whole file from its rows).
#include "platform/table/Table.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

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
    sql::Exec(t.Db(), "VACUUM;", t.subject_);
    t.Close();
}

void Table::CopyFile(const std::filesystem::path& file, const std::filesystem::path& dest, std::string_view password,
                     CopyCheck check) {
    Table t(file);
    t.Open(password);
    t.CopyTo(dest, check);
    t.Close();
}

std::string Table::IntegrityFindings() const { return sql::IntegrityFindings(Db()); }

sqlite3* Table::Handle() const { return Db(); }

void Table::CopyTo(const std::filesystem::path& dest, CopyCheck check) const {
    sqlite3* const db = Db();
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
    sqlite3_backup* backup = sqlite3_backup_init(out, "main", db, "main");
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
    // An open table is left as it is, its name for messages too.
    if (Active()) Fail(TableErrorCode::AlreadyOpen);
    subject_ = SubjectOf(file_);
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
    door_.Open(db);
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
    sql::Exec(Db(), std::string(kNormalCacheSize) + " PRAGMA mmap_size=1073741824; PRAGMA temp_store=MEMORY;"
              " PRAGMA secure_delete=ON;", subject_);
    // A delete of every row whose pack a kill, or a reader elsewhere, kept from running: the file
    // still holds the deleted text. Packed now, unless someone else reads just now.
    bool packDue = false;
    {
        sql::Statement due(Db(), std::string("SELECT 1 FROM qv_meta WHERE key = '") + kPackPending + "'", subject_);
        packDue = due.Step() == SQLITE_ROW;
    }
    if (packDue) FinishPack(Db(), false);
    // An exclusive open already keeps everyone else out, so the engine may keep its file lock
    // between statements instead of taking and dropping it for every one.
    if (exclusive_) sql::Exec(Db(), "PRAGMA locking_mode=EXCLUSIVE;", subject_);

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
    const Pass db = Db(Use::Control);
    DiscardFill();
    if (inTransaction_ && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    indexesDeferred_ = false;
    door_.Close();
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

Table::Pass Table::Db(Use use) const { return door_.Enter(*this, use); }

namespace {

// Set on a fill's thread for its life: the door tells that thread from the others by it.
thread_local bool onFillThread = false;

}  // namespace

Table::Pass Table::Door::Enter(const Table& table, Use use) {
    table.RequireOpen();
    CheckThread(table, use);
    if (use != Use::Batch) {
        if (fill.written.valid()) CollectBatch(table);
        if (use != Use::Control) {
            if (fill.failure) throw *fill.failure;
            if (use == Use::Rows && fill.rows.count) table.WriteRows(fill.rows);
        }
    }
    return Pass(*this);
}

void Table::Door::CheckThread(const Table& table, Use use) const {
    // The fill's thread never reads `written`: the caller's thread sets it as the batch starts.
    const bool allowed = use == Use::Batch ? onFillThread || !fill.written.valid() : !onFillThread;
    if (allowed) return;
    std::fprintf(stderr, "%s: the table's connection was used from the fill's thread, or mid-batch from another\n",
                 table.subject_.c_str());
    std::abort();
}

void Table::Door::CollectBatch(const Table& table) {
    try {
        fill.written.get();
    } catch (const TableError& e) {
        if (!fill.failure) fill.failure = e;
    } catch (const std::exception& e) {
        if (!fill.failure) fill.failure = TableError(TableErrorCode::Io, table.subject_, e.what());
    }
}

void Table::Door::Close() {
    fill = Fill{};
    work_ = FillWork{};
    insert_ = nullptr;
    findKeys_.clear();
    for (auto& [text, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

Table::Pass::operator sqlite3*() const { return door_.db_; }

sqlite3_stmt* Table::Pass::Prepare(const std::string& text, const std::string& subject) const {
    auto it = door_.statements_.find(text);
    if (it != door_.statements_.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(door_.db_, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &s,
                           nullptr) != SQLITE_OK)
        throw sql::EngineError(door_.db_, subject);
    door_.statements_.emplace(text, s);
    return s;
}

sqlite3_stmt*& Table::Pass::Insert() const { return door_.insert_; }

std::vector<sqlite3_stmt*>& Table::Pass::FindKeys() const { return door_.findKeys_; }

Table::FillWork& Table::Pass::Filling() const { return door_.work_; }

TableError Table::EngineError() const { return sql::EngineError(Db(Use::Control), subject_); }

sqlite3_stmt* Table::Prepare(const std::string& text, Use use) {
    // A statement kept from before comes through here too: whatever it reads or writes, the
    // waiting rows are in the table first.
    return Db(use).Prepare(text, subject_);
}

int Table::FieldNo(std::string_view name) const {
    RequireOpen();
    auto it = fieldByName_.find(Upper(name));
    if (it == fieldByName_.end()) throw TableError(TableErrorCode::UnknownField, std::string(name));
    return it->second;
}

std::optional<Table::ChangeStamp> Table::Stamp() const {
    if (!Active()) return std::nullopt;
    sqlite3* db = nullptr;
    try {
        db = Db();  // the rows posted so far are among the changes
    } catch (const std::exception&) {
        return std::nullopt;  // a fill that failed: which rows the table holds is not known
    }
    // The engine's file change counter: 4 bytes, big-endian, at offset 24 of the file header.
    unsigned char counter[4];
    if (!lock_->ReadAt(counter, sizeof counter, 24)) return std::nullopt;
    ChangeStamp stamp;
    stamp.opening = opening_;
    stamp.fileCounter = (std::uint32_t{counter[0]} << 24) | (std::uint32_t{counter[1]} << 16) |
                        (std::uint32_t{counter[2]} << 8) | counter[3];
    stamp.ownChanges = sqlite3_total_changes64(db);
    return stamp;
}

// ----- transactions and upkeep -------------------------------------------------------------------------

void Table::StartTransaction() {
    sqlite3* const db = Db();
    if (inTransaction_) throw TableError(TableErrorCode::TransactionState, subject_);
    sql::Exec(db, "BEGIN IMMEDIATE;", subject_);
    inTransaction_ = true;
}

void Table::Commit() {
    RequireOpen();
    if (!inTransaction_) throw TableError(TableErrorCode::TransactionState, subject_);
    // A failure from here on leaves the transaction open, for the caller's Rollback. A fill's
    // waiting rows are written first, and a fill that failed refuses the commit.
    sqlite3* const db = Db();
    if (sqlite3_get_autocommit(db)) {
        // The engine rolled the transaction back itself after an error it could not go on from.
        Rollback();
        throw TableError(TableErrorCode::Io, subject_, "transaction rolled back by the engine");
    }
    BuildDeferredIndexes();
    sql::Exec(db, "COMMIT;", subject_);
    inTransaction_ = false;
}

bool Table::TransactionHeld() {
    const Pass db = Db(Use::Control);
    return inTransaction_ && !door_.fill.failure && !sqlite3_get_autocommit(db);
}

void Table::Rollback() {
    RequireOpen();
    if (!inTransaction_) throw TableError(TableErrorCode::TransactionState, subject_);
    Cancel();
    sqlite3* const db = Db(Use::Control);
    DiscardFill();
    if (!sqlite3_get_autocommit(db)) sql::Exec(db, "ROLLBACK;", subject_);
    inTransaction_ = false;
    // The engine brought the dropped indexes back with everything else; the fill's failure went
    // with the transaction.
    EndDeferredIndexes();
    ClearReadAhead();
    if (!hasCur_) return First();
    const std::vector<Cell> pos = PositionOf(cur_);
    if (!ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, cur_)) PositionAfterLoss(pos);
}

std::vector<Table::SecondaryIndex> Table::SecondaryIndexes() {
    std::vector<std::string> existing;
    sqlite3_stmt* s = Prepare("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL");
    {
        ResetOnExit reset{s};
        sqlite3_bind_text(s, 1, name_.c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) existing.emplace_back(sql::ColumnText(s, 0));
        if (rc != SQLITE_DONE) throw EngineError();
    }
    std::vector<SecondaryIndex> indexes;
    const std::vector<std::string> creates = CreateIndexStatementList(name_, def_);
    for (std::size_t i = 1; i < def_.indexes.size() && i - 1 < creates.size(); ++i) {
        const std::string ix = name_ + "." + def_.indexes[i].name;
        if (std::find(existing.begin(), existing.end(), ix) != existing.end())
            indexes.push_back({ix, creates[i - 1], &def_.indexes[i]});
    }
    return indexes;
}

// The thread a fill's rows are written on, one batch at a time, kept for the fill: a thread
// started for every batch found cold caches.
class Table::FillThread {
public:
    FillThread() : thread_([this] { Loop(); }) {}
    ~FillThread() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }
    FillThread(const FillThread&) = delete;
    FillThread& operator=(const FillThread&) = delete;

    // The caller has waited for the batch before.
    std::future<void> Run(std::function<void()> job) {
        std::packaged_task<void()> task(std::move(job));
        std::future<void> done = task.get_future();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            task_ = std::move(task);
        }
        ready_.notify_one();
        return done;
    }

private:
    void Loop() {
        onFillThread = true;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ready_.wait(lock, [&] { return task_.valid() || stop_; });
            if (!task_.valid()) return;
            std::packaged_task<void()> task = std::move(task_);
            lock.unlock();
            task();  // its failure goes to its future
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::packaged_task<void()> task_;
    bool stop_ = false;
    std::thread thread_;  // last: the members above are there before it runs
};

Table::Fill::Fill() = default;
Table::Fill::~Fill() = default;
Table::Fill::Fill(Fill&&) noexcept = default;
Table::Fill& Table::Fill::operator=(Fill&&) noexcept = default;
Table::FillWork::FillWork() = default;
Table::FillWork::~FillWork() = default;
Table::FillWork::FillWork(FillWork&&) noexcept = default;
Table::FillWork& Table::FillWork::operator=(FillWork&&) noexcept = default;

namespace {

// Rows a fill writes in one statement: enough that opening the table and its indexes is paid
// seldom, few enough that the waiting rows stay a small part of the page cache.
constexpr std::size_t kFillRows = 256;

bool SameCell(const Cell& a, const Cell& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case CellKind::Integer: return a.i == b.i;
        case CellKind::Real: return a.d == b.d;
        case CellKind::Text:
        case CellKind::Blob: return a.s == b.s;
        default: return true;
    }
}

}  // namespace

void Table::DeferIndexes() {
    RequireBrowse();
    if (!inTransaction_) throw TableError(TableErrorCode::TransactionState, subject_);
    if (indexesDeferred_) return;
    const Pass db = Db();
    door_.ResetFill(db);
    Fill& fill = door_.fill;
    // Rows wait only where the table numbers them (no number of the caller's to refuse) and no
    // index refuses a key twice: a waiting row cannot fail a check that the caller meets later.
    const std::vector<SecondaryIndex> indexes = SecondaryIndexes();
    const bool numbered = def_.fields[static_cast<std::size_t>(keyField_)].type == FieldType::AutoInc;
    const bool unique = std::any_of(indexes.begin(), indexes.end(),
                                    [](const SecondaryIndex& ix) { return (ix.def->options & ixUnique) != 0; });
    const std::size_t params = static_cast<std::size_t>(std::max(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1), 0));
    const std::size_t rows = std::min(kFillRows, params / def_.fields.size());
    if (numbered && !unique && rows >= 2) fill.batch = rows;
    for (const SecondaryIndex& ix : indexes) {
        FillWork::Index& live = db.Filling().live.emplace_back();
        live.name = ix.name;
        live.create = ix.create;
        for (const std::string& field : ix.def->fields) live.fields.push_back(def_.FieldIndex(field));
    }
    indexesDeferred_ = true;
    try {
        // Rows posted one by one into a table without indexes stay in memory until the commit.
        // Rows written a batch at a time go to the file as the engine's cache fills, instead of
        // all at the commit; the sorts of the indexes built then get the large cache.
        if (fill.batch == 0) {
            DropFillIndexes(fill.rows, true);
            sql::Exec(Db(Use::Waiting), kBulkCacheSize, subject_);
        }
    } catch (...) {
        EndDeferredIndexes();
        throw;
    }
}

bool Table::FillTakes() const {
    return door_.fill.batch != 0 && edit_[static_cast<std::size_t>(keyField_)].kind == CellKind::Null;
}

std::int64_t Table::QueueFillRow() {
    Fill& fill = door_.fill;
    if (fill.rows.count >= fill.batch) {
        // The batch before is collected before this row joins the waiting ones: a Post that
        // meets its failure has numbered and queued nothing. The engine writes the full batch
        // while the caller makes the next one.
        RowBuffer& writing = Db(Use::Waiting).Filling().writing;
        std::swap(fill.rows, writing);
        bool handed = false;
        if (callbacks_ == 0) {
            try {
                if (!fill.thread) fill.thread = std::make_unique<FillThread>();
                fill.written = fill.thread->Run([this, &writing, batch = fill.batch] { WriteFill(writing, batch); });
                handed = true;
            } catch (const std::system_error&) {  // no thread to be had: written here
            }
        }
        if (!handed) WriteRows(writing);
    }
    if (fill.nextRowid == 0) {
        // The number the table would give: after the highest it ever gave and every row it holds.
        sqlite3_stmt* s = Prepare("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?1), 0), "
                                  "coalesce((SELECT max(rowid) FROM " + sql::Quote(name_) + "), 0))",
                                  Use::Waiting);
        ResetOnExit reset{s};
        sqlite3_bind_text(s, 1, name_.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_ROW) throw EngineError();
        fill.nextRowid = sqlite3_column_int64(s, 0) + 1;
    }
    // A copy that leaves alone the empty texts most cells hold on both sides.
    Row& slot = fill.rows.Add();
    try {
        slot.resize(edit_.size());
        for (std::size_t i = 0; i < edit_.size(); ++i) {
            Cell& to = slot[i];
            const Cell& from = edit_[i];
            to.kind = from.kind;
            to.i = from.i;
            to.d = from.d;
            if (!from.s.empty() || !to.s.empty()) to.s = from.s;
        }
    } catch (...) {
        --fill.rows.count;
        throw;
    }
    slot[static_cast<std::size_t>(keyField_)] = IntCell(fill.nextRowid);
    return fill.nextRowid++;
}

void Table::WriteRows(RowBuffer& rows) const {
    // The rows are gone from memory whatever becomes of them: when they are not in the table,
    // nothing may be committed without them.
    try {
        WriteFill(rows, door_.fill.batch);
    } catch (const TableError& e) {
        door_.fill.failure = e;
        throw;
    } catch (const std::exception& e) {
        door_.fill.failure = TableError(TableErrorCode::Io, subject_, e.what());
        throw;
    }
}

void Table::DiscardFill() {
    // Rows posted and not written: should the transaction outlive this (its rollback failing),
    // it may not be committed without them. (Db has collected the batch under way.)
    Fill& fill = door_.fill;
    if (fill.rows.count && !fill.failure)
        fill.failure = TableError(TableErrorCode::Io, subject_, "posted rows discarded");
    fill.rows.count = 0;
}

void Table::DropFillIndexes(const RowBuffer& rows, bool all) const {
    const Pass db = Db(Use::Batch);
    FillWork& work = db.Filling();
    for (auto it = work.live.begin(); it != work.live.end();) {
        bool same = true;
        for (std::size_t r = 0; r < rows.count && same && !all; ++r) {
            const Row& row = rows.rows[r];
            if (it->key.empty()) {
                for (int f : it->fields) it->key.push_back(row[static_cast<std::size_t>(f)]);
                continue;
            }
            for (std::size_t k = 0; k < it->fields.size() && same; ++k)
                same = SameCell(row[static_cast<std::size_t>(it->fields[k])], it->key[k]);
        }
        if (same && !all) {
            ++it;
            continue;
        }
        // Noted for Commit only once it is gone: an index that stayed must not be made twice.
        sql::Exec(db, "DROP INDEX " + sql::Quote(it->name) + ";", subject_);
        work.dropped.push_back(std::move(it->create));
        it = work.live.erase(it);
    }
}

void Table::WriteFill(RowBuffer& rows, std::size_t batch) const {
    struct Spent {
        RowBuffer& rows;
        ~Spent() { rows.count = 0; }
    } spent{rows};
    DropFillIndexes(rows, false);
    const Pass db = Db(Use::Batch);
    FillWork& work = db.Filling();
    // A column that every row of a statement leaves at the value a new row starts with is left to
    // the column's default, which stores the same bytes: a file of few columns binds few values.
    const auto fresh = [this](const Cell& c, std::size_t field) {
        switch (def_.fields[field].type) {
            case FieldType::Text:
            case FieldType::Memo: return c.kind == CellKind::Text && c.s.empty();
            case FieldType::DateTime: return c.kind == CellKind::Null;
            case FieldType::Float:
            case FieldType::AutoInc: return false;
            default: return c.kind == CellKind::Integer && c.i == 0;
        }
    };
    const std::size_t fields = def_.fields.size();
    std::vector<char> bound(fields);  // by field: 1 when the statement binds it
    const std::size_t count = rows.count;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(batch, count - done);
        std::fill(bound.begin(), bound.end(), 0);
        bound[static_cast<std::size_t>(keyField_)] = 1;
        for (std::size_t r = done; r < done + n; ++r) {
            const Row& row = rows.rows[r];
            for (std::size_t f = 0; f < fields; ++f)
                if (!bound[f] && !fresh(row[f], f)) bound[f] = 1;
        }
        // The statement is kept while the batches bring the same columns (a file's lines mostly do).
        if (!work.kept || bound != work.columns || n != work.statementRows) {
            work.kept.reset();
            work.columns = bound;
            work.statementRows = n;
            work.used.clear();
            std::string text = "INSERT INTO " + sql::Quote(name_) + "(", row = "(";
            for (std::size_t f = 0; f < fields; ++f) {
                if (!bound[f]) continue;
                text += (work.used.empty() ? "" : ", ") + sql::Quote(def_.fields[f].name);
                row += work.used.empty() ? "?" : ",?";
                work.used.push_back(f);
            }
            text += ") VALUES";
            row += ")";
            for (std::size_t i = 0; i < n; ++i) (text += i ? "," : "") += row;
            work.kept = std::make_unique<sql::Statement>(db, text, subject_);
        }
        sqlite3_stmt* s = work.kept->get();
        ResetOnExit reset{s};
        int param = 1;
        for (std::size_t r = done; r < done + n; ++r)
            for (std::size_t f : work.used) BindCell(s, param++, rows.rows[r][f]);
        // The rows' numbers are the table's own and no index refuses a key twice, so a failure
        // here is the engine's (a full disc), not a row's: never one that a caller may pass over.
        if (sqlite3_step(s) != SQLITE_DONE) throw sql::EngineError(db, subject_);
        done += n;
    }
}

void Table::BuildDeferredIndexes() {
    if (!indexesDeferred_) return;
    const Pass db = Db();
    const std::vector<std::string>& dropped = db.Filling().dropped;
    // The engine's sorter keeps the keys of an index in one growing block, and sorts them in memory
    // up to the page cache's size, only while its temporary store may be a file; with the store in
    // memory it takes one allocation per row instead, which cost more than a third of the build.
    // The engine refuses the change once the transaction used its temporary store (a read that
    // sorted): the indexes are built all the same, the slower way.
    const bool storeChanged = sqlite3_exec(db, "PRAGMA temp_store=DEFAULT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    std::string ddl;
    for (const std::string& create : dropped) ddl += create + ";\n";
    try {
        if (!dropped.empty()) sql::Exec(db, kBulkCacheSize, subject_);
        if (!ddl.empty()) sql::Exec(db, ddl, subject_);
    } catch (const TableError& e) {
        if (storeChanged) sqlite3_exec(db, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
        // Some of the indexes may stand now: the fill cannot be finished again, only rolled back.
        door_.fill.failure = e;
        throw;
    }
    if (storeChanged) sqlite3_exec(db, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
    EndDeferredIndexes();
}

void Table::EndDeferredIndexes() {
    if (!indexesDeferred_) return;
    const Pass db = Db(Use::Control);  // nothing under way when the fill's thread goes
    indexesDeferred_ = false;
    door_.ResetFill(db);
    sqlite3_exec(db, kNormalCacheSize, nullptr, nullptr, nullptr);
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
            sql::Exec(Db(), CreateIndexStatements(name_, def_), subject_);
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
    sqlite3* const db = Db();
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
    } discard{db, fresh};
    CreateTableFile(fresh, def_, {}, false, name_);
    {
        sqlite3_stmt* attach = Prepare("ATTACH DATABASE ?1 AS qv_fresh");
        ResetOnExit reset{attach};
        sqlite3_bind_text(attach, 1, fresh.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(attach) != SQLITE_DONE) throw EngineError();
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
    sql::Exec(db, copy, subject_);
    discard.attached = false;

    sqlite3* source = nullptr;
    if (sqlite3_open_v2(fresh.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(source);
        Fail(TableErrorCode::Io);
    }
    sqlite3_backup* backup = sqlite3_backup_init(db, "main", source, "main");
    const int stepped = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
    const int finished = backup ? sqlite3_backup_finish(backup) : SQLITE_ERROR;
    sqlite3_close(source);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) throw EngineError();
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
