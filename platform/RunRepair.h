// Putting back what a line file's run in place left: at once, when the run fails or is abandoned,
// and at the next start, when a kill stopped it (RecoverRuns, RunRecovery.h). Both go through one
// put-back (PutBackRun), which undoes the run only in the very file it wrote holding, after where
// the run began, exactly the run's own bytes; another writer's bytes are never cut.
//
// A run holds an open-file-description write lock on its note (and on its private copy) for as
// long as it lives, taken before any start can see either.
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
// What a copy of one file's bytes into another came to (CopyWhole).
struct CheckedCopy {
    bool whole = false;  // the copy holds exactly the bytes read, synced and read back
    bool full = false;   // a write or the sync failed for want of room (or gave no reason)
    int error = 0;       // why it is not whole (0: none given)
    off_t size = 0;      // the bytes read, and their checksum
    std::string sum;
};
// Copies the bytes of from, from its start, into the empty file to, syncs it and reads it back.
CheckedCopy CopyWhole(int from, int to);
// Sets the identity fields of note (its disk's lasting name, inode, birth time, generation) from
// fd; st gets its stat.
bool NoteIdentity(int fd, RunNote& note, struct stat& st);
// An open-file-description lock of the whole file for as long as fd is open: a write lock, or a
// read lock where fd is read-only. Taken, held by another (a run that lives), or none to be had (a
// file system without locks).
enum class RunLock { Taken, Held, None };
RunLock TryRunLock(int fd);
// False only when another holds a conflicting lock; a file system without locks counts as locked.
inline bool LockedHere(int fd) { return TryRunLock(fd) != RunLock::Held; }

// Keeps the private copy open on copyFd, named name in the folder open on folderFd, where the user
// finds it, as "<file's name>（出力前の内容）<ext>": beside file (when beside), else in the documents
// folder. Moved while name is still that copy; on another disk, or when something else has taken
// its name, its bytes are copied from copyFd under a temporary name, synced and read back before
// the copy gets its own. The new path, or empty (it stays).
std::filesystem::path KeepCopy(int folderFd, const std::string& name, int copyFd, const std::filesystem::path& file,
                               bool beside);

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
        Unreachable,  // the file's folder or disk is not there or read-only, or another disk is in
                      // its disk's place; the note stays
        NotesReadOnly,  // the notes folder cannot be written now: nothing is done; the note stays
        NotTakenOut,  // the run's bytes could not be taken out (the file cannot be read or only
                      // appended to): they follow its first `from` bytes
    };
    std::filesystem::path file;  // Damaged: the note itself, when the start cannot trust it
    Outcome outcome = Left;
    // Where the file's old contents are kept, when a copy of them was made (beside the file or in
    // the documents folder; Failed, InUse, Unreachable, NotesReadOnly: in the notes folder).
    std::filesystem::path kept;
    std::string host;  // OtherHost: the machine the note names
    off_t from = 0;    // NotTakenOut: where the run's bytes begin
};

// Where a file made through name lands: name itself or, where name is a link, what the link (and
// any link it names in turn) names, which the system makes as the file.
std::filesystem::path MadeThrough(const std::filesystem::path& name);
// Removes name while it is still the file of stat st (a name that another file has taken since
// stays): Removed, or Failed.
RecoveredRun::Outcome RemoveMade(const std::filesystem::path& name, const struct stat& st);

// The one put-back of a run in place: the file open on fd (for reading and writing where it can
// be), the note (its reach as the run left it), the note open on noteFd (its reach rewritten while
// a refill goes on; may be -1) and an overwrite's private copy open on copyFd, whose length and
// checksum are the note's (-1: none that can refill it). live: the run itself, which has held the
// file's lock throughout and so may go by the file's length where it cannot read it.
RecoveredRun::Outcome PutBackRun(int fd, int noteFd, const RunNote& note, int copyFd, bool live);

}  // namespace qv
