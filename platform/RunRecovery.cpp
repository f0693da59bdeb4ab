#include "platform/RunRecovery.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
#include "platform/process/ProcessFacts.h"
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

// The names in the folder open on folderFd that end with suffix, hidden ones aside, in order.
std::vector<std::string> Names(int folderFd, std::string_view suffix) {
    std::vector<std::string> names;
    const int listFd = ::dup(folderFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir))
        if (EndsWith(e->d_name, suffix)) names.emplace_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A note's or copy's name tells its run, "<host tag>-<pid>-<unique>": the process, when the run is
// of this machine's.
std::optional<pid_t> ThisMachinesProcess(std::string_view stem) {
    const std::string own = process::HostTag() + "-";
    if (stem.substr(0, own.size()) != own) return std::nullopt;
    const pid_t pid = static_cast<pid_t>(std::atoi(std::string(stem.substr(own.size())).c_str()));
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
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

// The copy name of the folder open on folderFd, when it is a regular file of the user's (another
// user's file or a link is not opened), for reading; st gets its stat. -1: none such.
int OpenOwnCopy(int folderFd, const std::string& name, struct stat& st) {
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !Ours(st)) return -1;
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !Ours(st))) {
        ::close(fd);
        return -1;
    }
    return fd;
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

// Whether an open of file, noted on disk, failed because its disk or folder is not within reach
// now (a stick pulled out, a share not mounted yet, a disk read-only), rather than because it went.
bool OutOfReach(const fs::path& file, const std::string& disk, int error) {
    switch (error) {
        case EROFS: case EIO: case ENODEV: case ENXIO: case ENOTCONN: case ESTALE: case ETIMEDOUT:
        case EHOSTDOWN: case EHOSTUNREACH: case ENOMEDIUM:
            return true;
        case ENOENT: case ENOTDIR: {
            // Its folder gone, or another disk where its folder was (the mount point of a disk away).
            const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
            if (folder < 0) return true;
            const bool other = CompareDisks(disk, DiskIdOf(folder)) == DiskMatch::Other;
            ::close(folder);
            return other;
        }
        default: return false;
    }
}

// A new file noted before it was made: removed only when it is the empty regular file of the user
// on the disk of the noted folder (where a link names it, as the run noted it) that came into being
// after the note (by birth times where both have one, else by the second its inode last changed),
// and no other program holds it.
Outcome RecoverUnmade(const RunNote& note, int noteFd) {
    const fs::path file = MadeThrough(note.file);
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Outcome::Removed : OutOfReach(file, note.disk, errno) ? Outcome::Unreachable : Outcome::Left;
    if (const DiskMatch disk = CompareDisks(note.disk, DiskIdOf(fd)); disk != DiskMatch::Same) {
        ::close(fd);
        return disk == DiskMatch::Other ? Outcome::Unreachable : Outcome::Left;
    }
    struct statx noteTimes {}, fileTimes {};
    const unsigned mask = STATX_BTIME | STATX_CTIME | STATX_MTIME;
    bool after = false;
    if (::statx(noteFd, "", AT_EMPTY_PATH, mask, &noteTimes) == 0 && ::statx(fd, "", AT_EMPTY_PATH, mask, &fileTimes) == 0) {
        const auto at = [](const statx_timestamp& t) { return std::pair(t.tv_sec, t.tv_nsec); };
        if ((noteTimes.stx_mask & STATX_BTIME) && (fileTimes.stx_mask & STATX_BTIME))
            after = at(fileTimes.stx_btime) >= at(noteTimes.stx_btime);
        else  // a disk that keeps no birth times, some only whole seconds
            after = fileTimes.stx_ctime.tv_sec >= noteTimes.stx_mtime.tv_sec;
    }
    struct stat st {};
    Outcome outcome = Outcome::Left;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
        after) {
        outcome = LockedHere(fd) ? RemoveMade(file, st) : Outcome::InUse;
    }
    ::close(fd);
    return outcome;
}

