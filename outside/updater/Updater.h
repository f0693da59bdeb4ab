// Ostrak: the updater installed beside the program. The program downloads an update into the user's
// update folder, writes updateinfo.dat there (UpdFiles.h) and starts
//
//     Ostrak -auto <update folder>
//
// Ostrak puts every listed download in place of <program folder>/<Path><Name>, where the program
// folder is Ostrak's own. An update replaces every file or none, and the program's file is never
// missing, whenever the updater is stopped:
//   - the list is checked as a whole first (HandOver.h): no file twice, no file where another's
//     folder goes, no name of the updater's own;
//   - then the program folder: on the way to each file, what exists must be a real folder and the
//     file itself a regular file. A link is refused, not followed: an update cannot make links,
//     and one may lead out of the program folder or give one file two listed names;
//   - each download is copied beside its target while its size and SHA-256 are taken, and
//     compared with the hand-over file; the copies and their folders are synced;
//   - the journal (HandOver.h) lists the renames and is synced; then each old file is kept by a
//     second name (a hard link, so that its own name stays) and its copy renamed over it. Once all
//     are in place the folders are synced, the kept names removed, and the journal;
//   - when one cannot be put in place the journal turns to "back": the kept files are renamed over
//     the new ones, new files removed, the folders synced, and the journal removed. A new file is
//     removed only when it is the copy the update made, whose id (device and inode) the journal
//     notes once it is made: a journal that lists the program or the updater as new, damaged or
//     made so, leaves it.
// An Ostrak that finds a journal (after a kill, a crash or a power cut) settles it first: forward
// while it can, else back. The program's start runs
//
//     Ostrak -recover <update folder>
//
// when it finds a journal there, which settles it and does nothing else.
//
// The update folder is the user's, and every installation of the program (each its own program
// folder) shares it. So each program folder's journal has a name of its own and names its folder
// (path, device, inode; HandOver.h), and an Ostrak settles only the journals of its own folder:
// those whose id is its folder's (a folder moved on its file system keeps it), or whose inode and
// path are (a device numbered anew at a restart). Every other journal it leaves, and says so; it is
// that installation's start that settles it. A journal that cannot be read, or reads wrong, tells
// nobody whose it is: it is left too, and only under this folder's own name does it stop Ostrak.
// The journal of an older updater (kOlderJournalFileName) names no folder and no new file's id.
// Settled against the wrong folder it would leave its own folder half new for good and remove the
// other's files of the same names, so it counts as this folder's only when this folder bears the
// marks of its update: a copy or a kept file of one of its files, which only that update leaves
// there. Without them it is left, and said so; its own folder, if it is there, is then old or new
// already, but for files it added before it was stopped going back, which stay, as do the files
// it added when this folder's start puts it back (their ids were never noted).
//
// A replaced file keeps the old file's mode (a new one gets 0644) and takes the update's time as
// its modification time. Folders the update needed stay, also when it failed.
//
// The program folder is the installed program's: Ostrak takes it that nothing but Ostrak changes it
// while an update runs (whoever may write there may replace the program anyway), so it checks it
// once, before it writes, and does not guard each step against a folder swapped for a link
// meanwhile. Two updaters take turns when they share an update folder or a program folder (two
// users' updates of one installation): each holds a lock on the update folder, then one on the
// program folder, while it works; a second one waits, saying why when it waits for the program
// folder.
//
// With Run=1 the program ends for the update: Ostrak first waits (at most two minutes) until the
// program's single-instance lock is free, holds it while it replaces the files, and afterwards
// starts APP/Exe from the program folder again, also when the update failed, so that the user is
// not left without the program. With Run=0, and for -recover, the program waits for Ostrak and
// holds its lock, so Ostrak does not wait for it.
//
// Exit codes: 0 updated (for -recover: nothing of this program folder's left to settle, other
// installations' journals aside); 1 wrong arguments; 2 updateinfo.dat or this folder's journal
// missing, unreadable or invalid; 3 the program did not end in time; 4 a download is missing or
// fails its check; 5 a file could not be written or replaced (or an old one put back), or the
// program folder is not there. Messages go to standard error, in Japanese.
#pragma once

#include <filesystem>
#include <functional>

namespace qv::updater {

enum : int { kDone = 0, kUsage = 1, kBadInfo = 2, kStillRunning = 3, kBadDownload = 4, kWriteFailed = 5 };

// The steps of the updater that change what is on disk or make it last.
enum class Step { Rename, Link, Unlink, Sync };
// Called after every step, done or failed, with its kind, its number (from 1) among the steps of
// that kind in this process, and the name it made, removed or synced (for a rename and a link, the
// new name): the kill trials stop the updater there. None by default.
void SetStepHook(std::function<void(Step, int, const std::filesystem::path&)> hook);

// The whole updater: argv as Ostrak's main gets it; the exit code.
int RunUpdater(int argc, const char* const* argv);

}  // namespace qv::updater
