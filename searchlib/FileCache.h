// What the searches make of a dictionary file (the masked-number list, the hyphenation table, the
// address-code answers), kept between calls while the file stays the same, so that a warm call
// neither reads nor sorts nor parses it again.
//
// When a file is "the same": stat gives the same device, inode, size, modification time and
// change time as the descriptor that was read (fstat after the read). Replacing the file (new
// inode), rewriting it (new size or times), touching it or copying over it changes one of these.
//
// Timestamps tick coarsely (a kernel clock tick; two seconds on some file systems), so a file
// written again within the tick of its earlier version keeps its times. A value is therefore kept
// only when the file's last change lies at least kSettleSeconds before the read began; a file
// changed more recently is read on every call until it has settled.
//
// Within a library call (TCallScope, FolderWatch.h), the stat of a file in a watched folder comes
// from memory while the kernel reports no change in the folder; a file reached through a link is
// statted every time.
//
// Every cache is guarded by its own mutex and hands out shared pointers to values that are never
// changed, so calls on several threads may share one.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zelmot {

inline constexpr std::int64_t kSettleSeconds = 3;

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::int64_t changed = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st);

// The wall clock in nanoseconds since the epoch, as file times count.
std::int64_t WallClockNow();

// Whether a value read from a file of identity id, with the read beginning at readStart, may be
// kept: the file's last change lies kSettleSeconds or more before readStart.
bool HasSettled(const FileIdentity& id, std::int64_t readStart);

// The values made of a few files, by path. Find answers only for a file whose identity is the one
// the value was made from; Keep drops the least recently used value when the cache is full.
template <typename T>
class TFileCache {
public:
    explicit TFileCache(std::size_t capacity) : capacity_(capacity) {}
    TFileCache(const TFileCache&) = delete;
    TFileCache& operator=(const TFileCache&) = delete;

    std::shared_ptr<const T> Find(const std::string& path, const FileIdentity& id) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& e : entries_) {
            if (e.path != path) continue;
            if (e.identity != id) return nullptr;
            e.used = ++clock_;
            return e.value;
        }
        return nullptr;
    }

    // Keeps value for path when it may be kept (HasSettled); readStart as for HasSettled.
    void Keep(const std::string& path, const FileIdentity& id, std::int64_t readStart, std::shared_ptr<const T> value) {
        if (!HasSettled(id, readStart)) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        Entry* slot = nullptr;
        for (Entry& e : entries_)
            if (e.path == path) slot = &e;
        if (!slot && entries_.size() < capacity_) slot = &entries_.emplace_back();
        if (!slot) {
            slot = &entries_.front();
            for (Entry& e : entries_)
                if (e.used < slot->used) slot = &e;
        }
        slot->path = path;
        slot->identity = id;
        slot->value = std::move(value);
        slot->used = ++clock_;
    }

private:
    struct Entry {
        std::string path;
        FileIdentity identity;
        std::shared_ptr<const T> value;
        std::uint64_t used = 0;
    };

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::size_t capacity_;
    std::uint64_t clock_ = 0;
};

// How a file looked to stat.
enum class FileState { Missing, Unreadable, Regular };

// stat of path: Missing when it does not exist (or a folder on the way is none), Unreadable when
// it is no regular file or stat fails otherwise; id is set for Regular. Within a call, from memory
// when the file's folder is watched and has not changed (above).
FileState StatFile(const std::string& path, FileIdentity& id);

// Reads the whole regular file at path into bytes; id receives the identity of what was read and
// readStart the time before the read began. Missing or Unreadable as StatFile, and Unreadable when
// it cannot be opened or a read fails.
FileState ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileIdentity& id,
                        std::int64_t& readStart);

}  // namespace zelmot
