#include "platform/table/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace qv::table {
namespace {

struct InodeUse {
    int holders = 0;          // FileLock objects alive on the file
    std::vector<int> parked;  // unlocked descriptors waiting for the last holder to go
};

std::mutex gMutex;
std::map<std::pair<unsigned long long, unsigned long long>, InodeUse> gInodes;

// Closes fd now when nothing else of ours has the file open, else parks it. Called with gMutex held.
void Release(int fd, unsigned long long dev, unsigned long long ino, bool wasHolder) {
    auto it = gInodes.find({dev, ino});
    if (it == gInodes.end()) {
        ::close(fd);
        return;
    }
    if (wasHolder) --it->second.holders;
    it->second.parked.push_back(fd);
    if (it->second.holders == 0) {
        for (int p : it->second.parked) ::close(p);
        gInodes.erase(it);
    }
}

}  // namespace

FileLock::Result FileLock::Acquire(const std::filesystem::path& file, bool exclusive,
                                   std::unique_ptr<FileLock>& lock) {
    lock.reset();
    // O_NONBLOCK: the open of a named pipe would wait for a writer for ever. Reads of a regular
    // file do not block, flag or not.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? Result::Missing : Result::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Result::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result::NotRegular;
    }
    const auto dev = static_cast<unsigned long long>(st.st_dev);
    const auto ino = static_cast<unsigned long long>(st.st_ino);

    std::lock_guard guard(gMutex);
    InodeUse& use = gInodes[{dev, ino}];
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const bool refused = errno == EWOULDBLOCK;
        Release(fd, dev, ino, false);
        return refused ? Result::Refused : Result::Failed;
    }
    ++use.holders;
    lock.reset(new FileLock(fd, dev, ino));
    return Result::Locked;
}

bool FileLock::ReadAt(void* buffer, std::size_t size, long long offset) const {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

FileLock::~FileLock() {
    std::lock_guard guard(gMutex);
    ::flock(fd_, LOCK_UN);
    Release(fd_, dev_, ino_, true);
}

}  // namespace qv::table
