// The lock that every open of a table takes on its file: flock(LOCK_SH) for a shared open,
// flock(LOCK_EX) for an exclusive one, never waiting, held until the table is closed. flock locks
// belong to one open file description, so a second open in the same process is refused just as one
// from another process is.
//
// The engine keeps its own fcntl locks on the same file, and POSIX drops every fcntl lock a process
// holds on a file as soon as the process closes any descriptor of that file. So a descriptor of
// ours is closed only when no table of this process has the file open any more; until then it is
// unlocked and parked.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

namespace qv::table {

class FileLock {
public:
    // NotRegular: something other than a regular file (a named pipe, a folder, a device) is there.
    enum class Result { Locked, Missing, Refused, NotRegular, Failed };

    // Takes the lock, never waiting, not even for the open of a named pipe; on any result but
    // Locked, lock is left empty.
    static Result Acquire(const std::filesystem::path& file, bool exclusive, std::unique_ptr<FileLock>& lock);

    ~FileLock();
    // Reads bytes of the file through the lock's own descriptor: opening and closing another one
    // would drop the engine's locks. False when fewer than size bytes could be read.
    bool ReadAt(void* buffer, std::size_t size, long long offset) const;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileLock(int fd, unsigned long long dev, unsigned long long ino) : fd_(fd), dev_(dev), ino_(ino) {}
    int fd_;
    unsigned long long dev_;
    unsigned long long ino_;
};

}  // namespace qv::table