// The noted file opened as the run opened it (without O_CREAT), then put back by the one put-back
// once it is that very file and no other program holds it; on another disk than the note's it is
// out of reach, and where nothing tells the disks apart (a device number) it counts as changed.
// copyFd: the copy that proves itself, or -1.
Outcome Recover(int noteFd, const RunNote& note, int copyFd) {
    if (!note.made) return RecoverUnmade(note, noteFd);
    const int nofollow = note.kind == RunKind::New ? O_NOFOLLOW : 0;
    int fd = ::open(note.file.c_str(), nofollow | O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // A file the user may write but not read, or one that can only be appended to.
    if (fd < 0 && (errno == EACCES || errno == EPERM))
        fd = ::open(note.file.c_str(), nofollow | O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OutOfReach(note.file, note.disk, errno) ? Outcome::Unreachable : Outcome::Left;
    RunNote now = note;
    struct stat st {};
    Outcome outcome;
    if (!NoteIdentity(fd, now, st))
        outcome = Outcome::Left;
    else if (const DiskMatch disk = CompareDisks(note.disk, now.disk); disk != DiskMatch::Same)
        outcome = disk == DiskMatch::Other ? Outcome::Unreachable : Outcome::Left;
    else if (!S_ISREG(st.st_mode) || now.ino != note.ino || now.born != note.born || now.generation != note.generation)
        outcome = Outcome::Left;
    else if (!LockedHere(fd))
        outcome = Outcome::InUse;
    else
        outcome = PutBackRun(fd, noteFd, note, copyFd, false);
    ::close(fd);
    return outcome;
}

bool Stays(Outcome outcome) {
    return outcome == Outcome::Failed || outcome == Outcome::InUse || outcome == Outcome::Unreachable;
}

// A descriptor closed when it goes out of scope.
struct Held {
    int fd = -1;
    explicit Held(int opened) : fd(opened) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (fd >= 0) ::close(fd);
    }
};

// Keeps the copy open on copyFd where the user finds it (KeepCopy). False when it cannot be: it
// stays in the folder, and the note with it.
bool Keep(int folderFd, const fs::path& folder, const std::string& copy, int copyFd, const fs::path& file, bool beside,
          RecoveredRun& r) {
    r.kept = KeepCopy(folderFd, copy, copyFd, file, beside);
    if (!r.kept.empty()) return true;
    r.kept = folder / copy;
    return false;
}

// The start's part for a note it trusts, open on noteFd: the file put back or left, and the copy
// gone after a put-back from it, kept in the folder while the note stays, else kept where the user
// finds it. False: the note must stay.
bool SettleTrusted(int folderFd, int noteFd, const RunNote& note, const fs::path& folder, const std::string& copy,
                   RecoveredRun& r) {
    r.file = note.file;
    struct stat cs {};
    const Held copyFd(note.kind == RunKind::Overwrite ? OpenOwnCopy(folderFd, copy, cs) : -1);
    const bool own = copyFd.fd >= 0, proven = Proves(copyFd.fd, cs, note.old, note.copySum);
    const bool here = note.host == process::HostName() && note.machine == process::MachineId();
    r.outcome = here ? Recover(noteFd, note, proven ? copyFd.fd : -1) : Outcome::OtherHost;
    if (!here) r.host = note.host;
    if (r.outcome == Outcome::NotTakenOut) r.from = note.base;
    // No copy that can refill the file will come: told once, not at every start.
    if (r.outcome == Outcome::Failed && note.kind == RunKind::Overwrite && !proven) r.outcome = Outcome::Damaged;
    if (Stays(r.outcome)) {
        if (IsThere(folderFd, copy)) r.kept = folder / copy;
        return false;
    }
    if (!own) return true;  // none, or none of the user's (another's file, a link): left alone
    const bool putBack = r.outcome == Outcome::CutBack || r.outcome == Outcome::Removed || r.outcome == Outcome::Restored;
    if (putBack && proven) return ::unlinkat(folderFd, copy.c_str(), 0) == 0 || errno == ENOENT;
    return Keep(folderFd, folder, copy, copyFd.fd, note.file, true, r);
}

// A note the start cannot trust chooses nothing: it is told by its own name, and only its own
// private copy is kept, in the documents folder. False: the note must stay.
bool SettleUntrusted(int folderFd, const std::string& name, const fs::path& folder, const std::string& copy,
                     RecoveredRun& r) {
    r.file = folder / name;
    r.outcome = Outcome::Damaged;
    struct stat cs {};
    const Held copyFd(OpenOwnCopy(folderFd, copy, cs));
    if (copyFd.fd < 0 || !Private(cs)) return true;
    return Keep(folderFd, folder, copy, copyFd.fd, {}, false, r);
}

// A copy no note names holds nothing to put back (its run was killed before its note was in
// place): it goes, when it is the user's own private file and no run holds it.
void RemoveUnnamedCopies(int folderFd) {
    std::set<std::string> named;
    for (const std::string& name : Names(folderFd, kRunNoteSuffix)) named.insert(name.substr(0, name.size() - kRunNoteSuffix.size()));
    for (const std::string& name : Names(folderFd, kRunCopySuffix)) {
        const std::string stem = name.substr(0, name.size() - kRunCopySuffix.size());
        if (named.count(stem) > 0) continue;
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        const RunLock lock = ::fstat(fd, &st) == 0 && Private(st) ? TryRunLock(fd) : RunLock::Held;
        const std::optional<pid_t> pid = ThisMachinesProcess(stem);
        if (lock == RunLock::Taken || (lock == RunLock::None && pid && !process::IsRunning(*pid)))
            ::unlinkat(folderFd, name.c_str(), 0);
        ::close(fd);
    }
}

}  // namespace

