// The text import beside the sqlite3 shell filling the book's own table, target: within 1.2 times
// the shell, on a wide and on a narrow file.
//
// The sources: a sample book of 100,000 entries (the sample-book writer) written out by the text
// export with every item but the record number, its header line and every value in quotes (the
// wide file), and the name, telephone, address, postal code, JIS code and note of the same entries
// under the names another address program gives them (the narrow file). Our side reads a file as
// the import button does (one read, the check for a UTF-8 file, the line count) and runs the import
// into an empty book with the automatic assignment, the first line skipped and the input histories
// learning, without the address completion. The shell's side (the Debian sqlite3 program) fills an
// empty copy of the book's own table: the same columns, types and 21 indexes, the engine's own
// collations where ours cannot be loaded (NOCASE for the case-insensitive indexes, BINARY for the
// rest). In one transaction it imports the file (.import --csv --skip 1) into a staging table and
// puts the columns that name a field and the two time stamps into the table with one INSERT ...
// SELECT. The two sides run in turn, each first every other pair; the medians and the median of the
// per-pair ratios are printed with the machine's load. Then 10,000 lines are imported with the
// completion from the address dictionary (the program folder as the argument, else the folder of
// this program) and its share is printed.
//
//   import_bench [PROGRAM FOLDER] [--pairs N] [--sources DIR] [--only wide|narrow] [--keep DIR] [--ours-only]
//   --sources reads wide.csv and narrow.csv from DIR, writing them there first when one is missing;
//   --only runs one of them; --keep copies our book of each file there (wide.DB, narrow.DB) to compare
//   runs; --ours-only leaves out the shell and the completion (for a profile of our side).
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/table/Collation.h"
#include "dictionaries/ConAdrsDicClass.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "dataexchange/textmodel/FExportModel.h"
#include "app/shared/FieldCipher.h"
#include "platform/Folders.h"
#include "app/bookdata/HisInfo.h"
#include "dataexchange/textmodel/ImportRun.h"
#include "platform/LineFile.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/text/WidthConvert.h"

extern char** environ;

namespace fs = std::filesystem;
using qv::text::Sjis;

