// A table's reads: a field's value on the current row, the bulk reads of chosen columns in an
// index's order, and of integer fields in the engine's own order.
#include "platform/table/Table.h"

#include <sqlite3.h>

#include <exception>

#include "platform/table/TableValues.h"

namespace qv::table {

using namespace detail;

// ----- fields ----------------------------------------------------------------------------------------

namespace {
// The value a field read sees: the cell of the row it comes from, or none (nullptr).
const Value* FieldValue(const Table::Row* row, int field, Value& holder) {
    // No row gives a null pointer, which the shared conversions read as an empty value: "" for a
    // text or number field, "False" for a boolean's text, 0 or false for the typed reads.
    if (!row) return nullptr;
    // The holder lives in the caller because the result points to it. Its text is only a view into
    // the row's cell, so the row must stay unchanged until the conversion is done.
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

// A text field is parsed: " +42 " gives 42, blanks give 0 and "12a" throws TypeMismatch. Reals are
// rounded, 2.5 to 3, and results beyond 32 bits are clamped, so 3000000000 becomes 2147483647.
std::int32_t Table::GetInteger(int field) const {
    const Row* row = Source(field);
    Value holder;
    const Value* value = FieldValue(row, field, holder);
    return IntegerOf(def_.fields[static_cast<std::size_t>(field)], value);
}

// Text counts as true for "true", "T" or "1" in any case, as false for "false", "F", "0" or
// blanks; other text throws TypeMismatch. A number is true when it is not zero.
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

// An empty text counts as null, but one of blanks does not. A stored value that the field's type
// cannot hold counts as null too.
bool Table::IsNull(int field) const {
    const Row* row = Source(field);
    Value holder;
    const Value* value = FieldValue(row, field, holder);
    return NullOf(def_.fields[static_cast<std::size_t>(field)], value);
}

// ----- bulk reads ------------------------------------------------------------------------------------

void Table::ReadColumns(const std::vector<int>& fields, std::string_view indexName,
                        const std::function<bool(const ColumnRow&)>& each) {
    RequireOpen();
    const IndexDef* index = nullptr;
    // An unknown index name throws before any row is delivered; an empty name passes no index on,
    // and OrderOf settles the order for that case.
    if (!indexName.empty()) {
        index = def_.FindIndex(indexName);
        if (!index) throw TableError(TableErrorCode::UnknownIndex, std::string(indexName));
    }
    ReadColumnsWhere(fields, index, std::nullopt, each);
}

// The bound is inclusive: with fromKey 10 the row whose key is 10 is delivered too.
void Table::ReadColumnsFrom(const std::vector<int>& fields, std::int64_t fromKey,
                            const std::function<bool(const ColumnRow&)>& each) {
    RequireOpen();
    ReadColumnsWhere(fields, nullptr, fromKey, each);
}

// Both public reads end here. One ColumnRow serves the whole scan, so a callback must copy what it
// wants to keep. Returning false ends the scan without an error.
void Table::ReadColumnsWhere(const std::vector<int>& fields, const IndexDef* index, std::optional<std::int64_t> fromKey,
                             const std::function<bool(const ColumnRow&)>& each) {
    ColumnRow row;
    row.def_ = &def_;
    row.columns_.reserve(fields.size());
    std::string text = "SELECT ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] < 0 || static_cast<std::size_t>(fields[i]) >= def_.fields.size())
            throw TableError(TableErrorCode::UnknownField, std::to_string(fields[i]));
        // A column is addressed by its place in the list, not by its field number: with fields {4,
        // 1}, column 0 is field 4.
        text += (i ? ", " : "") + sql::Quote(def_.fields[static_cast<std::size_t>(fields[i])].name);
        row.columns_.push_back(ColumnRow::Column{fields[i], {}, {}, false});
    }
    // SQL needs something to select; the constant lets a read without columns still call back once
    // per row.
    if (fields.empty()) text += "1";
    text += " FROM " + sql::Quote(name_);
    if (fromKey) text += " WHERE " + sql::Quote(def_.fields[static_cast<std::size_t>(keyField_)].name) + " >= ?1";
    text += " ORDER BY " + OrderOf(index);
    sqlite3_stmt* s = Prepare(text);
    // The guard covers the early return and an exception from the callback as well as the normal
    // end.
    ResetOnExit reset{s};
    if (fromKey) sqlite3_bind_int64(s, 1, *fromKey);
    row.stmt_ = s;
    const InCallback paused{callbacks_};
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // The cached texts belong to the previous row. Without this, Text would return them again,
        // perhaps as a view into engine memory that the step has released.
        for (const auto& c : row.columns_) c.converted = false;
        if (!each(row)) return;
    }
    if (rc != SQLITE_DONE) throw EngineError();
}

// ----- integers in the engine's order ---------------------------------------------------------------

// The rows come to an aggregate function that the connection knows from the first such reading on,
// and that only a statement of ours can call (not the file's schema); there is no row to step to.
constexpr const char* kTakeIntegers = "qv_take_integers";

// The state of one ReadIntegers call, kept on its stack. The buffer has one slot per requested
// field and is overwritten for each row.
struct Table::IntegerReading {
    const std::function<void(const std::int32_t*)>* take = nullptr;
    std::vector<std::int32_t> values;
    std::exception_ptr failure;
};

void Table::TakeIntegers(sqlite3_context* context, int count, sqlite3_value** values) {
    // The user data is the address of the Table's slot, not of a reading, so a single registration
    // reaches whichever reading is current.
    IntegerReading* reading = *static_cast<IntegerReading**>(sqlite3_user_data(context));
    if (!reading || static_cast<std::size_t>(count) != reading->values.size()) {
        sqlite3_result_error(context, "no reading of integers under way", -1);
        return;
    }
    // The first exception is the one to report; no further row may reach the caller after it.
    if (reading->failure) return;
    // An integer field holds integers; anything else there (another program's text, damage)
    // reads as 0, as GetInteger reads it.
    for (int i = 0; i < count; ++i)
        reading->values[static_cast<std::size_t>(i)] =
            sqlite3_value_type(values[i]) == SQLITE_INTEGER ? ClampInt32(sqlite3_value_int64(values[i])) : 0;
    try {
        (*reading->take)(reading->values.data());
    } catch (...) {
        // An exception must not unwind through the engine's C frames. It is kept here, and the
        // error result makes the step fail, which ends the scan.
        reading->failure = std::current_exception();
        sqlite3_result_error(context, "the reading of integers stopped", -1);
    }
}

// An aggregate must have a final function; the rows have already been handed over, so its result
// means nothing.
void Table::EndIntegers(sqlite3_context* context) { sqlite3_result_null(context); }

// The array follows the order of the fields: with {0, 3}, element 1 is field 3. It holds good only
// during the call, and take can stop the reading only by throwing.
void Table::ReadIntegers(const std::vector<int>& fields, const std::function<void(const std::int32_t*)>& take) {
    sqlite3* const db = Db();
    std::string text = std::string("SELECT ") + kTakeIntegers + "(";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] < 0 || static_cast<std::size_t>(fields[i]) >= def_.fields.size() ||
            !IsIntType(def_.fields[static_cast<std::size_t>(fields[i])].type))
            throw TableError(TableErrorCode::UnknownField, std::to_string(fields[i]));
        text += (i ? ", " : "") + sql::Quote(def_.fields[static_cast<std::size_t>(fields[i])].name);
    }
    text += ") FROM " + sql::Quote(name_);
    // Registered with -1, the function accepts any number of arguments, so later readings with
    // other field lists reuse it. The flag is set only on success, so a failed registration is
    // tried again.
    if (!takesIntegers_) {
        if (sqlite3_create_function_v2(db, kTakeIntegers, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &integerReading_,
                                       nullptr, &Table::TakeIntegers, &Table::EndIntegers, nullptr) != SQLITE_OK)
            throw EngineError();
        takesIntegers_ = true;
    }
    IntegerReading reading{&take, std::vector<std::int32_t>(fields.size()), nullptr};
    // Clears the slot on every way out, since it points to a local that is about to vanish.
    struct Under {
        IntegerReading*& slot;
        ~Under() { slot = nullptr; }
    } under{integerReading_ = &reading};
    sqlite3_stmt* s = Prepare(text);
    ResetOnExit reset{s};
    const InCallback paused{callbacks_};
    int rc;
    // The first step runs through the whole table and yields the aggregate's single row, even for
    // an empty table; that row is ignored.
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    // Checked before rc, which is an error in this case too: the caller gets its own exception
    // back, not the engine's.
    if (reading.failure) std::rethrow_exception(reading.failure);
    if (rc != SQLITE_DONE) throw EngineError();
}

