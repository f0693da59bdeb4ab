/*
 * Times ways of deleting entries from a generated book of 100,000, to compare their cost. The
 * first argument picks the way, the second the step between deleted entries, and the third is SQL
 * to run on the connection first, which the cursor way ignores. The book is generated once and
 * kept; each run deletes from a new copy of it. Every time printed counts from the same start,
 * after copying, opening and choosing the entries.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <sqlite3.h>
#include "DBInfo.h"
#include "SampleBook.h"
#include "Table.h"
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
static double Ms(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }
int main(int argc, char** argv) {
    fs::path master = "/tmp/perfx/master";
    if (!fs::exists(master / qv::kAdrsTableName)) {
        qv::samplebook::SampleBookOptions o; o.count = 100000;
        qv::samplebook::WriteSampleBook(master, o);
    }
    std::string mode = argc > 1 ? argv[1] : "cursor";
    int step = argc > 2 ? std::atoi(argv[2]) : 1;
    fs::path work = "/tmp/perfx/work"; fs::create_directories(work);
    fs::copy_file(master / qv::kAdrsTableName, work / qv::kAdrsTableName, fs::copy_options::overwrite_existing);
    qv::table::Table t(work / qv::kAdrsTableName);
    t.Open(qv::kBuiltInTablePassword);
    std::vector<int> recs;
    t.ReadColumns({t.FieldNo("RecNo")}, "", [&](const qv::table::Table::ColumnRow& r) { recs.push_back(r.Integer(0)); return true; });
    // With step 10, rows 0, 10, 20 and so on are taken, 10,000 of 100,000.
    std::vector<int> del; for (size_t i = 0; i < recs.size(); i += step) del.push_back(recs[i]);
    printf("file %.1f MB, deleting %zu\n", fs::file_size(work / qv::kAdrsTableName) / 1e6, del.size());
    auto t0 = Clock::now();
    if (mode == "cursor") {
        qv::table::Transaction tr(t);
        t.SetIndexName("");
        for (int r : del) { if (t.FindKey({r})) t.Delete(); }
        tr.Commit();
    } else if (mode == "raw") {
        sqlite3* db = t.Handle();
        // Runs before the transaction because SQLite does not change settings such as the journal
        // mode inside one.
        if (argc > 3) sqlite3_exec(db, argv[3], nullptr, nullptr, nullptr);
        t.StartTransaction();
        sqlite3_stmt* s; sqlite3_prepare_v2(db, "DELETE FROM Adrs WHERE RecNo=?1", -1, &s, nullptr);
        for (int r : del) { sqlite3_bind_int(s, 1, r); sqlite3_step(s); sqlite3_reset(s); }
        sqlite3_finalize(s);
        // Printed before the commit, so the last line's figure less this one is the cost of
        // committing.
        printf("deleted %.0f ms\n", Ms(t0));
        t.Commit();
    } else if (mode == "all") {
        t.StartTransaction();
        if (argc > 3) sqlite3_exec(t.Handle(), argv[3], nullptr, nullptr, nullptr);
        // Without a WHERE clause SQLite can clear the whole table at once if it has no triggers;
        // the step plays no part.
        sqlite3_exec(t.Handle(), "DELETE FROM Adrs", nullptr, nullptr, nullptr);
        printf("deleted %.0f ms\n", Ms(t0));
        t.Commit();
    } else if (mode == "reindex") {
        sqlite3* db = t.Handle();
        if (argc > 3) sqlite3_exec(db, argv[3], nullptr, nullptr, nullptr);
        t.StartTransaction();
        std::vector<std::string> sqls, names;
        // Indexes that SQLite made itself for UNIQUE or PRIMARY KEY have no SQL text and cannot be
        // dropped, so they stay.
        sqlite3_stmt* q; sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_schema WHERE type='index' AND tbl_name='Adrs' AND sql IS NOT NULL", -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW) { names.push_back((const char*)sqlite3_column_text(q,0)); sqls.push_back((const char*)sqlite3_column_text(q,1)); }
        sqlite3_finalize(q);
        for (auto& n : names) sqlite3_exec(db, ("DROP INDEX \"" + n + "\"").c_str(), nullptr, nullptr, nullptr);
        printf("dropped %zu %.0f ms\n", names.size(), Ms(t0));
        sqlite3_stmt* s; sqlite3_prepare_v2(db, "DELETE FROM Adrs WHERE RecNo=?1", -1, &s, nullptr);
        for (int r : del) { sqlite3_bind_int(s, 1, r); sqlite3_step(s); sqlite3_reset(s); }
        sqlite3_finalize(s);
        printf("deleted %.0f ms\n", Ms(t0));
        // Rebuilding last means each index is built once, over the remaining rows only.
        for (auto& x : sqls) { char* err=nullptr; if (sqlite3_exec(db, x.c_str(), nullptr, nullptr, &err)) printf("%s\n", err); }
        printf("indexed %.0f ms\n", Ms(t0));
        t.Commit();
    }
    printf("%s step %d: %.0f ms\n", mode.c_str(), step, Ms(t0));
}
