// The next start's repair of the runs a kill left (RecoverRuns): it acts only on what it can prove.
//
// A note is obeyed only when it is the user's own private file (regular, 0600, one link) and reads
// whole (RunNote.h; a note of the build before, as that build wrote it); the file it names only when
// that is the very file the run wrote (its disk by its lasting name, its inode, birth time and
// generation), on this machine (its whole host name and machine id), that the run has changed (a
// file whose change time is before the one the run gave it, or still the one it had before the
// run, is a copy of its disk in that disk's place, whatever the clock said then), and no other
// program holds it. On a file system whose inode numbers do not last across mounts (FAT, exFAT:
// InodesLast, DiskId.h) nothing but the disk's name, which a cloned or formatted stick repeats,
// and what lasts of the file tell it: its place on the disk, the run's bytes in it, and where it
// holds none of them the modification time of the run's mark; a file there that they do not prove
// the run's is another disk's as much as a changed one, and the note waits. A run lives while it holds
// its note locked; on a file system without locks, while the process its note names (by its number,
// start time and process namespace) runs, and a run of a namespace the start cannot look into (a
// sandbox or a container beside it) cannot be proven to have ended: it is left alone until its note
// has waited kRunWaitLimit, then given up as for a disk away, its file not touched. A note of the
// build before is obeyed only where what it says agrees with what is there (an overwrite's old
// length with its copy's), and an overwrite it notes is put back through a note of this build's
// layout that takes its place first, as this build's own are.
//
// Where the file is not there, its folder tells why: on the note's disk the file went; on another
// disk (the mount point of a disk away, however that disk is named), or not there itself, the file
// is out of reach, and the note waits, but not for longer than kRunWaitLimit; on a disk named for
// one mount alone that is mounted anew (a tmpfs after a reboot), the run's file went with it. A disk
// named by its device number alone cannot be told from another, the same number no more than
// another: its file is out of reach until the wait ends (DiskId.h). Nothing at a noted name is
// opened before it is seen to be a regular file (never a device or a FIFO), nor opened at all
// unless it is the noted file.
//
// A note the start cannot trust (another user's, another's to write, damaged, a link or a folder in
// its place) chooses nothing: no path, no name and no file is taken from it; it is told once by its
// own name and only its own private copy (the user's, 0600, one link, bearing its name) is kept, in
// the documents folder. A damaged note of the user's own (private) is told with the file it says it
// names, as what it says, and that copy kept in the documents folder under that file's name. A copy
// under a trusted note refills the file only where its checksum proves it; another is told and kept
// once, beside the file where that folder is on the note's disk, else in the documents folder. Another
// user's files are never moved, copied or opened. A notes folder that cannot be written is left as it
// is. The run's files are found by their names inside the opened notes folder, however its path is
// spelled. A note goes only once its run has been told: a start killed before leaves it to the next,
// which also tells where the copy was kept (KeptRecord, NotedWrite.h).
//
// A note whose file is as it was before the run (the disk that stopped before the run's change
// reached it) is simply finished: the run marked the file's change time on its disk before its
// note was put in place, so that its own file is never taken for a copy from before the run. A
// copy no note names is never removed: its note may have been left under its temporary name (a
// notes' disk that stopped before the name reached it; a run puts its note and its copy's name on
// their disk before the file changes) or gone; it is kept in the documents folder and told once,
// as a note the start cannot trust, by the file the note left under its temporary name names.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/NotedWrite.h"

namespace qv {

// What the next start did with a run that a kill left noted.
struct RecoveredRun {
    enum Outcome {
        CutBack,      // an appended file: its old length again
        Removed,      // a file the run made: gone again
        Restored,     // an emptied file: its old contents again
        Left,         // the file changed (or went) since the run: left as it is
        Failed,       // it could not be put back; the note stays for the next start
        InUse,        // another program holds the file locked; the note stays for the next start
        Damaged,      // the note cannot be read whole or trusted, or its copy cannot refill the file:
                      // the file is left as it is
        OtherHost,    // the note names another machine (or this one under its former name): left
        Unreachable,  // the file's folder or disk is not there or read-only, another disk is in
                      // its disk's place, or nothing tells whether it is; the note stays
        NotesReadOnly,  // the notes folder cannot be written now: nothing is done; the note stays
        NotTakenOut,  // the run's bytes could not be taken out (the file cannot be read or only
                      // appended to): they follow its first `from` bytes
        Gone,         // the file's disk was named for one mount alone (a tmpfs) and is mounted anew:
                      // the run's file went with it
        GivenUp,      // the file has been out of reach for kRunWaitLimit: no longer waited for
    };
    std::filesystem::path file;  // Damaged: the note itself, when the start cannot trust it
    Outcome outcome = Left;
    // Where the file's old contents are kept, when a copy of them was made (beside the file or in
    // the documents folder; Failed, InUse, Unreachable, NotesReadOnly: in the notes folder).
    std::filesystem::path kept;
    std::string host;  // OtherHost: the machine the note names
    off_t from = 0;    // NotTakenOut: where the run's bytes begin
    std::filesystem::path named;  // Damaged: the file a damaged note of the user's own says it names
};

// How long a note waits for a file that is out of reach (by the time its run last wrote it).
inline constexpr std::chrono::seconds kRunWaitLimit = std::chrono::hours(24 * 30);

// Tells the user of one run.
using RunTeller = std::function<void(const RecoveredRun&)>;

// Puts back the files of the runs noted in folder whose lock no one holds, tells each (tell; none:
// each is taken as told at once) and only then drops the notes of those that are settled; then
// keeps where the user finds them, and tells, the private copies no note names and no run holds.
std::vector<RecoveredRun> RecoverRuns(const std::filesystem::path& folder, const RunTeller& tell = {});

}  // namespace qv
