#include "platform/RunRepair.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/FileOpen.h"
#include "platform/SaveDialog.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {

namespace fs = std::filesystem;
using Outcome = RecoveredRun::Outcome;

namespace {


bool EndsWith(std::string_view name, std::string_view suffix) {
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix && name.front() != '.';
}

int OpenFolderForSync(const fs::path& folder, int flags) { return FileOpener::Current().Open(folder, flags, 0); }

// The user's own private file (a note or a copy): a regular file of one name, 0600, ours.
bool Private(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600 && st.st_nlink == 1;
}

enum class Lock { Taken, Held, None };

// Whether a run holds fd's file locked; when not, this process holds it from here on.
Lock TryLock(int fd) {
    struct flock lock {};
    lock.l_type = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Lock::Taken;
    return errno == EAGAIN || errno == EACCES ? Lock::Held : Lock::None;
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

// The copy a note names, checked to be the very file its run made and read back: the user's
// own, in the notes folder, of the noted identity, length and checksum. Its descriptor, or -1.
int OpenCopy(int folderFd, const RunNote& note) {
    if (note.copy.empty()) return -1;
    const int fd = ::openat(folderFd, note.copy.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    std::string sum;
    if (::fstat(fd, &st) != 0 || !Private(st) || static_cast<unsigned long long>(st.st_dev) != note.copyDev ||
        static_cast<unsigned long long>(st.st_ino) != note.copyIno || st.st_size != note.old ||
        !SumOf(fd, 0, st.st_size, sum) || sum != note.copySum) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsRegularIn(int folderFd, const std::string& name) {
    struct stat st {};
    return !name.empty() && ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Empties fd (whose reach holds what it has now) and fills it again from copy, whose length and
// checksum are given, noting each write; then reads it back. False when it is not whole again.
bool Refill(int fd, int noteFd, Reach& reach, int copy, off_t copyLength, const std::string& copySum) {
    if (!WriteReach(noteFd, 0, reach.length, RunSum::Empty(), reach.hex)) return false;
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
    reach.Restart(0);
    if (::lseek(copy, 0, SEEK_SET) != 0) return false;
    bool written = true;
    const bool read = ReadChunks(copy, [&](std::string_view chunk) { return written = WritePieces(fd, noteFd, reach, chunk); });
    std::string back;
    struct stat st {};
    return read && written && reach.length == copyLength && reach.hex == copySum && ::fsync(fd) == 0 &&
           ::fstat(fd, &st) == 0 && st.st_size == copyLength && SumOf(fd, 0, copyLength, back) && back == copySum;
}

// Whether an open of the noted file failed because its disk or folder is not within reach now (a
// stick pulled out, a share not mounted yet, a disk read-only), rather than because it went.
bool OutOfReach(const RunNote& note, int error) {
    switch (error) {
        case EROFS: case EIO: case ENODEV: case ENXIO: case ENOTCONN: case ESTALE: case ETIMEDOUT:
        case EHOSTDOWN: case EHOSTUNREACH: case ENOMEDIUM:
            return true;
        case ENOENT: case ENOTDIR: {
            // Its folder gone, or another disk where its folder was (the mount point of a disk away).
            struct stat st {};
            return ::stat(note.file.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                   (note.made && static_cast<unsigned long long>(st.st_dev) != note.dev);
        }
        default: return false;
    }
}

bool NamedThroughLink(const fs::path& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A new file noted before it was made: removed only when it is the empty regular file of the user
// that came into being after the note (by birth times where both have one, else by the second its
// inode last changed), and no other program holds it.
Outcome RecoverUnmade(const RunNote& note, int noteFd) {
    std::error_code ec;
    fs::path file = note.file;
    if (NamedThroughLink(file)) {
        file = fs::canonical(note.file, ec);
        if (ec) return Outcome::Removed;  // nothing was made through the link
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Outcome::Removed : OutOfReach(note, errno) ? Outcome::Unreachable : Outcome::Left;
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
        if (!LockedHere(fd)) outcome = Outcome::InUse;
        else outcome = ::unlink(file.c_str()) == 0 ? Outcome::Removed : Outcome::Failed;
    }
    ::close(fd);
    return outcome;
}

// The next start's part: the noted file opened as the run opened it (without O_CREAT), then put
// back by the one put-back once it is that very file and no other program holds it.
Outcome Recover(int folderFd, int noteFd, const RunNote& note) {
    if (!note.made) return RecoverUnmade(note, noteFd);
    const int nofollow = note.kind == RunKind::New ? O_NOFOLLOW : 0;
    int fd = ::open(note.file.c_str(), nofollow | O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // A file the user may write but not read, or one that can only be appended to.
    if (fd < 0 && (errno == EACCES || errno == EPERM))
        fd = ::open(note.file.c_str(), nofollow | O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OutOfReach(note, errno) ? Outcome::Unreachable : Outcome::Left;
    RunNote now = note;
    struct stat st {};
    Outcome outcome;
    if (!NoteIdentity(fd, now, st) || !S_ISREG(st.st_mode) || now.dev != note.dev || now.ino != note.ino ||
        now.born != note.born || now.generation != note.generation)
        outcome = Outcome::Left;
    else if (!LockedHere(fd))
        outcome = Outcome::InUse;
    else
        outcome = PutBackRun(fd, noteFd, note, folderFd, false);
    ::close(fd);
    return outcome;
}

// What the start does with a copy once its note's run is settled: gone after a put-back, kept in
// the folder while the note stays, else moved where the user finds it. False: the note must stay
// for it.
bool SettleCopy(int folderFd, const fs::path& folder, const std::string& name, const RunNote* note, bool putBack,
                bool noteStays, const fs::path& beside, RecoveredRun& r) {
    if (!IsRegularIn(folderFd, name)) return true;
    if (noteStays) {
        r.kept = folder / name;
        return true;
    }
    if (putBack && note) {
        const int fd = OpenCopy(folderFd, *note);
        if (fd >= 0) {
            ::close(fd);
            ::unlinkat(folderFd, name.c_str(), 0);
            return true;
        }
    }
    r.kept = KeepCopy(folderFd, name, beside);
    if (!r.kept.empty()) return true;
    r.kept = folder / name;
    return false;
}

// The copies a note's text may name: by its own name, and as it says.
std::vector<std::string> CopiesNamed(const std::string& noteName, std::string_view text) {
    std::vector<std::string> names{noteName.substr(0, noteName.size() - kRunNoteSuffix.size()) + std::string(kRunCopySuffix)};
    std::string said = RunNoteValue(text, "copy");
    said = said.substr(said.rfind('/') + 1);
    if (!said.empty() && said != "." && said != ".." && said != names[0]) names.push_back(said);
    return names;
}

}  // namespace

bool WriteReach(int noteFd, off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                const std::vector<std::string>& between) {
    if (noteFd < 0) return true;
    const std::string line = RunReachBlock(low, high, lowSum, highSum, between);
    return ::pwrite(noteFd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

bool WritePieces(int fd, int noteFd, Reach& reach, std::string_view bytes) {
    std::vector<std::string> between;
    while (!bytes.empty()) {
        // Unnoted, a kill leaves nothing to put back: the bytes go in one write.
        const off_t end = reach.length / kRunPage * kRunPage + kRunWritePages * kRunPage;
        const std::size_t size =
            noteFd < 0 ? bytes.size() : std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(end - reach.length));
        const std::string_view piece = bytes.substr(0, size);
        const RunSum before = reach.sum;
        between.clear();
        if (noteFd < 0) {
            reach.sum.Add(piece);
        } else {
            // The checksum at each page boundary the write crosses.
            std::size_t at = 0;
            for (off_t boundary = reach.length / kRunPage * kRunPage + kRunPage;
                 boundary < reach.length + static_cast<off_t>(size); boundary += kRunPage) {
                const std::size_t upTo = static_cast<std::size_t>(boundary - reach.length);
                reach.sum.Add(piece.substr(at, upTo - at));
                between.push_back(reach.sum.Hex());
                at = upTo;
            }
            reach.sum.Add(piece.substr(at));
        }
        const std::string after = reach.sum.Hex();
        if (!WriteReach(noteFd, reach.length, reach.length + static_cast<off_t>(size), reach.hex, after, between)) {
            reach.sum = before;
            return false;
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, piece.data() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done < size) {
            const int error = errno;
            reach.sum = before;
            reach.sum.Add(piece.substr(0, done));
            reach.length += static_cast<off_t>(done);
            reach.hex = reach.sum.Hex();
            errno = done == 0 && error == 0 ? ENOSPC : error;
            return false;
        }
        reach.length += static_cast<off_t>(size);
        reach.hex = after;
        bytes.remove_prefix(size);
    }
    return true;
}

bool SumOf(int fd, off_t from, off_t to, std::string& hex) {
    RunSum sum;
    char buffer[65536];
    for (off_t at = from; at < to;) {
        const ssize_t n = ::pread(fd, buffer, static_cast<std::size_t>(std::min<off_t>(to - at, sizeof buffer)), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sum.Add(std::string_view(buffer, static_cast<std::size_t>(n)));
        at += n;
    }
    hex = sum.Hex();
    return true;
}

bool NoteIdentity(int fd, RunNote& note, struct stat& st) {
    if (::fstat(fd, &st) != 0) return false;
    note.made = true;
    note.dev = static_cast<unsigned long long>(st.st_dev);
    note.ino = static_cast<unsigned long long>(st.st_ino);
    note.born = note.generation = "-";
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        note.born = std::to_string(static_cast<long long>(sx.stx_btime.tv_sec)) + "." + std::to_string(sx.stx_btime.tv_nsec);
    long generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) note.generation = std::to_string(static_cast<unsigned int>(generation));
    return true;
}

bool LockedHere(int fd) { return TryLock(fd) != Lock::Held; }

fs::path KeepCopy(int folderFd, const std::string& name, const fs::path& file) {
    const fs::path base = file.filename().empty() ? fs::path("output") : file.filename();
    std::vector<fs::path> folders;
    if (!file.empty()) folders.push_back(file.parent_path());
    folders.push_back(UserFileFolder());
    for (const fs::path& folder : folders) {
        for (int n = 1; n < 100; ++n) {
            const std::string number = n == 1 ? "" : std::to_string(n);
            const fs::path kept =
                folder / (base.stem().string() + "（出力前の内容" + number + "）" + base.extension().string());
            if (::renameat2(folderFd, name.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
                (void)tempfiles::SyncFolder(folder, OpenFolderForSync);
                return kept;
            }
            if (errno == EEXIST) continue;
            if (errno != EXDEV) break;
            // Another file system: copied, read back, and only then the private one goes.
            const int from = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (from < 0) return {};
            const int to = tempfiles::CreateNew(kept, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (to < 0) {
                ::close(from);
                if (errno == EEXIST) continue;
                break;
            }
            RunSum sum;
            off_t size = 0;
            bool written = true;
            const bool read = ReadChunks(from, [&](std::string_view chunk) {
                sum.Add(chunk);
                size += static_cast<off_t>(chunk.size());
                return written = WriteAll(to, chunk);
            });
            std::string back;
            const bool whole = read && written && ::fsync(to) == 0 && SumOf(to, 0, size, back) && back == sum.Hex();
            ::close(from);
            ::close(to);
            if (whole) {
                ::unlinkat(folderFd, name.c_str(), 0);
                return kept;
            }
            ::unlink(kept.c_str());
            break;
        }
    }
    return {};
}

Outcome PutBackRun(int fd, int noteFd, const RunNote& note, int folderFd, bool live) {
    if (note.kind == RunKind::Companion) return Outcome::Removed;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Outcome::Failed;
    const off_t length = st.st_size;
    if (note.kind == RunKind::Append && length == note.base) return Outcome::CutBack;  // none of the run's bytes there
    // Only the run's own bytes go: the file must hold, after where the run began, exactly what the
    // run wrote. Another writer's bytes (a ">>" during the run or after it) are never cut with it.
    const std::optional<std::string> noted = NotedSum(note, length);
    if (!noted || length < note.base) return Outcome::Left;
    const int reader = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR
                           ? fd
                           : ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    std::string sum;
    bool own;
    if (reader >= 0) {
        own = SumOf(reader, note.base, length, sum) && sum == *noted;
        if (reader != fd) ::close(reader);
    } else if (live) {
        own = true;  // the run holds the lock and knows what it wrote: the length alone tells
    } else {
        return Outcome::NotTakenOut;  // a file the user may write, not read: whose bytes follow is unknown
    }
    if (!own) return Outcome::Left;
    switch (note.kind) {
        case RunKind::Companion: return Outcome::Removed;
        case RunKind::Append:
            if (::ftruncate(fd, note.old) == 0 && ::fsync(fd) == 0) return Outcome::CutBack;
            return errno == EPERM ? Outcome::NotTakenOut : Outcome::Failed;  // an append-only file
        case RunKind::New: {
            struct stat ls {};
            if (::lstat(note.file.c_str(), &ls) == 0 && static_cast<unsigned long long>(ls.st_dev) == note.dev &&
                static_cast<unsigned long long>(ls.st_ino) == note.ino && ::unlink(note.file.c_str()) != 0)
                return Outcome::Failed;
            return Outcome::Removed;
        }
        case RunKind::Overwrite: {
            if (length == note.old && sum == note.copySum) return Outcome::Restored;  // not emptied, or refilled
            const int copy = OpenCopy(folderFd, note);
            Reach reach;
            reach.length = length;
            reach.hex = sum;
            const bool refilled = copy >= 0 && Refill(fd, noteFd, reach, copy, note.old, note.copySum);
            if (copy >= 0) ::close(copy);
            return refilled ? Outcome::Restored : Outcome::Failed;
        }
    }
    return Outcome::Failed;
}

std::vector<RecoveredRun> RecoverRuns(const fs::path& folder) {
    std::vector<RecoveredRun> done;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return done;
    const auto list = [&](std::string_view suffix) {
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
    };
    for (const std::string& name : list(kRunNoteSuffix)) {
        int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;  // its run ended meanwhile
            // Another user's, say: told, and left with its copy.
            RecoveredRun r{folder / name, Outcome::Damaged, {}, {}, 0};
            for (const std::string& copy : CopiesNamed(name, {}))
                if (IsRegularIn(folderFd, copy)) r.kept = folder / copy;
            done.push_back(r);
            continue;
        }
        const Lock lock = TryLock(fd);
        struct stat st {}, named {};
        // A run that lives holds it; one whose next note took its name, or that ended, left it.
        if (lock == Lock::Held || ::fstat(fd, &st) != 0 ||
            ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != st.st_dev ||
            named.st_ino != st.st_ino) {
            ::close(fd);
            continue;
        }
        const std::string text = ReadBounded(fd, kRunNoteLimit);
        const std::optional<RunNote> note = Private(st) ? ReadRunNote(text) : std::nullopt;
        // On a file system without locks a run of this machine is known by its process alone.
        if (lock == Lock::None) {
            const std::string host = note ? note->host : RunNoteValue(text, "host");
            const std::string number = note ? std::to_string(note->pid) : RunNoteValue(text, "pid");
            const pid_t pid = static_cast<pid_t>(std::atoi(number.c_str()));
            if (host == tempfiles::HostTag() && pid > 0 && tempfiles::ProcessRuns(pid)) {
                ::close(fd);
                continue;
            }
        }
        RecoveredRun r;
        bool putBack = false, noteStays = false;
        fs::path beside;  // where a copy goes that the user is to find (empty: the documents folder)
        if (!note) {
            // Not a note this program wrote whole: nothing is done to the file it may name, and the
            // user hears of it; a copy of its run goes where he finds it.
            const fs::path file = RunNoteValue(text, "file");
            if (file.is_absolute()) beside = file;
            r = {file.is_absolute() ? file : folder / name, Outcome::Damaged, {}, {}, 0};
        } else {
            beside = note->file;
            const bool here = note->host == tempfiles::HostTag();
            r = {note->file, here ? Recover(folderFd, fd, *note) : Outcome::OtherHost, {}, here ? std::string() : note->host, 0};
            if (r.outcome == Outcome::NotTakenOut) r.from = note->base;
            putBack = r.outcome == Outcome::CutBack || r.outcome == Outcome::Removed || r.outcome == Outcome::Restored;
            noteStays = r.outcome == Outcome::Failed || r.outcome == Outcome::InUse || r.outcome == Outcome::Unreachable;
        }
        for (const std::string& copy : CopiesNamed(name, text))
            if (!SettleCopy(folderFd, folder, copy, note ? &*note : nullptr, putBack, noteStays, beside, r)) noteStays = true;
        if (!noteStays) ::unlinkat(folderFd, name.c_str(), 0);
        ::close(fd);
        done.push_back(r);
    }
    // A copy no note names holds nothing to put back (its run was killed before its note was in
    // place): it goes, unless its run lives and holds it, or it is not the user's.
    std::set<std::string> named;
    for (const std::string& name : list(kRunNoteSuffix)) {
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        const std::string text = fd >= 0 ? ReadBounded(fd, kRunNoteLimit) : std::string();
        if (fd >= 0) ::close(fd);
        for (const std::string& copy : CopiesNamed(name, text)) named.insert(copy);
    }
    for (const std::string& name : list(kRunCopySuffix)) {
        if (named.count(name) > 0) continue;
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        const bool mine = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        const Lock lock = mine ? TryLock(fd) : Lock::Held;
        bool gone = lock == Lock::Taken;
        if (lock == Lock::None) {
            // "<host>-<pid>-<unique>.old"
            const std::string own = tempfiles::HostTag() + "-";
            const pid_t pid = name.compare(0, own.size(), own) == 0 ? std::atoi(name.c_str() + own.size()) : 0;
            gone = pid > 0 && !tempfiles::ProcessRuns(pid);
        }
        if (gone) ::unlinkat(folderFd, name.c_str(), 0);
        ::close(fd);
    }
    ::close(folderFd);
    return done;
}

}  // namespace qv
