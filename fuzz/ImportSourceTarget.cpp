// The text import's source file: its first line as the list of columns, the automatic assignment by
// their names, and the run over every line into an address book, adding and then updating by the
// customer code, as the import window runs it (without the address dictionary).
#include <memory>
#include <string>

#include "app/books/DBInfo.h"
#include "dataexchange/textmodel/FExportModel.h"
#include "fuzz/FuzzTarget.h"
#include "dataexchange/textmodel/ImportAssignment.h"
#include "dataexchange/textmodel/ImportRun.h"
#include "dataexchange/textmodel/ImportSource.h"
#include "platform/table/Table.h"

namespace fs = std::filesystem;

namespace {

// The bytes of an empty address book, made once and put anew for every input.
const std::string& EmptyBook() {
    static const std::string book = [] {
        const fs::path file = qv::fuzz::ScratchDir() / "empty" / "Adrs.DB";
        fs::create_directories(file.parent_path());
        qv::table::Table::Create(file, qv::AdrsTableDef(), qv::kBuiltInTablePassword);
        return qv::fuzz::FileBytes(file);
    }();
    return book;
}

void Run(const fs::path& source, const qv::ImportAssignment& assign, bool update, qv::table::Table& adrs) {
    qv::TImportJob job;
    job.assign = &assign;
    job.ctx.options.updateMode = update;
    job.ctx.options.matchByCustomCode = update;
    job.ctx.options.skipRecord = true;
    job.ctx.now = 40000;
    job.ctx.protectKey = "0123456789abcdef";
    job.errorFile = qv::fuzz::ScratchDir() / "InError.txt";
    job.maxRecords = 200;
    try {
        qv::ImportLineReader reader(source);
        std::string first;
        reader.Next(first);
        (void)qv::RunImport(reader, adrs, job);
    } catch (const std::ios_base::failure&) {
        // the window's "cannot be read", or a line too long
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::StartQt();
    const fs::path source = qv::fuzz::PutFile("import.csv", qv::fuzz::Bytes(data, size));
    const qv::ImportSourceRead read = qv::ReadImportSource(source, (qv::fuzz::ScratchDir() / "data/").string());
    if (read.status != qv::ImportSourceRead::Ok) return 0;
    qv::ImportAssignment assign;
    assign.LoadColumns(read.names);
    assign.AutoSetAll();
    // Columns no name matched feed the items in order, so that every column reaches a conversion.
    for (int column = 0; column < static_cast<int>(read.names.size()) && column < qv::kImportItemCount; ++column) {
        if (assign.Assigned(column + 1)) continue;
        assign.SelectItem(column + 1);
        assign.SetOrAdd(column);
    }
    qv::table::Table adrs(qv::fuzz::PutFile("book/Adrs.DB", EmptyBook()));
    adrs.Open(qv::kBuiltInTablePassword);
    Run(source, assign, false, adrs);
    Run(source, assign, true, adrs);
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    // Lines as the text export writes them: the items' own names as the header, values quoted where
    // they hold a comma or a quote.
    StartQt();
    const int items[] = {2, 3, 9, 10, 11, 18, 24, 26, 27, 63, 75};
    const std::string values[] = {"A001", "03-1234-5678", "100-0014", "\x93\x8c\x8b\x9e\x93\x73", "\x90\xe7\x91\xe3\x93\x63\x8b\xe6",
                                  "\x8a\x94\x8e\xae\x89\xef\x8e\xd0", "\x8e\x52\x93\x63", "https://example.jp/",
                                  "a@example.jp", "memo, \"quoted\"", "/tmp/a.txt"};
    std::string header, line;
    for (std::size_t i = 0; i < std::size(items); ++i) {
        header += (i ? "," : "") + ExportColumn(ImportItemName(items[i]), false);
        line += (i ? "," : "") + ExportColumn(values[i], false);
    }
    WriteSeed(folder, "export.csv", header + "\r\n" + line + "\r\n" + line + "\r\n");
    std::string quoted;
    for (std::size_t i = 0; i < std::size(items); ++i) quoted += (i ? "," : "") + ExportColumn(values[i], true);
    WriteSeed(folder, "quoted.csv", header + "\r\n" + quoted + "\r\n");
}