namespace {

constexpr int kEntries = 100000;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Load() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Runs the sqlite3 shell on db with the commands; false when it cannot be started or fails.
bool Shell(const fs::path& db, const std::vector<std::string>& commands) {
    std::vector<std::string> args = {"sqlite3", "-batch", "-bail", db.string()};
    args.insert(args.end(), commands.begin(), commands.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "sqlite3", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The names of the keywords and protected memos as the program names them at first.
std::array<std::string, 8> KeywordNames() {
    std::array<std::string, 8> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = Sjis("キーワード") + qv::width::FullWidthNumber(int(i) + 1);
    return names;
}
std::array<std::string, 10> MemoNames() {
    std::array<std::string, 10> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = Sjis("保護メモ") + qv::width::FullWidthNumber(int(i) + 1);
    return names;
}

// The source file: the sample book exported with every item but the record number.
void WriteSource(const fs::path& scratch, const fs::path& csv) {
    qv::samplebook::SampleBookOptions options;
    options.count = kEntries;
    qv::samplebook::WriteSampleBook(scratch / "sample", options);
    qv::table::Table book(scratch / "sample" / qv::kAdrsTableName);
    book.Open(qv::kBuiltInTablePassword);
    std::vector<std::int32_t> recNos;
    book.ReadColumns({book.FieldNo("RecNo")}, "", [&](const qv::table::Table::ColumnRow& r) {
        recNos.push_back(r.Integer(0));
        return true;
    });
    qv::TExportItemRows rows;
    for (int item = 1; item < qv::kExportItemCount; ++item) rows.Set(rows.Count(), item);
    qv::TExportOptions options2;
    options2.editHyphen = false;
    options2.bindDblQuote = true;
    qv::TExportContext context;
    for (int g = 1; g <= 10; ++g) context.groupNames[static_cast<std::size_t>(g)] = Sjis("グループ") + std::to_string(g);
    context.protectKey = qv::ProtectKey();
    qv::TLineFile f;
    if (!f.Open(csv, qv::TLineFile::Mode::Create) ||
        qv::WriteAddressTextFile(f, book, recNos, rows, options2, context, qv::FileExportCaptions(KeywordNames(), MemoNames())).status !=
            qv::TExportWriteResult::Written)
        throw std::runtime_error("the source file could not be written");
}

// The narrow source: the name, telephone, address, postal code, JIS code and note of each entry of
// the sample book, under the column names another address program gives them.
void WriteNarrowSource(const fs::path& book, const fs::path& csv) {
    qv::table::Table t(book / qv::kAdrsTableName);
    t.Open(qv::kBuiltInTablePassword);
    std::vector<int> fields;
    for (const char* f : {"NameKanji", "Tel", "Tdfkn", "Adrs1", "Adrs2", "Adrs3", "Pos", "JisCode", "Note"})
        fields.push_back(t.FieldNo(f));
    std::ofstream out(csv, std::ios::binary);
    out << Sjis("氏名,電話番号,住所,郵便番号,市町村コード,備考") << "\r\n";
    auto put = [&](std::string_view v, const char* after) {
        if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
            out << v << after;
            return;
        }
        std::string quoted = "\"";
        for (char c : v) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        out << quoted << "\"" << after;
    };
    t.ReadColumns(fields, "", [&](const qv::table::Table::ColumnRow& r) {
        const std::string address =
            std::string(r.Text(2)) + std::string(r.Text(3)) + std::string(r.Text(4)) + std::string(r.Text(5));
        put(r.Text(0), ",");
        put(r.Text(1), ",");
        put(address, ",");
        put(r.Text(6), ",");
        put(r.Text(7), ",");
        put(r.Text(8), "\r\n");
        return true;
    });
    if (!out.flush()) throw std::runtime_error("the narrow source could not be written");
}

// The statements that make an empty copy of the book's own table for the shell: the same columns,
// types and 21 indexes, with the engine's own collations in place of ours, which the shell cannot
// load (case-insensitive indexes NOCASE, the others BINARY).
std::vector<std::string> ShellBookTable(const fs::path& scratch) {
    const fs::path file = scratch / "schema" / qv::kAdrsTableName;
    fs::create_directories(file.parent_path());
    qv::table::Table::Create(file, qv::AdrsTableDef(), qv::kBuiltInTablePassword);
    sqlite3* db = nullptr;
    std::vector<std::string> statements;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        const std::string name = file.stem().string();
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE tbl_name = ?1 AND sql IS NOT NULL ORDER BY type DESC",
                           -1, &s, nullptr);
        sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            auto replace = [&](const std::string& from, const std::string& to) {
                for (std::size_t at; (at = sql.find(from)) != std::string::npos;) sql.replace(at, from.size(), to);
            };
            replace(std::string(" COLLATE ") + qv::table::kCollationNoCase, " COLLATE NOCASE");
            replace(std::string(" COLLATE ") + qv::table::kCollation, "");
            statements.push_back(sql + ";");
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    fs::remove_all(file.parent_path());
    if (statements.size() != 1 + qv::AdrsTableDef().indexes.size() - 1)
        throw std::runtime_error("the book's table could not be described");
    return statements;
}

// The shell's import of a source into the book's table: .import into a staging table of the
// file's columns, then one INSERT ... SELECT of the columns that name a field and the two time
// stamps, in one transaction.
std::vector<std::string> ShellImport(const std::vector<std::string>& header, const fs::path& csv) {
    static const std::pair<const char*, const char*> kFields[] = {
        {"グループ", "Group"}, {"顧客コード", "CustomCode"}, {"電話番号", "Tel"}, {"代表電話", "TelDiv"},
        {"FAX番号", "Fax"}, {"初回掲載年月", "PubDate"}, {"携帯番号１", "Portable1"}, {"携帯番号２", "Portable2"},
        {"郵便番号", "Pos"}, {"都道府県", "Tdfkn"}, {"住所１", "Adrs1"}, {"住所", "Adrs1"}, {"住所２", "Adrs2"},
        {"住所３", "Adrs3"}, {"住所カナ", "AdrsKana"}, {"市町村コード", "JisCode"}, {"マイナンバー", "MyNumber"},
        {"会社名漢字", "CorpKanji"}, {"会社名カナ", "CorpKana"}, {"部署", "Dptmnt"}, {"役職", "Post"},
        {"従業員番号", "EmployeeNo"}, {"名前漢字", "NameKanji"}, {"氏名", "NameKanji"}, {"名前カナ", "NameKana"},
        {"敬称", "Honor"}, {"URL", "URL"}, {"メールアドレス１", "EMail1"}, {"メールアドレス２", "EMail2"},
        {"連名主", "JointOwner"}, {"印刷指定", "PrintTarget"}, {"差出人", "Sender"}, {"備考", "Note"},
        {"保護フリーメモ", "ProtectNote"}, {"外部リンク", "ExtLink"}, {"シンボルマーク", "SymbolMark"},
    };
    std::map<std::string, std::string> fieldOf;
    for (const auto& [caption, field] : kFields) fieldOf[Sjis(caption)] = field;
    const std::pair<const char*, const char*> kNumbered[] = {
        {"連名", "Joint"}, {"連名敬称", "JointHonor"}, {"連名マイナンバー", "JointMyNumber"},
        {"キーワード", "Keyword"}, {"保護メモ", "ProtectMemo"}};
    for (const auto& [caption, field] : kNumbered)
        for (int i = 1; i <= 10; ++i) fieldOf[Sjis(caption) + qv::width::FullWidthNumber(i)] = field + std::to_string(i);
    std::string staging = "CREATE TEMP TABLE s(", columns, values;
    for (std::size_t i = 0; i < header.size(); ++i) {
        staging += (i ? ", c" : "c") + std::to_string(i) + " TEXT";
        std::string name = header[i];
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        const auto it = fieldOf.find(name);
        if (it == fieldOf.end()) continue;
        columns += "\"" + it->second + "\", ";
        values += "c" + std::to_string(i) + ", ";
    }
    const std::string now = "julianday('now') - 2415018.5";
    return {"BEGIN;", staging + ");", ".import --csv --skip 1 " + csv.string() + " s",
            "INSERT INTO \"Adrs\"(" + columns + "\"AddDateTime\", \"UpdDateTime\") SELECT " + values + now + ", " +
                now + " FROM s;",
            "DROP TABLE s;", "COMMIT;"};
}

struct OurRun {
    double ms = 0;
    double readMs = 0;   // the file read and checked
    double linesMs = 0;  // the lines converted and added
    double cpu = 0, readCpu = 0, linesCpu = 0;  // the same in processor time
    int done = 0;
    std::map<std::string, int> refused;  // CP932 reason, lines
};

OurRun ImportOurs(const fs::path& dir, const fs::path& csv) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / qv::kAdrsTableName;
    qv::table::Table::Create(file, qv::AdrsTableDef(), qv::kBuiltInTablePassword);
    qv::table::Table adrs(file);
    adrs.Open(qv::kBuiltInTablePassword);
    qv::THistoryData dptmnt(dir / "Dptmnt.mtd", 100, true), post(dir / "Post.mtd", 50, true),
        honor(dir / "Honor.mtd", 10, true), kw1(dir / "Keyword1.mtd", 100, true), kw2(dir / "Keyword2.mtd", 100, true),
        kw3(dir / "Keyword3.mtd", 100, true);
    for (qv::THistoryData* h : {&dptmnt, &post, &honor, &kw1, &kw2, &kw3}) h->LoadFromFile();

