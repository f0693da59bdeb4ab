/*
 * Makes temporaries whose names carry their process, replaces files through them, and sweeps away
 * those whose process is gone. OwnerOf parses what NameFor builds, so the two must change
 * together. A PendingFile is opened beside its target, written, synced and renamed over it; a
 * failure before the rename unlinks the temporary and leaves the target as it was. A WorkFolder is
 * emptied and removed through descriptors it holds from its making. Sweep is the one walk behind
 * the removals, given a different test of whether the owner runs.
 */
#include "platform/tempfiles/TempFiles.h"

#include "platform/tempfiles/FdIo.h"
#include "platform/process/ProcessFacts.h"
#include "platform/process/ProcessName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace qv::tempfiles {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarker = ".qvtmp-";
constexpr std::string_view kJournal = "-journal";
constexpr int kAttempts = 32;

// Base "a.txt" gives ".a.txt.qvtmp-" and then the process name; OwnerOf insists on the leading
// dot.
std::string NameFor(std::string_view base) {
    return "." + std::string(base) + std::string(kMarker) + process::FreshProcessName();
}

int OpenSystem(const fs::path& file, int flags) { return ::open(file.c_str(), flags); }

}  // namespace

// The target's own folder, because rename cannot cross file systems.
fs::path Beside(const fs::path& target) {
    const fs::path folder = target.parent_path();
    return folder / NameFor(target.filename().string());
}

fs::path In(const fs::path& parent, std::string_view purpose) { return parent / NameFor(purpose); }

