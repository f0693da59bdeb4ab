#include "searchlib/FolderWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmot {
namespace {

// Everything that can change what a file of the folder holds or which file a name in it names,
// and the folder itself going.
constexpr std::uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// In each folder above it: its entry on the way down being made, removed, renamed or given other
// rights, and the folder above going.
constexpr std::uint32_t kAboveEvents =
    IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// Reports after which a watch is gone or watches something else than its path names.
constexpr std::uint32_t kWatchEnds = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// At most this many folders are kept (a program searches one directory with one dictionary folder
// at a time); the one looked at least recently makes room.
constexpr std::size_t kMaxWatchedFolders = 8;

std::atomic<TRemovableRule> removableRule{nullptr};

// The folder's path without the "/" at its end, which the request records carry.
std::string_view FolderKey(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return folder;
}

// The removable flag of a block device in sysfs ("1" or "0"); absent for anything else.
int RemovableFlag(const std::string& file) {
    std::ifstream in(file);
    int flag = -1;
    return in >> flag ? flag : -1;
}

// The folders looked at, and the watches on them and on the folders above them. Never destroyed:
// a scan's threads may still look while the process ends.
//
// A watched folder's path is not statted again: it names the same folder until the kernel
// reports a change of an entry on the way down (each folder above it is watched for the entry of
// the next one) or of the mounts (/proc/self/mountinfo). Any report that concerns a folder makes
// it be forgotten; the next look stats and watches it afresh, under a new generation. A folder
// that cannot be watched so (a removable medium, a path through a symbolic link or with "." or
// "..", a relative path, the system's limits) is statted at every look, as before the watches.
class TWatches {
public:
    static TWatches& Instance() {
        static TWatches* watches = new TWatches;
        return *watches;
    }

    // The folder at key now; reads the pending reports first when drain.
    FolderState Look(std::string_view key, bool drain) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (drain) Drain();
        if (Folder* f = Find(key); f && f->watched) {
            f->used = ++clock_;
            return f->state;
        }
        lock.unlock();
        const std::string path(key);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
        const FolderState statted{true, IdentityOf(st), 0};
        lock.lock();
        if (Folder* f = Find(key); f && (f->watched || (f->state.identity.device == statted.identity.device &&
                                                        f->state.identity.inode == statted.identity.inode))) {
            f->used = ++clock_;  // watched meanwhile, or one that cannot be watched still at its path
            return f->watched ? f->state : statted;
        }
        lock.unlock();
        const bool removable = IsRemovableByRule(path);  // reads sysfs: not under the lock
        lock.lock();
        if (Folder* f = Find(key)) Forget(f->key);
        if (folders_.size() >= kMaxWatchedFolders) {
            const auto oldest = std::min_element(folders_.begin(), folders_.end(),
                                                 [](const Folder& a, const Folder& b) { return a.used < b.used; });
            Forget(oldest->key);
        }
        Folder folder{path, statted, false, ++clock_};
        if (!removable && Watch(path)) {
            // Statted again once every watch is in place: a change from here on is reported.
            struct stat now {};
            if (::stat(path.c_str(), &now) == 0 && S_ISDIR(now.st_mode)) {
                folder.state = {true, IdentityOf(now), ++clock_};
                folder.watched = true;
            } else {
                Unlink(path);
            }
        }
        folders_.push_back(std::move(folder));
        return folders_.back().state;
    }

    void ForgetAll() {
        const std::lock_guard<std::mutex> lock(mutex_);
        ForgetAllLocked();
    }

private:
    struct Folder {
        std::string key;
        FolderState state;  // as statted when it was watched, or at the last look
        bool watched;
        std::uint64_t used;
    };
    // A watch's meaning for one folder: the folder's own contents (name empty), or a folder above
    // it and the name of the next folder on the way down.
    struct Link {
        int wd;
        std::string name;
        std::string key;
    };

    bool OpenDescriptors() {
        if (fd_ == kNotOpened) {
            fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            mounts_ = fd_ < 0 ? -1 : ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        }
        return fd_ >= 0 && mounts_ >= 0;
    }