    const auto t = qv::bench::Clock::now();
    const double cpu = qv::bench::ProcessCpuMs();
    qv::ImportLineReader reader(csv);
    if (qv::LooksLikeUtf8(reader.Bytes())) throw std::runtime_error("the source reads as UTF-8");
    OurRun r;
    r.readMs = qv::bench::Ms(t);
    r.readCpu = qv::bench::ProcessCpuMs() - cpu;
    std::string header;
    reader.Next(header);
    qv::ImportAssignment assign;
    assign.LoadColumns(qv::SplitColumnNames(header));
    assign.AutoSetAll();
    qv::TImportJob job;
    job.assign = &assign;
    job.ctx.options.skipRecord = true;
    job.ctx.options.notAutoSupplement = true;
    for (int g = 1; g <= 10; ++g) job.ctx.groupNames[static_cast<std::size_t>(g)] = Sjis("グループ") + std::to_string(g);
    job.ctx.now = qv::NowDateTime();
    job.ctx.protectKey = qv::ProtectKey();
    job.errorFile = dir / "InError.txt";
    job.histories = {&dptmnt, &post, &honor, {&kw1, &kw2, &kw3}};
    // The time the last line was done: the building of the indexes and the commit follow. (The
    // processor time is a system call: taken once, after the last line.)
    job.onLine = [&](int read) {
        r.linesMs = qv::bench::Ms(t);
        if (read == static_cast<int>(reader.LineCount()) - 1) r.linesCpu = qv::bench::ProcessCpuMs() - cpu;
    };
    const qv::TImportOutcome out = qv::RunImport(reader, adrs, job);
    r.ms = qv::bench::Ms(t);
    r.cpu = qv::bench::ProcessCpuMs() - cpu;
    r.linesCpu -= r.readCpu;
    r.linesMs -= r.readMs;
    r.done = out.status == qv::TImportOutcome::Completed ? out.doneCount : -1;
    // The refused lines by their reason.
    std::ifstream errors(job.errorFile, std::ios::binary);
    for (std::string line; std::getline(errors, line);) {
        const std::size_t a = line.find(','), b = line.find(',', a + 1);
        if (a != std::string::npos && b != std::string::npos) ++r.refused[line.substr(a + 1, b - a - 1)];
    }
    return r;
}

