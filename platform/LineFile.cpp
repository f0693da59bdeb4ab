#include "platform/LineFile.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/DiskId.h"
#include "platform/FileOpen.h"
#include "platform/Folders.h"
#include "platform/process/ProcessFacts.h"
#include "platform/process/ProcessName.h"
#include "platform/tempfiles/FdIo.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = 256 * 1024;

int OpenThroughSeam(const fs::path& file, int flags, mode_t mode = 0) { return FileOpener::Current().Open(file, flags, mode); }
int OpenFolder(const fs::path& folder, int flags) { return OpenThroughSeam(folder, flags); }
const tempfiles::Opener& Seam() {
    static const tempfiles::Opener open = [](const fs::path& file, int flags, mode_t mode) {
        return OpenThroughSeam(file, flags, mode);
    };
    return open;
}

// ----- the files this process writes --------------------------------------------------------------

std::mutex gClaimsMutex;
std::set<std::pair<dev_t, ino_t>>& Claims() {
    static std::set<std::pair<dev_t, ino_t>> claims;
    return claims;
}

bool Claim(dev_t dev, ino_t ino) {
    const std::lock_guard lock(gClaimsMutex);
    return Claims().emplace(dev, ino).second;
}

void Unclaim(dev_t dev, ino_t ino) {
    const std::lock_guard lock(gClaimsMutex);
    Claims().erase({dev, ino});
}

// ----- run notes --------------------------------------------------------------------------------------

std::mutex gNotesMutex;
fs::path& NotesFolder() {
    static fs::path folder;
    return folder;
}

fs::path CurrentNotesFolder() {
    const std::lock_guard lock(gNotesMutex);
    return NotesFolder();
}

