#include "platform/RunRecovery.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DiskId.h"
#include "platform/Mounts.h"
#include "platform/process/ProcessFacts.h"
#include "platform/process/ProcessName.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {

namespace fs = std::filesystem;
using Outcome = RecoveredRun::Outcome;

namespace {

bool EndsWith(std::string_view name, std::string_view suffix) {
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix && name.front() != '.';
}

// A regular file of the user's.
bool Ours(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid(); }

// The user's own private file (a note or a copy): a regular file of one name, 0600, ours.
bool Private(const struct stat& st) { return Ours(st) && (st.st_mode & 07777) == 0600 && st.st_nlink == 1; }

// The names in the folder open on folderFd that end with suffix, hidden ones aside (or, hidden: those
// alone), in order.
std::vector<std::string> Names(int folderFd, std::string_view suffix, bool hidden = false) {
    std::vector<std::string> names;
    UniqueFd listFd(::dup(folderFd));
    DIR* dir = listFd.Valid() ? ::fdopendir(listFd.Get()) : nullptr;
    if (!dir) return names;
    listFd.Release();  // the folder's list owns it now
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir))
        if (hidden ? e->d_name[0] == '.' && std::string_view(e->d_name) != "." && std::string_view(e->d_name) != ".."
                   : EndsWith(e->d_name, suffix))
            names.emplace_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Stem(const std::string& name, std::string_view suffix) { return name.substr(0, name.size() - suffix.size()); }

// A note's or copy's name tells its run (process::ReadProcessName): the process, when the run is
// of this machine's, by its number and, where the name tells it, the namespace the number counts in.
std::optional<process::NamedProcess> ThisMachinesProcess(std::string_view stem) {
    std::optional<process::NamedProcess> named = process::ReadProcessName(stem);
    if (named && named->host != process::HostTag()) named.reset();
    return named;
}

// Whether the note is of this machine: its whole host name and machine id; the build before noted
// its tag of the machine alone.
bool Here(const RunNote& note) {
    if (note.previous) return note.host == PreviousHostTag(process::HostName());
    return note.host == process::HostName() && note.machine == process::MachineId();
}

