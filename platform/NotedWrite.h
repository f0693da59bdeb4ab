// A line file's write in place, noted so that it can be put back (RunNote.h): the reach rewritten in
// the note before each write, the checksums of what the run wrote, the private copy of an overwrite
// checked whole, the lock a run holds while it lives, what names the file, the copy kept where the
// user finds it, and the one put-back (PutBackRun) of a run that failed or was abandoned (at once)
// or killed (at the next start: RecoverRuns, RunRecovery.h), which undoes the run only in the very
// file it wrote holding, after where the run began, exactly the run's own bytes; another writer's
// bytes are never cut.
//
// A run holds an open-file-description write lock on its note (and on its private copy) for as long
// as it lives, taken before any start can see either.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/RunNote.h"
#include "platform/tempfiles/FdIo.h"

namespace qv {

// Where a run stands: the length its file has when its writes so far are whole, and the checksum
// of the bytes it wrote from its start (the old length of an append, 0 otherwise).
struct Reach {
    off_t length = 0;
    RunSum sum;
    std::string hex = RunSum::Empty();
    std::string changed;  // the change time the run gave the file before its first byte (RunChangeTime); "": none
    void Restart(off_t at) {
        length = at;
        sum.Reset();
        hex = RunSum::Empty();
    }
};

// Rewrites the reach block of the note open on noteFd (none: noteFd < 0).
bool WriteReach(int noteFd, off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                const std::vector<std::string>& between = {}, const std::string& changed = {});
// Notes, once, the change time of the file open on fd now that the run has first changed it (its
// reach at length, as it stands), where the run noted none before its first byte (as runs do:
// MarkChange). False when it cannot be noted.
bool NoteFirstChange(int fd, int noteFd, Reach& reach);
// Gives the file (or folder) open on fd a change time of now without changing its bytes (its access
// and modification times set to now, which its writer may do), so that a copy of its disk made
// before cannot show it, synced to its disk, so that the disk keeps it whatever stops it later: that
// change time (RunChangeTime), or, where the system refuses, the one it has; empty when it cannot be
// read or synced. before (where given) gets the change time the file had. On a disk of coarse times
// (exFAT's whole seconds) a mark in the second of the last change leaves the change time as it was
// and so proves nothing: with again, where the file is known by its times alone (InodesLast,
// DiskId.h), it is given again once the clock has moved past it (a few seconds at most).
std::string MarkChange(int fd, std::string* before = nullptr, bool again = false);
// Puts text in place as the note name in the folder open on folderFd: written whole under a
// temporary name, 0600, locked from before any start can see it and synced, then renamed over
// whatever had the name, the folder synced: the note is on its disk under its name before the
// caller changes anything. The note, open and locked; invalid, errno set (EBUSY: another holds the
// temporary's lock), when it could not be put in place (neither it nor a temporary is left).
UniqueFd PutNote(int folderFd, const std::string& name, const std::string& text);
// Writes bytes to fd at its position (or its end), never across more than kRunWritePages pages,
// noting before each write the lengths it may leave (before the run's first, synced to the note's
// disk; and after the run's first, the file's change time then). False when a note or a write fails; reach then holds what was written.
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
// Sets what names the file of note from fd (its disk's lasting name, inode, birth time and
// generation, and its place on its disk where its inode number does not last); st gets its stat.
bool NoteIdentity(int fd, RunNote& note, struct stat& st);
// An open-file-description lock of the whole file for as long as fd is open: a write lock, or a
// read lock where fd is read-only. Taken, held by another (a run that lives), or none to be had (a
// file system without locks).
enum class RunLock { Taken, Held, None };
RunLock TryRunLock(int fd);
// False only when another holds a conflicting lock; a file system without locks counts as locked.
inline bool LockedHere(int fd) { return TryRunLock(fd) != RunLock::Held; }

// Keeps the private copy open on copyFd, named name in the folder open on folderFd, where the user
// finds it, as "<file's name>（出力前の内容）<ext>" (its name cut, whole characters, to what the
// system takes): beside file (when beside), else in the documents folder. Moved while name is still
// that copy; on another disk, or when something else has taken its name, its bytes are copied from
// copyFd under a temporary name, synced and read back before the copy gets its own. Before each
// name it takes, the name is recorded in the folder (KeptRecord), so that a process killed before it
// tells where the copy went leaves that to be told; a copy its record shows kept whole already is
// not kept twice. The new path, or empty (it stays).
std::filesystem::path KeepCopy(int folderFd, const std::string& name, int copyFd, const std::filesystem::path& file,
                               bool beside);
// The user's own regular file name (in the folder open on folderFd, or absolute), opened for reading
// without following a link or waiting, and only once it is seen to be one: another user's file, a
// device or a FIFO is never opened. st gets the stat of what was opened. Invalid: none such.
UniqueFd OpenOwnFile(int folderFd, const std::filesystem::path& name, struct stat& st);

// Where the copy name of the folder open on folderFd was kept, as its record says: a private
// record of the user's naming a file that is there. Empty: none.
std::filesystem::path KeptRecord(int folderFd, const std::string& name);
// Drops that record, once told.
void ForgetKept(int folderFd, const std::string& name);

// What the put-back of a run's file did.
enum class PutBack {
    CutBack,      // an appended file: its old length again
    Removed,      // a file the run made: gone again
    Restored,     // an emptied file: its old contents again
    Left,         // the file holds more than the run's own bytes: left as it is
    Failed,       // it could not be put back
    NotTakenOut,  // the run's bytes could not be taken out (the file cannot be read or only appended to)
};

// Where a file made through name lands: name itself or, where name is a link, what the link (and
// any link it names in turn) names, which the system makes as the file.
std::filesystem::path MadeThrough(const std::filesystem::path& name);
// Removes name while it is still the file of stat st (a name that another file has taken since
// stays): Removed, or Failed.
PutBack RemoveMade(const std::filesystem::path& name, const struct stat& st);

// The one put-back of a run in place: the file open on fd (for reading and writing where it can
// be), the note (its reach as the run left it), the note open on noteFd (its reach rewritten while
// a refill goes on; may be -1) and an overwrite's private copy open on copyFd, whose length and
// checksum are the note's (-1: none that can refill it). live: the run itself, which has held the
// file's lock throughout and so may go by the file's length where it cannot read it.
PutBack PutBackRun(int fd, int noteFd, const RunNote& note, int copyFd, bool live);

}  // namespace qv
