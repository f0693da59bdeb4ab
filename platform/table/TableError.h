// The one error of the table layer. Its text is the program's own (CP932), naming the table or the
// field concerned; Detail() carries the database engine's own words for a log, when there are any.
#pragma once

#include <stdexcept>
#include <string>

namespace qv::table {

enum class TableErrorCode {
    NotFound,           // the table file does not exist
    AlreadyExists,      // create refused: the file exists
    Locked,             // the lock of the open was refused: the table is in use elsewhere
    Damaged,            // the file is not a table of ours or its description does not hold
    WrongPassword,
    InvalidDefinition,
    NotOpen,
    AlreadyOpen,
    UnknownField,
    UnknownIndex,
    InvalidText,        // bytes that are not CP932
    TypeMismatch,       // a value that the field's type cannot take
    ReadOnlyField,      // the auto-increment field
    RequiredField,
    KeyViolation,
    NotEditing,         // Post or a field write outside Append/Edit
    AlreadyEditing,     // Append/Edit/Delete/move while a row is being edited
    NoCurrentRecord,
    RecordDeleted,      // the row was deleted by another user
    NotExclusive,       // an operation that needs the table opened exclusively
    TransactionState,   // commit or rollback without a transaction, or a second one
    Io,                 // the engine failed (disk full, read error)
};

class TableError : public std::runtime_error {
public:
    // subject: the table's file name or the field's name, as the code needs.
    TableError(TableErrorCode code, const std::string& subject, std::string detail = {});

    TableErrorCode Code() const { return code_; }
    const std::string& Subject() const { return subject_; }
    const std::string& Detail() const { return detail_; }

private:
    TableErrorCode code_;
    std::string subject_;
    std::string detail_;
};

// A row that the table's own checks refused (key, required field, text, type, a row gone): the
// engine wrote nothing for it and a run of many rows may leave it out and go on. Any other error
// (a failed read or write, a damaged file) ends such a run, which then rolls back whole.
bool IsFieldCheck(const TableError& e);

}  // namespace qv::table
