// One table of the program's own data: a cursor over its rows in the order of one index, a row
// buffer for appending and editing, and fields by name. Text goes in and out as CP932 bytes; the
// file keeps UTF-8 (TableFile.cpp describes the file).
//
//     Table t(folder / "Sender.DB");
//     t.Open(password);                      // shared; SetExclusive(true) before Open for exclusive
//     t.SetIndexName("");                    // "" = the primary index (RecNo)
//     if (t.FindKey({recNo})) title = t.GetString("Title");
//     for (t.First(); !t.Eof(); t.Next()) ...
//     t.ReadColumns({t.FieldNo("RecNo"), t.FieldNo("Title")}, "", [&](const Table::ColumnRow& r) {
//         titles[r.Integer(0)] = r.Text(1);  // every row in one statement, RecNo order
//         return true;
//     });
//     t.Append(); t.SetInteger("RecNo", 7); t.SetString("Title", title); t.Post();
//
// Reading never holds the engine's read lock between calls: each move runs its query to the end or
// resets it. Moving forward or backward reads ahead a growing batch of rows; rows that another
// connection changes meanwhile are seen at the next positioning call (First, Last, FindKey,
// FindNearest, SetIndexName, SetRange, Refresh) or when the batch runs out. Every write of this
// table drops the batch.
//
// Every Post and Delete outside a transaction is durable when it returns (the engine syncs its
// journal), so FlushBuffers has nothing left to do. Work that writes many rows runs between
// StartTransaction and Commit (or in a Transaction object) and lands whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/table/DateTime.h"
#include "platform/table/TableDef.h"
#include "platform/table/TableError.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace qv::table {

class FileLock;
namespace sql {
class Statement;
}

// A value to look for: FindKey, FindNearest, SetRange and Locate take one per key field. Text is CP932.
class KeyValue {
public:
    enum class Kind : std::uint8_t { Null, Integer, Float, Text };

    KeyValue() = default;  // empty: matches an empty date-time
    KeyValue(int v) : kind_(Kind::Integer), i_(v) {}
    KeyValue(unsigned v) : kind_(Kind::Integer), i_(v) {}
    KeyValue(long v) : kind_(Kind::Integer), i_(v) {}
    KeyValue(long long v) : kind_(Kind::Integer), i_(v) {}
    KeyValue(bool v) : kind_(Kind::Integer), i_(v ? 1 : 0) {}
    KeyValue(double v) : kind_(Kind::Float), d_(v) {}
    KeyValue(const char* s) : kind_(Kind::Text), s_(s) {}
    KeyValue(std::string s) : kind_(Kind::Text), s_(std::move(s)) {}
    KeyValue(std::string_view s) : kind_(Kind::Text), s_(s) {}

    Kind kind() const { return kind_; }
    long long integer() const { return i_; }
    double number() const { return d_; }
    const std::string& text() const { return s_; }

private:
    Kind kind_ = Kind::Null;
    long long i_ = 0;
    double d_ = 0;
    std::string s_;
};
using Key = std::vector<KeyValue>;

