#include "KeptFiles.h"

#include "FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace zelmot {

TKeptFile::~TKeptFile() { ::close(fd_); }

namespace {

// At most this many folders' files are kept (a program searches one directory at a time).
constexpr std::size_t kMaxFolders = 2;

std::atomic<TRemovableRule> removableRule{nullptr};

bool Removable(const std::string& folder) {
    const TRemovableRule rule = removableRule.load(std::memory_order_relaxed);
    return rule ? rule(folder) : IsOnRemovableMedium(folder);
}

// The removable flag of a block device in sysfs ("1" or "0"); absent for anything else.
int RemovableFlag(const std::string& file) {
    std::ifstream in(file);
    int flag = -1;
    return in >> flag ? flag : -1;
}

// The kept files of the process, and the thread that closes them when they lie idle. Never
// destroyed: the closing thread may still wait on it while the process ends.
class TRegistry {
public:
    static TRegistry& Instance() {
        static TRegistry* registry = new TRegistry;
        return *registry;
    }

    // Whether folder (of identity id) is the folder the kept files were opened in and has settled.
    bool Trusts(const std::string& folder, const FileIdentity& id, std::int64_t now) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = folders_.find(folder);
        if (it == folders_.end() || it->second.identity != id) {
            // Another folder at this path, or a changed one: its files are looked at one by one.
            lock.unlock();
            const bool removable = Removable(folder);  // reads sysfs: not under the lock
            lock.lock();
            Forget(folder);
            if (folders_.size() >= kMaxFolders) Forget(folders_.begin()->first);
            Folder& kept = folders_[folder];
            kept.identity = id;
            kept.removable = removable;
            return false;
        }
        return HasSettled(id, now);
    }

    std::shared_ptr<const TKeptFile> Find(const std::string& folder, const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        used_ = std::chrono::steady_clock::now();
        auto f = folders_.find(folder);
        if (f == folders_.end()) return nullptr;
        auto it = f->second.files.find(path);
        return it == f->second.files.end() ? nullptr : it->second;
    }

    void Keep(const std::string& folder, const std::string& path, std::shared_ptr<const TKeptFile> file) {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto f = folders_.find(folder);
        if (f == folders_.end()) return;  // the folder was forgotten meanwhile: the call's file is its own
        f->second.files[path] = std::move(file);
        used_ = std::chrono::steady_clock::now();
        if (!closer_) {
            closer_ = true;
            std::thread([this] { CloseWhenIdle(); }).detach();
        }
        wake_.notify_one();
    }

    void CloseAll() {
        const std::lock_guard<std::mutex> lock(mutex_);
        folders_.clear();
    }

private:
    struct Folder {
        FileIdentity identity;
        bool removable = true;
        std::map<std::string, std::shared_ptr<const TKeptFile>> files;
    };

    void Forget(const std::string& folder) { folders_.erase(folder); }

    bool HoldsFiles() const {
        for (const auto& [name, folder] : folders_)
            if (!folder.files.empty()) return true;
        return false;
    }

    // Once the files lie idle: closes those of removable folders at once, and those of the others
    // when their folder has changed or gone, looking again at doubling intervals while they stay idle.
    void CloseWhenIdle() {
        const auto idle = std::chrono::milliseconds(kIdleCloseMilliseconds);
        std::unique_lock<std::mutex> lock(mutex_);
        auto lastUse = used_;
        auto interval = idle;  // from the last look at the folders to the next
        auto due = used_ + idle;
        for (;;) {
            wake_.wait(lock, [this] { return HoldsFiles(); });
            if (used_ != lastUse) {
                lastUse = used_;
                interval = idle;
                due = used_ + idle;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            for (auto it = folders_.begin(); it != folders_.end();) {
                struct stat st {};
                const bool same = !it->second.removable && ::stat(it->first.c_str(), &st) == 0 &&
                                  IdentityOf(st) == it->second.identity;
                it = same ? std::next(it) : folders_.erase(it);
            }
            interval = std::min(2 * interval, std::chrono::duration_cast<decltype(interval)>(
                                                  std::chrono::milliseconds(kLongestRecheckMilliseconds)));
            due = now + interval;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, Folder> folders_;
    std::chrono::steady_clock::time_point used_{};
    bool closer_ = false;
};

}  // namespace

std::shared_ptr<const TKeptFile> TKeptFolder::Open(const char* name) {
    TRegistry& registry = TRegistry::Instance();
    if (!checked_) {
        checked_ = true;
        struct stat st {};
        trusted_ = !folder_.empty() && ::stat(folder_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                   registry.Trusts(folder_, IdentityOf(st), WallClockNow());
    }
    const std::string path = JoinPath(folder_, name);
    if (path.empty()) return nullptr;
    auto kept = registry.Find(folder_, path);
    if (kept && !trusted_) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !kept->Names(st.st_dev, st.st_ino)) kept.reset();
    }
    if (kept) return kept;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_shared<const TKeptFile>(fd, st.st_dev, st.st_ino);
    registry.Keep(folder_, path, file);
    return file;
}

void CloseKeptFiles() { TRegistry::Instance().CloseAll(); }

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

void SetRemovableRule(TRemovableRule rule) { removableRule.store(rule, std::memory_order_relaxed); }

}  // namespace zelmot
