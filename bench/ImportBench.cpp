// The text import beside the sqlite3 shell's .import, target: within 1.2 times the shell.
//
// The source: a sample book of 100,000 entries (the sample-book writer) written out by the text
// export with every item but the record number, its header line and every value in quotes. Our
// side reads the file as the import button does (one read, the check for a UTF-8 file, the line
// count) and runs the import into an empty book with the automatic assignment, the first line
// skipped and the input histories learning, without the address completion. The shell's side
// imports the same file (.import --csv --skip 1) into a table of the file's columns that carries
// the book's 21 indexes on the columns that feed them: group, customer code, the four numbers,
// postal code, JIS code with address 2 and 3, My Number, company kana, employee number, name kana
// and the eight keywords, each case-insensitive where the book's is; the business-category index,
// whose codes no file fills, goes on the three columns 代表電話, 印刷指定 and 差出人. The two sides
// run in turn; the medians and the median of the per-pair ratios are printed with the machine's
// load. Then 10,000 lines are imported with the completion from the address dictionary (the
// program folder as the argument, else the folder of this program) and its share is printed.
//
//   import_bench [PROGRAM FOLDER] [--pairs N] [--source CSV] [--ours-only]
//   --source reads the source from CSV, writing it there first when it is missing; --ours-only
//   leaves out the shell and the completion (for a profile of our side).
#include <spawn.h>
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

#include "BenchSupport.h"
#include "ConAdrsDicClass.h"
#include "Cp932.h"
#include "DBInfo.h"
#include "FExportModel.h"
#include "FieldCipher.h"
#include "Folders.h"
#include "HisInfo.h"
#include "ImportRun.h"
#include "LineFile.h"
#include "SampleBook.h"
#include "SjisLiteral.h"
#include "Table.h"
#include "WidthConvert.h"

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

// The statements that make the shell's table: one column per column of the header, and the
// book's 21 secondary indexes on the columns that feed them.
std::vector<std::string> ShellTable(const std::vector<std::string>& header) {
    auto column = [&](const char* caption) {
        const std::string name = Sjis(caption);
        const auto it = std::find_if(header.begin(), header.end(),
                                     [&](const std::string& h) { return h == name || h == "\"" + name + "\""; });
        if (it == header.end()) throw std::runtime_error(std::string("no column ") + caption);
        return "c" + std::to_string(it - header.begin());
    };
    std::string create = "CREATE TABLE t(";
    for (std::size_t i = 0; i < header.size(); ++i) create += (i ? ", c" : "c") + std::to_string(i) + " TEXT";
    create += ");";
    struct Index {
        std::vector<const char*> columns;
        bool noCase;
    };
    std::vector<Index> indexes = {
        {{"グループ名"}, false}, {{"顧客コード"}, false}, {{"電話番号"}, false},
        {{"FAX番号"}, false},    {{"携帯番号１"}, false}, {{"携帯番号２"}, false},
        {{"郵便番号"}, false},   {{"市町村コード", "住所２", "住所３"}, true},
        {{"マイナンバー"}, false}, {{"会社名カナ"}, true},  {{"従業員番号"}, false},
        {{"名前カナ"}, true},
    };
    static const char* const kKeywords[] = {"キーワード１", "キーワード２", "キーワード３", "キーワード４",
                                            "キーワード５", "キーワード６", "キーワード７", "キーワード８"};
    for (const char* k : kKeywords) indexes.push_back({{k}, true});
    indexes.push_back({{"代表電話", "印刷指定", "差出人"}, true});
    std::vector<std::string> statements = {create};
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        std::string s = "CREATE INDEX i" + std::to_string(i) + " ON t(";
        for (std::size_t k = 0; k < indexes[i].columns.size(); ++k)
            s += (k ? ", " : "") + column(indexes[i].columns[k]) + (indexes[i].noCase ? " COLLATE NOCASE" : "");
        statements.push_back(s + ");");
    }
    return statements;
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
    const double cpu = qv::bench::CpuMs();
    qv::ImportLineReader reader(csv);
    if (qv::LooksLikeUtf8(reader.Bytes())) throw std::runtime_error("the source reads as UTF-8");
    OurRun r;
    r.readMs = qv::bench::Ms(t);
    r.readCpu = qv::bench::CpuMs() - cpu;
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
        if (read == static_cast<int>(reader.LineCount()) - 1) r.linesCpu = qv::bench::CpuMs() - cpu;
    };
    const qv::TImportOutcome out = qv::RunImport(reader, adrs, job);
    r.ms = qv::bench::Ms(t);
    r.cpu = qv::bench::CpuMs() - cpu;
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

