// A table's writing: appending, editing, posting and deleting rows (one at a time or by keys), and
// setting a field's value in the row being edited, checked against its type.
#include "platform/table/Table.h"

#include <sqlite3.h>

#include "platform/table/TableValues.h"

namespace qv::table {

using namespace detail;

// ----- writing ---------------------------------------------------------------------------------------

void Table::Append() {
    RequireBrowse();
    // The cells are set in place: their texts keep their storage for the next row's.
    edit_.resize(def_.fields.size());
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        Cell& c = edit_[i];
        c.i = 0;
        c.d = 0;
        c.s.clear();
        switch (def_.fields[i].type) {
            case FieldType::Text:
            case FieldType::Memo: c.kind = CellKind::Text; break;
            case FieldType::Float: c.kind = CellKind::Real; break;
            case FieldType::DateTime:
            case FieldType::AutoInc: c.kind = CellKind::Null; break;  // empty; the table numbers the row
            default: c.kind = CellKind::Integer; break;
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
    // A fill that failed refuses every row before any check of the row's own; a batch under way
    // is not waited for here, but when the next one is handed over.
    if (door_.fill.failure) throw *door_.fill.failure;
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
            throw TableError(TableErrorCode::KeyViolation, subject_, sqlite3_errmsg(Db(Use::Control)));
        throw EngineError();
    };
    if (state_ == State::Insert && FillTakes()) {
        rowid = QueueFillRow();
    } else if (state_ == State::Insert) {
        const Pass db = Db();
        sqlite3_stmt*& insert = db.Insert();
        if (!insert) insert = db.Prepare(insertSql_, subject_);
        sqlite3_stmt* s = insert;
        ResetOnExit reset{s};
        for (std::size_t i = 0; i < edit_.size(); ++i) BindCell(s, static_cast<int>(i + 1), edit_[i]);
        check(sqlite3_step(s));
        rowid = sqlite3_last_insert_rowid(db);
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
            if (sqlite3_changes(Db(Use::Control)) == 0) throw TableError(TableErrorCode::RecordDeleted, subject_);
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
        if (sqlite3_step(s) != SQLITE_DONE) throw EngineError();
        changes = sqlite3_changes(Db(Use::Control));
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
    sqlite3* const db = Db();  // the waiting rows before the savepoint, which a failure here rolls back to
    const InCallback paused{callbacks_};
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const std::string table = sql::Quote(name_);
    const std::string keyName = sql::Quote(def_.fields[static_cast<std::size_t>(keyField_)].name);

    // From here on no other connection writes: the rows counted are the rows deleted.
    const bool own = !inTransaction_;
    if (own) StartTransaction();
    auto undo = [&] {
        try {
            if (!sqlite3_get_autocommit(db)) sql::Exec(db, "ROLLBACK TO qv_delete_keys; RELEASE qv_delete_keys;", subject_);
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
        sql::Exec(db, "SAVEPOINT qv_delete_keys;", subject_);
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
            if (rc != SQLITE_DONE) throw TableError(TableErrorCode::Io, subject_, sqlite3_errmsg(db));
        }

        const std::vector<SecondaryIndex> indexes = SecondaryIndexes();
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
        // has landed, which leaves none of the old rows in it either. Until the pack has run the
        // file says so, in the same commit as the delete: a pack cut short (a kill, a reader
        // elsewhere) is finished by the next open, so no deleted text outlives them.
        const bool packs = rebuild && all && own;
        std::optional<SecureDeleteOff> fast;
        if (packs) {
            fast.emplace(db, subject_);
            sql::Exec(db, std::string("INSERT OR REPLACE INTO qv_meta(key, value) VALUES('") + kPackPending + "', 1);", subject_);
        }
        stopped = !doomed.empty() && !goOn(0);
        for (std::size_t i = 0; rebuild && !stopped && i < indexes.size(); ++i) {
            sql::Exec(db, "DROP INDEX " + sql::Quote(indexes[i].name) + ";", subject_);
            stopped = !goOn(dropUnits);
        }
        if (!stopped && rebuild && all) {
            // Without a condition the engine empties the table's pages at once.
            sql::Exec(db, "DELETE FROM " + table + ";", subject_);
            stopped = !goOn(doomed.size());
        } else if (!stopped) {
            constexpr std::size_t kStep = 512;
            sqlite3_stmt* s = Prepare("DELETE FROM " + table + " WHERE " + keyName + " = ?1");
            for (std::size_t i = 0; i < doomed.size() && !stopped; ++i) {
                ResetOnExit reset{s};
                sqlite3_bind_int64(s, 1, doomed[i]);
                if (sqlite3_step(s) != SQLITE_DONE) throw TableError(TableErrorCode::Io, subject_, sqlite3_errmsg(db));
                if ((i + 1) % kStep == 0 || i + 1 == doomed.size()) stopped = !goOn((i % kStep) + 1);
            }
        }
        for (std::size_t i = 0; rebuild && !stopped && i < indexes.size(); ++i) {
            sql::Exec(db, indexes[i].create, subject_);
            stopped = !goOn(buildUnits);
        }
        fast.reset();
        if (!stopped) {
            sql::Exec(db, "RELEASE qv_delete_keys;", subject_);
            if (own) Commit();
        }
        // An empty table packs in a moment. When another connection is reading just now the pack
        // is left to the next open.
        if (!stopped && packs) FinishPack(db, true);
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
        if (cp932.empty()) {  // most fields of most rows
            Cell& c = EditCell(field);
            c.kind = CellKind::Text;
            c.s.clear();
            return;
        }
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

}  // namespace qv::table