// At most limit bytes and one more of fd, so that a note too big to be one is known without
// reading it all.
std::string ReadBounded(int fd, std::size_t limit) {
    std::string text;
    char buffer[16384];
    while (text.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit + 1 - text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Whether the copy open on fd (of stat st) holds exactly old contents of this length and checksum.
bool Proves(int fd, const struct stat& st, off_t length, const std::string& sum) {
    std::string back;
    return fd >= 0 && st.st_size == length && SumOf(fd, 0, length, back) && back == sum;
}

bool IsThere(int folderFd, const std::string& name) {
    struct stat st {};
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// ----- the noted file's disk ----------------------------------------------------------------------

// How the disk of the folder or file open on fd compares with the note's (a disk of one mount that
// is mounted elsewhere is away, not gone): the build before named a disk by its device number and a
// new file noted before it was made by none (its start did not ask). Its notes have nothing better:
// the number it noted, the same now, is taken as its disk, as that build took it.
DiskMatch MatchDisk(const RunNote& note, int fd) {
    if (!note.previous) {
        const DiskMatch match = CompareDisks(note.disk, DiskIdOf(fd));
        // Of the same name, but made at another time: formatted again under it.
        if (match == DiskMatch::Same && !note.diskBorn.empty()) {
            const std::string born = DiskBornOf(fd);
            if (!born.empty() && born != note.diskBorn) return DiskMatch::Other;
        }
        return match == DiskMatch::Gone && MountedNow(note.disk) ? DiskMatch::Other : match;
    }
    if (note.disk.empty()) return DiskMatch::Same;
    struct stat st {};
    DiskFacts device;
    if (::fstat(fd, &st) == 0) device.dev = st.st_dev;
    return note.disk == DiskIdFrom(device) ? DiskMatch::Same : DiskMatch::Unknown;
}

// What the name of a file that is not the run's tells of the run's file: on the note's disk it
// changed or went; on another, the noted disk is away; on a new mount of the noted one, it is gone.
// Where nothing tells the disks apart, the noted one may be away as well: it is waited for.
Outcome NotTheNoted(DiskMatch match) {
    switch (match) {
        case DiskMatch::Same: return Outcome::Left;
        case DiskMatch::Unknown:
        case DiskMatch::Other: return Outcome::Unreachable;
        case DiskMatch::Gone: return Outcome::Gone;
    }
    return Outcome::Left;
}

// The disk of the folder at path as the note's compares with it; Other when it cannot be opened.
// st (where given) gets the folder's stat.
DiskMatch FolderDisk(const RunNote& note, const fs::path& folder, int& error, struct stat* st = nullptr) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    error = fd.Valid() ? 0 : errno;
    if (fd.Valid() && st && ::fstat(fd.Get(), st) != 0) error = errno;
    return fd.Valid() && error == 0 ? MatchDisk(note, fd.Get()) : DiskMatch::Other;
}

// Why an open of file failed with error: its disk or folder not within reach now (a stick pulled
// out, a share not mounted yet, a disk read-only, another disk at its mount point, its folder not
// there, a copy of its disk from before the run that never held a new file), the file gone from its
// disk (Left), or its disk mounted anew (Gone), as the nearest folder on its way that is there tells.
Outcome Absent(const RunNote& note, const fs::path& file, int error) {
    switch (error) {
        case EROFS: case EIO: case ENODEV: case ENXIO: case ENOTCONN: case ESTALE: case ETIMEDOUT:
        case EHOSTDOWN: case EHOSTUNREACH: case ENOMEDIUM:
            return Outcome::Unreachable;
        case ENOENT: case ENOTDIR: break;
        default: return Outcome::Left;
    }
    for (fs::path folder = file.parent_path();; folder = folder.parent_path()) {
        int openError = 0;
        struct stat st {};
        const DiskMatch match = FolderDisk(note, folder, openError, &st);
        if (openError == 0 && folder == file.parent_path()) {
            // A new file's folder that has not changed since the run changed it is not that folder.
            if (match == DiskMatch::Same && note.kind == RunKind::New && !note.folderChanged.empty() &&
                RunChangeTime(st.st_ctim) < note.folderChanged)
                return Outcome::Unreachable;
            return NotTheNoted(match);
        }
        if (openError == 0) return match == DiskMatch::Gone ? Outcome::Gone : Outcome::Unreachable;
        if ((openError != ENOENT && openError != ENOTDIR) || folder == folder.parent_path()) return Outcome::Unreachable;
    }
}

// ----- what is at a noted name --------------------------------------------------------------------

// What is at a noted name, seen without opening it (O_PATH): a device or a FIFO is never opened
// (an open may rewind a tape or take a terminal), nor any file but the noted one.
struct Seen {
    fs::path name;
    UniqueFd at;
    struct stat st {};
    int error = 0;
};
Seen Look(const fs::path& name, bool followLinks) {
    Seen seen;
    seen.name = name;
    seen.at.Reset(::open(name.c_str(), O_PATH | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
    if (!seen.at.Valid() || ::fstat(seen.at.Get(), &seen.st) != 0) {
        seen.error = errno;
        seen.at.Reset();
    }
    return seen;
}

// The regular file seen, opened with flags through what was seen (by its name again where the
// system has no /proc, while it is still that file: else other). Invalid with errno set: not so
// opened.
UniqueFd OpenSeen(const Seen& seen, int flags, bool& other) {
    flags |= O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    UniqueFd fd(::open(("/proc/self/fd/" + std::to_string(seen.at.Get())).c_str(), flags));
    if (!fd.Valid() && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) fd.Reset(::open(seen.name.c_str(), flags));
    struct stat st {};
    other = fd.Valid() && (::fstat(fd.Get(), &st) != 0 || st.st_dev != seen.st.st_dev || st.st_ino != seen.st.st_ino);
    if (other) fd.Reset();
    return fd;
}

// The folder of what was seen (the file a link names, for a file reached through one), when it
// lies on the same file system: its disk is the file's.
DiskMatch SeenDisk(const RunNote& note, const Seen& seen) {
    std::error_code ec;
    const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(seen.at.Get()), ec);
    const UniqueFd folder(ec ? -1 : ::open(real.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!folder.Valid() || ::fstat(folder.Get(), &st) != 0 || st.st_dev != seen.st.st_dev) return DiskMatch::Unknown;
    return MatchDisk(note, folder.Get());
}

// ----- the put-back -------------------------------------------------------------------------------

// Whether what a note of the build before says agrees with what is there, where it can be seen: that
// layout sums none of its values, and an overwrite's old length is its copy's (a regular file of
// the user's at the copy's name; none: nothing to refill from, nothing to disagree).
bool Agrees(int folderFd, const RunNote& note, const std::string& copy) {
    struct stat st {};
    if (note.kind != RunKind::Overwrite || ::fstatat(folderFd, copy.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !Ours(st))
        return true;
    return st.st_size == note.old;
}

Outcome Of(PutBack done) {
    switch (done) {
        case PutBack::CutBack: return Outcome::CutBack;
        case PutBack::Removed: return Outcome::Removed;
        case PutBack::Restored: return Outcome::Restored;
        case PutBack::Left: return Outcome::Left;
        case PutBack::Failed: return Outcome::Failed;
        case PutBack::NotTakenOut: return Outcome::NotTakenOut;
    }
    return Outcome::Failed;
}

// Whether the file (of stat st) is not one the run changed: its change time is before the run
// first changed it, or still the one it had before the run, later though that may be than the
// run's own (a clock set back since): an earlier state of it, as a copy of its disk made before
// the run holds.
bool Untouched(const RunNote& note, const struct stat& st) {
    if (note.changed.empty()) return false;
    const std::string changed = RunChangeTime(st.st_ctim);
    return changed < note.changed || (note.before > note.changed && changed == note.before);
}

// Where inode numbers do not last, nothing names the file but its place, its times and its bytes:
// one that holds none of the run's bytes (an append at its old length, a new file empty, an
// overwrite not emptied yet) is the run's only with the modification time the run's mark gave it
// (or the start's put-back gave it back: KeepMark), else it is another disk's file in its place (a
// stick cloned, or formatted again under its name, and written since). fd: the file, of stat st.
bool MarkedAsTheRunLeftIt(const RunNote& note, int fd, const struct stat& st) {
    bool asBefore = false;
    std::string sum;
    switch (note.kind) {
        case RunKind::Append: asBefore = st.st_size == note.base; break;
        case RunKind::New: asBefore = st.st_size == 0; break;
        case RunKind::Overwrite:
            asBefore = st.st_size == note.old &&
                       (((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR) || (SumOf(fd, 0, note.old, sum) && sum == note.copySum));
            break;
        case RunKind::Companion: break;
    }
    return !asBefore || (!note.changed.empty() && RunChangeTime(st.st_mtim) == note.changed);
}

// Gives the file open on fd, put back by the start, the modification time of the run's mark again,
// so that a start killed before it drops the note knows the file at the next.
void KeepMark(const RunNote& note, int fd) {
    if (note.changed.size() != kRunChangeHex) return;
    const unsigned long long seconds = std::stoull(note.changed.substr(0, 8), nullptr, 16);
    const long nanoseconds = static_cast<long>(std::stoul(note.changed.substr(8), nullptr, 16));
    // Both times: exfat-fuse leaves a modification time set alone unchanged.
    const struct timespec mark = {static_cast<time_t>(seconds), nanoseconds};
    const struct timespec times[2] = {mark, mark};
    (void)::futimens(fd, times);
}

// A new file noted before it was made: removed only when it is the empty regular file of the user
// on the disk of the noted folder (where a link names it, as the run noted it) that came into being
// after the note (by birth times where both have one, else by the second its inode last changed),
// and no other program holds it. Nothing there, on that disk: as before the run.
Outcome RecoverUnmade(const RunNote& note, int noteFd) {
    const fs::path file = MadeThrough(note.file);
    const Seen seen = Look(file, false);
    if (!seen.at.Valid()) {
        const Outcome absent = Absent(note, file, seen.error);
        return absent == Outcome::Left ? Outcome::Removed : absent;
    }
    if (const DiskMatch disk = SeenDisk(note, seen); disk != DiskMatch::Same) return NotTheNoted(disk);
    const struct stat& st = seen.st;
    // Where inode numbers do not last, a file of another's there is not proven changed since the
    // run: it may be another disk's of the same name (a stick cloned or formatted again).
    const Outcome changed = S_ISREG(st.st_mode) && !InodesLast(seen.at.Get()) ? Outcome::Unreachable : Outcome::Left;
    if (!S_ISREG(st.st_mode) || st.st_size != 0 || st.st_uid != ::geteuid() || st.st_nlink != 1) return changed;
    bool other = false;
    const UniqueFd fd = OpenSeen(seen, O_WRONLY, other);
    if (!fd.Valid()) return Outcome::Left;
    struct statx noteTimes {}, fileTimes {};
    const unsigned mask = STATX_BTIME | STATX_CTIME | STATX_MTIME;
    bool after = false;
    if (::statx(noteFd, "", AT_EMPTY_PATH, mask, &noteTimes) == 0 &&
        ::statx(fd.Get(), "", AT_EMPTY_PATH, mask, &fileTimes) == 0) {
        const auto at = [](const statx_timestamp& t) { return std::pair(t.tv_sec, t.tv_nsec); };
        if ((noteTimes.stx_mask & STATX_BTIME) && (fileTimes.stx_mask & STATX_BTIME))
            after = at(fileTimes.stx_btime) >= at(noteTimes.stx_btime);
        else  // a disk that keeps no birth times, some only whole seconds
            after = fileTimes.stx_ctime.tv_sec >= noteTimes.stx_mtime.tv_sec;
    }
    if (!after) return changed;
    return LockedHere(fd.Get()) ? Of(RemoveMade(file, st)) : Outcome::InUse;
}

// A note of the build before's layout of an overwrite, in this build's, for the file open on fd as
// it is now (now: its identity, st: its stat): this machine's names and the disk's lasting one,
// proven the noted ones, and the file's change time now, which the refill only moves on. Put in the
// note's place (name in the folder open on folderFd) before the refill, which rewrites its reach as
// it goes, so that a start killed while it refills leaves the next start able to finish it.
UniqueFd Renote(int folderFd, const std::string& name, RunNote& note, const RunNote& now, const struct stat& st) {
    note.previous = false;
    note.host = process::HostName();
    note.machine = process::MachineId();
    note.disk = now.disk;
    note.diskBorn = now.diskBorn;
    note.changed = RunChangeTime(st.st_ctim);
    return PutNote(folderFd, name, RunNoteText(note));
}

// The noted file, reached as the run reached it (through a link for a file that was there, not for
// one it made), then put back by the one put-back once it is that very file, the run has changed
// it, and no other program holds it; on another disk than the note's, or where nothing tells the
// disks apart (a device number), it is out of reach. copyFd: the copy that proves itself, or -1.
// The note is name in the folder open on folderFd, open on noteFd.
Outcome Recover(int folderFd, const std::string& name, int noteFd, const RunNote& note, int copyFd) {
    // A disk that does not answer (a share whose server has gone) is not waited on: the run waits
    // for a start it answers.
    if (!MountAnswers(note.file)) return Outcome::Unreachable;
    if (!note.made) return RecoverUnmade(note, noteFd);
    const Seen seen = Look(note.file, note.kind != RunKind::New);
    if (!seen.at.Valid()) {
        const Outcome absent = Absent(note, note.file, seen.error);
        // A file the run made, gone: as before the run (a start killed once it had removed it).
        return absent == Outcome::Left && note.kind == RunKind::New ? Outcome::Removed : absent;
    }
    // An inode number proves a file the noted one only where it lasts across mounts; elsewhere the
    // file is known by its place on the disk, its times and the run's bytes in it.
    const bool lasting = note.place.empty() && InodesLast(seen.at.Get());
    if (!S_ISREG(seen.st.st_mode) || (lasting && static_cast<unsigned long long>(seen.st.st_ino) != note.ino))
        return NotTheNoted(SeenDisk(note, seen));
    bool other = false;
    UniqueFd fd = OpenSeen(seen, O_RDWR, other);
    // A file the user may write but not read, or one that can only be appended to.
    if (!fd.Valid() && !other && (errno == EACCES || errno == EPERM)) fd = OpenSeen(seen, O_WRONLY | O_APPEND, other);
    if (!fd.Valid()) return other ? Outcome::Left : Absent(note, note.file, errno);
    RunNote now = note;
    struct stat st {};
    if (!NoteIdentity(fd.Get(), now, st)) return Outcome::Left;
    if (const DiskMatch disk = MatchDisk(note, fd.Get()); disk != DiskMatch::Same) return NotTheNoted(disk);
    if (!S_ISREG(st.st_mode)) return Outcome::Left;
    if (lasting && (now.ino != note.ino || now.born != note.born || now.generation != note.generation)) return Outcome::Left;
    if (!lasting && !note.place.empty() && now.place != note.place) return Outcome::Unreachable;
    if (Untouched(note, st)) return Outcome::Unreachable;
    if (!lasting && !MarkedAsTheRunLeftIt(note, fd.Get(), st)) return Outcome::Unreachable;
    if (!LockedHere(fd.Get())) return Outcome::InUse;
    // The build before's note of an overwrite is not rewritten in its own layout while a refill goes
    // on: this build's takes its place first. An append's cut is one change, which no kill halves.
    RunNote putBack = note;
    UniqueFd renoted;
    if (note.previous && note.kind == RunKind::Overwrite) {
        renoted = Renote(folderFd, name, putBack, now, st);
        if (!renoted.Valid()) return Outcome::Failed;
        noteFd = renoted.Get();
    }
    const Outcome done = Of(PutBackRun(fd.Get(), putBack.previous ? -1 : noteFd, putBack, copyFd, false));
    if (lasting) return done;
    // Bytes that are not the run's do not prove the file changed since the run where nothing
    // else names it: it may be another disk's of the same name. Put back, it keeps the run's mark.
    if (done == Outcome::Left) return Outcome::Unreachable;
    if (done == Outcome::CutBack || done == Outcome::Restored) KeepMark(putBack, fd.Get());
    return done;
}

bool Stays(Outcome outcome) {
    return outcome == Outcome::Failed || outcome == Outcome::InUse || outcome == Outcome::Unreachable;
}

// Whether the note open on noteFd has waited for its file for kRunWaitLimit since its run last
// wrote it.
bool WaitedTooLong(int noteFd) {
    struct stat st {};
    return ::fstat(noteFd, &st) == 0 && std::time(nullptr) - st.st_mtim.tv_sec >= kRunWaitLimit.count();
}

// Whether file's folder lies on the note's disk, where a copy may be kept beside it (never on the
// mount point of a disk away, nor on another disk in its place).
bool FolderOnItsDisk(const RunNote& note, const fs::path& file) {
    int error = 0;
    return FolderDisk(note, file.parent_path(), error) == DiskMatch::Same && error == 0;
}

// Keeps the copy open on copyFd where the user finds it (KeepCopy). False when it cannot be: it
// stays in the folder, and the note with it.
bool Keep(int folderFd, const fs::path& folder, const std::string& copy, int copyFd, const fs::path& file, bool beside,
          RecoveredRun& r) {
    r.kept = KeepCopy(folderFd, copy, copyFd, file, beside);
    if (!r.kept.empty()) return true;
    r.kept = folder / copy;
    return false;
}

// The start's part for a note it trusts, open on noteFd (givenUp: its run of a process namespace no
// start can look into, waited for no longer, its file not touched): the file put back or left, and the copy
// gone after a put-back from it, kept in the folder while the note stays, else kept where the user
// finds it (or told where a start before kept it). False: the note must stay.
bool SettleTrusted(int folderFd, const std::string& name, int noteFd, const RunNote& note, const fs::path& folder,
                   const std::string& copy, bool givenUp, RecoveredRun& r) {
    r.file = note.file;
    struct stat cs {};
    const UniqueFd copyFd = note.kind == RunKind::Overwrite ? OpenOwnFile(folderFd, copy, cs) : UniqueFd();
    const bool own = copyFd.Valid(), proven = Proves(copyFd.Get(), cs, note.old, note.copySum);
    const bool here = Here(note);
    r.outcome = !here ? Outcome::OtherHost
                : givenUp ? Outcome::GivenUp
                          : Recover(folderFd, name, noteFd, note, proven ? copyFd.Get() : -1);
    if (!here) r.host = note.host;
    if (r.outcome == Outcome::NotTakenOut) r.from = note.base;
    // No copy that can refill the file will come: told once, not at every start.
    if (r.outcome == Outcome::Failed && note.kind == RunKind::Overwrite && !proven) r.outcome = Outcome::Damaged;
    if (r.outcome == Outcome::Unreachable && WaitedTooLong(noteFd)) r.outcome = Outcome::GivenUp;
    if (Stays(r.outcome)) {
        if (IsThere(folderFd, copy)) r.kept = folder / copy;
        return false;
    }
    if (!own) {  // none (or kept by a start before, killed before it told), or none of the user's: left alone
        if (note.kind == RunKind::Overwrite) r.kept = KeptRecord(folderFd, copy);
        return true;
    }
    const bool putBack = r.outcome == Outcome::CutBack || r.outcome == Outcome::Removed || r.outcome == Outcome::Restored;
    if (putBack && proven) return ::unlinkat(folderFd, copy.c_str(), 0) == 0 || errno == ENOENT;
    return Keep(folderFd, folder, copy, copyFd.Get(), note.file, FolderOnItsDisk(note, note.file), r);
}

// A note the start cannot trust chooses nothing: it is told by its own name, and only its own
// private copy is kept, in the documents folder: under the name of the file named, where the note
// is a damaged one of the user's own, else under none it gives. False: the note must stay.
bool SettleUntrusted(int folderFd, const std::string& name, const fs::path& folder, const std::string& copy,
                     const std::optional<fs::path>& named, RecoveredRun& r) {
    r.file = folder / name;
    r.outcome = Outcome::Damaged;
    if (named) r.named = *named;
    struct stat cs {};
    const UniqueFd copyFd = OpenOwnFile(folderFd, copy, cs);
    if (!copyFd.Valid() || !Private(cs)) {
        if (!IsThere(folderFd, copy)) r.kept = KeptRecord(folderFd, copy);
        return true;
    }
    return Keep(folderFd, folder, copy, copyFd.Get(), named.value_or(fs::path()), false, r);
}

// Whether the run of a file of the folder open on folderFd (stem its name's, fd it opened, lock
// what fd's lock showed, note what its note says, where it reads) may be taken as ended: it holds
// no lock, or, without locks, the process that the note (or, where none of this machine's, the
// name) gives has ended. One of a process namespace this start cannot look into cannot be proven
// ended: it is left alone until what it left has waited kRunWaitLimit since its run last wrote it
// (waited: then set), as a note waits for its disk.
bool Ended(const std::string& stem, int fd, RunLock lock, const std::optional<RunNote>& note, bool& waited) {
    waited = false;
    if (lock != RunLock::None) return lock == RunLock::Taken;
    const bool byNote = note && Here(*note);
    const std::optional<process::NamedProcess> of = ThisMachinesProcess(stem);
    if (!byNote && !of) return true;
    const process::Seen seen = byNote ? process::Look(note->pid, note->pidSpace) : process::Look(of->pid, of->space);
    if (!process::Judge(seen, byNote ? note->start : 0)) return true;
    waited = seen.hidden && WaitedTooLong(fd);
    return waited;
}

// The note of stem left under its temporary name (a disk that stopped before the note's name
// reached it holds it so), by its own name; empty: none.
std::string NoteLeftUnnamed(int folderFd, const std::string& stem) {
    const std::string prefix = "." + stem + std::string(kRunNoteSuffix) + ".";
    for (const std::string& name : Names(folderFd, "", true))
        if (name.rfind(prefix, 0) == 0 && tempfiles::OwnerOf(name)) return name;
    return {};
}

// What no note names any more: a copy whose note is not there (left under its temporary name, as
// a disk that stopped before the note's name reached it holds it, or dropped by a run killed as it
// ended) is kept where the user finds it and told as a note the start cannot trust, by the file
// the note left under its temporary name says it names, where it says one; the record of where a
// copy was kept, whose note was dropped once told, goes. Only the user's own private files (another
// user's file, a link, a device or a FIFO is never opened), and none that a run may still hold.
void SettleUnnamed(int folderFd, const fs::path& folder, const RunTeller& tell, std::vector<RecoveredRun>& done) {
    std::set<std::string> named;
    for (const std::string& name : Names(folderFd, kRunNoteSuffix)) named.insert(Stem(name, kRunNoteSuffix));
    for (const std::string_view suffix : {kRunCopySuffix, kRunKeptSuffix}) {
        for (const std::string& name : Names(folderFd, suffix)) {
            const std::string stem = Stem(name, suffix);
            struct stat ls {}, st {};
            if (named.count(stem) > 0 || ::fstatat(folderFd, name.c_str(), &ls, AT_SYMLINK_NOFOLLOW) != 0 || !Private(ls))
                continue;
            const UniqueFd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !Private(st) || st.st_ino != ls.st_ino) continue;
            // Without locks, a copy of no process this start can name is left as it is.
            const RunLock lock = TryRunLock(fd.Get());
            bool waited = false;
            if ((lock == RunLock::None && !ThisMachinesProcess(stem)) || !Ended(stem, fd.Get(), lock, std::nullopt, waited))
                continue;
            if (suffix == kRunKeptSuffix) {
                ::unlinkat(folderFd, name.c_str(), 0);
                continue;
            }
            const std::string left = NoteLeftUnnamed(folderFd, stem);
            std::optional<fs::path> says;
            struct stat ns {};
            if (const UniqueFd noteFd = left.empty() ? UniqueFd() : OpenOwnFile(folderFd, left, ns); noteFd.Valid() && Private(ns)) {
                const std::string text = ReadBounded(noteFd.Get(), kRunNoteLimit);
                if (const std::optional<RunNote> note = ReadRunNote(text)) says = note->file;
                else if (!text.empty()) says = FileNamedIn(text);
            }
            RecoveredRun r;
            const bool drop =
                SettleUntrusted(folderFd, left.empty() ? stem + std::string(kRunNoteSuffix) : left, folder, name, says, r);
            if (tell) tell(r);
            if (drop) {
                if (!left.empty()) ::unlinkat(folderFd, left.c_str(), 0);
                ForgetKept(folderFd, name);
            }
            done.push_back(r);
        }
    }
}

}  // namespace

std::vector<RecoveredRun> RecoverRuns(const fs::path& folder, const RunTeller& tell) {
    std::vector<RecoveredRun> done;
    const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.Valid()) return done;
    // A notes folder that cannot be written now (its disk read-only): no note could be dropped
    // once its file is put back, nor a copy kept; everything waits for a start that can.
    const bool readOnly = ::faccessat(folderFd.Get(), ".", W_OK, AT_EACCESS) != 0;
    for (const std::string& name : Names(folderFd.Get(), kRunNoteSuffix)) {
        const std::string stem = Stem(name, kRunNoteSuffix);
        const std::string copy = stem + std::string(kRunCopySuffix);
        struct stat ls {};
        if (::fstatat(folderFd.Get(), name.c_str(), &ls, AT_SYMLINK_NOFOLLOW) != 0) continue;  // its run ended meanwhile
        // Another user's file is never opened, nor what a link names.
        UniqueFd fd;
        if (Ours(ls)) {
            fd.Reset(::openat(folderFd.Get(), name.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.Valid() && (errno == EACCES || errno == EROFS))
                fd.Reset(::openat(folderFd.Get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.Valid() && errno == ENOENT) continue;
        }
        RunLock lock = RunLock::Taken;
        struct stat st {};
        if (fd.Valid()) {
            lock = TryRunLock(fd.Get());
            // A run that lives holds it; one whose next note took its name, or that ended, left it.
            struct stat now {};
            if (lock == RunLock::Held || ::fstat(fd.Get(), &st) != 0 ||
                ::fstatat(folderFd.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
                now.st_ino != st.st_ino)
                continue;
        }
        const std::string text = fd.Valid() && Private(st) ? ReadBounded(fd.Get(), kRunNoteLimit) : std::string();
        std::optional<RunNote> note = ReadRunNote(text);
        if (!note && (note = ReadPreviousRunNote(text)) && !Agrees(folderFd.Get(), *note, copy)) note.reset();
        // On a file system without locks a run of this machine is known by its process: the one its
        // note names (by its number, start time and namespace), else the one the note's name gives;
        // one of a namespace this start cannot look into cannot be proven to have ended, and is
        // given up once its note has waited its limit, its file not touched.
        bool waited = false;
        if (!Ended(stem, fd.Get(), lock, note, waited)) continue;
        RecoveredRun r;
        bool drop = false;
        if (readOnly) {
            r.file = note ? note->file : folder / name;
            r.outcome = Outcome::NotesReadOnly;
            if (IsThere(folderFd.Get(), copy)) r.kept = folder / copy;
        } else if (note) {
            drop = SettleTrusted(folderFd.Get(), name, fd.Get(), *note, folder, copy, waited, r);
        } else {
            const std::optional<fs::path> named = text.empty() ? std::nullopt : FileNamedIn(text);
            drop = SettleUntrusted(folderFd.Get(), name, folder, copy, named, r);
        }
        if (tell) tell(r);
        // Told once: the note goes (a folder in its place too, when it is empty), then the record
        // of where its copy was kept.
        if (drop) {
            ::unlinkat(folderFd.Get(), name.c_str(), S_ISDIR(ls.st_mode) ? AT_REMOVEDIR : 0);
            ForgetKept(folderFd.Get(), copy);
        }
        done.push_back(r);
    }
    if (!readOnly) SettleUnnamed(folderFd.Get(), folder, tell, done);
    return done;
}

}  // namespace qv