class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Table();
    explicit Table(std::filesystem::path file, bool exclusive = false);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes a new, empty table file (refused when the file exists). With buildIndexes false the
    // secondary indexes wait for RegenerateIndexes, which makes a bulk fill much faster.
    static void Create(const std::filesystem::path& file, const TableDef& def, std::string_view password,
                       bool buildIndexes = true);
    // Packs a closed table: opens it exclusively and rewrites the file without its free space.
    static void Pack(const std::filesystem::path& file, std::string_view password);
    // Whether a copy is checked whole before it takes its place.
    enum class CopyCheck { None, Whole };
    // Copies the closed table file as it stands into dest: opens it shared (so a hot journal is
    // rolled back first and a writer elsewhere refuses the open), then CopyTo.
    static void CopyFile(const std::filesystem::path& file, const std::filesystem::path& dest,
                         std::string_view password, CopyCheck check = CopyCheck::None);

    // --- Opening -------------------------------------------------------------------------------
    void SetFileName(std::filesystem::path file);  // only while closed
    const std::filesystem::path& FileName() const { return file_; }
    void SetExclusive(bool exclusive);  // only while closed
    bool Exclusive() const { return exclusive_; }

    // Takes the file's lock (shared or exclusive, refused at once when another open holds a lock
    // that conflicts), checks the file and the password, selects the primary index and goes to the
    // first row. Throws TableError: NotFound, Locked, Damaged, WrongPassword, Io, AlreadyOpen.
    void Open(std::string_view password);
    // Cancels an edit, rolls back an open transaction, releases the lock. Nothing when closed.
    void Close();
    bool Active() const { return door_.IsOpen(); }
    const TableDef& Definition() const { return def_; }

    // --- Order and position ----------------------------------------------------------------------
    // "" selects the primary index. The current row stays current; a range is cancelled.
    void SetIndexName(std::string_view name);
    const std::string& IndexName() const { return indexName_; }

    void First();
    void Last();
    void Next();
    void Prior();
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return !hasCur_; }

    // Goes to the first row (in index order, inside the range) whose first key.size() index fields
    // equal key, comparing as the index does (case-insensitively on such an index). False, and the
    // position unchanged, when there is none.
    bool FindKey(const Key& key);
    // Goes to the first row whose key is at or after key; to the last row when there is none.
    void FindNearest(const Key& key);
    // Goes to the first row, in index order inside the range, whose fields equal the values byte for
    // byte (case-sensitive). False, and the position unchanged, when there is none.
    bool Locate(std::string_view field, const KeyValue& value);
    bool Locate(const std::vector<std::pair<std::string, KeyValue>>& fieldValues);

    // Limits the rows to those whose first low.size() (high.size()) index fields lie at or after low
    // and at or before high; an exclusive bound leaves out rows equal to it; an empty key leaves
    // that side open. Goes to the first row of the range.
    void SetRange(const Key& low, const Key& high, bool lowExclusive = false, bool highExclusive = false);
    void CancelRange();
    bool HasRange() const { return range_.active; }

    // Rows in the table, or in the range when one is set.
    int RecordCount();
    // 1-based position of the current row in index order (inside the range); 0 when empty.
    int RecordNumber();
    // Reads the current row again and drops the read-ahead rows.
    void Refresh();

    // --- Writing ---------------------------------------------------------------------------------
    State GetState() const { return state_; }
    // A new row with every field empty (texts "", numbers 0, date-times empty).
    void Append();
    // Edits the current row as it is in the file now; RecordDeleted when it is gone.
    void Edit();
    // Writes the row (KeyViolation, RequiredField, RecordDeleted, InvalidText of a refused value);
    // on failure the row stays in edit and nothing is written. Afterwards the row is current.
    void Post();
    void Cancel();
    // Deletes the current row; the next row becomes current (the prior one at the end).
    void Delete();
    void FlushBuffers() const {}

    // Deletes the rows whose primary key (the RecNo) is among keys; a key without a row is passed
    // over. The work lands whole or not at all: inside a transaction it becomes part of it, else it
    // runs in one of its own. progress(done, total), when given, is asked now and then and stops the
    // work by answering false: everything this call deleted is then put back and the answer is
    // nullopt. Otherwise the answer is the keys of the deleted rows, ascending. The current row
    // stays current when it is kept, else the row after it becomes current (as after Delete).
    // Many rows go far faster than one Delete each: when the rows to delete outnumber enough of
    // the rest, the secondary indexes are dropped and built again over the rows that stay.
    using DeleteProgress = std::function<bool(std::size_t done, std::size_t total)>;
    std::optional<std::vector<std::int64_t>> DeleteKeys(std::vector<std::int64_t> keys,
                                                        const DeleteProgress& progress = {});
    // Whether DeleteKeys builds the secondary indexes again rather than delete index entries row by
    // row: deleting doomed of rows in all, with this many secondary indexes.
    static bool RebuildsIndexesToDelete(std::size_t doomed, std::size_t rows, std::size_t indexes);

    // --- Fields ----------------------------------------------------------------------------------
    // Reads return the row being edited while in Append or Edit, else the current row; with no
    // current row, empty values. Writes need Append or Edit. Text is CP932: a write with bytes that
    // are not CP932 throws InvalidText naming the field, and the row then refuses to post; a longer
    // text is cut to the field's width without splitting a character.
    int FieldNo(std::string_view name) const;  // throws UnknownField

    std::string GetString(int field) const;
    std::string GetString(std::string_view name) const { return GetString(FieldNo(name)); }
    std::int32_t GetInteger(int field) const;
    std::int32_t GetInteger(std::string_view name) const { return GetInteger(FieldNo(name)); }
    bool GetBoolean(int field) const;
    bool GetBoolean(std::string_view name) const { return GetBoolean(FieldNo(name)); }
    double GetFloat(int field) const;
    double GetFloat(std::string_view name) const { return GetFloat(FieldNo(name)); }
    TDateTime GetDateTime(int field) const { return GetFloat(field); }
    TDateTime GetDateTime(std::string_view name) const { return GetFloat(FieldNo(name)); }
    // An empty text or an empty date-time.
    bool IsNull(int field) const;
    bool IsNull(std::string_view name) const { return IsNull(FieldNo(name)); }

    void SetString(int field, std::string_view cp932);
    void SetString(std::string_view name, std::string_view cp932) { SetString(FieldNo(name), cp932); }
    void SetInteger(int field, std::int64_t value);
    void SetInteger(std::string_view name, std::int64_t value) { SetInteger(FieldNo(name), value); }
    void SetBoolean(int field, bool value);
    void SetBoolean(std::string_view name, bool value) { SetBoolean(FieldNo(name), value); }
    void SetFloat(int field, double value);
    void SetFloat(std::string_view name, double value) { SetFloat(FieldNo(name), value); }
    void SetDateTime(int field, TDateTime value);
    void SetDateTime(std::string_view name, TDateTime value) { SetDateTime(FieldNo(name), value); }
    // Empties a field: a date-time becomes empty, a text "", a number 0.
    void SetNull(int field);
    void SetNull(std::string_view name) { SetNull(FieldNo(name)); }

    // --- Bulk reads --------------------------------------------------------------------------------
    // One row of ReadColumns: the fields asked for, by their place in that list, read as the Get*
    // functions read them. A text stays valid until the next row; reading it again costs nothing.
    class ColumnRow {
    public:
        std::string_view Text(std::size_t column) const;
        std::int32_t Integer(std::size_t column) const;
        bool Boolean(std::size_t column) const;
        double Float(std::size_t column) const;
        TDateTime DateTime(std::size_t column) const { return Float(column); }
        bool IsNull(std::size_t column) const;
        // Whether the text that Text(column) gave has a '?' for a character that CP932 lacks (a
        // value another program wrote into the book); false before Text(column) was asked.
        bool Replaced(std::size_t column) const;

    private:
        friend class Table;
        struct Column {
            int field;
            mutable std::string text;  // CP932, reused from row to row
            mutable std::string_view view;  // the text, or the engine's own copy when it is ASCII
            mutable bool converted = false;
            mutable bool replaced = false;
        };
        sqlite3_stmt* stmt_ = nullptr;
        const TableDef* def_ = nullptr;
        std::vector<Column> columns_;
    };

    // Reads the fields of every row in the order of an index ("" = the primary one), in one
    // statement, so the rows are all of one state of the table; `each` gets them in turn and
    // returns false to stop, and must not use this table meanwhile. A range is not applied; the
    // cursor, its index and its position stay as they are. Throws UnknownField, UnknownIndex, and
    // Io when the file cannot be read.
    void ReadColumns(const std::vector<int>& fields, std::string_view indexName,
                     const std::function<bool(const ColumnRow&)>& each);
    // The same in the order of the primary index, from the first row whose key is at or after
    // fromKey: a reading of the whole table in parts, each part one statement of its own.
    void ReadColumnsFrom(const std::vector<int>& fields, std::int64_t fromKey,
                         const std::function<bool(const ColumnRow&)>& each);
    // Reads integer fields (integer, auto-increment, boolean) of every row, in no particular
    // order: within the engine's own walk, of an index that holds them all when there is one, in
    // one statement. For a reading that wants every row's numbers but not their order, about twice
    // as fast as ReadColumns. `take` gets each row's values, read as GetInteger reads them, in the
    // order of fields; it must not use this table. An exception from take ends the reading and
    // passes on.
    // Throws UnknownField (also for a field of another type) and Io.
    void ReadIntegers(const std::vector<int>& fields, const std::function<void(const std::int32_t* values)>& take);

    // What tells whether the rows changed: the file's change counter, which the commits of other
    // connections move, and the rows this table's own connection has written (every row posted so
    // far). Equal stamps mean that nothing was written in between. Read without taking the
    // engine's lock; nullopt when the table is closed, the file cannot be read, or a fill failed.
    //
    // Every open has a number of its own in the stamp: the file may have been put back from a copy
    // while the table was closed, and the copy may carry the same counter.
    struct ChangeStamp {
        std::uint64_t opening = 0;
        std::uint32_t fileCounter = 0;
        std::int64_t ownChanges = 0;
        bool operator==(const ChangeStamp&) const = default;
    };
    std::optional<ChangeStamp> Stamp() const;

    // --- Transactions and upkeep -----------------------------------------------------------------
    void StartTransaction();
    void Commit();
    // Undoes every write since StartTransaction; the current row stays current when it still exists.
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // Whether the transaction can still be committed: the engine ends one by itself after some
    // failures (a full disc), which the caller then meets as a closed transaction, and a fill that
    // failed (DeferIndexes) leaves one that only Rollback ends.
    bool TransactionHeld();

    // Copies the table as it stands into dest, a file of its own: the engine's online backup writes
    // a private temporary file beside dest (mode 0600), which is synced and then renamed over dest,
    // so dest is either the old file or the whole copy. A "-journal" is never copied. Throws
    // TableError(Io) naming dest when the copy fails; dest is then left as it was. With
    // CopyCheck::Whole the copy is checked (IntegrityFindings) before it is renamed (a
    // page copy carries a damaged table's damage along): a finding throws TableError(Damaged)
    // naming this table, with the findings as its detail, and dest stays as it was.
    void CopyTo(const std::filesystem::path& dest, CopyCheck check = CopyCheck::None) const;
    // The check of the open table's file, its pages and every index against the rows: empty when
    // whole, else its findings.
    std::string IntegrityFindings() const;

    // Builds every secondary index from the rows (needs an exclusive open, outside a transaction
    // when the table has indexes). A table without them (a bulk fill) gets them in place. One that
    // has them may have them damaged, and dropping a damaged index can free pages that the rows
    // use: its rows are copied into a fresh file beside it (read in key order, no index of the old
    // file read), the indexes are built there, and the engine's online backup then writes the
    // fresh file over this one under its journal, so that a kill leaves the old file or the new
    // one. Every row keeps its bytes. Throws Damaged when the rows themselves cannot be read.
    void RegenerateIndexes();

    // For a fill of many rows inside the open transaction. New rows numbered by the table (an
    // AutoInc key left empty) wait in memory, a batch at a time, and are written in statements of
    // many rows: a full batch on a thread of the fill's own while the caller makes the next one
    // (handed over by the Post after it, which first collects the batch before and only then
    // takes its own row), and the rows still waiting by whatever uses the table next (a read,
    // Stamp, a copy, Commit), so that everything sees every row posted; every use of the table
    // waits for the batch under way first. An index whose key was the same on every row so far is
    // kept up as they are written: each entry goes after the last one, and a statement that
    // writes many rows keeps its place. The first rows with another key drop the index, and
    // Commit builds it again over all the rows (with a large page cache for its sort), which is
    // far cheaper than entries put in one by one at random places. So a file of few columns keeps
    // most indexes and sorts only the few its values fill; a wide one has them all built by
    // Commit. The written rows go to the file as the engine's cache fills, instead of all at the
    // commit. A table that does not number its rows (or has an index that refuses a key twice)
    // drops every index at once and writes each row as it is posted. Rows are still read
    // meanwhile, in any index's order, a dropped one's by scanning: look nothing up by a
    // secondary index. A failure to store waiting rows (a full disc, which only the engine finds)
    // is thrown by the Post or the read that collects it, and sticks: every later Post, read, copy
    // and Commit throws it again (Stamp is nullopt, TransactionHeld false) until Rollback, so no
    // row whose Post returned is ever left out of a commit; a Post that throws it holds its row
    // in edit, unnumbered. Rollback (or a Commit that fails and the Rollback after it) brings the
    // indexes back as they were and forgets the waiting rows.
    void DeferIndexes();
    bool IndexesDeferred() const { return indexesDeferred_; }

    // The engine connection, for tests and upkeep that the class does not cover, with every row
    // posted so far in the table (a fill's failure is thrown). The connection is opened without
    // the engine's own mutex: use it on the thread that uses the table.
    sqlite3* Handle() const;

    struct Cell {
        // Unloaded: a walk read the row without this field (see Source). A value of a storage
        // class that the field's type does not hold (a text in an integer column, a blob) keeps its
        // class and bytes, so that walks go on from it in the engine's order; reads take it as no
        // value.
        enum class Kind : std::uint8_t { Null, Integer, Real, Text, Unloaded, Blob };
        Kind kind = Kind::Null;
        std::int64_t i = 0;
        double d = 0;
        std::string s;  // UTF-8 (a blob's bytes)
    };
    using Row = std::vector<Cell>;

    // Rows fetched in one go. Spent rows keep their storage, so walking a table reuses the same
    // cells and strings instead of allocating new ones for every batch.
    struct RowBuffer {
        std::vector<Row> rows;
        std::size_t count = 0;
        Row& Add() {
            if (count == rows.size()) rows.emplace_back();
            return rows[count++];
        }
        bool empty() const { return count == 0; }
        Row& front() { return rows.front(); }
    };

