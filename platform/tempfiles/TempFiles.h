// Temporary files and working folders
// ===================================
//
// Whatever the program writes under a temporary name before it takes its place (a settings file, a
// table copy, a print-data file), and every private working folder it makes, is named
//
//     .<base>.qvtmp-<host>-<pid>.<space>-<unique>
//
// beside its target (base: the target's file name) or in the folder the caller gives (base: what
// the folder is for). <host> is this machine's tag (process::HostTag), <pid> the process that
// writes it, <space> the process namespace that number counts in (process::OwnPidSpace; left out,
// with its dot, where the system does not tell it, and by the builds before), <unique> 8 hex
// digits that tell one process's temporaries apart: the process's name as process/ProcessName.h
// spells and reads it for every file that names its process. The database engine may add "-journal" to a
// temporary table file; that name has the same owner.
//
// A process killed in the middle of a write leaves its temporaries behind, and the next start
// removes those of this machine whose process no longer runs (RemoveStale). One whose process runs
// stays, whichever program that is: a copy of the program running now may be writing it, and a
// process number taken again by another program only puts the removal off. Temporaries that
// another machine made (a data folder on a network share) are never removed here, nor those of a
// process namespace this process cannot look into (a sandboxed copy of the program sharing the
// user's folders), whose numbers name other processes here. Nor are another user's: a name in a
// folder other users write to (the system's temporary folder) may be anybody's, and only a file of
// the user's own is the user's program's.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/ProcessFacts.h"