// The shell's import into an empty copy of the book's table, timed as a whole process; negative
// when it failed.
double ImportShell(const fs::path& dir, const std::vector<std::string>& table, const std::vector<std::string>& import) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path db = dir / "shell.db";
    if (!Shell(db, table)) return -1;
    const auto t = qv::bench::Clock::now();
    if (!Shell(db, import)) return -1;
    return qv::bench::Ms(t);
}

void Completion(const std::string& bin, const fs::path& dir, double& seconds) {
    qv::TContinualAdrsSearch search(bin, bin + "Dic/");
    constexpr int kCompleted = 10000;
    const fs::path csv = dir / "completion.csv";
    {
        std::ofstream out(csv, std::ios::binary);
        const std::string adrs = Sjis("東京都千代田区丸の内一丁目");
        for (int i = 0; i < kCompleted; ++i) out << "n" << i << "," << adrs << "\r\n";
    }
    qv::ImportAssignment plain;
    plain.LoadColumns({"name", "adrs"});
    plain.SelectItem(24);
    plain.SetOrAdd(0);
    plain.SelectItem(10);
    plain.SetOrAdd(1);
    qv::TImportJob job;
    job.assign = &plain;
    job.ctx.now = qv::NowDateTime();
    job.errorFile = dir / "InError.txt";
    double dictionary = 0;
    int found = 0;
    job.ctx.lookupAddress = [&](const std::string& address) -> std::optional<qv::TConAdrsResult> {
        const auto at = qv::bench::Clock::now();
        std::optional<qv::TConAdrsResult> r;
        try {
            if (search.Search(address) == 0)
                if (const qv::TConAdrsResult* got = search.GetResult(true)) r = *got;
        } catch (const std::exception&) {
        }
        dictionary += qv::bench::Ms(at);
        if (r) ++found;
        return r;
    };
    const fs::path book = dir / "completion.DB";
    qv::table::Table::Create(book, qv::AdrsTableDef(), qv::kBuiltInTablePassword);
    qv::table::Table adrs(book);
    adrs.Open(qv::kBuiltInTablePassword);
    qv::ImportLineReader reader(csv);
    const auto t = qv::bench::Clock::now();
    qv::RunImport(reader, adrs, job);
    const double ms = qv::bench::Ms(t);
    seconds = ms / 1000;
    std::printf("with completion, %d lines (%d addresses found): %.0f ms, of which the dictionary %.0f ms (%.0f%%)\n",
                kCompleted, found, ms, dictionary, ms > 0 ? 100.0 * dictionary / ms : 0.0);
}

}  // namespace

struct Source {
    const char* name;
    fs::path csv;
};

