// The entry editor's row write on a generated book: a new entry with its four same-number searches
// (target 2 ms) and an edit of a shown entry (target 1 ms), each without the commit (the same calls
// inside one transaction, rolled back afterwards) and with it (each write durable on its own). The
// book holds 99,000 entries so that the appends stay below the limit of 100,000. Prints its figures;
// a timed program.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DBInfo.h"
#include "EntryEditorModel.h"
#include "EntrySaving.h"
#include "FieldCipher.h"
#include "RecordAccess.h"
#include "SampleBook.h"
#include "SjisLiteral.h"
#include "Table.h"

namespace fs = std::filesystem;
using qv::table::Table;

namespace {

constexpr int kBookSize = 99000;
constexpr int kCalls = 300;

qv::TEntryWrite NewEntry(int i) {
    qv::TEntryWrite w;
    const std::string tail = std::to_string(10000000 + i).substr(1);
    w.Rec.CorpKanji = qv::text::Sjis("計測商事");
    w.Rec.Tel = "0991" + tail;
    w.Rec.Fax = "0992" + tail;
    w.Rec.Portable1 = "0993" + tail;
    w.Rec.Portable2 = "0994" + tail;
    w.Rec.Keyword[0] = "bench";
    return w;
}

// An edit as the editor makes it: the entry shown, one field changed, the controls stored again.
qv::TEntryWrite EditedEntry(Table& t, int i) {
    qv::TMappingContext ctx;
    ctx.Key = qv::ProtectKey();
    t.SetIndexName("");
    qv::TAdrsRecord shown;
    if (!t.FindKey({1 + (i * 331) % kBookSize})) std::exit(1);
    qv::FillAdrsRecord(t, shown);
    qv::TEntryControls c;
    qv::FillFromRecord(shown, ctx, c);
    c.Keyword[0] = QString::number(i);
    qv::TEntryWrite w;
    w.Rec = qv::StoreToRecord(c, ctx, &shown);
    w.Edit = true;
    return w;
}

double MeanMs(Table& t, bool edit, bool commit) {
    if (!commit) t.StartTransaction();
    double ms = 0;
    for (int i = 0; i < kCalls; ++i) {
        const qv::TEntryWrite w = edit ? EditedEntry(t, i) : NewEntry(i);
        const auto t0 = std::chrono::steady_clock::now();
        if (qv::WriteEntryRow(t, w, nullptr) != qv::kWriteDone) {
            std::fprintf(stderr, "a write failed\n");
            std::exit(1);
        }
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    if (!commit) t.Rollback();
    return ms / kCalls;
}

}  // namespace

int main() {
    std::string tmpl = (fs::temp_directory_path() / "qventrybench-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    std::printf("writing a book of %d entries ...\n", kBookSize);
    qv::samplebook::SampleBookOptions options;
    options.count = kBookSize;
    qv::samplebook::WriteSampleBook(root, options);
    Table t(root / qv::kAdrsTableName);
    t.Open(qv::kBuiltInTablePassword);
    const double appendNoCommit = MeanMs(t, false, false);
    const double editNoCommit = MeanMs(t, true, false);
    const double appendCommit = MeanMs(t, false, true);
    const double editCommit = MeanMs(t, true, true);
    t.Close();
    fs::remove_all(root);
    std::printf("new entry, four same-number searches, without commit: %.3f ms (target <= 2 ms)\n", appendNoCommit);
    std::printf("edit of an entry, without commit:                     %.3f ms (target <= 1 ms)\n", editNoCommit);
    std::printf("new entry, with its commit:                           %.3f ms\n", appendCommit);
    std::printf("edit of an entry, with its commit:                    %.3f ms\n", editCommit);
    return appendNoCommit <= 2.0 && editNoCommit <= 1.0 ? 0 : 1;
}