std::vector<RecoveredRun> RecoverRuns(const fs::path& folder) {
    std::vector<RecoveredRun> done;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return done;
    // A notes folder that cannot be written now (its disk read-only): no note could be dropped
    // once its file is put back, nor a copy kept; everything waits for a start that can.
    const bool readOnly = ::faccessat(folderFd, ".", W_OK, AT_EACCESS) != 0;
    for (const std::string& name : Names(folderFd, kRunNoteSuffix)) {
        const std::string stem = name.substr(0, name.size() - kRunNoteSuffix.size());
        const std::string copy = stem + std::string(kRunCopySuffix);
        struct stat ls {};
        if (::fstatat(folderFd, name.c_str(), &ls, AT_SYMLINK_NOFOLLOW) != 0) continue;  // its run ended meanwhile
        // Another user's file is never opened, nor what a link names.
        int fd = -1;
        if (Ours(ls)) {
            fd = ::openat(folderFd, name.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && (errno == EACCES || errno == EROFS))
                fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;
        }
        RunLock lock = RunLock::Taken;
        struct stat st {};
        if (fd >= 0) {
            lock = TryRunLock(fd);
            // A run that lives holds it; one whose next note took its name, or that ended, left it.
            struct stat named {};
            if (lock == RunLock::Held || ::fstat(fd, &st) != 0 ||
                ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != st.st_dev ||
                named.st_ino != st.st_ino) {
                ::close(fd);
                continue;
            }
        }
        // On a file system without locks a run of this machine is known by its process alone.
        const std::optional<pid_t> pid = ThisMachinesProcess(stem);
        if (lock == RunLock::None && pid && process::IsRunning(*pid)) {
            if (fd >= 0) ::close(fd);
            continue;
        }
        const std::optional<RunNote> note =
            fd >= 0 && Private(st) ? ReadRunNote(ReadBounded(fd, kRunNoteLimit)) : std::nullopt;
        RecoveredRun r;
        bool drop = false;
        if (readOnly) {
            r.file = note ? note->file : folder / name;
            r.outcome = Outcome::NotesReadOnly;
            if (IsThere(folderFd, copy)) r.kept = folder / copy;
        } else if (note) {
            drop = SettleTrusted(folderFd, fd, *note, folder, copy, r);
        } else {
            drop = SettleUntrusted(folderFd, name, folder, copy, r);
        }
        // Told once: the note goes (a folder in its place too, when it is empty).
        if (drop) ::unlinkat(folderFd, name.c_str(), S_ISDIR(ls.st_mode) ? AT_REMOVEDIR : 0);
        if (fd >= 0) ::close(fd);
        done.push_back(r);
    }
    if (!readOnly) RemoveUnnamedCopies(folderFd);
    ::close(folderFd);
    return done;
}

}  // namespace qv
