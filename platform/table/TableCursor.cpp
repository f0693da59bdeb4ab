// A table's cursor: the chosen index and its order, the current row and where it comes from, the
// keyset levels that fetch the rows before or after a position, moving, finding and ranges.
#include "platform/table/Table.h"

#include <sqlite3.h>

#include "platform/table/Collation.h"
#include "platform/table/TableValues.h"

namespace qv::table {

using namespace detail;

namespace {

// Walks a table in index order without holding a query open between calls. SelectIndex turns an
// index into SQL terms; a row's values for those terms are its position, from which LevelsFrom and
// LevelsBound build conditions, LevelWhere writes them as SQL and Fetch runs them to fill a row
// buffer. Moves swap rows from the read-ahead buffer into cur_ and query again from the current
// position when it runs out. An index must be selected before anything else here works, and a jump
// to another row, index or range has to go through ClearReadAhead, or later moves would serve rows
// from the old place.
constexpr int kFirstBatch = 4;
// Upper limit of the doubling in MoveBy: after a jump the first fetch by First or Last asks for 1
// + 4 rows, the following ones for 8, 16, 32 and so on up to 1024.
constexpr int kMaxBatch = 1024;

}  // namespace

namespace {

// The terms by which an index orders the rows (nullptr: the primary index, on the key field):
// its fields, then the key field, so that rows with equal keys follow RecNo.
struct IndexTerms {
    // The three vectors run in parallel: entry i of each describes the same term, as field number,
    // SQL text and case rule.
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
    // With the key field last no two rows share a full position, so "after this position" neither
    // repeats nor skips rows with equal keys. An index on two fields therefore gives three terms,
    // the primary index one.
    t.fields.push_back(keyField);
    t.terms.push_back(sql::Quote(def.fields[static_cast<std::size_t>(keyField)].name));
    t.noCase.push_back(false);
    return t;
}

// The suffix goes on each term, not on the list: a and b with " DESC" give "a DESC, b DESC".
std::string JoinTerms(const std::vector<std::string>& terms, const char* suffix) {
    std::string out;
    for (std::size_t i = 0; i < terms.size(); ++i) out += (i ? ", " : "") + terms[i] + suffix;
    return out;
}

}  // namespace

void Table::SelectIndex(const IndexDef* index) {
    // The kept FindKey statements carry the terms and order of the former index in their SQL, so
    // they must go before another index is used.
    Db(Use::Control).FindKeys().clear();
    IndexTerms t = TermsOf(def_, index, keyField_);
    termFields_ = std::move(t.fields);
    terms_ = std::move(t.terms);
    termNoCase_ = std::move(t.noCase);
    // The trailing key field is not counted for a named index, so callers cannot pass a RecNo as
    // an extra key part; for the primary index it is the key itself, hence 1.
    indexFieldCount_ = index ? index->fields.size() : 1;
    indexName_ = index ? index->name : std::string();
    orderAsc_ = JoinTerms(terms_, "");
    // Reversing all the terms makes the backward walk the exact mirror of the forward one, RecNo
    // included.
    orderDesc_ = JoinTerms(terms_, " DESC");
}

std::string Table::OrderOf(const IndexDef* index) const { return JoinTerms(TermsOf(def_, index, keyField_).terms, ""); }

namespace {

void ReadCell(sqlite3_stmt* s, int col, FieldType type, Cell& c) {
    const Value v = ColumnValue(s, col, type);
    c.kind = v.kind;
    c.i = v.i;
    c.d = v.d;
    // For other kinds c.s keeps its former content, so kind has to be looked at before the string
    // is.
    if (v.kind == CellKind::Text || v.kind == CellKind::Blob) c.s.assign(v.s);
}

}  // namespace

// Reads either a full row or a projected one, told apart by the column count. This works because
// Fetch falls back to the full select list when a projection would cover all the fields.
void Table::ReadRow(sqlite3_stmt* s, Row& row) const {
    row.resize(def_.fields.size());
    if (sqlite3_column_count(s) == static_cast<int>(def_.fields.size())) {
        for (std::size_t i = 0; i < def_.fields.size(); ++i) ReadCell(s, static_cast<int>(i), def_.fields[i].type, row[i]);
        return;
    }
    // Row objects are reused, so cells outside the projection must be marked, or values of an
    // earlier row would pass for this one's.
    for (Cell& c : row) c.kind = CellKind::Unloaded;
    for (std::size_t col = 0; col < projection_.size(); ++col) {
        const auto f = static_cast<std::size_t>(projection_[col]);
        ReadCell(s, static_cast<int>(col), def_.fields[f].type, row[f]);
    }
}

// Picks the row a field is to be read from: the edit buffer while editing or inserting, nothing
// without a current row, otherwise cur_ with the field made sure to be loaded.
const Table::Row* Table::Source(int field) const {
    RequireOpen();
    if (field < 0 || static_cast<std::size_t>(field) >= def_.fields.size())
        throw TableError(TableErrorCode::UnknownField, std::to_string(field));
    if (state_ == State::Edit || state_ == State::Insert) return &edit_;
    if (!hasCur_) return nullptr;
    // Noted even when the cell is already there, so that the next projected batch in MoveBy
    // includes the field and this read costs no extra query on later rows.
    touched_[static_cast<std::size_t>(field)] = true;
    if (cur_[static_cast<std::size_t>(field)].kind == CellKind::Unloaded) {
        // The walk did not fetch this field: read the whole row, and let the next batch bring the
        // field along (the rows read ahead without it are dropped).
        auto* self = const_cast<Table*>(this);
        // The key field can be relied on here, since Fetch puts the index terms, RecNo among them,
        // into each projection.
        if (!self->ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, self->cur_)) {
            // Deleted meanwhile by another connection: what was not read stays empty.
            for (std::size_t i = 0; i < cur_.size(); ++i)
                if (cur_[i].kind == CellKind::Unloaded) {
                    const FieldType t = def_.fields[i].type;
                    self->cur_[i] = IsTextType(t) ? TextCell({}) : t == FieldType::DateTime ? Cell{}
                                    : t == FieldType::Float ? RealCell(0) : IntCell(0);
                }
        }
        // Keeps the rows already handed out and drops the rest: with 8 rows fetched and aheadPos_
        // at 3, count becomes 3 and the next move queries again.
        self->ahead_.count = std::min(ahead_.count, aheadPos_);
        // Without this, a batch that had reached the end would make MoveBy take the dropped rows
        // for the end of the table.
        self->aheadExhausted_ = false;
    }
    return &cur_;
}