    Folder* Find(std::string_view key) {
        const auto it = std::find_if(folders_.begin(), folders_.end(), [&](const Folder& f) { return f.key == key; });
        return it == folders_.end() ? nullptr : &*it;
    }

    // Watches the absolute path and every folder above it, from the root down: each watch is then
    // made while the folder above is watched already, so no change of the way down goes unreported.
    bool Watch(const std::string& path) {
        if (path.empty() || path[0] != '/' || !OpenDescriptors()) return false;
        std::size_t end = 0;  // of the folder above: "/" first
        for (;;) {
            const std::size_t next = path.find('/', end + 1);
            const std::string_view name = std::string_view(path).substr(end + 1, next == std::string::npos ? next : next - end - 1);
            if (name.empty() || name == "." || name == "..") break;
            const std::string above = end == 0 ? std::string("/") : path.substr(0, end);
            // Not through a symbolic link: its target's folders above would go unwatched.
            const int wd = ::inotify_add_watch(fd_, above.c_str(), kAboveEvents | IN_MASK_ADD | IN_ONLYDIR | IN_DONT_FOLLOW);
            if (wd < 0) break;
            links_.push_back({wd, std::string(name), path});
            if (next == std::string::npos) {
                const int own = ::inotify_add_watch(fd_, path.c_str(), kFolderEvents | IN_MASK_ADD | IN_ONLYDIR | IN_DONT_FOLLOW);
                if (own < 0) break;
                links_.push_back({own, {}, path});
                return true;
            }
            end = next;
        }
        Unlink(path);
        return false;
    }

    // Drops the links of key, and the watches that no folder needs any more.
    void Unlink(const std::string& key) {
        std::vector<int> dropped;
        std::erase_if(links_, [&](const Link& l) {
            if (l.key != key) return false;
            dropped.push_back(l.wd);
            return true;
        });
        for (const int wd : dropped)
            if (std::none_of(links_.begin(), links_.end(), [wd](const Link& l) { return l.wd == wd; }))
                ::inotify_rm_watch(fd_, wd);  // fails harmlessly for one dropped twice or gone already
    }

    void Forget(const std::string& key) {
        const std::string gone = key;  // key may live in the entry erased here
        Unlink(gone);
        std::erase_if(folders_, [&](const Folder& f) { return f.key == gone; });
    }

    void ForgetAllLocked() {
        while (!folders_.empty()) Forget(folders_.back().key);
    }

    // Reads every pending report without waiting.
    void Drain() {
        if (fd_ < 0 || mounts_ < 0) return;
        struct pollfd ready[2] = {{fd_, POLLIN, 0}, {mounts_, POLLPRI, 0}};
        if (::poll(ready, 2, 0) <= 0) return;
        if (ready[1].revents & (POLLPRI | POLLERR)) ForgetAllLocked();  // a mount came or went
        if (!(ready[0].revents & POLLIN)) return;
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // EAGAIN: nothing more
            for (std::size_t at = 0; at + sizeof(struct inotify_event) <= static_cast<std::size_t>(n);) {
                struct inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                const char* name = buffer + at + sizeof event;
                const std::size_t room = std::min<std::size_t>(event.len, static_cast<std::size_t>(n) - at - sizeof event);
                Handle(event, std::string_view(name, ::strnlen(name, room)));
                at += sizeof event + event.len;
            }
        }
    }

    void Handle(const struct inotify_event& event, std::string_view name) {
        if (event.mask & IN_Q_OVERFLOW) return ForgetAllLocked();  // reports were lost
        std::vector<std::string> concerned;
        for (const Link& l : links_)
            if (l.wd == event.wd && ((event.mask & kWatchEnds) || l.name.empty() || l.name == name))
                concerned.push_back(l.key);
        for (const std::string& key : concerned) Forget(key);
    }

    static constexpr int kNotOpened = -2;

    std::mutex mutex_;
    int fd_ = kNotOpened;  // -1: the system gave no inotify instance
    int mounts_ = kNotOpened;
    std::vector<Folder> folders_;
    std::vector<Link> links_;
    std::uint64_t clock_ = 0;  // generations and use stamps
};