// The shell's .import, timed as a whole process; negative when it failed.
double ImportShell(const fs::path& dir, const fs::path& csv, const std::vector<std::string>& table) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path db = dir / "shell.db";
    if (!Shell(db, table)) return -1;
    const auto t = qv::bench::Clock::now();
    if (!Shell(db, {".import --csv --skip 1 " + csv.string() + " t"})) return -1;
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

int main(int argc, char** argv) {
    std::string bin = qv::folders::ProgramFolder().string() + "/";
    int pairs = 5;
    bool oursOnly = false;
    fs::path csv;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc) csv = argv[++i];
        else if (std::strcmp(argv[i], "--ours-only") == 0) oursOnly = true;
        else bin = std::string(argv[i]) + "/";
    }
    qv::bench::Scratch scratch("import-bench");
    if (csv.empty()) csv = scratch.path / "source.csv";
    if (!fs::exists(csv)) {
        const auto t = qv::bench::Clock::now();
        WriteSource(scratch.path, csv);
        std::printf("source: %d entries of the sample-book writer exported with every item, %.1f MB, in %.0f ms\n",
                    kEntries, static_cast<double>(fs::file_size(csv)) / 1e6, qv::bench::Ms(t));
    }

    std::vector<std::string> header;
    {
        qv::ImportLineReader reader(csv);
        std::string line;
        reader.Next(line);
        header = qv::SplitColumnNames(line);
    }
    const std::vector<std::string> table = ShellTable(header);
    std::vector<double> ours, shell, ratios;
    int done = 0;
    std::map<std::string, int> refused;
    for (int i = 0; i < pairs; ++i) {
        const double s = oursOnly ? -1 : ImportShell(scratch.path / "shell", csv, table);
        const OurRun o = ImportOurs(scratch.path / "ours", csv);
        done = o.done;
        refused = o.refused;
        std::printf("pair %d: ours %7.0f ms (%d entries; read %.0f, lines %.0f, indexes and commit %.0f; processor "
                    "%.0f: %.0f, %.0f, %.0f), shell %7.0f ms\n",
                    i + 1, o.ms, o.done, o.readMs, o.linesMs, o.ms - o.readMs - o.linesMs, o.cpu, o.readCpu, o.linesCpu,
                    o.cpu - o.readCpu - o.linesCpu, s);
        ours.push_back(o.ms);
        if (s > 0) {
            shell.push_back(s);
            ratios.push_back(o.ms / s);
        }
    }
    std::printf("text import of %d lines, medians of %d pairs (load %s):\n", kEntries, pairs, Load().c_str());
    std::printf("  ours (read, check, run, commit): %7.0f ms, %d entries added\n", Median(ours), done);
    for (const auto& [reason, lines] : refused)
        std::printf("    refused: %d lines, %s\n", lines, qv::cp932::ToUtf8Lossy(reason).c_str());
    bool met = done > 0;
    if (shell.empty()) {
        std::printf("  sqlite3 shell .import: not measured (no sqlite3 shell on the PATH)\n");
    } else {
        const double ratio = Median(ratios);
        std::printf("  sqlite3 shell .import, same 21 indexes: %7.0f ms\n", Median(shell));
        std::printf("  ours / shell: %.2f (median of the pairs; target <= 1.20)%s\n", ratio, ratio <= 1.2 ? "" : "  NOT MET");
        met = met && ratio <= 1.2;
    }
    if (oursOnly) return met ? 0 : 1;
    try {
        double seconds = 0;
        Completion(bin, scratch.path, seconds);
    } catch (const std::exception&) {
        std::printf("with completion: not measured, the address dictionary cannot be loaded from %s\n", bin.c_str());
    }
    return met ? 0 : 1;
}
