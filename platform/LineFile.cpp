#include "platform/LineFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/FileOpen.h"
#include "platform/Folders.h"
#include "platform/tempfiles/FdIo.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = 256 * 1024;
constexpr std::string_view kNoteSuffix = ".run";
constexpr std::string_view kCopySuffix = ".old";
// The first line of a note, rewritten in place before each write: the lengths the file may have
// while the write is under way, "<low> <high>\n" in 20 digits each. Small and at the start of the
// file, so that one pwrite changes it whole, and a kill never leaves half of it.
constexpr std::size_t kReachBytes = 42;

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

// A name for a note or a copy of this process, not taken yet: "<host>-<pid>-<unique><suffix>".
fs::path FreshName(const fs::path& folder, std::string_view suffix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    std::error_code ec;
    for (;;) {
        char unique[16];
        std::snprintf(unique, sizeof unique, "%08x", (seed + counter.fetch_add(1) * 2654435761u) & 0xFFFFFFFFu);
        fs::path name = folder / (tempfiles::HostTag() + "-" + std::to_string(::getpid()) + "-" + unique + std::string(suffix));
        if (!fs::exists(fs::symlink_status(name, ec))) return name;
    }
}

std::string ReachLine(off_t low, off_t high) {
    char line[kReachBytes + 1];
    std::snprintf(line, sizeof line, "%020lld %020lld\n", static_cast<long long>(low), static_cast<long long>(high));
    return std::string(line, kReachBytes);
}

bool WriteReach(int fd, off_t low, off_t high) {
    const std::string line = ReachLine(low, high);
    return ::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

const char* WayName(bool made, bool emptied) { return made ? "new" : emptied ? "overwrite" : "append"; }

struct Note {
    off_t low = 0, high = 0;
    std::string way, host;
    pid_t pid = 0;
    unsigned long long dev = 0, ino = 0;
    off_t old = 0;
    fs::path copy, file;
};

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
    long long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || parsed < 0) return false;
    value = static_cast<Number>(parsed);
    return true;
}

std::optional<Note> ParseNote(std::string_view text) {
    Note note;
    if (text.size() < kReachBytes || text[kReachBytes - 1] != '\n' || text[20] != ' ') return std::nullopt;
    if (!ParseNumber(text.substr(0, 20), note.low) || !ParseNumber(text.substr(21, 20), note.high)) return std::nullopt;
    text.remove_prefix(kReachBytes);
    bool haveFile = false;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        const std::string_view key = text.substr(0, blank);
        text.remove_prefix(blank + 1);
        if (key == "file") {  // the last: a name may hold any byte but NUL
            note.file = fs::path(std::string(text));
            haveFile = true;
            break;
        }
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view value = text.substr(0, end);
        text.remove_prefix(end + 1);
        bool ok = true;
        if (key == "way") note.way = value;
        else if (key == "host") note.host = value;
        else if (key == "pid") ok = ParseNumber(value, note.pid);
        else if (key == "dev") ok = ParseNumber(value, note.dev);
        else if (key == "ino") ok = ParseNumber(value, note.ino);
        else if (key == "old") ok = ParseNumber(value, note.old);
        else if (key == "copy") note.copy = fs::path(std::string(value));
        if (!ok) return std::nullopt;
    }
    if (!haveFile || note.file.empty() || note.pid <= 0) return std::nullopt;
    return note;
}

// A run note, whole (a note is small and written by this program alone).
bool ReadNoteText(const fs::path& file, std::string& text) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = ReadChunks(fd, [&](std::string_view chunk) {
        text.append(chunk);
        return true;
    });
    ::close(fd);
    return read;
}

// Copies the whole of from (from its start) to to at its current position.
bool CopyContents(int from, int to) {
    if (::lseek(from, 0, SEEK_SET) < 0) return false;
    return ReadChunks(from, [&](std::string_view chunk) { return WriteAll(to, chunk); });
}