// Looks a row up by the last term, which is the key field under any index. If there is no such row
// it returns false and leaves the given row untouched, so callers may pass cur_ itself.
bool Table::ReadByRowid(std::int64_t rowid, Row& row) {
    sqlite3_stmt* s = Prepare(selectList_ + " WHERE " + terms_.back() + " = ?1");
    ResetOnExit reset{s};
    sqlite3_bind_int64(s, 1, rowid);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        ReadRow(s, row);
        return true;
    }
    if (rc != SQLITE_DONE) throw EngineError();
    return false;
}

// Copies the cells, so the position outlives changes to the row. The levels built from it hold
// pointers into this vector, which must stay alive until their query has run.
std::vector<Cell> Table::PositionOf(const Row& row) const {
    std::vector<Cell> pos;
    pos.reserve(termFields_.size());
    for (int f : termFields_) pos.push_back(row[static_cast<std::size_t>(f)]);
    return pos;
}

// Converts a key value to the form the field stores. With exact set, false means that no stored
// value can equal it, so a search can give up without a query; otherwise the result is a bound
// that still sorts in the right place.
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
        // The width counts CP932 bytes, so the cut has to come before the conversion to UTF-8.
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
            // An empty key matches an empty date-time but no number; as a bound for a number it
            // counts as 0.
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
        // Integers skip the detour through double, which would lose digits of large values. A
        // fractional key on an integer field, say 7.5, fails an exact search but stays a real as a
        // bound, and so sorts between 7 and 8.
        if (v.kind() == K::Integer) out = IntCell(v.integer());
        else if (d == std::trunc(d)) out = IntCell(static_cast<std::int64_t>(d));
        else if (exact) return false;
        else out = RealCell(d);
    } else {
        out = RealCell(d);
    }
    return true;
}

// A key may have fewer parts than the index, which then matches as a prefix; more parts throw.
// Without exact the result is true or an exception, which is why FindNearest and SetRange ignore
// it.
bool Table::ToKey(const Key& key, bool exact, std::vector<Cell>& out) const {
    if (key.size() > indexFieldCount_) throw TableError(TableErrorCode::TypeMismatch, indexName_);
    out.clear();
    out.resize(key.size());
    for (std::size_t i = 0; i < key.size(); ++i)
        if (!ToStorage(key[i], termFields_[i], exact, out[i])) return false;
    return true;
}

// Must order cells just as the ORDER BY of the queries does, because the range check stops a walk
// at the first row that compares as outside.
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
    // Two integers are compared as such: as doubles, 9007199254740993 and 9007199254740992 would
    // come out equal.
    if (a.kind == CellKind::Integer && b.kind == CellKind::Integer) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = a.kind == CellKind::Integer ? static_cast<double>(a.i) : a.d;
    const double y = b.kind == CellKind::Integer ? static_cast<double>(b.i) : b.d;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Compares just the terms the bound has, so a row with keys (5, 9) equals the bound (5), and an