// What this thread's current call has looked at: a few folders, kept without allocating.
struct CallMemory {
    static constexpr std::size_t kSlots = 4;
    static constexpr std::size_t kLongestKey = 512;
    struct Seen {
        std::uint64_t call;
        std::size_t length;
        char key[kLongestKey];
        FolderState state;
    };
    int depth;
    std::uint64_t calls;  // begun on this thread
    std::uint64_t call;   // the current one
    bool drained;
    Seen seen[kSlots];
};
constinit thread_local CallMemory callMemory{};  // constant: no constructor runs per thread

}  // namespace

FolderState LookAtFolder(std::string_view folder) {
    const std::string_view key = FolderKey(folder);
    if (key.empty()) return {};
    CallMemory& call = callMemory;
    const bool inCall = call.depth > 0;
    CallMemory::Seen* slot = nullptr;
    if (inCall) {
        for (CallMemory::Seen& s : call.seen) {
            if (s.call != call.call) {
                if (!slot) slot = &s;
            } else if (std::string_view(s.key, s.length) == key) {
                return s.state;
            }
        }
    }
    const FolderState state = TWatches::Instance().Look(key, !inCall || !call.drained);
    if (inCall) {
        call.drained = true;
        if (slot && key.size() <= CallMemory::kLongestKey) {
            slot->call = call.call;
            slot->length = key.size();
            std::memcpy(slot->key, key.data(), key.size());
            slot->state = state;
        }
    }
    return state;
}

TCallScope::TCallScope() {
    CallMemory& call = callMemory;
    outerCall_ = call.call;
    outerDrained_ = call.drained;
    ++call.depth;
    call.call = ++call.calls;
    call.drained = false;
}

TCallScope::~TCallScope() {
    CallMemory& call = callMemory;
    --call.depth;
    call.call = outerCall_;
    call.drained = outerDrained_;
}

bool TCallScope::Active() { return callMemory.depth > 0; }

bool ChangesReachItsFolder(const std::string& path, struct stat& named) {
    if (::lstat(path.c_str(), &named) != 0) {
        named = {};
        return errno == ENOENT;
    }
    return S_ISREG(named.st_mode) && named.st_nlink == 1;
}

bool IsOnRemovableMedium(const std::string& folder) {
    struct statfs fs {};
    struct stat st {};
    if (::statfs(folder.c_str(), &fs) != 0 || ::stat(folder.c_str(), &st) != 0) return true;
    // A disc's file systems.
    constexpr long kIso9660 = 0x9660, kUdf = 0x15013346;
    if (fs.f_type == kIso9660 || fs.f_type == kUdf) return true;
    if (major(st.st_dev) != 0) {
        // A block device: its flag in sysfs, or for a partition its disc's.
        const std::string device =
            "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)) + "/";
        int flag = RemovableFlag(device + "removable");
        if (flag < 0) flag = RemovableFlag(device + "../removable");
        return flag != 0;
    }
    // File systems that name no block device in st_dev, of which these keep their files on a local
    // disc; any other (network, FUSE, kernel pseudo file systems) counts as one that may go.
    constexpr long kLocal[] = {
        0x9123683E,  // btrfs
        0x2FC12FC1,  // zfs
        0xCA451A4E,  // bcachefs
        0x794C7630,  // overlayfs
        0x01021994,  // tmpfs
    };
    return std::find(std::begin(kLocal), std::end(kLocal), static_cast<long>(fs.f_type)) == std::end(kLocal);
}

void SetRemovableRule(TRemovableRule rule) {
    removableRule.store(rule, std::memory_order_relaxed);
    ForgetFolders();
}

bool IsRemovableByRule(const std::string& folder) {
    const TRemovableRule rule = removableRule.load(std::memory_order_relaxed);
    return rule ? rule(folder) : IsOnRemovableMedium(folder);
}

void ForgetFolders() { TWatches::Instance().ForgetAll(); }

}  // namespace zelmot
