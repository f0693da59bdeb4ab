// Creating a table file and opening one: the engine connection, its settings, and the reading and
// checking of the table's own description. The format is described in TableFile.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/TableDef.h"

struct sqlite3;

namespace qv::table {

// How long a connection waits for another one's lock before it gives up.
inline constexpr int kBusyTimeoutMs = 5000;

// The name of the table a file holds: its file name without extension ("Adrs" for Adrs.DB).
std::string TableNameOf(const std::filesystem::path& file);

// A user-facing subject for messages: the file name in CP932 (characters CP932 lacks become '?').
std::string SubjectOf(const std::filesystem::path& file);

// Writes a new table file with the definition and the password. Refused (AlreadyExists) when the
// file exists; the file appears whole or not at all. With buildIndexes false the secondary indexes
// are described but not built, for a bulk fill followed by RegenerateIndexes. The rows are kept
// under tableName, or under the file's name (TableNameOf) when it is empty.
void CreateTableFile(const std::filesystem::path& file, const TableDef& def, std::string_view password,
                     bool buildIndexes, std::string_view tableName = {});

// Opens the engine connection on an existing table file, reads and checks its description and the
// password. Throws TableError (NotFound, Damaged, WrongPassword, Io); on success the caller owns the
// connection (close with sqlite3_close_v2), def holds the description and name the name under which
// the rows are kept.
sqlite3* OpenTableFile(const std::filesystem::path& file, std::string_view password, TableDef& def,
                       std::string& name);

// The statements that build the secondary indexes of def for table `name` (in the attached
// database `schema` when one is given), and the one that drops an index by its SQLite name.
std::string CreateIndexStatements(const std::string& name, const TableDef& def, std::string_view schema = {});
// The same, one statement per index in the order of the definition.
std::vector<std::string> CreateIndexStatementList(const std::string& name, const TableDef& def,
                                                  std::string_view schema = {});
std::string IndexSqlName(const std::string& table, const IndexDef& index);

}  // namespace qv::table