// empty bound equals any row.
int Table::ComparePrefix(const Row& row, const std::vector<Cell>& bound) const {
    for (std::size_t j = 0; j < bound.size(); ++j) {
        const int c = CompareCells(row[static_cast<std::size_t>(termFields_[j])], bound[j], static_cast<int>(j));
        if (c) return c;
    }
    return 0;
}

// An empty bound leaves its side open. An exclusive bound shuts out all rows that share its
// prefix, not just one.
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
    // Levels do not overlap and come in walking order, so Fetch can append their rows and
    // CountLevels can add their counts. Backward from key 3, RecNo 7 they are "key = 3 AND RecNo <
    // 7", then "key < 3".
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
        // In SQL a comparison with NULL is not true, so "< v" misses the empty dates; they get a
        // level of their own, placed after it because they lie further back.
        if (!forward && nullable && v.kind != CellKind::Null) {
            prefix.push_back({j, Op::IsNull, nullptr});
            levels.push_back(std::move(prefix));
        }
    }
    return levels;
}

// Gives the rows from a possibly partial key onwards. Inclusive puts the rows equal to the key
// first: forward from 5 that is "a = 5", then "a > 5". The levels point into key, so it must
// outlive them.
std::vector<Table::Level> Table::LevelsBound(const std::vector<Cell>& key, bool forward, bool inclusive) const {
    // A single level without conditions stands for the whole table; an empty list would fetch
    // nothing.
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

// The number of each parameter is its place in binds, so the caller must bind them in that order,
// starting at 1. An empty level gives an empty text, meaning no WHERE.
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
                // Nothing sorts before an empty value, so this level can hold no row and the
                // caller skips it.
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

// Appends rows to out, level by level, until it holds limit rows; callers set out.count to 0
// first. True means the walk has run out of rows in this direction or left the range, false that
// the limit was reached and more may follow.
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
    // Rows of nearer levels use up the limit: if 8 are wanted and the first level gives 3, the
    // second asks for 5.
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
                // Takes back the row just added. With Stop the walk can end here, since rows
                // arrive in index order and those behind it lie outside as well.
                --out.count;
                if (filter == Filter::Stop) return true;
                continue;
            }
            // No look at whether another row exists: if the table ends exactly here, the next
            // fetch finds nothing and reports the end then.
            if (static_cast<int>(out.count) >= limit) return false;
        }
        if (rc != SQLITE_DONE) throw EngineError();
    }
    return true;
}

// Adding up is correct because the levels share no rows. The range is not considered; callers
// subtract what lies outside it.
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
        if (sqlite3_step(s) != SQLITE_ROW) throw EngineError();
        total += sqlite3_column_int64(s, 0);
    }
    return total;
}

// ----- moving ---------------------------------------------------------------------------------------

void Table::ClearReadAhead() {
    // Forgets which fields were read, so projections start again from the fields used after the
    // jump. Direction 0 matches neither way, which forces the next move to query, and the small
    // batch keeps a jump from reading far ahead.
    touched_.assign(def_.fields.size(), false);
    ahead_.count = 0;
    aheadPos_ = 0;
    aheadDir_ = 0;
    aheadExhausted_ = false;
    batch_ = kFirstBatch;
}

// Makes the first fetched row current. Without one it leaves cur_ and hasCur_ alone, so the caller
// decides whether the cursor stays on its row, as in MoveBy, or becomes empty, as in First and
// Last.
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
    // The swap left the former current row in slot 0, so serving goes on from slot 1.
    aheadPos_ = 1;
    return true;
}

