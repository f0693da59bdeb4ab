// A line file's run note as the next start reads it before it touches the file the note names.
// Whatever the bytes, the reader refuses them or gives a note within its size limit whose every
// noted length has its checksum, and which, written again, reads back as the same note and writes
// the very bytes it was read from. The same bytes as a note of the build before's layout: one that
// reads names an absolute file, and is a note of this layout too only as the writer writes it again;
// and as a damaged note, whose file, where it names one, is absolute and of this note's bytes.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/RunNote.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = qv::fuzz::Bytes(data, size);
    if (const std::optional<qv::RunNote> previous = qv::ReadPreviousRunNote(text)) {
        if (text.size() > qv::kRunNoteLimit || !previous->previous || !previous->file.is_absolute() || previous->pid <= 0)
            std::abort();
        if (qv::ReadRunNote(text)) std::abort();  // no text is a note of both layouts
    }
    if (const std::optional<fs::path> named = qv::FileNamedIn(text)) {
        if (!named->is_absolute() || text.find(named->string()) == std::string_view::npos) std::abort();
    }
    const std::optional<qv::RunNote> note = qv::ReadRunNote(text);
    if (!note) return 0;
    if (text.size() > qv::kRunNoteLimit || !note->file.is_absolute() || note->disk.empty()) std::abort();
    if (!qv::NotedSum(*note, note->low) || !qv::NotedSum(*note, note->high)) std::abort();
    for (off_t at = (note->low / qv::kRunPage + 1) * qv::kRunPage; !note->between.empty() && at < note->high;
         at += qv::kRunPage)
        if (!qv::NotedSum(*note, at)) std::abort();
    const std::string again = qv::RunNoteText(*note);
    const std::optional<qv::RunNote> back = qv::ReadRunNote(again);
    if (!back || !(*back == *note) || qv::RunNoteText(*back) != again) std::abort();
    // It is its writer's text to the byte: no other text reads as a note.
    if (again != text) std::abort();
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    // As runs note themselves: an append half-way through a write of three pages, a new file
    // before and after it was made, an overwrite that emptied its file; one with a line break an
    // editor added after it.
    qv::RunSum sum;
    std::vector<std::string> between;
    for (int page = 0; page < 3; ++page) {
        sum.Add(std::string(4096, 'a'));
        between.push_back(sum.Hex());
    }
    qv::RunNote append;
    append.kind = qv::RunKind::Append;
    append.host = "desktop-kawasaki-sales-team-01";
    append.machine = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    append.pid = 4242;
    append.disk = "uuid ef53 b7f32a3fa19b4059a765c959afac39f6";
    append.made = true;
    append.ino = 1234567;
    append.born = "1760000000.123456789";
    append.generation = "3141592653";
    append.base = append.old = 4000;
    append.low = 4000;
    append.high = 4000 + 3 * 4096 + 100;
    append.lowSum = qv::RunSum::Empty();
    append.highSum = sum.Hex();
    append.between = between;
    append.file = "/home/user/出力/顧客一覧.csv";
    WriteSeed(folder, "append.run", qv::RunNoteText(append));

    qv::RunNote unmade;
    unmade.kind = qv::RunKind::New;
    unmade.host = "___";
    unmade.pid = 77;
    unmade.disk = "mount nfs4 server:/export /";
    unmade.file = "/home/user/new file\nwith a line break.csv";
    unmade.folderChanged = qv::RunChangeTime({1760000000, 5});
    WriteSeed(folder, "new-unmade.run", qv::RunNoteText(unmade));
    qv::RunNote made = unmade;
    made.made = true;
    made.ino = 9;
    WriteSeed(folder, "new-made.run", qv::RunNoteText(made));

    qv::RunNote overwrite = append;
    overwrite.kind = qv::RunKind::Overwrite;
    overwrite.base = 0;
    overwrite.old = 1024000;
    overwrite.low = 0;
    overwrite.high = 1024000;
    overwrite.between.clear();
    overwrite.copySum = sum.Hex();
    WriteSeed(folder, "overwrite.run", qv::RunNoteText(overwrite));
    WriteSeed(folder, "overwrite-edited.run", qv::RunNoteText(overwrite) + "\n");
    // Once the run has given its file a change time, with the process's start time and namespace.
    qv::RunNote changed = append;
    changed.start = 8123456;
    changed.pidSpace = 4026531836;
    changed.changed = qv::RunChangeTime({1760000000, 123456789});
    WriteSeed(folder, "append-changed.run", qv::RunNoteText(changed));
    // On a stick that numbers its files per mount, with the change time the file had before the
    // run (an hour ahead of the run's own) and when the disk was made.
    qv::RunNote stick = changed;
    stick.disk = "uuid 65735546 1a2b3c4d";
    stick.diskBorn = "1750000000.0";
    stick.place = "/出力/顧客一覧.csv";
    stick.before = qv::RunChangeTime({1760003600, 0});
    WriteSeed(folder, "append-stick.run", qv::RunNoteText(stick));
    // (The build before's layout: tests/data/repro/run-note-previous-layout.run, which the replays read.)
}