// Converts on the first request and caches the result for the current row. The view ends with that
// row.
std::string_view Table::ColumnRow::Text(std::size_t column) const {
    const Column& c = columns_.at(column);
    if (!c.converted) {
        c.converted = true;
        c.replaced = false;
        const FieldDef& f = def_->fields[static_cast<std::size_t>(c.field)];
        if (IsTextType(f.type) && sqlite3_column_type(stmt_, static_cast<int>(column)) == SQLITE_TEXT) {
            // ASCII is the same in CP932: the engine's copy of the row serves as it is.
            const std::string_view utf8 = sql::ColumnText(stmt_, static_cast<int>(column));
            if (IsAscii(utf8)) return c.view = utf8;
            c.text.clear();
            c.replaced = AppendCp932(c.text, utf8);
        } else {
            // Numbers and dates are formatted here. A value of the wrong kind, such as an integer
            // stored in a text field, comes out as empty text.
            const Value v = ColumnValue(stmt_, static_cast<int>(column), f.type);
            c.text.clear();
            AppendFieldText(f, &v, c.text);
        }
        c.view = c.text;
    }
    return c.view;
}

// Known only once Text has been called for this column on the current row; before that the answer
// is false.
bool Table::ColumnRow::Replaced(std::size_t column) const {
    const Column& c = columns_.at(column);
    return c.converted && c.replaced;
}

std::int32_t Table::ColumnRow::Integer(std::size_t column) const {
    const FieldDef& f = def_->fields[static_cast<std::size_t>(columns_.at(column).field)];
    const int col = static_cast<int>(column);
    // What nearly every row holds, an integer in an integer field, is read as the value below
    // would read it, without making the value: a bulk read of the keys asks this of every row.
    if (IsIntType(f.type) && sqlite3_column_type(stmt_, col) == SQLITE_INTEGER)
        return ClampInt32(sqlite3_column_int64(stmt_, col));
    // The remaining cases follow GetInteger: a text field holding " 17 " gives 17, while text
    // stored in an integer field gives 0.
    const Value v = ColumnValue(stmt_, col, f.type);
    return IntegerOf(f, &v);
}

bool Table::ColumnRow::Boolean(std::size_t column) const {
    const FieldDef& f = def_->fields[static_cast<std::size_t>(columns_.at(column).field)];
    const Value v = ColumnValue(stmt_, static_cast<int>(column), f.type);
    return BooleanOf(f, &v);
}

// An integer the engine kept in a float field arrives as a real, so 3 reads as 3.0.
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

}  // namespace qv::table
