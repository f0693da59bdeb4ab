#include "platform/NotedWrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/DiskId.h"
#include "platform/FileOpen.h"
#include "platform/SaveDialog.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

int OpenFolderForSync(const fs::path& folder, int flags) { return FileOpener::Current().Open(folder, flags, 0); }

// Whether an fsync that gave result holds what it was given, or the system has no sync of it to
// give (EINVAL: a file system that cannot sync it): nothing more can be done there.
bool Synced(int result) { return result == 0 || errno == EINVAL; }

// Empties fd (whose reach holds what it has now) and fills it again from copy, whose length and
// checksum are given, noting each write; then reads it back. False when it is not whole again.
bool Refill(int fd, int noteFd, Reach& reach, int copy, off_t copyLength, const std::string& copySum) {
    if (!WriteReach(noteFd, 0, reach.length, RunSum::Empty(), reach.hex, {}, reach.changed)) return false;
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

// At most bytes bytes of text, whole characters (UTF-8) from its start.
std::string CutToBytes(const std::string& text, std::size_t bytes) {
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (at + size > bytes || at + size > text.size()) break;
        at += size;
    }
    return text.substr(0, at);
}

// The kept name of a copy of file's old contents in folder: "<name>（出力前の内容<n>）<ext>", its
// name (and, where that is not enough, its extension) cut to the longest name the system takes.
fs::path KeptName(const fs::path& folder, const fs::path& file, int n) {
    const fs::path base = file.filename().empty() ? fs::path("output") : file.filename();
    const std::string mark = "（出力前の内容" + (n == 1 ? std::string() : std::to_string(n)) + "）";
    std::string extension = base.extension().string();
    if (mark.size() + extension.size() > NAME_MAX) extension = CutToBytes(extension, NAME_MAX - mark.size());
    return folder / (CutToBytes(base.stem().string(), NAME_MAX - mark.size() - extension.size()) + mark + extension);
}

std::string RecordName(const std::string& name) {
    return name.substr(0, name.size() - std::min(name.size(), kRunCopySuffix.size())) + std::string(kRunKeptSuffix);
}

// Records, whole or not at all, that the copy name of the folder open on folderFd goes to kept.
void Record(int folderFd, const std::string& name, const fs::path& kept) {
    const std::string record = RecordName(name), temp = tempfiles::Beside(record).string();
    const UniqueFd fd(::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Valid() && WriteAll(fd.Get(), kept.string()) && ::fdatasync(fd.Get()) == 0 &&
        ::renameat(folderFd, temp.c_str(), folderFd, record.c_str()) == 0)
        return;
    if (fd.Valid()) ::unlinkat(folderFd, temp.c_str(), 0);
}

// Whether kept holds exactly the bytes of the file open on copyFd.
bool HoldsTheSame(const fs::path& kept, int copyFd) {
    struct stat ks {}, cs {};
    const UniqueFd fd = OpenOwnFile(AT_FDCWD, kept, ks);
    std::string keptSum, copySum;
    return fd.Valid() && ::fstat(copyFd, &cs) == 0 && ks.st_size == cs.st_size && SumOf(fd.Get(), 0, ks.st_size, keptSum) &&
           SumOf(copyFd, 0, cs.st_size, copySum) && keptSum == copySum;
}

// Copies the file open on from into folder under a temporary name, synced and read back whole,
// then gives it the first kept name free there, each noted (note) before it is taken. The kept
// path, or empty (nothing is left).
fs::path CopyInto(int from, const fs::path& folder, const fs::path& file, const std::function<void(const fs::path&)>& note) {
    // A kill before the name is given leaves a temporary: the next start that keeps a copy here
    // removes it first.
    tempfiles::RemoveStale(folder, 0);
    const fs::path temp = tempfiles::Beside(KeptName(folder, file, 1));
    bool whole;
    {
        const UniqueFd to(tempfiles::CreateNew(temp, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!to.Valid()) return {};
        whole = CopyWhole(from, to.Get()).whole;
    }
    for (int n = 1; whole && n < 100; ++n) {
        const fs::path kept = KeptName(folder, file, n);
        note(kept);
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
            (void)tempfiles::SyncFolder(folder, OpenFolderForSync);
            return kept;
        }
        if (errno != EEXIST) break;
    }
    ::unlink(temp.c_str());
    return {};
}

}  // namespace

