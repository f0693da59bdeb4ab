// What the conversion tests of the upkeep tools share: a file's bytes, and an engine failure (not a
// field check) injected at one row of a book.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qv::testing {

inline std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the engine fail (an I/O error, not a field check) when row recNo of the book is updated
// through this connection.
inline void InstallWriteFailure(sqlite3* db, int recNo) {
    ASSERT_EQ(sqlite3_create_function(
                  db, "fail_write", 0, SQLITE_UTF8, nullptr,
                  [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_error_code(c, SQLITE_IOERR); }, nullptr,
                  nullptr),
              SQLITE_OK);
    std::string name;
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'qv\\_%' ESCAPE '\\' AND name NOT LIKE 'sqlite%'",
                           -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    const std::string trigger = "CREATE TEMP TRIGGER fail_row BEFORE UPDATE ON main.\"" + name +
                                "\" WHEN old.RecNo = " + std::to_string(recNo) + " BEGIN SELECT fail_write(); END";
    ASSERT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

}  // namespace qv::testing