private:
    enum class Op { Eq, Gt, Lt, IsNull };
    // What a fetch does with a row outside the range: keep it, skip it, or stop there.
    enum class Filter { None, Skip, Stop };
    struct Cond {
        int term;
        Op op;
        const Cell* value;
    };
    using Level = std::vector<Cond>;

    void RequireOpen() const;
    void RequireBrowse() const;
    // How a member uses the engine connection. Each but Batch first waits for a fill's batch under
    // way, so that the connection is never used by two threads (it is opened without the engine's
    // own mutex), and keeps the batch's failure as the fill's.
    enum class Use {
        Rows,     // reads or writes the table: then a fill's failure is thrown and its waiting rows
                  // are written
        Waiting,  // the fill's own work on the caller's thread: a failure is thrown, the rows wait
        Control,  // ends the transaction or asks the engine's state: the rows and a failure aside
        Batch,    // the writing of a batch: on the fill's thread, or on the caller's with none under way
    };
    struct FillWork;
    class Door;
    // What the door hands a member for one use: the connection and what is kept on it. Only the
    // door makes one, after the waiting that the use asks for.
    class Pass {
    public:
        operator sqlite3*() const;  // NOLINT: the engine's calls take the connection as it is
        // A statement prepared once and kept until Close (reset by its user after each use).
        sqlite3_stmt* Prepare(const std::string& text, const std::string& subject) const;
        sqlite3_stmt*& Insert() const;  // the row insert, prepared on its first use
        // FindKey's statement for each key length on the current index (no empty key values, no range).
        std::vector<sqlite3_stmt*>& FindKeys() const;
        FillWork& Filling() const;

    private:
        friend class Door;
        explicit Pass(Door& door) : door_(door) {}
        Door& door_;
    };
    // The one way into the connection, for every member; throws NotOpen when closed.
    Pass Db(Use use = Use::Rows) const;
    // The engine's error on the connection, naming the table.
    TableError EngineError() const;
    void SelectIndex(const IndexDef* index);
    // The ORDER BY terms of an index (nullptr: the primary one), ties by RecNo.
    std::string OrderOf(const IndexDef* index) const;
    sqlite3_stmt* Prepare(const std::string& text, Use use = Use::Rows);
    [[noreturn]] void Fail(TableErrorCode code, const std::string& subject = {}) const;
    // ReadIntegers's reading under way, which the engine hands each row to.
    struct IntegerReading;
    static void TakeIntegers(sqlite3_context* context, int count, sqlite3_value** values);
    static void EndIntegers(sqlite3_context* context);

    void ReadRow(sqlite3_stmt* s, Row& row) const;
    void ReadColumnsWhere(const std::vector<int>& fields, const IndexDef* index, std::optional<std::int64_t> fromKey,
                          const std::function<bool(const ColumnRow&)>& each);
    // The row a field read comes from (nullptr: none), with the field loaded; notes the field as
    // one the caller reads.
    const Row* Source(int field) const;
    bool ReadByRowid(std::int64_t rowid, Row& row);
    std::vector<Cell> PositionOf(const Row& row) const;
    bool ToStorage(const KeyValue& v, int field, bool exact, Cell& out) const;
    bool ToKey(const Key& key, bool exact, std::vector<Cell>& out) const;
    int CompareCells(const Cell& a, const Cell& b, int term) const;
    // <0, 0, >0 as the first bound.size() key terms of row compare with bound.
    int ComparePrefix(const Row& row, const std::vector<Cell>& bound) const;
    bool InsideRange(const Row& row) const;

    // Levels of rows strictly after (forward) or before the position, in walking order.
    std::vector<Level> LevelsFrom(const std::vector<Cell>& position, bool forward) const;
    // Levels of rows at or after (forward) / at or before (backward) a partial key.
    std::vector<Level> LevelsBound(const std::vector<Cell>& key, bool forward, bool inclusive) const;
    // Appends up to limit rows of the levels, in order; true when the levels ran out first.
    // With projected, only the fields the walk's caller has read (and the key) are fetched.
    bool Fetch(const std::vector<Level>& levels, bool forward, int limit, RowBuffer& out, Filter filter,
               bool projected = false);
    long long CountLevels(const std::vector<Level>& levels);
    std::string LevelWhere(const Level& level, std::vector<const Cell*>& binds, bool& impossible) const;

    void ClearReadAhead();
    // Makes the first fetched row current and keeps the rest as read-ahead in that direction.
    bool TakeFetched(bool forward, bool exhausted);
    void MoveBy(bool forward);
    void PositionAfterLoss(const std::vector<Cell>& oldPosition);
    Cell& EditCell(int field);
    // The secondary indexes the file holds: SQLite name, CREATE statement and definition.
    struct SecondaryIndex {
        std::string name, create;
        const IndexDef* def;
    };
    std::vector<SecondaryIndex> SecondaryIndexes();
    void BuildDeferredIndexes();
    void EndDeferredIndexes();
    // A fill's waiting rows (DeferIndexes).
    bool FillTakes() const;
    // Numbers the row being edited and puts a copy of it among the waiting rows; its number.
    std::int64_t QueueFillRow();
    // Writes rows here; a failure is kept as the fill's (thrown by Db from then on).
    void WriteRows(RowBuffer& rows) const;
    // Forgets the waiting rows, as the end of the transaction does.
    void DiscardFill();
    // Writes rows `batch` to a statement (on the fill's thread, or here when none is under way).
    void WriteFill(RowBuffer& rows, std::size_t batch) const;
    void DropFillIndexes(const RowBuffer& rows, bool all) const;
    [[noreturn]] void Refuse(const TableError& error);
    void RebuildFromRows();

    std::filesystem::path file_;
    bool exclusive_ = false;
    std::uint64_t opening_ = 0;  // this open's number among the process's opens
    std::unique_ptr<FileLock> lock_;
    TableDef def_;
    std::string name_;     // the name the rows are kept under
    std::string subject_;  // the file name, for messages
    std::unordered_map<std::string, int> fieldByName_;  // upper-cased names
    int keyField_ = 0;
    std::string selectList_;
    // Fields read by the caller since the walk was last positioned; a long walk fetches only these.
    mutable std::vector<bool> touched_;
    std::vector<int> projection_;   // the fields of the projected select, in its column order
    std::string projectedSelect_;
    std::string insertSql_;
    IntegerReading* integerReading_ = nullptr;
    bool takesIntegers_ = false;  // the connection knows ReadIntegers's function

    std::string indexName_;
    std::vector<int> termFields_;       // field of each key term; the last is the key field
    std::vector<std::string> terms_;    // SQL of each key term
    std::vector<bool> termNoCase_;
    std::string orderAsc_, orderDesc_;
    std::size_t indexFieldCount_ = 0;   // key terms that FindKey may give (the rowid tie excluded)

    struct Range {
        bool active = false;
        std::vector<Cell> low, high;
        bool lowExclusive = false, highExclusive = false;
    } range_;

    Row cur_;
    bool hasCur_ = false;
    bool bof_ = true, eof_ = true;
    RowBuffer ahead_;      // read-ahead rows, ahead_.rows[aheadPos_] the next one
    RowBuffer scratch_;    // single-row lookups
    std::size_t aheadPos_ = 0;
    int aheadDir_ = 0;  // +1 rows after cur_, -1 rows before, 0 none
    bool aheadExhausted_ = false;
    int batch_ = 0;

    State state_ = State::Inactive;
    Row edit_;
    std::vector<bool> modified_;
    std::optional<TableError> refused_;
    bool inTransaction_ = false;
    bool indexesDeferred_ = false;
    // Statements of this table that stand paused in a callback of the caller's (a bulk read, a
    // delete's progress), which may post: a fill then writes its batches on the caller's thread,
    // so that no thread enters the connection while the engine or a paused row is in use.
    int callbacks_ = 0;
    struct InCallback {
        int& count;
        explicit InCallback(int& c) : count(++c) {}
        ~InCallback() { --count; }
        InCallback(const InCallback&) = delete;
        InCallback& operator=(const InCallback&) = delete;
    };
    class FillThread;
    // A fill's side on the caller's thread: the fill's thread never touches it.
    struct Fill {
        Fill();
        ~Fill();
        Fill(Fill&&) noexcept;
        Fill& operator=(Fill&&) noexcept;
        RowBuffer rows;  // waiting, in the order posted
        // The batch under way on the fill's thread: while it is valid, that thread alone uses the
        // connection and the door's FillWork.
        std::future<void> written;
        std::unique_ptr<FillThread> thread;  // after `written`: gone first, once nothing is under way
        // Why rows posted were not stored: the transaction can only be rolled back.
        std::optional<TableError> failure;
        std::int64_t nextRowid = 0;  // the number the next waiting row gets (0: not looked up)
        std::size_t batch = 0;       // rows a statement writes; 0: rows never wait
    };
    // What the fill's thread writes as it writes a batch, and the caller's thread between batches:
    // reached through a Pass alone, so only once the door has waited for the batch under way.
    struct FillWork {
        FillWork();
        ~FillWork();
        FillWork(FillWork&&) noexcept;
        FillWork& operator=(FillWork&&) noexcept;
        struct Index {
            std::string name, create;  // SQLite name, CREATE statement
            std::vector<int> fields;
            std::vector<Cell> key;     // every row's key so far (empty before the first row)
        };
        std::vector<Index> live;           // the indexes kept up as the rows are written
        std::vector<std::string> dropped;  // CREATE statements of those dropped, for Commit
        RowBuffer writing;                 // the batch handed to the fill's thread
        // The last statement written: its columns (by field, 1 when bound; `used` lists them), its
        // rows, and the statement itself.
        std::vector<char> columns;
        std::vector<std::size_t> used;
        std::size_t statementRows = 0;
        std::unique_ptr<sql::Statement> kept;
    };
    // The connection and everything kept on it: the statements prepared once and a fill's state.
    // They are the door's own, reached through the Pass that Enter hands out, and Enter does the
    // waiting first: no member can step a kept statement, or touch what the fill's thread writes,
    // without it. Enter also checks the thread: the fill's thread passes for Batch alone, and
    // Batch from elsewhere only while no batch is under way. A use against that would race with
    // the fill's thread or wait on itself for ever: it stops the program, naming the table.
    class Door {
    public:
        Pass Enter(const Table& table, Use use);
        void Open(sqlite3* db) { db_ = db; }
        bool IsOpen() const { return db_ != nullptr; }
        // Finalizes the kept statements and closes the connection (the fill ended first).
        void Close();
        // Starts a fill afresh, or ends one (nothing under way: the caller has waited).
        void ResetFill(const Pass&) {
            fill = Fill{};
            work_ = FillWork{};
        }

        Fill fill;  // the caller's side, used without waiting

    private:
        friend class Pass;
        void CheckThread(const Table& table, Use use) const;
        void CollectBatch(const Table& table);

        sqlite3* db_ = nullptr;  // set by Open, cleared by Close
        std::unordered_map<std::string, sqlite3_stmt*> statements_;
        sqlite3_stmt* insert_ = nullptr;  // one of statements_
        std::vector<sqlite3_stmt*> findKeys_;  // each one of statements_
        FillWork work_;
    };
    // Mutable: a const member that uses the connection first writes the rows posted already, as
    // every use does, through the door.
    mutable Door door_;
};

// StartTransaction on construction; Rollback on destruction unless Commit ran.
class Transaction {
public:
    explicit Transaction(Table& table) : table_(table) { table_.StartTransaction(); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Table& table_;
    bool done_ = false;
};

}  // namespace qv::table