bool WriteReach(int noteFd, off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                const std::vector<std::string>& between, const std::string& changed) {
    if (noteFd < 0) return true;
    const std::string line = RunReachBlock(low, high, lowSum, highSum, between, changed);
    return ::pwrite(noteFd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

bool NoteFirstChange(int fd, int noteFd, Reach& reach) {
    struct stat st {};
    if (noteFd < 0 || !reach.changed.empty()) return true;
    if (::fstat(fd, &st) != 0) return false;
    reach.changed = RunChangeTime(st.st_ctim);
    return WriteReach(noteFd, reach.length, reach.length, reach.hex, reach.hex, {}, reach.changed);
}

std::string MarkChange(int fd, std::string* before, bool again) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    const std::string was = RunChangeTime(st.st_ctim);
    if (before) *before = was;
    std::string now = was;
    for (int attempt = 0; attempt < (again ? 40 : 1) && now == was; ++attempt) {
        if (attempt > 0) ::usleep(100 * 1000);
        const bool marked = ::futimens(fd, nullptr) == 0;
        // Synced, so that a disk that stops from here on (a power cut, a read-only turn) keeps it:
        // else the run's own file, as the disk kept it, would pass for a copy of it from before the run.
        if (marked && !Synced(::fsync(fd))) return {};
        if (::fstat(fd, &st) != 0) return {};
        now = RunChangeTime(st.st_ctim);
        if (!marked) break;
    }
    return now;
}

UniqueFd PutNote(int folderFd, const std::string& name, const std::string& text) {
    std::string temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 8 && !fd.Valid(); ++attempt) {
        temp = tempfiles::Beside(name).string();
        fd.Reset(::openat(folderFd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.Valid() && errno != EEXIST) break;
    }
    if (!fd.Valid()) return fd;
    const bool locked = LockedHere(fd.Get());
    bool named = false;
    // The note and its name reach the disk before the file changes: a disk that stops before its
    // name does would hold the note under its temporary name alone, which no start obeys.
    if (!locked || ::fchmod(fd.Get(), 0600) != 0 || !WriteAll(fd.Get(), text) || ::fdatasync(fd.Get()) != 0 ||
        !(named = ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) == 0) || !Synced(::fsync(folderFd))) {
        const int error = locked ? errno : EBUSY;
        fd.Reset();
        ::unlinkat(folderFd, named ? name.c_str() : temp.c_str(), 0);
        errno = error;
    }
    return fd;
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
        // The reach of the run's first write is on the note's disk before the file first changes.
        const bool first = noteFd >= 0 && reach.hex == RunSum::Empty();
        if (!WriteReach(noteFd, reach.length, reach.length + static_cast<off_t>(size), reach.hex, after, between,
                        reach.changed) ||
            (first && ::fdatasync(noteFd) != 0)) {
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
        if (!NoteFirstChange(fd, noteFd, reach)) return false;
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

CheckedCopy CopyWhole(int from, int to) {
    CheckedCopy out;
    RunSum sum;
    bool written = true;
    errno = 0;
    const bool read = ::lseek(from, 0, SEEK_SET) == 0 && ReadChunks(from, [&](std::string_view chunk) {
                          sum.Add(chunk);
                          out.size += static_cast<off_t>(chunk.size());
                          return written = WriteAll(to, chunk);
                      });
    out.error = errno;
    const bool synced = read && written && ::fsync(to) == 0;
    if (!synced && (read || !written)) out.error = errno;
    out.full = (!written || (read && !synced)) &&
               (out.error == ENOSPC || out.error == EDQUOT || out.error == EFBIG || out.error == 0);
    out.sum = sum.Hex();
    std::string back;
    struct stat st {};
    out.whole = synced && ::fstat(to, &st) == 0 && st.st_size == out.size && SumOf(to, 0, out.size, back) &&
                back == out.sum;
    return out;
}

bool NoteIdentity(int fd, RunNote& note, struct stat& st) {
    if (::fstat(fd, &st) != 0) return false;
    note.made = true;
    note.disk = DiskIdOf(fd);
    note.diskBorn = DiskBornOf(fd);
    note.ino = static_cast<unsigned long long>(st.st_ino);
    note.place = InodesLast(fd) ? std::string() : PlaceOnDisk(fd);
    note.born = note.generation = "-";
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        note.born = std::to_string(static_cast<long long>(sx.stx_btime.tv_sec)) + "." + std::to_string(sx.stx_btime.tv_nsec);
    long generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) note.generation = std::to_string(static_cast<unsigned int>(generation));
    return !note.disk.empty();
}

RunLock TryRunLock(int fd) {
    struct flock lock {};
    lock.l_type = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return RunLock::Taken;
    return errno == EAGAIN || errno == EACCES ? RunLock::Held : RunLock::None;
}

fs::path KeepCopy(int folderFd, const std::string& name, int copyFd, const fs::path& file, bool beside) {
    struct stat held {}, named {};
    const bool same = ::fstat(copyFd, &held) == 0 && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    // Copied whole by a process killed before it could drop the copy here: kept there, once.
    if (const fs::path earlier = KeptRecord(folderFd, name); !earlier.empty() && HoldsTheSame(earlier, copyFd)) {
        if (same) ::unlinkat(folderFd, name.c_str(), 0);
        return earlier;
    }
    const auto note = [&](const fs::path& kept) { Record(folderFd, name, kept); };
    std::vector<fs::path> folders;
    if (beside && !file.empty()) folders.push_back(file.parent_path());
    folders.push_back(UserFileFolder());
    for (const fs::path& folder : folders) {
        int error = same ? 0 : EXDEV;
        for (int n = 1; error == 0 && n < 100; ++n) {
            const fs::path kept = KeptName(folder, file, n);
            note(kept);
            if (::renameat2(folderFd, name.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
                (void)tempfiles::SyncFolder(folder, OpenFolderForSync);
                return kept;
            }
            if (errno != EEXIST) error = errno;
        }
        // On another file system, or with its name another file's now: the copy is copied whole,
        // and only then goes (another file under its name stays).
        if (error != EXDEV) continue;
        const fs::path copied = CopyInto(copyFd, folder, file, note);
        if (copied.empty()) continue;
        if (same) ::unlinkat(folderFd, name.c_str(), 0);
        return copied;
    }
    return {};
}

UniqueFd OpenOwnFile(int folderFd, const fs::path& name, struct stat& st) {
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    UniqueFd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Valid() && (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) fd.Reset();
    return fd;
}

fs::path KeptRecord(int folderFd, const std::string& name) {
    // Judged by what was opened, not by its name again.
    struct stat st {};
    const UniqueFd fd = OpenOwnFile(folderFd, RecordName(name), st);
    if (!fd.Valid() || (st.st_mode & 07777) != 0600 || st.st_nlink != 1 || st.st_size > PATH_MAX) return {};
    std::string text;
    if (!ReadChunks(fd.Get(), [&](std::string_view chunk) {
            text.append(chunk);
            return text.size() <= PATH_MAX;
        }))
        return {};
    const fs::path kept = text;
    struct stat ks {};
    if (text.size() > PATH_MAX || text.find('\0') != std::string::npos || !kept.is_absolute() ||
        ::lstat(kept.c_str(), &ks) != 0)
        return {};
    return kept;
}

void ForgetKept(int folderFd, const std::string& name) { ::unlinkat(folderFd, RecordName(name).c_str(), 0); }

fs::path MadeThrough(const fs::path& name) {
    fs::path at = name;
    std::error_code ec;
    // No more links than the system follows.
    for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++links) {
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at;
}

PutBack RemoveMade(const fs::path& name, const struct stat& st) {
    struct stat ls {};
    if (::lstat(name.c_str(), &ls) == 0 && ls.st_dev == st.st_dev && ls.st_ino == st.st_ino && ::unlink(name.c_str()) != 0)
        return PutBack::Failed;
    return PutBack::Removed;
}

PutBack PutBackRun(int fd, int noteFd, const RunNote& note, int copyFd, bool live) {
    if (note.kind == RunKind::Companion) return PutBack::Removed;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return PutBack::Failed;
    const off_t length = st.st_size;
    if (note.kind == RunKind::Append && length == note.base) return PutBack::CutBack;  // none of the run's bytes there
    // Only the run's own bytes go: the file must hold, after where the run began, exactly what the
    // run wrote. Another writer's bytes (a ">>" during the run or after it) are never cut with it.
    const std::optional<std::string> noted = NotedSum(note, length);
    if (!noted || length < note.base) return PutBack::Left;
    const bool readable = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
    const UniqueFd reopened(readable ? -1 : ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
    const int reader = readable ? fd : reopened.Get();
    std::string sum;
    bool own;
    if (reader >= 0) {
        own = SumOf(reader, note.base, length, sum) && sum == *noted;
    } else if (live) {
        own = true;  // the run holds the lock and knows what it wrote: the length alone tells
    } else {
        return PutBack::NotTakenOut;  // a file the user may write, not read: whose bytes follow is unknown
    }
    if (!own) return PutBack::Left;
    switch (note.kind) {
        case RunKind::Companion: return PutBack::Removed;
        case RunKind::Append:
            if (::ftruncate(fd, note.old) == 0 && ::fsync(fd) == 0) return PutBack::CutBack;
            return errno == EPERM ? PutBack::NotTakenOut : PutBack::Failed;  // an append-only file
        case RunKind::New: return RemoveMade(note.file, st);
        case RunKind::Overwrite: {
            if (length == note.old && sum == note.copySum) return PutBack::Restored;  // not emptied, or refilled
            Reach reach;
            reach.length = length;
            reach.hex = sum;
            reach.changed = note.changed;
            return copyFd >= 0 && Refill(fd, noteFd, reach, copyFd, note.old, note.copySum) ? PutBack::Restored
                                                                                            : PutBack::Failed;
        }
    }
    return PutBack::Failed;
}

}  // namespace qv
