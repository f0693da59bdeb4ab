// Whether anything in a data or dictionary folder may have changed since the library last looked,
// told by the kernel instead of by statting every file on every call.
//
// A telephone lookup touches a dozen data files and four dictionaries. Making sure that each still
// is what the library read before took a stat per file and a read of each index page, per call:
// after a pause of a second, when the machine's caches have gone cold, those system calls were half
// of a lookup's time.
//
// How it works:
// - A folder on a fixed disc is watched (inotify) for every change of its entries and of their
//   contents: a file written, cut short, touched, given other rights, made, removed or renamed,
//   and the folder itself moved or removed. Each folder above it is watched for the entry of the
//   next one on the way down, and the mount table is polled with the watches, so the path names
//   the same folder until a report says otherwise; it is not statted again.
// - Any report that concerns a folder (or that reports may have been lost) makes the library
//   forget it; the next look stats and watches it afresh under a new generation. A value made of
//   a folder's files under generation g still holds while the folder's generation is g.
// - A library call (TCallScope) reads the kernel's pending reports once, at its first look at any
//   folder: a write that ended before the call began is seen by it.
//
// Not watched, so their generation is 0 and their path is statted at every look (once a call), as
// callers stat and read their files as they always did:
// - folders on a medium the user may take out, or on a network share, where the kernel cannot see
//   other machines' changes (IsOnRemovableMedium);
// - a path through a symbolic link (its target's folders above would go unwatched), with "." or
//   "..", or relative;
// - any folder when the system refuses an inotify instance or a watch (its limits are reached).
// A file changed through a shared writable mapping is not reported by the kernel; the directory's
// files are written by copying, which is.
#pragma once

#include "searchlib/FileCache.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zelmot {

// What a call sees of a folder.
struct FolderState {
    bool present = false;          // the path names a folder
    FileIdentity identity;         // its stat, when present
    std::uint64_t generation = 0;  // 0: not watched
};

// The folder's state now; within a TCallScope, as it was at the scope's first look.
FolderState LookAtFolder(std::string_view folder);

// One call of the library on this thread: each folder is looked at once in it. A call made inside
// another (from a progress callback) is a call of its own and looks afresh.
// Outside any scope every look reads the reports again, and stats a folder that is not watched.
class TCallScope {
public:
    TCallScope();
    ~TCallScope();
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;

    // Whether this thread is inside a call.
    static bool Active();

private:
    std::uint64_t outerCall_;
    bool outerDrained_;
};

// Whether every change of the file at path reaches its folder's watch: there is no file of that
// name yet (its making is reported), or a regular file under this name alone. A symbolic link's
// target, or a file with a second hard link, can change through a name in another folder. named
// receives the name's lstat (zeroed when there is none).
bool ChangesReachItsFolder(const std::string& path, struct stat& named);

// Whether the folder lies on a medium the user may take out: a disc's file system, a block device
// the system marks removable (or a partition of one), or a file system without a block device that
// is not one of the local disc's (btrfs, zfs, bcachefs, overlayfs, tmpfs): a network share, FUSE.
bool IsOnRemovableMedium(const std::string& folder);

// For tests: the rule followed instead of IsOnRemovableMedium (null: that one again). A folder
// looked at before a change of rule keeps what it was given until it is forgotten (ForgetFolders).
using TRemovableRule = bool (*)(const std::string& folder);
void SetRemovableRule(TRemovableRule rule);
bool IsRemovableByRule(const std::string& folder);

// Stops watching every folder (tests).
void ForgetFolders();

}  // namespace zelmot
