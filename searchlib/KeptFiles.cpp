#include "searchlib/KeptFiles.h"

#include "searchlib/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace zelmot {

TKeptFile::~TKeptFile() { ::close(fd_); }

namespace {

// At most this many folders' files are kept (a program searches one directory at a time).
constexpr std::size_t kMaxFolders = 2;

// The kept files of the process, and the thread that closes them when they lie idle. Never
// destroyed: the closing thread may still wait on it while the process ends.
class TRegistry {
public:
    static TRegistry& Instance() {
        static TRegistry* registry = new TRegistry;
        return *registry;
    }

    // Begins a call's use of folder (of identity id): whether it is the folder the kept files were
    // opened in and has settled, and its kept files by name (none when it is another or changed).
    bool Enter(const std::string& folder, const FileIdentity& id, std::int64_t now, TKeptFolder::Files& files) {
        std::unique_lock<std::mutex> lock(mutex_);
        used_ = std::chrono::steady_clock::now();
        auto it = folders_.find(folder);
        if (it == folders_.end() || it->second.identity != id) {
            // Another folder at this path, or a changed one: its files are looked at one by one.
            lock.unlock();
            const bool removable = IsRemovableByRule(folder);  // reads sysfs: not under the lock
            lock.lock();
            Forget(folder);
            if (folders_.size() >= kMaxFolders) Forget(folders_.begin()->first);
            Folder& kept = folders_[folder];
            kept.identity = id;
            kept.removable = removable;
            return false;
        }
        files = it->second.files;
        return HasSettled(id, now);
    }

    void Keep(const std::string& folder, const std::string& name, std::shared_ptr<const TKeptFile> file) {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto f = folders_.find(folder);
        if (f == folders_.end()) return;  // the folder was forgotten meanwhile: the call's file is its own
        auto& files = f->second.files;
        const auto known = std::find_if(files.begin(), files.end(), [&](const auto& k) { return k.first == name; });
        if (known != files.end()) {
            known->second = std::move(file);
        } else {
            files.emplace_back(name, std::move(file));
        }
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
        TKeptFolder::Files files;  // by name: a call copies them all at its start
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

void TKeptFolder::Look() {
    if (looked_) return;
    looked_ = true;
    const FolderState folder = LookAtFolder(folder_);
    trusted_ = folder.present && TRegistry::Instance().Enter(folder_, folder.identity, WallClockNow(), files_);
    generation_ = folder.generation;
}

std::shared_ptr<const TKeptFile> TKeptFolder::Open(const char* name) {
    Look();
    const auto known = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f.first == name; });
    std::shared_ptr<const TKeptFile> kept = known == files_.end() ? nullptr : known->second;
    if (kept && trusted_) return kept;
    const std::string path = JoinPath(folder_, name);
    if (path.empty()) return nullptr;
    if (kept) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && kept->Names(st.st_dev, st.st_ino)) return kept;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_shared<const TKeptFile>(fd, st.st_dev, st.st_ino);
    TRegistry::Instance().Keep(folder_, name, file);
    if (known != files_.end()) {
        known->second = file;
    } else {
        files_.emplace_back(name, file);
    }
    return file;
}

std::uint64_t TKeptFolder::Generation() {
    Look();
    return generation_;
}

void CloseKeptFiles() { TRegistry::Instance().CloseAll(); }

}  // namespace zelmot