namespace {

int SystemOpen(const fs::path& file, int flags, mode_t mode) { return ::open(file.c_str(), flags, mode); }

// A new file beside target, created with mode: exactly that mode when exact, else less the umask
// (as open(2) gives it).
int OpenNew(const fs::path& target, fs::path& temp, mode_t mode, bool exact, const Opener& open) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path name = Beside(target);
        // An exact mode starts at 0600, so no other user can open the file before fchmod gives it
        // the mode asked for.
        const int fd = CreateNew(name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, exact ? 0600 : mode, open);
        if (fd < 0) {
            // Only a taken name is worth another round, which draws a new one; any other error
            // would meet the next name too.
            if (errno == EEXIST) continue;
            return -1;
        }
        if (exact && ::fchmod(fd, mode) != 0) {
            // close and unlink may overwrite errno, and the caller is to see why fchmod failed.
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = error;
            return -1;
        }
        // Set on success only: after a failed open PendingFile finds temp_ empty and has nothing
        // to unlink.
        temp = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

int CreateNew(const fs::path& file, int flags, mode_t mode, const Opener& open) {
    // O_EXCL fails with EEXIST on a name that exists, even a dangling link, instead of opening it;
    // the retry in OpenNew rests on that.
    flags |= O_CREAT | O_EXCL;
    return open ? open(file, flags, mode) : SystemOpen(file, flags, mode);
}

int CreateBeside(const fs::path& target, fs::path& temp, mode_t mode, const Opener& open) {
    return OpenNew(target, temp, mode, true, open);
}

int CreateDocumentBeside(const fs::path& target, fs::path& temp, const Opener& open) {
    return OpenNew(target, temp, 0666, false, open);
}

std::optional<fs::path> CreateFolder(const fs::path& parent, std::string_view purpose) {
    // An empty parent would put the folder into the current directory.
    if (parent.empty()) return std::nullopt;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path name = In(parent, purpose);
        if (::mkdir(name.c_str(), 0700) == 0) {
            ::chmod(name.c_str(), 0700);  // whatever the umask
            return name;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

namespace {
std::atomic<RuntimeFolderRule> gRuntimeRule{nullptr};
}  // namespace

void SetRuntimeFolderRule(RuntimeFolderRule rule) { gRuntimeRule = rule; }

fs::path PrivateWorkParent(const fs::path& fallback) {
    // Read once, so the rule tested is the rule called even when another thread sets a new one in
    // between.
    const RuntimeFolderRule rule = gRuntimeRule;
    const std::optional<fs::path> runtime = rule ? rule() : std::nullopt;
    return runtime ? *runtime : fallback;
}

// ----- WorkFolder ----------------------------------------------------------------------------------

namespace {

// Removes what the folder fd holds, through fd, never following a link; folders below it to a
// bounded depth.
void EmptyFolder(int fd, int depth) {
    // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // fd stays open for the unlinkat calls and the caller.
    const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Files and links go here at once. EISDIR is Linux's answer for a folder and leads on to
        // the steps below; an entry that fails otherwise is left.
        if (name == "." || name == ".." || ::unlinkat(fd, entry->d_name, 0) == 0 || errno != EISDIR) continue;
        // Folders are opened from depths 0 to 15; one found at depth 16 is only tried with
        // AT_REMOVEDIR, which takes it when empty. O_NOFOLLOW refuses a link that took the name
        // since the unlinkat.
        const int sub = depth < 16 ? ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (sub >= 0) {
            EmptyFolder(sub, depth + 1);
            ::close(sub);
        }
        ::unlinkat(fd, entry->d_name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

}  // namespace

std::optional<WorkFolder> WorkFolder::Make(const fs::path& parent, std::string_view purpose) {
    if (parent.empty()) return std::nullopt;
    // Holds the parent itself, so the calls relative to it reach the same folder even after its
    // path is renamed. The WorkFolder takes this descriptor over on success.
    const int parentFd = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return std::nullopt;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path name = In(parent, purpose);
        const std::string leaf = name.filename().string();
        if (::mkdirat(parentFd, leaf.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // What the name holds now: the folder made, the user's, and exactly 0700 whatever the umask.
        const int fd = ::openat(parentFd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fchmod(fd, 0700) == 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid())
            return WorkFolder(name, fd, parentFd);
        if (fd >= 0) ::close(fd);
        break;
    }
    ::close(parentFd);
    return std::nullopt;
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)), parentFd_(std::exchange(other.parentFd_, -1)) {}

// The folder held here so far passes to other and is removed when other is destroyed, not at the
// assignment.
WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        std::swap(path_, other.path_);
        std::swap(fd_, other.fd_);
        std::swap(parentFd_, other.parentFd_);
    }
    return *this;
}

// fd_ is -1 in a moved-from object, which then removes nothing.
WorkFolder::~WorkFolder() {
    if (fd_ < 0) return;
    EmptyFolder(fd_, 0);
    // The name goes only while it is the folder made's.
    struct stat held {}, named {};
    const std::string leaf = path_.filename().string();
    // Device and inode together tell one folder from another: if a different one now bears the
    // name, the numbers differ and it stays. AT_REMOVEDIR also fails on a folder that could not be
    // emptied.
    if (::fstat(fd_, &held) == 0 && ::fstatat(parentFd_, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlinkat(parentFd_, leaf.c_str(), AT_REMOVEDIR);
    ::close(fd_);
    ::close(parentFd_);
}

// With fd_ 7 this is /proc/self/fd/7, which leads to the folder even after a rename, but only in
// this process and while this object holds it.
fs::path WorkFolder::Reached() const { return fd_ < 0 ? fs::path() : fs::path("/proc/self/fd") / std::to_string(fd_); }

// ----- PendingFile ---------------------------------------------------------------------------------

PendingFile::PendingFile(fs::path target, std::optional<mode_t> mode) : target_(std::move(target)) {
    struct stat old {};
    const bool replaces = ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (mode) {
        fd_ = CreateBeside(target_, temp_, *mode);
    } else if (replaces) {
        // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
        // 0100640 becomes 0640.
        fd_ = CreateBeside(target_, temp_, old.st_mode & 07777);
    } else {
        fd_ = CreateDocumentBeside(target_, temp_);
    }
}

PendingFile::~PendingFile() { Discard(); }

// A second call finds -1 and an empty path and does nothing, so the destructor may follow a
// Discard or a Commit.
void PendingFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool PendingFile::Write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    // A failure sticks: later writes are refused and Commit will not rename, so a file with a gap
    // never replaces the target.
    if (!WriteAll(fd_, bytes)) failed_ = true;
    return !failed_;
}

bool PendingFile::Commit() {
    if (fd_ < 0) return false;
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    bool ok = !failed_ && ::fsync(fd_) == 0;
    // close stands first so that it runs even after a failed fsync; its own error counts as well.
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    temp_.clear();
    // Makes the rename itself last through a crash. The result is not used, since the target is
    // already replaced.
    SyncFolder(target_.parent_path(), OpenSystem);
    return true;
}

bool ReplaceFile(const fs::path& target, std::string_view bytes, std::optional<mode_t> mode) {
    PendingFile file(target, mode);
    return file.Opened() && file.Write(bytes) && file.Commit();
}

bool SyncFolder(const fs::path& folder, const std::function<int(const fs::path&, int flags)>& open) {
    const int dir = open(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
}

// ----- noted destinations ------------------------------------------------------------------------

namespace {

std::mutex gNoterMutex;
// Callers hold gNoterMutex. The static inside is built at first use, whatever the order of other
// static initialisers.
DestinationNoter& Noter() {
    static DestinationNoter noter;
    return noter;
}

}  // namespace

// Hands back the noter it replaces, so a caller can restore it.
DestinationNoter SetDestinationNoter(DestinationNoter noter) {
    const std::lock_guard lock(gNoterMutex);
    return std::exchange(Noter(), std::move(noter));
}

std::unique_ptr<DestinationNote> NoteDestination(const fs::path& folder, int depth) {
    DestinationNoter noter;
    {
        // Copied under the lock and called after it: a noter that itself calls SetDestinationNoter
        // would otherwise deadlock.
        const std::lock_guard lock(gNoterMutex);
        noter = Noter();
    }
    return noter ? noter(folder, depth) : nullptr;
}

// ----- recognising and removing ---------------------------------------------------------------------

std::optional<Owner> OwnerOf(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') return std::nullopt;
    // A journal bears its database's name plus this suffix, so it counts as the same owner's.
    if (name.size() > kJournal.size() && name.substr(name.size() - kJournal.size()) == kJournal)
        name.remove_suffix(kJournal.size());
    // The last marker counts, as the base may contain one itself.
    const std::size_t at = name.rfind(kMarker);
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    const std::optional<process::NamedProcess> named = process::ReadProcessName(name.substr(at + kMarker.size()));
    if (!named) return std::nullopt;
    return Owner{named->host, named->pid, named->space};
}

bool OwnerRuns(const Owner& owner) { return process::IsRunning(owner.pid, 0, owner.space); }

namespace {

// Whether the process of a temporary's name runs, its entry's lstat at hand.
using RunsOf = std::function<bool(const Owner&, const struct stat&)>;

// Depth 0 sweeps this folder alone, 1 its direct subfolders too. A folder that cannot be listed
// ends its own walk without an error, and a removed folder counts as one whatever it held.
std::size_t Sweep(const fs::path& folder, int depth, const RunsOf& runs) {
    std::size_t removed = 0;
    std::error_code ec;
    std::vector<fs::path> subfolders;
    const uid_t user = ::geteuid();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // The name first: a name that is no temporary's is not looked at, unless its folder is to be
        // swept too, and then by the type its folder's listing gives. A look at it could wait on a
        // share or a FUSE mount mounted there that does not answer (a shared temporary folder holds
        // any user's mount points).
        const std::optional<Owner> owner = OwnerOf(path.filename().string());
        if (!owner) {
            std::error_code typeError;
            if (depth > 0 && !it->is_symlink(typeError) && it->is_directory(typeError) && !typeError)
                subfolders.push_back(path);
            continue;
        }
        struct stat st {};
        // lstat gives the owner of a link itself, not of what it points to.
        if (::lstat(path.c_str(), &st) != 0) continue;
        // Another user's name costs no look at processes: it is not this user's program's, whatever
        // it says.
        if (st.st_uid != user || owner->host != process::HostTag() || runs(*owner, st)) continue;
        std::error_code removeError;
        // remove_all takes a link away, never what it points to.
        if (fs::remove_all(path, removeError) > 0 && !removeError) ++removed;
    }
    // Done after the loop, so no listing stays open during the recursion.
    for (const fs::path& sub : subfolders) removed += Sweep(sub, depth - 1, runs);
    return removed;
}

}  // namespace

std::size_t RemoveStale(const fs::path& folder, int depth, const std::function<bool(const Owner&)>& runs) {
    return Sweep(folder, depth, [&runs](const Owner& owner, const struct stat&) { return runs(owner); });
}

std::size_t StaleSweep::Remove(const fs::path& folder, int depth) {
    return Sweep(folder, depth, [this](const Owner& owner, const struct stat& st) {
        if (process::Judge(walk_.Look(owner.pid, owner.space), 0)) return true;
        // Not in the walk (a number of another namespace): a name changed since the walk began, by
        // the file system's coarse clock, may be a process's that started after it.
        const auto began = walk_.WalkBegan();
        // False lets the entry go.
        if (!began || owner.space == 0 || owner.space == process::OwnPidSpace()) return false;
        using namespace std::chrono;
        const auto changed = system_clock::from_time_t(st.st_ctim.tv_sec) +
                             duration_cast<system_clock::duration>(nanoseconds(st.st_ctim.tv_nsec));
        // One second of slack: with a walk begun at 10.0 s, a change at 9.5 s keeps the entry
        // (10.5 >= 10.0), one at 8.9 s does not.
        return changed + seconds(1) >= *began;
    });
}

std::size_t RemoveStale(const fs::path& folder, int depth) { return StaleSweep().Remove(folder, depth); }

}  // namespace qv::tempfiles