void Table::First() {
    RequireBrowse();
    ClearReadAhead();
    // Starts at the low bound and lets the Stop filter end the batch at the high one. One row
    // becomes current, the other four wait for Next.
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
    // Walks down from the high bound, so the buffer is in descending order: Prior can go on from
    // it, while Next has to fetch anew.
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

// Running off the end sets the edge flag but keeps the current row. With three rows, First and two
// calls of Next reach the third with eof_ still false; another Next sets eof_ and stays there.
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
    // The walk goes on from the key values, not from an open statement, so rows inserted or
    // deleted meanwhile do not upset it. This also serves a change of direction, where the
    // buffered rows are of no use.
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

// A miss leaves the current row and the read-ahead as they are, since they are replaced after a
// match has been found.
bool Table::FindKey(const Key& key) {
    RequireBrowse();
    const Pass db = Db();
    std::vector<Cell> k;
    if (!ToKey(key, true, k)) return false;
    scratch_.count = 0;
    // The kept statement compares with "=", which does not match NULL, and cannot pass over rows
    // outside a range; those two cases go through Fetch.
    const bool plain = !range_.active && std::none_of(k.begin(), k.end(), [](const Cell& c) { return c.kind == CellKind::Null; });
    if (plain) {
        // The common lookup (a RecNo, a telephone number) goes straight to its prepared statement.
        std::vector<sqlite3_stmt*>& kept = db.FindKeys();
        // Statements are kept by number of key parts: a key with two parts uses slot 2.
        if (kept.size() <= k.size()) kept.resize(k.size() + 1, nullptr);
        sqlite3_stmt*& s = kept[k.size()];
        if (!s) {
            std::string where;
            for (std::size_t i = 0; i < k.size(); ++i)
                where += (i ? " AND " : "") + terms_[i] + " = ?" + std::to_string(i + 1);
            // With a partial key several rows can match; the order makes it the first of them in
            // the index.
            s = db.Prepare(selectList_ + " WHERE " + where + " ORDER BY " + orderAsc_ + " LIMIT 1", subject_);
        }
        ResetOnExit reset{s};
        for (std::size_t i = 0; i < k.size(); ++i) BindCell(s, static_cast<int>(i + 1), k[i]);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) ReadRow(s, scratch_.Add());
        else if (rc != SQLITE_DONE) throw EngineError();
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

// Goes to the first row at or after the key, kept within the range. With a range of 10 to 20, a
// hit on 7 leads to First, a hit on 25 to Last, and a hit on 13 is taken.
void Table::FindNearest(const Key& key) {
    RequireBrowse();
    std::vector<Cell> k;
    ToKey(key, false, k);
    scratch_.count = 0;
    // Fetched without a filter, because the row's side of the range decides between First and Last
    // below.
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

// Searches by any fields, indexed or not, and takes the first match in the current index order
// that lies inside the range. There is no LIMIT, as matches outside the range have to be passed
// over.
bool Table::Locate(const std::vector<std::pair<std::string, KeyValue>>& fieldValues) {
    RequireBrowse();
    // Sized up front because binds points at its elements, which must not move.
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
    if (rc != SQLITE_DONE) throw EngineError();
    return false;
}

void Table::SetIndexName(std::string_view name) {
    RequireBrowse();
    const IndexDef* index = nullptr;
    if (!name.empty()) {
        index = def_.FindIndex(name);
        // Thrown before anything is changed, so an unknown name leaves index, range and position
        // as they were.
        if (!index) throw TableError(TableErrorCode::UnknownIndex, std::string(name));
    }
    SelectIndex(index);
    // The bounds were converted for the terms of the former index and mean nothing under another.
    range_ = Range{};
    ClearReadAhead();
    // Keeps the cursor on its row across the change. The full read matters: a projected cur_ may
    // lack the fields of the new index, which PositionOf needs for the next move.
    if (hasCur_ && ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, cur_)) {
        bof_ = eof_ = false;
        return;
    }
    First();
}

void Table::SetRange(const Key& low, const Key& high, bool lowExclusive, bool highExclusive) {
    RequireBrowse();
    // Built aside, so that a key that throws leaves the former range in force.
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
    // Rows up to the high bound, less those the low bound shuts out. With keys 1 to 10 and a range
    // of 3 to 7 that is 7 - 2 = 5.
    const long long upTo = CountLevels(LevelsBound(range_.high, false, !range_.highExclusive));
    // An exclusive low bound shuts out its equal rows too, so they are counted here: above, 7 - 3
    // = 4. An empty low needs its own case, as an empty key would count the whole table.
    const long long below = range_.low.empty() ? 0 : CountLevels(LevelsBound(range_.low, false, range_.lowExclusive));
    // A low bound above the high one makes the difference negative: from 8 to 3 it is 3 - 7,
    // reported as 0.
    return static_cast<int>(std::max(0LL, upTo - below));
}

// The one-based place of the row in the range, 0 without a row, counted afresh by each call. With
// keys 1 to 10 and a range from 3, the row with key 5 has 4 rows before it, 2 of them below the
// range, and so number 3.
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
    // A row whose key was changed elsewhere is kept, and moves go on from its new place; one that
    // is gone hands over to its neighbour.
    if (!ReadByRowid(cur_[static_cast<std::size_t>(keyField_)].i, cur_)) PositionAfterLoss(pos);
}

// Finds a new current row once the old one is gone; its former key values are enough, as the
// levels do not need the row to exist. The following row is preferred, then the preceding one with
// eof_ set, and with neither the cursor is empty.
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

}  // namespace qv::table
