// The table upkeep on a book of 100,000 generated entries: the safety copy (printed apart), the
// optimisation (target 2 s), the index repair (no target), the area-code conversion with 10,000 entries changed (target 2 s) and
// the address conversion through the built conversion libraries over the program folder's Dic/
// (skipped when the folder has none). Prints its figures; a timed program.
#include <cstdio>
#include <filesystem>

#include "bench/BenchSupport.h"
#include "dataexchange/BkupDat.h"
#include "dataexchange/CnvAdPos.h"
#include "dataexchange/CnvKykbn.h"
#include "app/books/DBInfo.h"
#include "platform/table/DateTime.h"
#include "tools/addconv/Mergers.h"
#include "dictionaries/PosDicClass.h"
#include "tools/samplebook/SampleBook.h"
#include "app/settings/Settings.h"
#include "platform/table/Table.h"

namespace fs = std::filesystem;
using qv::bench::Clock;
using qv::bench::Ms;

int main() {
    qv::bench::Scratch scratch("qvupkeepbench");
    qv::ProgramGlobals& g = qv::G();
    // The globals come first: SafetyCopy and the paths below read the password and the folders
    // from them, and gAdrsPath and gOtherPath are used only after SetDataPath has run.
    g.gUserPath = (scratch.path / "user").string() + "/";
    g.gTablePassword = qv::kBuiltInTablePassword;
    qv::SetDataPath((scratch.path / "data").string() + "/");
    std::printf("writing a book of 100,000 entries ...\n");
    qv::samplebook::SampleBookOptions options;
    options.count = 100000;
    // The folder name "book" must match the Folder of the TAdrsFolderInfo below, because
    // SafetyCopy finds its source through that record and not through this path.
    const fs::path bookFile = fs::path(g.gAdrsPath) / "book" / qv::kAdrsTableName;
    qv::samplebook::WriteSampleBook(bookFile.parent_path(), options);
    fs::create_directories(g.gOtherPath);
    // An empty sender table, which the safety copy (called with the sender included) and the
    // second Pack work on.
    qv::table::Table::Create(fs::path(g.gOtherPath) / qv::kSenderTableName, qv::SenderTableDef(),
                             qv::kBuiltInTablePassword);
    const qv::TAdrsFolderInfo book{"book", "book", qv::kAdrsNormal};
    {
        // 10,000 entries with an old Osaka number, the others with today's numbers.
        qv::table::Table t(bookFile, true);
        t.Open(qv::kBuiltInTablePassword);
        // One transaction around all the edits, so that the rows are not committed one by one.
        // None of this preparation is timed.
        t.StartTransaction();
        int n = 0;
        for (t.First(); !t.Eof(); t.Next(), ++n) {
            t.Edit();
            // Rows 0 to 9,999 of the walk get the old number and row 10,000 onwards the current
            // one, which gives the area-code conversion its 10,000 entries to change.
            t.SetString("Tel", n < 10000 ? "061234567" : "03-123-4567");
            // The other three number fields are emptied because the conversion is given them as
            // well; generated numbers left there could add to the count.
            t.SetString("Fax", "");
            t.SetString("Portable1", "");
            t.SetString("Portable2", "");
            t.Post();
        }
        t.Commit();
    }

    // The clock is set anew before each step, so every printed figure stands for its own step
    // only.
    auto from = Clock::now();
    qv::SafetyCopy("backup.opt", book, true);
    std::printf("safety copy         : %8.1f ms (not counted)\n", Ms(from));
    from = Clock::now();
    // Pack is given the file's path. The table that prepared the rows has gone out of scope by
    // now, so this program does not hold the book open.
    qv::table::Table::Pack(bookFile, qv::kBuiltInTablePassword);
    qv::table::Table::Pack(fs::path(g.gOtherPath) / qv::kSenderTableName, qv::kBuiltInTablePassword);
    std::printf("optimisation        : %8.1f ms (target <= 2000 ms)\n", Ms(from));
    from = Clock::now();
    {
        // The block destroys the repairing table before the time is taken, so closing it counts,
        // and before the book is opened again below.
        qv::table::Table repair(bookFile, true);
        repair.Open(qv::kBuiltInTablePassword);
        repair.RegenerateIndexes();
    }
    std::printf("index repair        : %8.1f ms (the rows into a fresh file; no target)\n", Ms(from));

    // Opened before the clock starts. The same open table later goes through the address
    // conversion, which therefore works on rows whose area codes have already been converted.
    qv::table::Table t(bookFile);
    t.Open(qv::kBuiltInTablePassword);
    from = Clock::now();
    const int changed = qv::ConvertKykbnTable(t, {"Tel", "Fax", "Portable1", "Portable2"}, true,
                                              qv::NowDateTime(), [] {});
    std::printf("area-code conversion: %8.1f ms, %d entries changed (target <= 2000 ms)\n", Ms(from), changed);

    // A program folder of the built libraries with the dictionaries and the conversion data.
    const fs::path bin = QV_BIN_DIR;
    // One dictionary file stands for the whole folder in this test. Without it the program ends
    // with 0, since a skipped step is no failure.
    if (!fs::exists(bin / "Dic" / "Tirvane.dat")) {
        std::printf("address conversion  : skipped (%s has no dictionaries)\n", (bin / "Dic").c_str());
        return 0;
    }
    const fs::path program = scratch.path / "program";
    fs::create_directories(program);
    // Links instead of copies: the libraries and dictionaries appear beside an AddConv folder that
    // can be written here without touching the build's own folder.
    for (const char* lib : {"Hurmida.so", "Selvarn.so", "Mebrix.so", "Sokelt.so"}) fs::create_symlink(bin / lib, program / lib);
    fs::create_directory_symlink(bin / "Dic", program / "Dic");
    std::vector<std::string> report;
    std::string error;
    if (!qv::addconv::WriteAddConv(bin / "Dic", program / "AddConv", qv::addconv::Mergers(), report, &error)) {
        std::printf("address conversion  : skipped (%s)\n", error.c_str());
        return 0;
    }
    // The slash at the end is needed, because the subfolder names are simply appended to this
    // string.
    const std::string folder = program.string() + "/";
    qv::TAdrsConvLibraries libraries;
    libraries.LoadHurmida(program);
    libraries.LoadSelvarn(program);
    qv::TPosSearch postal(folder, folder + "Dic/");
    from = Clock::now();
    // The callback holds the postal search by reference, so that object has to outlive this call.
    // Loading the libraries and building the search happen before the clock starts.
    const int converted = qv::ConvertAdrsPosTable(
        t, libraries, folder + "AddConv/", [&postal](const std::string& code) { return qv::IsLargeOfficeCode(postal, code); },
        qv::NowDateTime(), [] {});
    std::printf("address conversion  : %8.1f ms, %d entries changed\n", Ms(from), converted);
    return 0;
}
