#include "FileCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zelmot {
namespace {

std::int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

}  // namespace

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

std::int64_t WallClockNow() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

bool HasSettled(const FileIdentity& id, std::int64_t readStart) {
    const std::int64_t last = id.modified > id.changed ? id.modified : id.changed;
    return last <= readStart - kSettleSeconds * 1'000'000'000;
}

FileState StatFile(const std::string& path, FileIdentity& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    if (!S_ISREG(st.st_mode)) return FileState::Unreadable;
    id = IdentityOf(st);
    return FileState::Regular;
}

FileState ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileIdentity& id,
                        std::int64_t& readStart) {
    bytes.clear();
    readStart = WallClockNow();
    if (const FileState state = StatFile(path, id); state != FileState::Regular) return state;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileState::Unreadable;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::size_t got = 0;
    // One byte more than the size, so that the end shows without growing the buffer.
    if (ok) bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    while (ok) {
        if (got == bytes.size()) bytes.resize(2 * bytes.size());
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    // The identity of what was read: a change during the read is recent, so the value is not kept.
    ok = ok && ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return FileState::Unreadable;
    id = IdentityOf(st);
    return FileState::Regular;
}

}  // namespace zelmot