namespace qv::tempfiles {

// A fresh temporary name for target, in target's folder; nothing is created.
std::filesystem::path Beside(const std::filesystem::path& target);
// A fresh temporary name for a working folder of the given purpose ("Encrypt") in parent.
std::filesystem::path In(const std::filesystem::path& parent, std::string_view purpose);

// open(2) with a creation mode, or a double of it (a test's seam).
using Opener = std::function<int(const std::filesystem::path& file, int flags, mode_t mode)>;

// Every new file of the program is made here: with O_CREAT | O_EXCL (never one that exists, never
// through a link at its name), and a document's mode is what open(2) leaves of rw-rw-rw- under
// the umask, which is never read (asking for it changes it for a moment under every thread).

// Makes file itself, open with flags (O_CREAT | O_EXCL added) and mode as open(2) applies it.
// open: open(2) when empty. The descriptor, or -1 with errno set (EEXIST: something is there).
int CreateNew(const std::filesystem::path& file, int flags, mode_t mode = 0666, const Opener& open = {});

// Creates a new file beside target with exactly mode, open for writing and closed on exec. The
// descriptor, or -1 with errno set; temp gets the file's name.
int CreateBeside(const std::filesystem::path& target, std::filesystem::path& temp, mode_t mode = 0600,
                 const Opener& open = {});
// The same with a new document's mode (0666 less the umask, as open(2) gives it).
int CreateDocumentBeside(const std::filesystem::path& target, std::filesystem::path& temp, const Opener& open = {});

// Creates a private working folder (0700) of the given purpose in parent; nullopt when it cannot.
std::optional<std::filesystem::path> CreateFolder(const std::filesystem::path& parent, std::string_view purpose);

// The parent of working folders that hold the user's data in the clear: the user's runtime folder
// ($XDG_RUNTIME_DIR, private, in memory, emptied at log-out) when it is his own by the rule of his
// data folder, else fallback. That rule (folders::RuntimeFolder) stands a floor higher and is given
// here as the platform starts; until it is given no runtime folder is taken.
std::filesystem::path PrivateWorkParent(const std::filesystem::path& fallback);
using RuntimeFolderRule = std::optional<std::filesystem::path> (*)();
void SetRuntimeFolderRule(RuntimeFolderRule rule);

// A private working folder (0700, the user's), removed with all it holds when the object goes. It is
// made through a descriptor of parent and held through a descriptor of its own, through which it is
// emptied and removed too: its name may be another folder's, or a link, by the time it is used.
class WorkFolder {
public:
    static std::optional<WorkFolder> Make(const std::filesystem::path& parent, std::string_view purpose);
    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();
    // Its name, as made: for what is said of it.
    const std::filesystem::path& Path() const { return path_; }
    // The folder made as its descriptor reaches it (/proc/self/fd/<n>): a path below it leads into
    // that folder, whatever has become of its name since.
    std::filesystem::path Reached() const;
    int Descriptor() const { return fd_; }

private:
    WorkFolder(std::filesystem::path path, int fd, int parentFd) : path_(std::move(path)), fd_(fd), parentFd_(parentFd) {}
    std::filesystem::path path_;
    int fd_ = -1;
    int parentFd_ = -1;
};

// A file written under a temporary name beside its target and put in its place whole by Commit.
// Without a Commit (a failure, an exception) the temporary goes with the object and the target
// stays as it was.
class PendingFile {
public:
    // mode: the finished file's mode; nullopt keeps the mode of the file it replaces, and gives a
    // new file 0666 less the umask.
    explicit PendingFile(std::filesystem::path target, std::optional<mode_t> mode = std::nullopt);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Opened() const { return fd_ >= 0; }
    // The open descriptor, for writers that take one (-1 when the file could not be made).
    int Descriptor() const { return fd_; }
    const std::filesystem::path& TempPath() const { return temp_; }
    bool Write(std::string_view bytes);
    // Syncs and closes the file, renames it over the target and syncs the folder. False when any
    // step failed, or a write before it; the temporary is then gone.
    bool Commit();

private:
    void Discard();
    std::filesystem::path target_, temp_;
    int fd_ = -1;
    bool failed_ = false;
};

// Writes bytes in place of target through a PendingFile; false (target as it was) on any failure.
bool ReplaceFile(const std::filesystem::path& target, std::string_view bytes,
                 std::optional<mode_t> mode = std::nullopt);

// A folder the user chose (an export's, a backup's) is out of reach of the start's removal, which
// looks at the program's own folders only: a run killed while its temporaries lie there would
// leave them for good. So whatever writes a temporary into such a folder notes the folder while it
// works, and the next start removes the stale temporaries of every folder still noted. The notes
// are kept in the settings file, floors above this one: the program fills this seam at its start
// (app/shared/DestinationWork.h). Until it is filled nothing is noted.
class DestinationNote {
public:
    virtual ~DestinationNote() = default;  // the note is dropped with the object
};
// Takes a note of folder (an absolute path) and its sub-folders down to depth levels; nullptr when
// none could be taken.
using DestinationNoter =
    std::function<std::unique_ptr<DestinationNote>(const std::filesystem::path& folder, int depth)>;
// Fills the seam (an empty noter: nothing is noted) and returns the noter it replaces.
DestinationNoter SetDestinationNoter(DestinationNoter noter);
// A note through the noter in force, lasting as long as the object returned; nullptr without one.
std::unique_ptr<DestinationNote> NoteDestination(const std::filesystem::path& folder, int depth);

// Opens folder through open and syncs it, so that a rename into it lasts through a power cut.
// open: open(2) or a double of it; false when the folder cannot be opened or synced.
bool SyncFolder(const std::filesystem::path& folder,
                const std::function<int(const std::filesystem::path&, int flags)>& open);

// Who made a temporary, as its name tells: host-pid.space-unique (the builds before wrote no
// space). A number counts in its own process namespace: a sandboxed copy of the program sharing
// the user's folders numbers its processes apart from this one.
struct Owner {
    std::string host;
    pid_t pid = 0;
    std::uint64_t space = 0;  // the process namespace pid counts in (process::OwnPidSpace); 0: not told
};
// The owner that a file or folder name tells; nullopt when it is not a temporary's name.
std::optional<Owner> OwnerOf(std::string_view name);
// Whether the process of a temporary's name runs: its number and namespace are all the name keeps,
// so a number taken again by another process only puts the removal off, and a number of a
// namespace this process cannot look into is taken as running (process::IsRunning without a start).
bool OwnerRuns(const Owner& owner);

// Removes the user's own temporaries of this machine whose process does not run (runs answers that)
// from folder and its sub-folders down to depth levels below it; links are never followed, and a
// name that is not a file of the user's own is passed over before anything is asked of its
// process. The number of files and folders removed.
std::size_t RemoveStale(const std::filesystem::path& folder, int depth, const std::function<bool(const Owner&)>& runs);

// One sweep of stale temporaries over one folder or several (the start's): as RemoveStale with
// OwnerRuns, but the processes of other namespaces are looked for in one walk over /proc for the
// whole sweep (process::ProcessWalk). A name of such a process changed after that walk began is
// left for the next sweep: its process, not in the walk, may have started after it.
class StaleSweep {
public:
    std::size_t Remove(const std::filesystem::path& folder, int depth);

private:
    process::ProcessWalk walk_;
};
// StaleSweep().Remove(folder, depth).
std::size_t RemoveStale(const std::filesystem::path& folder, int depth);

}  // namespace qv::tempfiles