// A stem for a note and its copy of this process, neither taken yet in the folder open on folderFd:
// a fresh name of the process (process::FreshProcessName), so that a copy made before its note is
// known by the process it is of.
std::string FreshStem(int folderFd) {
    for (;;) {
        const std::string stem = process::FreshProcessName();
        struct stat st {};
        if (::fstatat(folderFd, (stem + std::string(kRunNoteSuffix)).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            ::fstatat(folderFd, (stem + std::string(kRunCopySuffix)).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return stem;
    }
}

// The extended attributes of fd (and so its access lists), by name.
std::optional<std::set<std::string>> AttributeNames(int fd) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional<std::set<std::string>>(std::set<std::string>{}) : std::nullopt;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got < 0) return std::nullopt;
    std::set<std::string> out;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const std::size_t end = names.find('\0', at);
        if (end == std::string::npos) break;
        if (end > at) out.insert(names.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Gives to every extended attribute of from; true when to has those and no others afterwards.
bool CopyAttributes(int from, int to) {
    const auto names = AttributeNames(from);
    if (!names) return false;
    for (const std::string& name : *names) {
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
    }
    return AttributeNames(to) == names;
}

bool IsLink(const fs::path& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file fd is open on, as the kernel names it: for a file made through a link.
fs::path OpenedFile(int fd, const fs::path& fallback) {
    std::error_code ec;
    fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec || !file.is_absolute() ? fallback : file;
}

}  // namespace

TLineFile::~TLineFile() {
    if (IsOpen()) Abandon();
}

fs::path TLineFile::SetRunNotes(fs::path folder) {
    const std::lock_guard lock(gNotesMutex);
    return std::exchange(NotesFolder(), std::move(folder));
}

folders::FolderCheck TLineFile::MakeRunNotes(const fs::path& folder, UniqueFd* held) {
    return folders::OwnFolder(folder, 1, folders::kMakeMissing | folders::kMakePrivate, held);
}

bool TLineFile::Open(const fs::path& file, Mode mode) {
    if (IsOpen()) Abandon();
    Close();
    r_ = Run{};
    r_.file = file;
    // Absolute, so that a note names it whatever the folder the next start runs in; a link is
    // never resolved here: the kernel follows it as it follows the shell's.
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    const fs::path name = ec ? file : absolute;
    return mode == Mode::Append ? OpenAppend(name) : OpenCreate(name);
}

bool TLineFile::NotePending(const fs::path& name) {
    // Noted whole before the file is made: a kill right after making it leaves it where the next
    // start looks, and the start removes the empty file that came after the note on its folder's disk.
    r_.note.kind = RunKind::New;
    r_.note.made = false;
    r_.note.file = name;
    if (WriteNote()) return true;
    const int error = errno;
    DropRun();
    errno = error;
    return false;
}

bool TLineFile::OpenAppend(const fs::path& name) {
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    // An existing file is opened without O_CREAT: a desktop's protected_regular refuses O_CREAT on
    // another user's file in a sticky folder. A file made meanwhile is opened at the next round.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = OpenThroughSeam(name, flags);
        if (fd >= 0) return Take(fd) && BeginInPlace(RunKind::Append, name);
        if (errno != ENOENT) return false;
        if (!NotePending(name)) return false;
        fd = tempfiles::CreateNew(name, flags, 0666, Seam());
        if (fd >= 0) return Take(fd) && BeginInPlace(RunKind::New, name);
        const int error = errno;
        DropRun();
        errno = error;
        if (errno != EEXIST) return false;
        if (IsLink(name)) {
            // A link to a missing file: the file it names is made through it, as the shell makes it.
            if (!NotePending(name)) return false;
            fd = OpenThroughSeam(name, flags | O_CREAT, 0666);
            if (fd < 0) {
                const int failure = errno;
                DropRun();
                errno = failure;
                return false;
            }
            if (!Take(fd)) return false;
            return BeginInPlace(r_.note.old == 0 ? RunKind::New : RunKind::Append, OpenedFile(r_.fd.Get(), name));
        }
    }
    errno = EEXIST;
    return false;
}

bool TLineFile::OpenCreate(const fs::path& name) {
    struct stat ls {};
    if (::lstat(name.c_str(), &ls) != 0) {
        if (errno != ENOENT) return false;
        // Nothing there: the new file is written beside its name and put in place whole. Its folder
        // is noted before the companion exists: a kill from here on leaves it where the next start looks.
        r_.folderNote = tempfiles::NoteDestination(name.parent_path(), 0);
        const int fd = tempfiles::CreateDocumentBeside(name, r_.temp, Seam());
        if (fd < 0) {
            r_.folderNote.reset();
            return false;
        }
        r_.fd.Reset(fd);
        r_.target = name;
        r_.note.kind = RunKind::Companion;
        return true;
    }
    int fd = OpenThroughSeam(name, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && S_ISLNK(ls.st_mode)) {
        // A link to a missing file: made through the link, as the shell makes it.
        if (!NotePending(name)) return false;
        fd = OpenThroughSeam(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            DropRun();
            errno = error;
            return false;
        }
        if (!Take(fd)) return false;
        if (r_.note.old != 0) {  // made by someone else meanwhile
            DropRun();
            Close();
            errno = EEXIST;
            return false;
        }
        return BeginInPlace(RunKind::New, OpenedFile(r_.fd.Get(), name));
    }
    // A file the user may write but not read: only a companion can take its place.
    if (fd < 0 && errno == EACCES && !S_ISLNK(ls.st_mode)) fd = OpenThroughSeam(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!Take(fd)) return false;
    struct stat st {};
    if (::fstat(r_.fd.Get(), &st) != 0) {
        Close();
        return false;
    }
    if (S_ISREG(ls.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 && OpenCompanion(name, st)) return true;
    if ((::fcntl(r_.fd.Get(), F_GETFL) & O_ACCMODE) != O_RDWR) {
        Close();
        errno = EACCES;
        return false;
    }
    return OpenOverwrite(name);
}

bool TLineFile::OpenCompanion(const fs::path& name, const struct stat& st) {
    const mode_t mode = st.st_mode & 07777;
    r_.folderNote = tempfiles::NoteDestination(name.parent_path(), 0);
    fs::path temp;
    const int companion = tempfiles::CreateBeside(name, temp, mode, Seam());
    if (companion < 0) {
        r_.folderNote.reset();
        return false;
    }
    // The companion takes the file's place unchanged, or not at all: the group first (a change of
    // group may clear the set-group bit), then the attributes, then the mode again.
    bool same = (st.st_gid == ::getegid() || ::fchown(companion, static_cast<uid_t>(-1), st.st_gid) == 0) &&
                CopyAttributes(r_.fd.Get(), companion) && ::fchmod(companion, mode) == 0;
    struct stat made {};
    same = same && ::fstat(companion, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid &&
           (made.st_mode & 07777) == mode;
    if (!same) {
        ::close(companion);
        ::unlink(temp.c_str());
        r_.folderNote.reset();
        return false;
    }
    r_.lockFd = std::move(r_.fd);
    r_.fd.Reset(companion);
    r_.temp = temp;
    r_.target = name;
    r_.note.kind = RunKind::Companion;
    return true;
}

void TLineFile::Refuse(int error) {
    Close();
    errno = error;
}

bool TLineFile::OpenOverwrite(const fs::path& name) {
    if (!OpenNotes()) {
        Refuse(errno);
        return false;
    }
    // The copy bears its note's name: a note, however damaged, names its copy. It is made under a
    // temporary name and locked, and gets its own only once its note is in place (BeginInPlace), so
    // that a copy no note names is never one of a run that began (a kill before leaves a
    // temporary, which the next start removes). It is held while the run lives.
    const std::string stem = FreshStem(r_.notesFd.Get());
    const std::string copy = stem + std::string(kRunCopySuffix);
    int fd = -1;
    fs::path temp;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = tempfiles::Beside(r_.notes / copy);
        fd = tempfiles::CreateNew(temp, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600, Seam());
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (errno == ENOSPC || errno == EDQUOT) r_.problem = Problem::NoRoomForCopy;
        Refuse(errno);
        return false;
    }
    r_.copyFd.Reset(fd);
    r_.copyTemp = temp.filename().string();
    if (!LockedHere(fd)) {
        DropRun();
        Refuse(EBUSY);
        return false;
    }
    r_.copyName = copy;
    r_.noteName = stem + std::string(kRunNoteSuffix);
    // The copy is relied on only once it is synced and reads back whole: a copy that a full disk
    // cut short would otherwise refill the file cut short.
    const CheckedCopy copied = CopyWhole(r_.fd.Get(), fd);
    if (!copied.whole || copied.size != r_.note.old) {
        int error = copied.error;
        if (copied.full) {
            r_.problem = Problem::NoRoomForCopy;
            if (error == 0) error = ENOSPC;
        }
        r_.noteName.clear();
        DropRun();
        Refuse(error == 0 ? EIO : error);
        return false;
    }
    r_.note.copySum = copied.sum;
    return BeginInPlace(RunKind::Overwrite, name);
}

bool TLineFile::Take(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        DropRun();
        errno = EISDIR;
        return false;
    }
    if (!Claim(st.st_dev, st.st_ino)) {
        ::close(fd);
        DropRun();
        r_.busy = true;
        errno = EBUSY;
        return false;
    }
    r_.fd.Reset(fd);
    r_.claimed = true;
    r_.claimDev = st.st_dev;
    r_.claimIno = st.st_ino;
    // Another output (of another program, or of this one under another name of a network file
    // system's) holds the lock.
    if (!LockedHere(fd) || ::fstat(fd, &st) != 0) {
        DropRun();
        Close();
        r_.busy = true;
        errno = EBUSY;
        return false;
    }
    r_.note.old = st.st_size;
    return true;
}

// The folder of the notes and private copies, opened once for the run.
bool TLineFile::OpenNotes() {
    if (r_.notesFd.Valid()) return true;
    r_.notes = CurrentNotesFolder();
    std::error_code ec;
    if (r_.notes.empty()) {
        r_.notes = tempfiles::PrivateWorkParent(fs::temp_directory_path(ec));
        r_.notesFd.Reset(::open(r_.notes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return r_.notesFd.Valid();
    }
    UniqueFd checked;
    if (const folders::FolderCheck check = MakeRunNotes(r_.notes, &checked); !check.Usable()) {
        // No note goes into a folder another user owns or can change (EACCES); one that cannot be
        // made says why.
        if (check.fault != folders::FolderFault::Unmade || errno == 0) errno = EACCES;
        return false;
    }
    // The folder checked, beneath its own descriptor: not whatever its path names by now.
    r_.notesFd.Reset(::openat(checked.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return r_.notesFd.Valid();
}

bool TLineFile::WriteNote() {
    RunNote& note = r_.note;
    note.low = note.high = r_.reach.length;
    note.lowSum = note.highSum = r_.reach.hex;
    note.between.clear();
    note.host = process::HostName();
    note.machine = process::MachineId();
    note.pid = ::getpid();
    note.start = process::OwnStartTime();
    note.pidSpace = process::OwnPidSpace();
    note.base = note.kind == RunKind::Append ? note.old : 0;
    if (CurrentNotesFolder().empty()) return true;  // runs are not noted
    // What names the file (its disk's lasting name, its inode, birth time and generation) is looked
    // up for a note alone. A file not made yet by its folder's disk: the folder it is made in,
    // where a link names it (MadeThrough), as the start finds it. Each is given a change time of
    // this run's before the note holds it, and so before its first byte (its first name) changes:
    // a copy of its disk from before the run, at no point of it, passes for it.
    struct stat st {};
    if (r_.fd.Valid()) {
        if (!NoteIdentity(r_.fd.Get(), note, st)) return false;
        // The change time it had stays noted as well: a copy of its disk from before the run still
        // shows that one, even where it is later than the run's own (a clock set back since).
        std::string before;
        note.changed = MarkChange(r_.fd.Get(), &before, !note.place.empty());
        if (note.changed.empty()) return false;
        note.before = before != note.changed ? before : std::string();
    } else {
        const UniqueFd folder(OpenFolder(MadeThrough(note.file).parent_path(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
        if (!folder.Valid()) return false;
        note.disk = DiskIdOf(folder.Get());
        note.diskBorn = DiskBornOf(folder.Get());
        note.folderChanged = MarkChange(folder.Get(), nullptr, !InodesLast(folder.Get()));
        if (note.disk.empty() || note.folderChanged.empty()) return false;
    }
    if (!OpenNotes()) return false;
    // Put in place whole and locked: a new note, or the one before replaced by its next form.
    if (r_.noteName.empty()) r_.noteName = FreshStem(r_.notesFd.Get()) + std::string(kRunNoteSuffix);
    UniqueFd fd = PutNote(r_.notesFd.Get(), r_.noteName, RunNoteText(note));
    if (!fd.Valid()) return false;
    r_.noteFd = std::move(fd);
    return true;
}

bool TLineFile::BeginInPlace(RunKind kind, const fs::path& name) {
    r_.note.kind = kind;
    r_.note.file = name;
    if (kind != RunKind::New) r_.note.folderChanged.clear();  // noted for a new file that another made first
    const bool emptied = kind == RunKind::Overwrite;
    r_.reach.Restart(kind == RunKind::Append ? r_.note.old : 0);
    // The old contents of an overwrite are what the copy holds until the file is emptied.
    if (emptied) {
        r_.reach.length = r_.note.old;
        r_.reach.hex = r_.note.copySum;
    }
    // The note is put in place whole before the file's first byte changes.
    const bool noted = WriteNote();
    r_.reach.changed = r_.note.changed;
    if (!noted) {
        const int error = errno;
        // A file this run made goes with it.
        if (kind == RunKind::New) (void)PutBackRun(r_.fd.Get(), -1, r_.note, -1, true);
        DropRun();
        Close();
        errno = error;
        return false;
    }
    if (emptied) {
        // The copy named once its note is, and both on their disk before the file is emptied; so
        // is the reach that the emptying may leave.
        if (::renameat2(r_.notesFd.Get(), r_.copyTemp.c_str(), r_.notesFd.Get(), r_.copyName.c_str(), RENAME_NOREPLACE) == 0)
            r_.copyTemp.clear();
        if (!r_.copyTemp.empty() || (::fsync(r_.notesFd.Get()) != 0 && errno != EINVAL) ||
            !WriteReach(r_.noteFd.Get(), 0, r_.note.old, RunSum::Empty(), r_.note.copySum, {}, r_.reach.changed) ||
            (r_.noteFd.Valid() && ::fdatasync(r_.noteFd.Get()) != 0)) {
            const int error = errno;
            DropRun();
            Close();
            errno = error;
            return false;
        }
        // From here the file may have changed: what the run did is put back.
        const auto putBack = [this] {
            const int error = errno;
            if (PutBack()) DropRun();
            Close();
            errno = error;
            return false;
        };
        if (::ftruncate(r_.fd.Get(), 0) != 0 || ::lseek(r_.fd.Get(), 0, SEEK_SET) != 0) return putBack();
        r_.reach.Restart(0);
        if (!NoteFirstChange(r_.fd.Get(), r_.noteFd.Get(), r_.reach)) return putBack();
    }
    return true;
}

bool TLineFile::Flush() {
    if (r_.failed || !IsOpen()) return false;
    if (r_.buffer.empty()) return true;
    errno = 0;
    if (r_.note.kind != RunKind::Companion) {
        if (!WritePieces(r_.fd.Get(), r_.noteFd.Get(), r_.reach, r_.buffer)) WriteFailed();
    } else if (!WriteAll(r_.fd.Get(), r_.buffer)) {
        WriteFailed();
    }
    r_.buffer.clear();
    return !r_.failed;
}

void TLineFile::WriteFailed() {
    r_.failed = true;
    // A write that took nothing (errno 0) found no room either.
    if (r_.problem == Problem::None && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == 0))
        r_.problem = Problem::NoRoom;
}

bool TLineFile::WriteLine(std::string_view line) {
    if (r_.failed || !IsOpen()) return false;
    r_.buffer.append(line);
    r_.buffer.append("\r\n");
    ++r_.lines;
    if (r_.buffer.size() >= kBufferBytes) return Flush();
    return true;
}

bool TLineFile::Commit() {
    if (!IsOpen()) return false;
    if (!Flush()) {
        Abandon();
        return false;
    }
    if (::fsync(r_.fd.Get()) != 0) {
        WriteFailed();
        Abandon();
        return false;
    }
    if (r_.note.kind != RunKind::Companion) {
        // A made file's name lasts through a power cut once its folder is synced.
        if (r_.note.kind == RunKind::New) (void)tempfiles::SyncFolder(r_.note.file.parent_path(), OpenFolder);
        DropRun();  // the run is kept from here on
        Close();
        return true;
    }
    const bool closed = ::close(r_.fd.Release()) == 0;
    if (!closed) WriteFailed();
    if (closed && ::rename(r_.temp.c_str(), r_.target.c_str()) == 0) {
        // Without the folder's sync a power cut soon after could bring the old file back. A folder
        // that cannot be synced holds the lines all the same.
        (void)tempfiles::SyncFolder(r_.target.parent_path(), OpenFolder);
    } else {
        r_.failed = true;
        ::unlink(r_.temp.c_str());
    }
    r_.temp.clear();
    r_.folderNote.reset();
    Close();
    return !r_.failed;
}

// The one put-back (RunRepair.h), as the run knows where it stands. False: the note stays (and
// with it the copy) for the next start.
bool TLineFile::PutBack() {
    if (r_.note.kind == RunKind::Companion) return true;
    RunNote now = r_.note;
    now.low = now.high = r_.reach.length;
    now.lowSum = now.highSum = r_.reach.hex;
    now.between.clear();
    switch (PutBackRun(r_.fd.Get(), r_.noteFd.Get(), now, r_.copyFd.Get(), true)) {
        case PutBack::CutBack:
        case PutBack::Removed:
        case PutBack::Restored: return true;
        case PutBack::NotTakenOut: r_.problem = Problem::NotTakenOut; return true;
        case PutBack::Left:
            r_.problem = Problem::LeftAsIs;
            if (r_.copyName.empty()) return true;
            r_.kept = KeepCopy(r_.notesFd.Get(), r_.copyName, r_.copyFd.Get(), r_.note.file, true);
            if (r_.kept.empty()) {
                r_.kept = r_.notes / r_.copyName;
                return false;
            }
            r_.copyName.clear();
            return true;
        case PutBack::Failed:
            r_.problem = Problem::NotPutBack;
            if (!r_.copyName.empty()) r_.kept = r_.notes / r_.copyName;
            return false;
    }
    return false;
}

void TLineFile::DropRun() {
    r_.noteFd.Reset();
    if (r_.notesFd.Valid()) {
        if (!r_.noteName.empty()) {
            ::unlinkat(r_.notesFd.Get(), r_.noteName.c_str(), 0);
            // The record of where its copy was kept goes with it, told to the caller.
            ForgetKept(r_.notesFd.Get(), r_.noteName.substr(0, r_.noteName.size() - kRunNoteSuffix.size()) +
                                             std::string(kRunCopySuffix));
        }
        if (!r_.copyTemp.empty()) ::unlinkat(r_.notesFd.Get(), r_.copyTemp.c_str(), 0);
        else if (!r_.copyName.empty()) ::unlinkat(r_.notesFd.Get(), r_.copyName.c_str(), 0);
    }
    r_.noteName.clear();
    r_.copyName.clear();
    r_.copyTemp.clear();
    r_.copyFd.Reset();
}

void TLineFile::Close() {
    for (UniqueFd* fd : {&r_.fd, &r_.lockFd, &r_.noteFd, &r_.copyFd, &r_.notesFd}) fd->Reset();
    if (r_.claimed) Unclaim(r_.claimDev, r_.claimIno);
    r_.claimed = false;
}

void TLineFile::Abandon() {
    if (!IsOpen()) return;
    r_.buffer.clear();
    if (r_.note.kind == RunKind::Companion) {
        r_.fd.Reset();
        if (!r_.temp.empty()) ::unlink(r_.temp.c_str());
        r_.temp.clear();
        r_.folderNote.reset();
    } else if (PutBack()) {
        DropRun();
    }
    // Else the note and the copy stay: the next start tries again.
    Close();
}

}  // namespace qv