// Imports one source on both sides in turn, the side that goes first changing from pair to pair,
// and prints the figures; false when ours is not within the target. keep, when given, receives our
// book of the last pair.
bool Compare(const Source& source, const std::vector<std::string>& table, int pairs, bool oursOnly,
             const fs::path& scratch, const fs::path& keep) {
    std::vector<std::string> header;
    {
        qv::ImportLineReader reader(source.csv);
        std::string line;
        reader.Next(line);
        header = qv::SplitColumnNames(line);
    }
    const std::vector<std::string> import = ShellImport(header, source.csv);
    std::vector<double> ours, shell, ratios;
    int done = 0;
    std::map<std::string, int> refused;
    for (int i = 0; i < pairs; ++i) {
        double s = -1;
        if (!oursOnly && i % 2 == 0) s = ImportShell(scratch / "shell", table, import);
        const OurRun o = ImportOurs(scratch / "ours", source.csv);
        if (!oursOnly && i % 2 == 1) s = ImportShell(scratch / "shell", table, import);
        done = o.done;
        refused = o.refused;
        std::printf("%s pair %d: ours %7.0f ms (%d entries; read %.0f, lines %.0f, indexes and commit %.0f; processor "
                    "%.0f: %.0f, %.0f, %.0f), shell %7.0f ms, load %s\n",
                    source.name, i + 1, o.ms, o.done, o.readMs, o.linesMs, o.ms - o.readMs - o.linesMs, o.cpu,
                    o.readCpu, o.linesCpu, o.cpu - o.readCpu - o.linesCpu, s, Load().c_str());
        ours.push_back(o.ms);
        if (s > 0) {
            shell.push_back(s);
            ratios.push_back(o.ms / s);
        }
    }
    if (!keep.empty()) {
        fs::create_directories(keep);
        fs::copy_file(scratch / "ours" / qv::kAdrsTableName, keep / (std::string(source.name) + ".DB"),
                      fs::copy_options::overwrite_existing);
    }
    std::printf("%s file, %zu columns, %d lines: medians of %d pairs (load %s):\n", source.name, header.size(), kEntries,
                pairs, Load().c_str());
    std::printf("  ours (read, check, run, commit): %7.0f ms, %d entries added\n", Median(ours), done);
    for (const auto& [reason, lines] : refused)
        std::printf("    refused: %d lines, %s\n", lines, qv::cp932::ToUtf8Lossy(reason).c_str());
    if (shell.empty()) {
        std::printf("  sqlite3 shell into the book's table: not measured%s\n", oursOnly ? "" : " (no sqlite3 shell on the PATH)");
        return done > 0 && oursOnly;
    }
    const double ratio = Median(ratios);
    std::printf("  sqlite3 shell into the book's table (.import to a staging table, INSERT ... SELECT): %7.0f ms\n",
                Median(shell));
    std::printf("  ours / shell: %.2f (median of the pairs; target <= 1.20)%s\n", ratio, ratio <= 1.2 ? "" : "  NOT MET");
    return done > 0 && ratio <= 1.2;
}

int main(int argc, char** argv) {
    std::string bin = qv::folders::ProgramFolder().string() + "/";
    int pairs = 5;
    bool oursOnly = false;
    fs::path sources, keep;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--sources") == 0 && i + 1 < argc) sources = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
        else if (std::strcmp(argv[i], "--ours-only") == 0) oursOnly = true;
        else bin = std::string(argv[i]) + "/";
    }
    qv::bench::Scratch scratch("import-bench");
    if (sources.empty()) sources = scratch.path;
    fs::create_directories(sources);
    const Source wide{"wide", sources / "wide.csv"}, narrow{"narrow", sources / "narrow.csv"};
    if (!fs::exists(wide.csv) || !fs::exists(narrow.csv)) {
        const auto t = qv::bench::Clock::now();
        fs::remove_all(scratch.path / "sample");
        WriteSource(scratch.path, wide.csv);
        WriteNarrowSource(scratch.path / "sample", narrow.csv);
        std::printf("sources: %d entries of the sample-book writer exported with every item (%.1f MB) and with six "
                    "(%.1f MB), in %.0f ms\n",
                    kEntries, static_cast<double>(fs::file_size(wide.csv)) / 1e6,
                    static_cast<double>(fs::file_size(narrow.csv)) / 1e6, qv::bench::Ms(t));
    }
    const std::vector<std::string> table = ShellBookTable(scratch.path);
    bool met = true;
    for (const Source* s : {&narrow, &wide})
        if (only.empty() || only == s->name) met = Compare(*s, table, pairs, oursOnly, scratch.path, keep) && met;
    if (oursOnly) return met ? 0 : 1;
    try {
        double seconds = 0;
        Completion(bin, scratch.path, seconds);
    } catch (const std::exception&) {
        std::printf("with completion: not measured, the address dictionary cannot be loaded from %s\n", bin.c_str());
    }
    return met ? 0 : 1;
}
