// The entry editor's row write on a generated book: a new entry with its four same-number searches
// (target 2 ms) and an edit of a shown entry (target 1 ms), each without the commit (the same calls
// inside one transaction, rolled back afterwards) and with it (each write durable on its own, as the
// editor writes; the commit stays). The commit waits for the disc: beside those figures stands the
// disc's own wait, one 4 KiB write and fdatasync of a file in the book's folder. The book holds
// 99,000 entries so that the appends stay below the limit of 100,000. Prints wall and processor
// time per write and the machine's load; a timed program.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "app/books/DBInfo.h"
#include "entry/EntryEditorModel.h"
#include "entry/saving/EntrySaving.h"
#include "app/shared/FieldCipher.h"
#include "app/books/RecordAccess.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"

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

// Mean wall and processor time of one write.
qv::bench::Figure MeanWrite(Table& t, bool edit, bool commit) {
    if (!commit) t.StartTransaction();
    qv::bench::Figure sum;
    for (int i = 0; i < kCalls; ++i) {
        const qv::TEntryWrite w = edit ? EditedEntry(t, i) : NewEntry(i);
        const qv::bench::Figure f = qv::bench::Time([&] {
            if (qv::WriteEntryRow(t, w, nullptr) != qv::kWriteDone) {
                std::fprintf(stderr, "a write failed\n");
                std::exit(1);
            }
        });
        sum.wall += f.wall;
        sum.cpu += f.cpu;
    }
    if (!commit) t.Rollback();
    return {sum.wall / kCalls, sum.cpu / kCalls};
}

// The disc's own wait for a durable write: 4 KiB written and synced, in the folder of the book.
qv::bench::Figure MeanSync(const fs::path& folder) {
    const fs::path file = folder / "sync-probe";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    const std::string block(4096, 'x');
    qv::bench::Figure sum;
    constexpr int kSyncs = 50;
    for (int i = 0; i < kSyncs; ++i) {
        const qv::bench::Figure f = qv::bench::Time([&] {
            if (::pwrite(fd, block.data(), block.size(), 0) < 0 || ::fdatasync(fd) != 0) std::perror("sync-probe");
        });
        sum.wall += f.wall;
        sum.cpu += f.cpu;
    }
    ::close(fd);
    fs::remove(file);
    return {sum.wall / kSyncs, sum.cpu / kSyncs};
}

void Print(const char* what, qv::bench::Figure f, double target) {
    if (target > 0)
        std::printf("%-54s %7.3f ms (cpu %7.3f)  target <= %.0f ms %s\n", what, f.wall, f.cpu, target,
                    f.wall <= target ? "ok" : "OVER");
    else
        std::printf("%-54s %7.3f ms (cpu %7.3f)\n", what, f.wall, f.cpu);
}

}  // namespace

int main() {
    qv::bench::Scratch scratch("qventrybench");
    const fs::path& root = scratch.path;
    std::printf("writing a book of %d entries ...\n", kBookSize);
    qv::samplebook::SampleBookOptions options;
    options.count = kBookSize;
    qv::samplebook::WriteSampleBook(root, options);
    std::printf("load before: %s\n", qv::bench::LoadAverage().c_str());
    Table t(root / qv::kAdrsTableName);
    t.Open(qv::kBuiltInTablePassword);
    const qv::bench::Figure appendNoCommit = MeanWrite(t, false, false);
    const qv::bench::Figure editNoCommit = MeanWrite(t, true, false);
    const qv::bench::Figure appendCommit = MeanWrite(t, false, true);
    const qv::bench::Figure editCommit = MeanWrite(t, true, true);
    t.Close();
    const qv::bench::Figure sync = MeanSync(root);
    std::printf("load after:  %s\n", qv::bench::LoadAverage().c_str());
    std::printf("mean of %d writes each\n", kCalls);
    Print("new entry, four same-number searches, without commit:", appendNoCommit, 2);
    Print("edit of an entry, without commit:", editNoCommit, 1);
    Print("new entry, with its commit:", appendCommit, 0);
    Print("edit of an entry, with its commit:", editCommit, 0);
    Print("  the disc alone: 4 KiB written and fdatasync'd:", sync, 0);
    return appendNoCommit.wall <= 2.0 && editNoCommit.wall <= 1.0 ? 0 : 1;
}
