#include "KeptFiles.h"

#include "FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // Whether folder (of identity id) is the folder the kept files were opened in and has settled.
    bool Trusts(const std::string& folder, const FileIdentity& id, std::int64_t now) {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto it = folders_.find(folder);
        if (it == folders_.end() || it->second.identity != id) {
            // Another folder at this path, or a changed one: its files are looked at one by one.
            Forget(folder);
            if (folders_.size() >= kMaxFolders) Forget(folders_.begin()->first);
            folders_[folder].identity = id;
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
        std::map<std::string, std::shared_ptr<const TKeptFile>> files;
    };

    void Forget(const std::string& folder) { folders_.erase(folder); }

    bool HoldsFiles() const {
        for (const auto& [name, folder] : folders_)
            if (!folder.files.empty()) return true;
        return false;
    }

    void CloseWhenIdle() {
        const auto idle = std::chrono::milliseconds(kIdleCloseMilliseconds);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return HoldsFiles(); });
            const auto due = used_ + idle;
            if (std::chrono::steady_clock::now() < due) {
                wake_.wait_until(lock, due);
                continue;
            }
            folders_.clear();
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

}  // namespace zelmot
