/*
 * Stats and reads files for the caches, and decides whether what was made of a file may be kept.
 * StatFile answers from a small memo shared by all threads while the folder's generation stands
 * still, and asks the system otherwise. ReadWholeFile goes through StatFile first, but takes the
 * identity it hands back from the open descriptor, so bytes and identity belong to the same file.
 * HasSettled then compares that identity with the time taken before the read.
 */
#include "searchlib/FileCache.h"

#include "searchlib/FolderWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace zelmot {
namespace {

std::int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

FileState StatNow(const std::string& path, FileIdentity& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    if (!S_ISREG(st.st_mode)) return FileState::Unreadable;
    id = IdentityOf(st);
    return FileState::Regular;
}

// The stats of the dictionary files looked at lately, each with the generation of its folder
// before it was made (FolderWatch.h): while the generation stays, the file has not changed.
class TStatMemo {
public:
    static TStatMemo& Instance() {
        static TStatMemo* memo = new TStatMemo;  // never destroyed: a scan thread may stat while the process ends
        return *memo;
    }

    // An entry of another generation counts as a miss and stays until Keep overwrites it; on a
    // miss state and id are left untouched.
    bool Find(const std::string& path, std::uint64_t generation, FileState& state, FileIdentity& id) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : entries_) {
            if (e.generation != generation || e.path != path) continue;
            state = e.state;
            id = e.id;
            return true;
        }
        return false;
    }

    // Reuses the path's own slot whatever its generation, so a path has at most one entry even
    // when two threads miss together and both keep their result.
    void Keep(const std::string& path, std::uint64_t generation, FileState state, const FileIdentity& id) {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto slot = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
        if (slot == entries_.end()) {
            if (entries_.size() < kCapacity) {
                slot = entries_.insert(entries_.end(), Entry{});
            } else {
                // Slots are replaced in turn, not by last use: the 17th path takes slot 0, the
                // 18th slot 1.
                slot = entries_.begin() + static_cast<std::ptrdiff_t>(next_);
                next_ = (next_ + 1) % kCapacity;
            }
        }
        *slot = {path, generation, state, id};
    }

private:
    static constexpr std::size_t kCapacity = 16;
    struct Entry {
        std::string path;
        std::uint64_t generation = 0;
        FileState state = FileState::Missing;
        FileIdentity id;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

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

// Takes the later of the two times, because a program can set the modification time back but the
// change time still moves. With the read starting at 10 s, a last change at 7 s has settled and
// one a nanosecond later has not.
bool HasSettled(const FileIdentity& id, std::int64_t readStart) {
    const std::int64_t last = id.modified > id.changed ? id.modified : id.changed;
    return last <= readStart - kSettleSeconds * 1'000'000'000;
}

FileState StatFile(const std::string& path, FileIdentity& id) {
    const std::size_t slash = path.rfind('/');
    if (!TCallScope::Active() || slash == std::string::npos) return StatNow(path, id);
    // For "/d/a.dic" this looks at "/d"; for "/a.dic" the slash itself is kept, giving "/". The
    // look must come before the stat: a change between the two then brings a new generation, which
    // the kept entry no longer matches.
    const FolderState folder = LookAtFolder(std::string_view(path).substr(0, slash == 0 ? 1 : slash));
    // Generation 0 means that the folder is not there or not watched, so nothing would tell of a
    // change.
    if (folder.generation == 0) return StatNow(path, id);
    FileState state = FileState::Missing;
    if (TStatMemo::Instance().Find(path, folder.generation, state, id)) return state;
    state = StatNow(path, id);
    // A file reached through a link is statted on every call.
    struct stat named {};
    // Missing is kept too, since creating the file is reported as a change of the folder.
    if (state != FileState::Unreadable && ChangesReachItsFolder(path, named))
        TStatMemo::Instance().Keep(path, folder.generation, state, id);
    return state;
}

FileState ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileIdentity& id,
                        std::int64_t& readStart) {
    bytes.clear();
    readStart = WallClockNow();
    if (const FileState state = StatFile(path, id); state != FileState::Regular) return state;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileState::Unreadable;
    struct stat st {};
    // Checked again on the descriptor, as the path may have come to name something else since
    // StatFile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::size_t got = 0;
    // One byte more than the size, so that the end shows without growing the buffer.
    if (ok) bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    while (ok) {
        // Reached only when the file grew after fstat. A file of 100 bytes gets a buffer of 101:
        // the first read normally brings 100, the next finds the end with one byte free.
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
    // After a failure bytes may hold a part of the file, so only the returned state tells whether
    // to use it.
    if (!ok) return FileState::Unreadable;
    id = IdentityOf(st);
    return FileState::Regular;
}

}  // namespace zelmot