// Empties fd and fills it again from the private copy.
bool Refill(int fd, const fs::path& copy) {
    const int source = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return false;
    const bool refilled =
        ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && CopyContents(source, fd) && ::fsync(fd) == 0;
    ::close(source);
    return refilled;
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

bool SameFile(const struct stat& st, unsigned long long dev, unsigned long long ino) {
    return S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_dev) == dev &&
           static_cast<unsigned long long>(st.st_ino) == ino;
}

// A write lock of the whole file for as long as fd is open. False only when another holds one; a
// file system without locks is written all the same.
bool LockedHere(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES);
}

// What the next start does with one run: as Abandon would, to the file the run left.
TLineFile::Recovered::Outcome Recover(const fs::path& notePath, const Note& note) {
    using Outcome = TLineFile::Recovered::Outcome;
    const auto inReach = [&](const struct stat& st) {
        return SameFile(st, note.dev, note.ino) && st.st_size >= note.low && st.st_size <= note.high;
    };
    struct stat st {};
    if (note.way == "new") {
        // The name the run made: removed only while it is that file still.
        if (::lstat(note.file.c_str(), &st) != 0 || !inReach(st)) return Outcome::Left;
        return ::unlink(note.file.c_str()) == 0 ? Outcome::Removed : Outcome::Failed;
    }
    if (note.way != "append" && note.way != "overwrite") return Outcome::Left;
    // Opened as the run opened it (without O_CREAT), and checked through the descriptor.
    const int fd = ::open(note.file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Outcome::Left;
    Outcome outcome = Outcome::Left;
    if (::fstat(fd, &st) == 0 && inReach(st) && LockedHere(fd)) {
        if (note.way == "append") {
            outcome = ::ftruncate(fd, note.old) == 0 && ::fsync(fd) == 0 ? Outcome::CutBack : Outcome::Failed;
        } else if (::access(note.copy.c_str(), R_OK) != 0) {
            outcome = Outcome::Left;
        } else {
            // A kill in the middle of this leaves the file within the reach noted here.
            const int noteFd = ::open(notePath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool noted = noteFd >= 0 && WriteReach(noteFd, 0, std::max(note.old, st.st_size));
            if (noteFd >= 0) ::close(noteFd);
            outcome = noted && Refill(fd, note.copy) ? Outcome::Restored : Outcome::Failed;
        }
    }
    ::close(fd);
    return outcome;
}

}  // namespace

TLineFile::~TLineFile() {
    if (IsOpen()) Abandon();
}

fs::path TLineFile::SetRunNotes(fs::path folder) {
    const std::lock_guard lock(gNotesMutex);
    return std::exchange(NotesFolder(), std::move(folder));
}

void TLineFile::Reset() {
    file_.clear();
    target_.clear();
    temp_.clear();
    copy_.clear();
    note_.clear();
    folderNote_.reset();
    way_ = Way::Append;
    dev_ = 0;
    ino_ = 0;
    claimed_ = false;
    oldLength_ = 0;
    reached_ = 0;
    buffer_.clear();
    failed_ = false;
    busy_ = false;
    lines_ = 0;
}

bool TLineFile::Open(const fs::path& file, Mode mode) {
    if (IsOpen()) Abandon();
    Reset();
    file_ = file;
    // Absolute, so that a note names it whatever the folder the next start runs in; a link is
    // never resolved here: the kernel follows it as it follows the shell's.
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    const fs::path name = ec ? file : absolute;
    return mode == Mode::Append ? OpenAppend(name) : OpenCreate(name);
}

bool TLineFile::OpenAppend(const fs::path& name) {
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    // An existing file is opened without O_CREAT: a desktop's protected_regular refuses O_CREAT on
    // another user's file in a sticky folder. A file made meanwhile is opened at the next round.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = OpenThroughSeam(name, flags);
        if (fd >= 0) return Take(fd) && BeginInPlace(Way::Append, name);
        if (errno != ENOENT) return false;
        fd = tempfiles::CreateNew(name, flags, 0666, Seam());
        if (fd >= 0) return Take(fd) && BeginInPlace(Way::New, name);
        if (errno != EEXIST) return false;
        if (IsLink(name)) {
            // A link to a missing file: the file it names is made through it, as the shell makes it.
            fd = OpenThroughSeam(name, flags | O_CREAT, 0666);
            if (fd < 0) return false;
            if (!Take(fd)) return false;
            return BeginInPlace(oldLength_ == 0 ? Way::New : Way::Append, OpenedFile(fd_, name));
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
        folderNote_ = tempfiles::NoteDestination(name.parent_path(), 0);
        const int fd = tempfiles::CreateDocumentBeside(name, temp_, Seam());
        if (fd < 0) {
            folderNote_.reset();
            return false;
        }
        fd_ = fd;
        target_ = name;
        way_ = Way::Companion;
        return true;
    }
    int fd = OpenThroughSeam(name, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && S_ISLNK(ls.st_mode)) {
        // A link to a missing file: made through the link, as the shell makes it.
        fd = OpenThroughSeam(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        if (!Take(fd)) return false;
        if (oldLength_ != 0) {  // made by someone else meanwhile
            Close();
            errno = EEXIST;
            return false;
        }
        return BeginInPlace(Way::New, OpenedFile(fd_, name));
    }
    // A file the user may write but not read: only a companion can take its place.
    if (fd < 0 && errno == EACCES && !S_ISLNK(ls.st_mode)) fd = OpenThroughSeam(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!Take(fd)) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        Close();
        return false;
    }
    if (S_ISREG(ls.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 && OpenCompanion(name, st)) return true;
    if ((::fcntl(fd_, F_GETFL) & O_ACCMODE) != O_RDWR) {
        Close();
        errno = EACCES;
        return false;
    }
    return OpenOverwrite(name);
}

bool TLineFile::OpenCompanion(const fs::path& name, const struct stat& st) {
    const mode_t mode = st.st_mode & 07777;
    folderNote_ = tempfiles::NoteDestination(name.parent_path(), 0);
    fs::path temp;
    const int companion = tempfiles::CreateBeside(name, temp, mode, Seam());
    if (companion < 0) {
        folderNote_.reset();
        return false;
    }
    // The companion takes the file's place unchanged, or not at all: the group first (a change of
    // group may clear the set-group bit), then the attributes, then the mode again.
    bool same = (st.st_gid == ::getegid() || ::fchown(companion, static_cast<uid_t>(-1), st.st_gid) == 0) &&
                CopyAttributes(fd_, companion) && ::fchmod(companion, mode) == 0;
    struct stat made {};
    same = same && ::fstat(companion, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid &&
           (made.st_mode & 07777) == mode;
    if (!same) {
        ::close(companion);
        ::unlink(temp.c_str());
        folderNote_.reset();
        return false;
    }
    lockFd_ = fd_;
    fd_ = companion;
    temp_ = temp;
    target_ = name;
    way_ = Way::Companion;
    return true;
}

bool TLineFile::OpenOverwrite(const fs::path& name) {
    fs::path folder = CurrentNotesFolder();
    std::error_code ec;
    if (folder.empty()) folder = tempfiles::PrivateWorkParent(fs::temp_directory_path(ec));
    else if (!folders::CreatePrivateFolder(folder)) {
        Close();
        return false;
    }
    const fs::path copy = FreshName(folder, kCopySuffix);
    const int fd = tempfiles::CreateNew(copy, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        Close();
        errno = error;
        return false;
    }
    const bool copied = CopyContents(fd_, fd) && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!copied) {
        ::unlink(copy.c_str());
        Close();
        errno = error;
        return false;
    }
    copy_ = copy;
    return BeginInPlace(Way::Overwrite, name);
}

bool TLineFile::Take(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    if (!Claim(st.st_dev, st.st_ino)) {
        ::close(fd);
        busy_ = true;
        errno = EBUSY;
        return false;
    }
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    claimed_ = true;
    // Another output (of another program, or of this one under another name of a network file
    // system's) holds the lock.
    if (!LockedHere(fd) || ::fstat(fd, &st) != 0) {
        Close();
        busy_ = true;
        errno = EBUSY;
        return false;
    }
    oldLength_ = st.st_size;
    return true;
}

bool TLineFile::BeginInPlace(Way way, const fs::path& name) {
    way_ = way;
    reached_ = oldLength_;
    if (way == Way::New) target_ = name;
    const bool emptied = way == Way::Overwrite;
    const off_t high = oldLength_;
    const fs::path folder = CurrentNotesFolder();
    if (!folder.empty()) {
        // The note is put in place whole before the file's first byte changes.
        std::string text = ReachLine(emptied ? 0 : oldLength_, high);
        text += "way " + std::string(WayName(way == Way::New, emptied)) + "\n";
        text += "host " + tempfiles::HostTag() + "\n";
        text += "pid " + std::to_string(::getpid()) + "\n";
        text += "dev " + std::to_string(static_cast<unsigned long long>(dev_)) + "\n";
        text += "ino " + std::to_string(static_cast<unsigned long long>(ino_)) + "\n";
        text += "old " + std::to_string(static_cast<long long>(oldLength_)) + "\n";
        if (!copy_.empty()) text += "copy " + copy_.string() + "\n";
        text += "file " + name.string();
        bool noted = folders::CreatePrivateFolder(folder);
        if (noted) {
            const fs::path note = FreshName(folder, kNoteSuffix);
            fs::path temp;
            const int fd = tempfiles::CreateBeside(note, temp, 0600);
            noted = fd >= 0 && WriteAll(fd, text) && ::fdatasync(fd) == 0 && ::rename(temp.c_str(), note.c_str()) == 0;
            if (noted) {
                noteFd_ = fd;
                note_ = note;
            } else if (fd >= 0) {
                ::close(fd);
                ::unlink(temp.c_str());
            }
        }
        if (!noted) {
            const int error = errno;
            PutBack();
            DropRun();
            Close();
            errno = error;
            return false;
        }
    }
    if (emptied) {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
            const int error = errno;
            if (PutBack()) DropRun();
            Close();
            errno = error;
            return false;
        }
        reached_ = 0;
    }
    return true;
}

bool TLineFile::NoteReach(off_t low, off_t high) { return noteFd_ < 0 || WriteReach(noteFd_, low, high); }

bool TLineFile::Flush() {
    if (failed_ || !IsOpen()) return false;
    if (buffer_.empty()) return true;
    if (way_ != Way::Companion) {
        // Noted first: a kill in the middle of the write leaves a length within what is noted.
        const off_t next = reached_ + static_cast<off_t>(buffer_.size());
        if (!NoteReach(reached_, next) || !WriteAll(fd_, buffer_)) failed_ = true;
        reached_ = next;
    } else if (!WriteAll(fd_, buffer_)) {
        failed_ = true;
    }
    buffer_.clear();
    return !failed_;
}

bool TLineFile::WriteLine(std::string_view line) {
    if (failed_ || !IsOpen()) return false;
    buffer_.append(line);
    buffer_.append("\r\n");
    ++lines_;
    if (buffer_.size() >= kBufferBytes) return Flush();
    return true;
}

bool TLineFile::Commit() {
    if (!IsOpen()) return false;
    if (!Flush() || ::fsync(fd_) != 0) {
        failed_ = true;
        Abandon();
        return false;
    }
    if (way_ != Way::Companion) {
        // A made file's name lasts through a power cut once its folder is synced.
        if (way_ == Way::New) (void)tempfiles::SyncFolder(target_.parent_path(), OpenFolder);
        DropRun();  // the run is kept from here on
        Close();
        return true;
    }
    const int fd = fd_;
    fd_ = -1;
    const bool closed = ::close(fd) == 0;
    if (!closed) failed_ = true;
    if (closed && ::rename(temp_.c_str(), target_.c_str()) == 0) {
        // Without the folder's sync a power cut soon after could bring the old file back. A folder
        // that cannot be synced holds the lines all the same.
        (void)tempfiles::SyncFolder(target_.parent_path(), OpenFolder);
    } else {
        failed_ = true;
        ::unlink(temp_.c_str());
    }
    temp_.clear();
    folderNote_.reset();
    Close();
    return !failed_;
}

bool TLineFile::PutBack() {
    switch (way_) {
        case Way::Companion: return true;
        case Way::Append: return ::ftruncate(fd_, oldLength_) == 0;
        case Way::New: {
            struct stat st {};
            if (::lstat(target_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(target_.c_str());
            return true;
        }
        case Way::Overwrite:
            return copy_.empty() || (NoteReach(0, std::max(oldLength_, reached_)) && Refill(fd_, copy_));
    }
    return false;
}

void TLineFile::DropRun() {
    if (noteFd_ >= 0) ::close(noteFd_);
    noteFd_ = -1;
    if (!note_.empty()) ::unlink(note_.c_str());
    note_.clear();
    if (!copy_.empty()) ::unlink(copy_.c_str());
    copy_.clear();
}

void TLineFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    if (lockFd_ >= 0) ::close(lockFd_);
    if (noteFd_ >= 0) ::close(noteFd_);
    fd_ = lockFd_ = noteFd_ = -1;
    if (claimed_) Unclaim(dev_, ino_);
    claimed_ = false;
}

void TLineFile::Abandon() {
    if (!IsOpen()) return;
    buffer_.clear();
    if (way_ == Way::Companion) {
        ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
        folderNote_.reset();
    } else if (PutBack()) {
        DropRun();
    }
    // Else the note and the copy stay: the next start tries again.
    Close();
}

std::vector<TLineFile::Recovered> TLineFile::RecoverRuns(const fs::path& folder) {
    std::vector<Recovered> done;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        if (name.size() <= kNoteSuffix.size() || name.substr(name.size() - kNoteSuffix.size()) != kNoteSuffix) continue;
        std::string text;
        if (!ReadNoteText(path, text)) continue;
        const std::optional<Note> note = ParseNote(text);
        if (!note) {
            ::unlink(path.c_str());  // no run of ours
            continue;
        }
        // A run of another machine, or of a process still at work, is none of this start's business.
        if (note->host != tempfiles::HostTag() || tempfiles::ProcessRuns(note->pid)) continue;
        const Recovered::Outcome outcome = Recover(path, *note);
        if (outcome != Recovered::Failed) {
            if (!note->copy.empty()) ::unlink(note->copy.c_str());
            ::unlink(path.c_str());
        }
        done.push_back({note->file, outcome});
    }
    // A copy whose run was killed before its note was in place holds nothing to put back.
    std::set<fs::path> kept;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string text;
        if (it->path().extension() == kNoteSuffix && ReadNoteText(it->path(), text))
            if (const std::optional<Note> note = ParseNote(text)) kept.insert(note->copy);
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        if (path.extension() != kCopySuffix || kept.count(path) > 0) continue;
        const std::string stem = path.stem().string();
        const std::size_t first = stem.find('-'), second = stem.find('-', first + 1);
        pid_t pid = 0;
        if (first == std::string::npos || second == std::string::npos || stem.substr(0, first) != tempfiles::HostTag() ||
            !ParseNumber(std::string_view(stem).substr(first + 1, second - first - 1), pid) || tempfiles::ProcessRuns(pid))
            continue;
        ::unlink(path.c_str());
    }
    return done;
}

}  // namespace qv
