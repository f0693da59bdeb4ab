// Putting back what a line file's run in place left: at once, when the run fails or is abandoned,
// and at the next start, when a kill stopped it (RecoverRuns). Both go through one put-back
// (PutBackRun), which undoes the run only in the very file it wrote holding, after where the run
// began, exactly the run's own bytes; another writer's bytes are never cut.
//
// A run holds an open-file-description write lock on its note (and on its private copy) for as
// long as it lives; the start leaves every note and copy whose lock another holds, of this machine
// or another sharing the folder. A copy is never removed while a note names it: the copy of a
// note the start cannot trust is moved where the user finds it, and said so. The run's files are
// found by their names inside the opened notes folder, however its path is spelled.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/RunNote.h"

namespace qv {

// Where a run stands: the length its file has when its writes so far are whole, and the checksum
// of the bytes it wrote from its start (the old length of an append, 0 otherwise).
struct Reach {
    off_t length = 0;
    RunSum sum;
    std::string hex = RunSum::Empty();
    void Restart(off_t at) {
        length = at;
        sum.Reset();
        hex = RunSum::Empty();
    }
};

// Rewrites the reach block of the note open on noteFd (none: noteFd < 0).
bool WriteReach(int noteFd, off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                const std::vector<std::string>& between = {});
// Writes bytes to fd at its position (or its end), never across more than kRunWritePages pages,
// noting before each write the lengths it may leave. False when a note or a write fails; reach then
// holds what was written.
bool WritePieces(int fd, int noteFd, Reach& reach, std::string_view bytes);
// The checksum of fd's bytes from from to to; false when they cannot all be read.
bool SumOf(int fd, off_t from, off_t to, std::string& hex);
// Sets the identity fields of note (device, inode, birth time, generation) from fd; st gets its stat.
bool NoteIdentity(int fd, RunNote& note, struct stat& st);
// An open-file-description lock of the whole file for as long as fd is open: a write lock, or a
// read lock where fd is read-only. False only when another holds a conflicting one; a file system
// without locks counts as locked.
bool LockedHere(int fd);

// Moves the private copy name of the folder open on folderFd where the user finds it: beside file,
// else in the documents folder, as "<name>（出力前の内容）<ext>". The new path, or empty (it stays).
std::filesystem::path KeepCopy(int folderFd, const std::string& name, const std::filesystem::path& file);

struct RecoveredRun {
    enum Outcome {
        CutBack,      // an appended file: its old length again
        Removed,      // a file the run made: gone again
        Restored,     // an emptied file: its old contents again
        Left,         // the file changed (or went) since the run: left as it is
        Failed,       // it could not be put back; the note stays for the next start
        InUse,        // another program holds the file locked; the note stays for the next start
        Damaged,      // the note cannot be read whole or trusted: the file is left as it is
        OtherHost,    // the note names another machine (or this one under its former name): left
        Unreachable,  // the file's folder or disk is not there or read-only; the note stays
        NotTakenOut,  // the run's bytes could not be taken out (the file cannot be read or only
                      // appended to): they follow its first `from` bytes
    };
    std::filesystem::path file;
    Outcome outcome = Left;
    // Where the file's old contents are kept, when a copy of them was made (beside the file or in
    // the documents folder; Failed, InUse, Unreachable: in the notes folder).
    std::filesystem::path kept;
    std::string host;  // OtherHost: the machine the note names
    off_t from = 0;    // NotTakenOut: where the run's bytes begin
};

// The one put-back of a run in place: the file open on fd (for reading and writing where it can
// be), the note (its reach as the run left it), the note open on noteFd (its reach rewritten while
// a refill goes on; may be -1) and the notes folder open on folderFd. live: the run itself, which
// has held the file's lock throughout and so may go by the file's length where it cannot read it.
RecoveredRun::Outcome PutBackRun(int fd, int noteFd, const RunNote& note, int folderFd, bool live);

// The next start: puts back the files of the runs noted in folder whose lock no one holds, and
// drops their notes; then removes the private copies no note names and no run holds.
std::vector<RecoveredRun> RecoverRuns(const std::filesystem::path& folder);

}  // namespace qv
