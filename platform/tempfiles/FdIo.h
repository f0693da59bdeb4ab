// Whole writes and whole reads on a file descriptor, for the readers and writers of our own files.
// Both retry what a signal interrupted; a write that makes no progress counts as a failure rather
// than a loop without end. And the one owner of a descriptor, and of a folder's listing.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <unistd.h>

namespace qv {

// A descriptor closed when its owner goes (or takes another): one owner at a time, handed on by a
// move. -1 owns nothing.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // The descriptor, no longer owned here.
    int Release() { return std::exchange(fd_, -1); }
    // Closes what is owned and owns fd instead.
    void Reset(int fd = -1) {
        if (fd_ >= 0 && fd_ != fd) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// A folder's listing (opendir), closed when its owner goes: one owner at a time, as UniqueFd.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// Writes all of bytes. False when a write fails (errno set) or writes nothing.
bool WriteAll(int fd, std::string_view bytes);

// Reads fd to its end in chunks and hands each chunk to take, which returns false to stop early.
// False when a read fails (errno set); a stop by take is not a failure: a take that writes keeps
// its own failure and the caller checks it, or a copy that a full disk stopped counts as whole.
bool ReadChunks(int fd, const std::function<bool(std::string_view chunk)>& take);

}  // namespace qv
