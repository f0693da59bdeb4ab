#include "platform/LineFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "platform/FileOpen.h"
#include "platform/Folders.h"
#include "platform/SaveDialog.h"
#include "platform/tempfiles/FdIo.h"

namespace qv {

// A checksum of the bytes a run wrote (the first 128 bits of their SHA-256), kept as it goes so
// that the checksum of every length the run reaches costs only the bytes written.
struct RunSum {
    RunSum() : ctx_(EVP_MD_CTX_new()) { Reset(); }
    RunSum(const RunSum& other) : ctx_(EVP_MD_CTX_new()) { EVP_MD_CTX_copy_ex(ctx_, other.ctx_); }
    RunSum& operator=(const RunSum& other) {
        if (this != &other) EVP_MD_CTX_copy_ex(ctx_, other.ctx_);
        return *this;
    }
    ~RunSum() { EVP_MD_CTX_free(ctx_); }
    void Reset() { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
    void Add(std::string_view bytes) { EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()); }
    std::string Hex() const {
        EVP_MD_CTX* end = EVP_MD_CTX_new();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_MD_CTX_copy_ex(end, ctx_);
        EVP_DigestFinal_ex(end, digest, &size);
        EVP_MD_CTX_free(end);
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < 16 && i < size; ++i) {
            hex += digits[digest[i] >> 4];
            hex += digits[digest[i] & 15];
        }
        return hex;
    }

private:
    EVP_MD_CTX* ctx_;
};

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = 256 * 1024;
constexpr std::string_view kNoteSuffix = ".run";
constexpr std::string_view kCopySuffix = ".old";
// A kill stops a write only between pages of the file: it leaves the length before the write, its
// length after, or a page boundary between them. So before each write of at most kWritePages
// pages the note gets those lengths with the checksum of the run's bytes up to each.
constexpr off_t kPage = 4096;
constexpr off_t kWritePages = 64;
constexpr std::size_t kSumHex = 32;
// The first block of a note, rewritten in place before each write: "<low> <high> <low sum>
// <high sum> <n>\n" (the lengths in 20 digits, n in 3), then the n checksums up to the page
// boundaries between low and high, one a line, then '.' up to the block's last byte, '\n'. Within
// the file's first page, so that one pwrite changes it whole, and a kill never leaves half of it.
constexpr std::size_t kReachHead = 20 + 1 + 20 + 1 + kSumHex + 1 + kSumHex + 1 + 3 + 1;
constexpr std::size_t kReachBytes = kReachHead + static_cast<std::size_t>(kWritePages) * (kSumHex + 1) + 16;
static_assert(kReachBytes <= static_cast<std::size_t>(kPage));

int OpenThroughSeam(const fs::path& file, int flags, mode_t mode = 0) { return FileOpener::Current().Open(file, flags, mode); }
int OpenFolder(const fs::path& folder, int flags) { return OpenThroughSeam(folder, flags); }
const tempfiles::Opener& Seam() {
    static const tempfiles::Opener open = [](const fs::path& file, int flags, mode_t mode) {
        return OpenThroughSeam(file, flags, mode);
    };
    return open;
}

const std::string& EmptySum() {
    static const std::string sum = RunSum().Hex();
    return sum;
}

}  // namespace

// Where a run stands: the length its file has when its writes so far are whole, and the checksum
// of the bytes it wrote from its start (the old length of an append, 0 otherwise).
struct Reach {
    off_t length = 0;
    RunSum sum;
    std::string hex = EmptySum();
    void Restart(off_t at) {
        length = at;
        sum.Reset();
        hex = EmptySum();
    }
};

namespace {

// ----- the files this process writes --------------------------------------------------------------

std::mutex gClaimsMutex;
std::set<std::pair<dev_t, ino_t>>& Claims() {
    static std::set<std::pair<dev_t, ino_t>> claims;
    return claims;
}

bool Claim(dev_t dev, ino_t ino) {
    const std::lock_guard lock(gClaimsMutex);
    return Claims().emplace(dev, ino).second;
}

void Unclaim(dev_t dev, ino_t ino) {
    const std::lock_guard lock(gClaimsMutex);
    Claims().erase({dev, ino});
}

// ----- which file -----------------------------------------------------------------------------------

// The file fd is open on, beyond its device and inode (which a file made after it under the same
// name may get again): its birth time and its generation, "-" where the file system keeps none.
struct Identity {
    unsigned long long dev = 0, ino = 0;
    std::string born = "-", generation = "-";
    bool operator==(const Identity&) const = default;
};

bool IdentityOf(int fd, Identity& id, struct stat& st) {
    if (::fstat(fd, &st) != 0) return false;
    id.dev = static_cast<unsigned long long>(st.st_dev);
    id.ino = static_cast<unsigned long long>(st.st_ino);
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        id.born = std::to_string(static_cast<long long>(sx.stx_btime.tv_sec)) + "." + std::to_string(sx.stx_btime.tv_nsec);
    long generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0)
        id.generation = std::to_string(static_cast<unsigned int>(generation));
    return true;
}

// ----- run notes --------------------------------------------------------------------------------------

std::mutex gNotesMutex;
fs::path& NotesFolder() {
    static fs::path folder;
    return folder;
}

fs::path CurrentNotesFolder() {
    const std::lock_guard lock(gNotesMutex);
    return NotesFolder();
}

// A name for a note or a copy of this process, not taken yet: "<host>-<pid>-<unique><suffix>".
fs::path FreshName(const fs::path& folder, std::string_view suffix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    std::error_code ec;
    for (;;) {
        char unique[16];
        std::snprintf(unique, sizeof unique, "%08x", (seed + counter.fetch_add(1) * 2654435761u) & 0xFFFFFFFFu);
        fs::path name = folder / (tempfiles::HostTag() + "-" + std::to_string(::getpid()) + "-" + unique + std::string(suffix));
        if (!fs::exists(fs::symlink_status(name, ec))) return name;
    }
}

std::string ReachLine(off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                      const std::vector<std::string>& between = {}) {
    char head[kReachHead + 1];
    std::snprintf(head, sizeof head, "%020lld %020lld %s %s %03zu\n", static_cast<long long>(low),
                  static_cast<long long>(high), lowSum.c_str(), highSum.c_str(), between.size());
    std::string block(head, kReachHead);
    for (const std::string& sum : between) block += sum + "\n";
    block.resize(kReachBytes - 1, '.');
    block += '\n';
    return block;
}

// The reach of a run; no note (fd < 0), nothing to write.
bool WriteReach(int fd, off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                const std::vector<std::string>& between = {}) {
    if (fd < 0) return true;
    const std::string line = ReachLine(low, high, lowSum, highSum, between);
    return ::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

// Writes bytes to fd at its position (or its end), never across a page, noting before each write
// the lengths it may leave. False when a note or a write fails; reach then holds what was written.
bool WritePieces(int fd, int noteFd, Reach& reach, std::string_view bytes) {
    std::vector<std::string> between;
    while (!bytes.empty()) {
        // Unnoted, a kill leaves nothing to put back: the bytes go in one write.
        const off_t end = reach.length / kPage * kPage + kWritePages * kPage;
        const std::size_t size =
            noteFd < 0 ? bytes.size() : std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(end - reach.length));
        const std::string_view piece = bytes.substr(0, size);
        const RunSum before = reach.sum;
        between.clear();
        if (noteFd < 0) {
            reach.sum.Add(piece);
        } else {
            // The checksum at each page boundary the write crosses.
            std::size_t at = 0;
            for (off_t boundary = reach.length / kPage * kPage + kPage; boundary < reach.length + static_cast<off_t>(size);
                 boundary += kPage) {
                const std::size_t upTo = static_cast<std::size_t>(boundary - reach.length);
                reach.sum.Add(piece.substr(at, upTo - at));
                between.push_back(reach.sum.Hex());
                at = upTo;
            }
            reach.sum.Add(piece.substr(at));
        }
        const std::string after = reach.sum.Hex();
        if (!WriteReach(noteFd, reach.length, reach.length + static_cast<off_t>(size), reach.hex, after, between)) {
            reach.sum = before;
            return false;
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, piece.data() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done < size) {
            const int error = errno;
            reach.sum = before;
            reach.sum.Add(piece.substr(0, done));
            reach.length += static_cast<off_t>(done);
            reach.hex = reach.sum.Hex();
            errno = done == 0 && error == 0 ? ENOSPC : error;
            return false;
        }
        reach.length += static_cast<off_t>(size);
        reach.hex = after;
        bytes.remove_prefix(size);
    }
    return true;
}

// The checksum of fd's bytes from from to to; false when they cannot all be read.
bool SumOf(int fd, off_t from, off_t to, std::string& hex) {
    RunSum sum;
    char buffer[65536];
    for (off_t at = from; at < to;) {
        const ssize_t n = ::pread(fd, buffer, static_cast<std::size_t>(std::min<off_t>(to - at, sizeof buffer)), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sum.Add(std::string_view(buffer, static_cast<std::size_t>(n)));
        at += n;
    }
    hex = sum.Hex();
    return true;
}

const char* WayName(bool made, bool emptied) { return made ? "new" : emptied ? "overwrite" : "append"; }

struct Note {
    off_t low = 0, high = 0;
    std::string lowSum, highSum;
    std::vector<std::string> between;  // the checksums up to the page boundaries between low and high
    std::string way, host;
    pid_t pid = 0;
    bool made = false;  // a new file: dev and ino noted (else noted before it was made)
    Identity id;
    off_t base = 0, old = 0;
    fs::path copy, file;
    unsigned long long copyDev = 0, copyIno = 0;
    std::string copySum;
};

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
    long long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || parsed < 0) return false;
    value = static_cast<Number>(parsed);
    return true;
}

bool IsSum(std::string_view text) {
    return text.size() == kSumHex && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::optional<Note> ParseNote(std::string_view text) {
    Note note;
    if (text.size() < kReachBytes || text[kReachBytes - 1] != '\n' || text[20] != ' ' || text[41] != ' ' ||
        text[42 + kSumHex] != ' ' || text[43 + 2 * kSumHex] != ' ' || text[kReachHead - 1] != '\n')
        return std::nullopt;
    if (!ParseNumber(text.substr(0, 20), note.low) || !ParseNumber(text.substr(21, 20), note.high) ||
        note.low > note.high)
        return std::nullopt;
    note.lowSum = text.substr(42, kSumHex);
    note.highSum = text.substr(43 + kSumHex, kSumHex);
    std::size_t count = 0;
    if (!IsSum(note.lowSum) || !IsSum(note.highSum) || !ParseNumber(text.substr(44 + 2 * kSumHex, 3), count) ||
        count > static_cast<std::size_t>(kWritePages))
        return std::nullopt;
    // None (a change that no kill leaves half done: the file emptied), or one for each page
    // boundary between low and high.
    const off_t first = note.low / kPage * kPage + kPage;
    const std::size_t boundaries = note.high > first ? static_cast<std::size_t>((note.high - 1 - first) / kPage + 1) : 0;
    if (count != 0 && count != boundaries) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view sum = text.substr(kReachHead + i * (kSumHex + 1), kSumHex + 1);
        if (sum.size() != kSumHex + 1 || sum.back() != '\n' || !IsSum(sum.substr(0, kSumHex))) return std::nullopt;
        note.between.emplace_back(sum.substr(0, kSumHex));
    }
    text.remove_prefix(kReachBytes);
    bool haveFile = false, haveDev = false, haveIno = false;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        const std::string_view key = text.substr(0, blank);
        text.remove_prefix(blank + 1);
        if (key == "file") {  // the last: a name may hold any byte but NUL
            note.file = fs::path(std::string(text));
            haveFile = true;
            break;
        }
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view value = text.substr(0, end);
        text.remove_prefix(end + 1);
        bool ok = true;
        if (key == "way") note.way = value;
        else if (key == "host") note.host = value;
        else if (key == "pid") ok = ParseNumber(value, note.pid);
        else if (key == "dev") ok = haveDev = ParseNumber(value, note.id.dev);
        else if (key == "ino") ok = haveIno = ParseNumber(value, note.id.ino);
        else if (key == "born") note.id.born = value;
        else if (key == "gen") note.id.generation = value;
        else if (key == "base") ok = ParseNumber(value, note.base);
        else if (key == "old") ok = ParseNumber(value, note.old);
        else if (key == "copy") note.copy = fs::path(std::string(value));
        else if (key == "copy-dev") ok = ParseNumber(value, note.copyDev);
        else if (key == "copy-ino") ok = ParseNumber(value, note.copyIno);
        else if (key == "copy-sum") ok = IsSum(value) && !(note.copySum = value).empty();
        else ok = false;
        if (!ok) return std::nullopt;
    }
    if (!haveFile || note.file.empty() || !note.file.is_absolute() || note.pid <= 0 || note.host.empty()) return std::nullopt;
    if (note.way != "new" && note.way != "append" && note.way != "overwrite") return std::nullopt;
    note.made = haveDev && haveIno;
    if (!note.made && note.way != "new") return std::nullopt;
    if (note.way == "overwrite" && (note.copy.empty() || note.copySum.empty())) return std::nullopt;
    return note;
}

// The checksum a note gives for a length the run may have left, or none.
std::optional<std::string> NotedSum(const Note& note, off_t length) {
    if (length == note.high) return note.highSum;
    if (length == note.low) return note.lowSum;
    const off_t first = note.low / kPage * kPage + kPage;
    if (length < first || length > note.high || length % kPage != 0) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>((length - first) / kPage);
    if (at >= note.between.size()) return std::nullopt;
    return note.between[at];
}

// A value of a note that cannot be read whole, for the message about it ("" when it has none).
std::string NoteValue(std::string_view text, std::string_view key) {
    const std::string marker = "\n" + std::string(key) + " ";
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return {};
    std::string_view value = text.substr(at + marker.size());
    if (key != "file") value = value.substr(0, value.find('\n'));
    return std::string(value);
}

// The user's own private file (a note or a copy): a regular file of one name, 0600, ours.
bool Private(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600 && st.st_nlink == 1;
}

// A run note, whole (a note is small and written by this program alone); only the user's own.
bool ReadNoteText(const fs::path& file, std::string& text, bool& own) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    own = ::fstat(fd, &st) == 0 && Private(st);
    const bool read = ReadChunks(fd, [&](std::string_view chunk) {
        text.append(chunk);
        return true;
    });
    ::close(fd);
    return read;
}

// A private copy a note names: in the notes folder, the user's own, and (known) the very file the
// run made and read back, whole. Its descriptor, or -1.
int OpenCopy(const fs::path& folder, const fs::path& copy, const Note* note) {
    if (copy.empty() || copy.lexically_normal().parent_path() != folder.lexically_normal() ||
        copy.extension() != kCopySuffix)
        return -1;
    const int fd = ::open(copy.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    bool whole = ::fstat(fd, &st) == 0 && Private(st);
    if (whole && note) {
        std::string sum;
        whole = static_cast<unsigned long long>(st.st_dev) == note->copyDev &&
                static_cast<unsigned long long>(st.st_ino) == note->copyIno && st.st_size == note->old &&
                SumOf(fd, 0, st.st_size, sum) && sum == note->copySum;
    }
    if (!whole) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Empties fd (whose reach holds what it has now) and fills it again from copy, whose length and
// checksum are given, noting each write; then reads it back. False when it is not whole again.
bool Refill(int fd, int noteFd, Reach& reach, int copy, off_t copyLength, const std::string& copySum) {
    if (!WriteReach(noteFd, 0, reach.length, EmptySum(), reach.hex)) return false;
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
    reach.Restart(0);
    if (::lseek(copy, 0, SEEK_SET) != 0) return false;
    bool written = true;
    const bool read = ReadChunks(copy, [&](std::string_view chunk) { return written = WritePieces(fd, noteFd, reach, chunk); });
    std::string back;
    struct stat st {};
    return read && written && reach.length == copyLength && reach.hex == copySum && ::fsync(fd) == 0 &&
           ::fstat(fd, &st) == 0 && st.st_size == copyLength && SumOf(fd, 0, copyLength, back) && back == copySum;
}

// Moves a private copy of a file's old contents where the user finds it: beside the file, else in
// the documents folder, as "<name>（出力前の内容）<ext>". The new name, or empty (the copy stays).
fs::path KeepCopy(const fs::path& copy, const fs::path& file) {
    const fs::path name = file.filename().empty() ? fs::path("output") : file.filename();
    std::vector<fs::path> folders;
    if (!file.empty()) folders.push_back(file.parent_path());
    folders.push_back(UserFileFolder());
    for (const fs::path& folder : folders) {
        for (int n = 1; n < 100; ++n) {
            const std::string number = n == 1 ? "" : std::to_string(n);
            const fs::path kept =
                folder / (name.stem().string() + "（出力前の内容" + number + "）" + name.extension().string());
            if (::renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
                (void)tempfiles::SyncFolder(folder, OpenFolder);
                return kept;
            }
            if (errno == EEXIST) continue;
            if (errno != EXDEV) break;
            // Another file system: copied, read back, and only then the private one goes.
            const int from = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (from < 0) return {};
            const int to = tempfiles::CreateNew(kept, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (to < 0) {
                ::close(from);
                if (errno == EEXIST) continue;
                break;
            }
            RunSum sum;
            off_t size = 0;
            bool written = true;
            const bool read = ReadChunks(from, [&](std::string_view chunk) {
                sum.Add(chunk);
                size += static_cast<off_t>(chunk.size());
                return written = WriteAll(to, chunk);
            });
            std::string back;
            const bool whole = read && written && ::fsync(to) == 0 && SumOf(to, 0, size, back) && back == sum.Hex();
            ::close(from);
            ::close(to);
            if (whole) {
                ::unlink(copy.c_str());
                return kept;
            }
            ::unlink(kept.c_str());
            break;
        }
    }
    return {};
}

// The extended attributes of fd (and so its access lists), by name.
std::optional<std::set<std::string>> AttributeNames(int fd) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional<std::set<std::string>>(std::set<std::string>{}) : std::nullopt;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got < 0) return std::nullopt;
    std::set<std::string> out;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const std::size_t end = names.find('\0', at);
        if (end == std::string::npos) break;
        if (end > at) out.insert(names.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Gives to every extended attribute of from; true when to has those and no others afterwards.
bool CopyAttributes(int from, int to) {
    const auto names = AttributeNames(from);
    if (!names) return false;
    for (const std::string& name : *names) {
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
    }
    return AttributeNames(to) == names;
}

bool IsLink(const fs::path& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file fd is open on, as the kernel names it: for a file made through a link.
fs::path OpenedFile(int fd, const fs::path& fallback) {
    std::error_code ec;
    fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec || !file.is_absolute() ? fallback : file;
}

// A write lock of the whole file for as long as fd is open. False only when another holds one; a
// file system without locks is written all the same.
bool LockedHere(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES);
}

using Outcome = TLineFile::Recovered::Outcome;

// A new file noted before it was made: removed only when it is the empty regular file of the user
// that came into being after the note, and no other program holds it.
Outcome RecoverUnmade(const Note& note, const struct statx& noteBirth) {
    std::error_code ec;
    fs::path file = note.file;
    if (IsLink(file)) {
        file = fs::canonical(note.file, ec);
        if (ec) return Outcome::Removed;  // nothing was made through the link
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Outcome::Removed : Outcome::Left;
    struct stat st {};
    struct statx sx {};
    Outcome outcome = Outcome::Left;
    const bool born = ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) &&
                      (noteBirth.stx_mask & STATX_BTIME) &&
                      std::pair(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) >=
                          std::pair(noteBirth.stx_btime.tv_sec, noteBirth.stx_btime.tv_nsec);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && st.st_uid == ::geteuid() &&
        st.st_nlink == 1 && born) {
        if (!LockedHere(fd)) outcome = Outcome::InUse;
        else outcome = ::unlink(file.c_str()) == 0 ? Outcome::Removed : Outcome::Failed;
    }
    ::close(fd);
    return outcome;
}

// What the next start does with one run: as Abandon would, to the file the run left, when it is
// that file still and holds, after where the run began, exactly the run's bytes.
Outcome Recover(const fs::path& folder, int noteFd, const Note& note) {
    if (!note.made) {
        struct statx sx {};
        if (::statx(noteFd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0) return Outcome::Failed;
        return RecoverUnmade(note, sx);
    }
    // Opened as the run opened it (without O_CREAT), and checked through the descriptor; read too,
    // for the checksum of what it holds.
    const int fd = ::open(note.file.c_str(), (note.way == "new" ? O_NOFOLLOW : 0) | O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Outcome::Left;  // gone, or no longer the user's to read and write
    Identity id;
    struct stat st {};
    Outcome outcome = Outcome::Left;
    std::string sum;
    if (!IdentityOf(fd, id, st) || !S_ISREG(st.st_mode) || !(id == note.id)) {
        outcome = Outcome::Left;
    } else if (!LockedHere(fd)) {
        outcome = Outcome::InUse;
    } else if (!NotedSum(note, st.st_size) || st.st_size < note.base || !SumOf(fd, note.base, st.st_size, sum) ||
               sum != *NotedSum(note, st.st_size)) {
        // Not what the run left: another writer's bytes, or none of the run's.
        outcome = note.way == "append" && st.st_size == note.base ? Outcome::CutBack : Outcome::Left;
    } else if (note.way == "new") {
        outcome = ::unlink(note.file.c_str()) == 0 ? Outcome::Removed : Outcome::Failed;
    } else if (note.way == "append") {
        outcome = ::ftruncate(fd, note.old) == 0 && ::fsync(fd) == 0 ? Outcome::CutBack : Outcome::Failed;
    } else if (st.st_size == note.old && sum == note.copySum) {
        outcome = Outcome::Restored;  // killed before it emptied the file, or after the refill
    } else {
        const int copy = OpenCopy(folder, note.copy, &note);
        if (copy < 0) {
            outcome = Outcome::Failed;
        } else {
            Reach reach;
            reach.length = st.st_size;
            reach.hex = sum;
            outcome = Refill(fd, noteFd, reach, copy, note.old, note.copySum) ? Outcome::Restored : Outcome::Failed;
            ::close(copy);
        }
    }
    ::close(fd);
    return outcome;
}

}  // namespace

TLineFile::~TLineFile() {
    if (IsOpen()) Abandon();
}

fs::path TLineFile::SetRunNotes(fs::path folder) {
    const std::lock_guard lock(gNotesMutex);
    return std::exchange(NotesFolder(), std::move(folder));
}

void TLineFile::Reset() {
    file_.clear();
    target_.clear();
    temp_.clear();
    copy_.clear();
    note_.clear();
    noted_.clear();
    folderNote_.reset();
    way_ = Way::Append;
    dev_ = 0;
    ino_ = 0;
    born_ = generation_ = "-";
    copySum_.clear();
    copyDev_ = copyIno_ = 0;
    pending_ = false;
    emptied_ = false;
    claimed_ = false;
    oldLength_ = 0;
    reach_ = std::make_shared<Reach>();
    buffer_.clear();
    failed_ = false;
    busy_ = false;
    lines_ = 0;
    problem_ = Problem::None;
    kept_.clear();
}

bool TLineFile::Open(const fs::path& file, Mode mode) {
    if (IsOpen()) Abandon();
    Reset();
    file_ = file;
    // Absolute, so that a note names it whatever the folder the next start runs in; a link is
    // never resolved here: the kernel follows it as it follows the shell's.
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    const fs::path name = ec ? file : absolute;
    return mode == Mode::Append ? OpenAppend(name) : OpenCreate(name);
}

bool TLineFile::NotePending(const fs::path& name) {
    // Noted before the file is made: a kill right after making it leaves it where the next start
    // looks, and the start removes the empty file the run made.
    way_ = Way::New;
    pending_ = true;
    noted_ = name;
    if (WriteNote()) return true;
    const int error = errno;
    DropRun();
    errno = error;
    return false;
}

bool TLineFile::OpenAppend(const fs::path& name) {
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    // An existing file is opened without O_CREAT: a desktop's protected_regular refuses O_CREAT on
    // another user's file in a sticky folder. A file made meanwhile is opened at the next round.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = OpenThroughSeam(name, flags);
        if (fd >= 0) return Take(fd) && BeginInPlace(Way::Append, name);
        if (errno != ENOENT) return false;
        if (!NotePending(name)) return false;
        fd = tempfiles::CreateNew(name, flags, 0666, Seam());
        if (fd >= 0) return Take(fd) && BeginInPlace(Way::New, name);
        const int error = errno;
        DropRun();
        errno = error;
        if (errno != EEXIST) return false;
        if (IsLink(name)) {
            // A link to a missing file: the file it names is made through it, as the shell makes it.
            if (!NotePending(name)) return false;
            fd = OpenThroughSeam(name, flags | O_CREAT, 0666);
            if (fd < 0) {
                const int failure = errno;
                DropRun();
                errno = failure;
                return false;
            }
            if (!Take(fd)) return false;
            return BeginInPlace(oldLength_ == 0 ? Way::New : Way::Append, OpenedFile(fd_, name));
        }
    }
    errno = EEXIST;
    return false;
}

bool TLineFile::OpenCreate(const fs::path& name) {
    struct stat ls {};
    if (::lstat(name.c_str(), &ls) != 0) {
        if (errno != ENOENT) return false;
        // Nothing there: the new file is written beside its name and put in place whole. Its folder
        // is noted before the companion exists: a kill from here on leaves it where the next start looks.
        folderNote_ = tempfiles::NoteDestination(name.parent_path(), 0);
        const int fd = tempfiles::CreateDocumentBeside(name, temp_, Seam());
        if (fd < 0) {
            folderNote_.reset();
            return false;
        }
        fd_ = fd;
        target_ = name;
        way_ = Way::Companion;
        return true;
    }
    int fd = OpenThroughSeam(name, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && S_ISLNK(ls.st_mode)) {
        // A link to a missing file: made through the link, as the shell makes it.
        if (!NotePending(name)) return false;
        fd = OpenThroughSeam(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            DropRun();
            errno = error;
            return false;
        }
        if (!Take(fd)) return false;
        if (oldLength_ != 0) {  // made by someone else meanwhile
            DropRun();
            Close();
            errno = EEXIST;
            return false;
        }
        return BeginInPlace(Way::New, OpenedFile(fd_, name));
    }
    // A file the user may write but not read: only a companion can take its place.
    if (fd < 0 && errno == EACCES && !S_ISLNK(ls.st_mode)) fd = OpenThroughSeam(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!Take(fd)) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        Close();
        return false;
    }
    if (S_ISREG(ls.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 && OpenCompanion(name, st)) return true;
    if ((::fcntl(fd_, F_GETFL) & O_ACCMODE) != O_RDWR) {
        Close();
        errno = EACCES;
        return false;
    }
    return OpenOverwrite(name);
}

bool TLineFile::OpenCompanion(const fs::path& name, const struct stat& st) {
    const mode_t mode = st.st_mode & 07777;
    folderNote_ = tempfiles::NoteDestination(name.parent_path(), 0);
    fs::path temp;
    const int companion = tempfiles::CreateBeside(name, temp, mode, Seam());
    if (companion < 0) {
        folderNote_.reset();
        return false;
    }
    // The companion takes the file's place unchanged, or not at all: the group first (a change of
    // group may clear the set-group bit), then the attributes, then the mode again.
    bool same = (st.st_gid == ::getegid() || ::fchown(companion, static_cast<uid_t>(-1), st.st_gid) == 0) &&
                CopyAttributes(fd_, companion) && ::fchmod(companion, mode) == 0;
    struct stat made {};
    same = same && ::fstat(companion, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid &&
           (made.st_mode & 07777) == mode;
    if (!same) {
        ::close(companion);
        ::unlink(temp.c_str());
        folderNote_.reset();
        return false;
    }
    lockFd_ = fd_;
    fd_ = companion;
    temp_ = temp;
    target_ = name;
    way_ = Way::Companion;
    return true;
}

void TLineFile::Refuse(int error) {
    Close();
    errno = error;
}

bool TLineFile::OpenOverwrite(const fs::path& name) {
    fs::path folder = CurrentNotesFolder();
    std::error_code ec;
    if (folder.empty()) folder = tempfiles::PrivateWorkParent(fs::temp_directory_path(ec));
    else if (!folders::CreatePrivateFolder(folder)) {
        Refuse(errno);
        return false;
    }
    const fs::path copy = FreshName(folder, kCopySuffix);
    const int fd = tempfiles::CreateNew(copy, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == ENOSPC || errno == EDQUOT) problem_ = Problem::NoRoomForCopy;
        Refuse(errno);
        return false;
    }
    // The copy is relied on only once it is synced and reads back whole: a copy that a full disk
    // cut short would otherwise refill the file cut short.
    RunSum sum;
    off_t size = 0;
    bool written = true;
    errno = 0;
    const bool read = ::lseek(fd_, 0, SEEK_SET) == 0 && ReadChunks(fd_, [&](std::string_view chunk) {
                          sum.Add(chunk);
                          size += static_cast<off_t>(chunk.size());
                          return written = WriteAll(fd, chunk);
                      });
    int error = errno;
    const bool synced = read && written && ::fsync(fd) == 0;
    if (!synced && (read || !written)) error = errno;
    const bool full = (!written || (read && !synced)) && (error == ENOSPC || error == EDQUOT || error == EFBIG || error == 0);
    std::string back;
    struct stat st {};
    const bool whole = synced && size == oldLength_ && ::fstat(fd, &st) == 0 && st.st_size == size &&
                       SumOf(fd, 0, size, back) && back == sum.Hex();
    ::close(fd);
    if (!whole) {
        ::unlink(copy.c_str());
        if (full) {
            problem_ = Problem::NoRoomForCopy;
            if (error == 0) error = ENOSPC;
        }
        Refuse(error == 0 ? EIO : error);
        return false;
    }
    copy_ = copy;
    copySum_ = sum.Hex();
    copyDev_ = static_cast<unsigned long long>(st.st_dev);
    copyIno_ = static_cast<unsigned long long>(st.st_ino);
    return BeginInPlace(Way::Overwrite, name);
}

bool TLineFile::Take(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        DropRun();
        errno = EISDIR;
        return false;
    }
    if (!Claim(st.st_dev, st.st_ino)) {
        ::close(fd);
        DropRun();
        busy_ = true;
        errno = EBUSY;
        return false;
    }
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    claimed_ = true;
    // Another output (of another program, or of this one under another name of a network file
    // system's) holds the lock.
    Identity id;
    if (!LockedHere(fd) || !IdentityOf(fd, id, st)) {
        DropRun();
        Close();
        busy_ = true;
        errno = EBUSY;
        return false;
    }
    born_ = id.born;
    generation_ = id.generation;
    oldLength_ = st.st_size;
    return true;
}

bool TLineFile::WriteNote() {
    const fs::path folder = CurrentNotesFolder();
    if (folder.empty()) return true;
    const bool emptied = way_ == Way::Overwrite;
    std::string text = ReachLine(reach_->length, reach_->length, reach_->hex, reach_->hex);
    text += "way " + std::string(WayName(way_ == Way::New, emptied)) + "\n";
    text += "host " + tempfiles::HostTag() + "\n";
    text += "pid " + std::to_string(::getpid()) + "\n";
    if (!pending_) {
        text += "dev " + std::to_string(static_cast<unsigned long long>(dev_)) + "\n";
        text += "ino " + std::to_string(static_cast<unsigned long long>(ino_)) + "\n";
        text += "born " + born_ + "\n";
        text += "gen " + generation_ + "\n";
    }
    text += "base " + std::to_string(static_cast<long long>(way_ == Way::Append ? oldLength_ : 0)) + "\n";
    text += "old " + std::to_string(static_cast<long long>(oldLength_)) + "\n";
    if (!copy_.empty()) {
        text += "copy " + copy_.string() + "\n";
        text += "copy-dev " + std::to_string(copyDev_) + "\n";
        text += "copy-ino " + std::to_string(copyIno_) + "\n";
        text += "copy-sum " + copySum_ + "\n";
    }
    text += "file " + noted_.string();
    if (!folders::CreatePrivateFolder(folder)) return false;
    // Put in place whole: a new note, or the one before replaced by its next form.
    const fs::path note = note_.empty() ? FreshName(folder, kNoteSuffix) : note_;
    fs::path temp;
    const int fd = tempfiles::CreateBeside(note, temp, 0600);
    if (fd < 0) return false;
    if (!WriteAll(fd, text) || ::fdatasync(fd) != 0 || ::rename(temp.c_str(), note.c_str()) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    if (noteFd_ >= 0) ::close(noteFd_);
    noteFd_ = fd;
    note_ = note;
    return true;
}

bool TLineFile::BeginInPlace(Way way, const fs::path& name) {
    way_ = way;
    pending_ = false;
    if (way == Way::New) target_ = name;
    noted_ = name;
    const bool emptied = way == Way::Overwrite;
    reach_->Restart(way == Way::Append ? oldLength_ : 0);
    // The old contents of an overwrite are what the copy holds until the file is emptied.
    if (emptied) {
        reach_->length = oldLength_;
        reach_->hex = copySum_;
    }
    // The note is put in place whole before the file's first byte changes.
    if (!WriteNote()) {
        const int error = errno;
        DropRun();
        Close();
        errno = error;
        return false;
    }
    if (emptied) {
        if (!WriteReach(noteFd_, 0, oldLength_, EmptySum(), copySum_)) {
            const int error = errno;
            DropRun();
            Close();
            errno = error;
            return false;
        }
        emptied_ = true;
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
            const int error = errno;
            if (PutBack()) DropRun();
            Close();
            errno = error;
            return false;
        }
        reach_->Restart(0);
    }
    return true;
}

bool TLineFile::Flush() {
    if (failed_ || !IsOpen()) return false;
    if (buffer_.empty()) return true;
    if (way_ != Way::Companion) {
        if (!WritePieces(fd_, noteFd_, *reach_, buffer_)) failed_ = true;
    } else if (!WriteAll(fd_, buffer_)) {
        failed_ = true;
    }
    buffer_.clear();
    return !failed_;
}

bool TLineFile::WriteLine(std::string_view line) {
    if (failed_ || !IsOpen()) return false;
    buffer_.append(line);
    buffer_.append("\r\n");
    ++lines_;
    if (buffer_.size() >= kBufferBytes) return Flush();
    return true;
}

bool TLineFile::Commit() {
    if (!IsOpen()) return false;
    if (!Flush() || ::fsync(fd_) != 0) {
        failed_ = true;
        Abandon();
        return false;
    }
    if (way_ != Way::Companion) {
        // A made file's name lasts through a power cut once its folder is synced.
        if (way_ == Way::New) (void)tempfiles::SyncFolder(target_.parent_path(), OpenFolder);
        DropRun();  // the run is kept from here on
        Close();
        return true;
    }
    const int fd = fd_;
    fd_ = -1;
    const bool closed = ::close(fd) == 0;
    if (!closed) failed_ = true;
    if (closed && ::rename(temp_.c_str(), target_.c_str()) == 0) {
        // Without the folder's sync a power cut soon after could bring the old file back. A folder
        // that cannot be synced holds the lines all the same.
        (void)tempfiles::SyncFolder(target_.parent_path(), OpenFolder);
    } else {
        failed_ = true;
        ::unlink(temp_.c_str());
    }
    temp_.clear();
    folderNote_.reset();
    Close();
    return !failed_;
}

bool TLineFile::PutBack() {
    if (way_ == Way::Companion) return true;
    if (way_ == Way::Overwrite && !emptied_) return true;  // not a byte changed yet
    // Only the run's own bytes go: the file must hold, after where the run began, exactly what the
    // run wrote. Another writer's bytes (a ">>" during the run) are never cut with it.
    struct stat st {};
    const off_t base = way_ == Way::Append ? oldLength_ : 0;
    bool own = ::fstat(fd_, &st) == 0 && st.st_size == reach_->length;
    if (own && st.st_size > base) {
        // A file the user may write but not read: its length alone, which another writer's bytes
        // would have changed, tells (this run holds its lock, and knows what it wrote).
        std::string sum;
        const int reader = (::fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDWR
                               ? fd_
                               : ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDONLY | O_CLOEXEC);
        own = reader < 0 || (SumOf(reader, base, st.st_size, sum) && sum == reach_->hex);
        if (reader >= 0 && reader != fd_) ::close(reader);
    }
    if (!own) {
        problem_ = Problem::LeftAsIs;
        if (!copy_.empty()) {
            kept_ = KeepCopy(copy_, noted_);
            if (kept_.empty()) {
                kept_ = copy_;
                return false;  // the note stays, and with it the copy
            }
            copy_.clear();
        }
        return true;
    }
    switch (way_) {
        case Way::Companion: return true;
        case Way::Append: return ::ftruncate(fd_, oldLength_) == 0;
        case Way::New: {
            struct stat ls {};
            if (::lstat(target_.c_str(), &ls) == 0 && ls.st_dev == dev_ && ls.st_ino == ino_) ::unlink(target_.c_str());
            return true;
        }
        case Way::Overwrite: {
            Note check;
            check.old = oldLength_;
            check.copyDev = copyDev_;
            check.copyIno = copyIno_;
            check.copySum = copySum_;
            const int copy = OpenCopy(copy_.parent_path(), copy_, &check);
            const bool refilled = copy >= 0 && Refill(fd_, noteFd_, *reach_, copy, oldLength_, copySum_);
            if (copy >= 0) ::close(copy);
            if (!refilled) {
                problem_ = Problem::NotPutBack;
                kept_ = copy_;
            }
            return refilled;
        }
    }
    return false;
}

void TLineFile::DropRun() {
    if (noteFd_ >= 0) ::close(noteFd_);
    noteFd_ = -1;
    if (!note_.empty()) ::unlink(note_.c_str());
    note_.clear();
    if (!copy_.empty()) ::unlink(copy_.c_str());
    copy_.clear();
}

void TLineFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    if (lockFd_ >= 0) ::close(lockFd_);
    if (noteFd_ >= 0) ::close(noteFd_);
    fd_ = lockFd_ = noteFd_ = -1;
    if (claimed_) Unclaim(dev_, ino_);
    claimed_ = false;
}

void TLineFile::Abandon() {
    if (!IsOpen()) return;
    buffer_.clear();
    if (way_ == Way::Companion) {
        ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
        folderNote_.reset();
    } else if (PutBack()) {
        DropRun();
    }
    // Else the note and the copy stay: the next start tries again.
    Close();
}

std::vector<TLineFile::Recovered> TLineFile::RecoverRuns(const fs::path& folder) {
    std::vector<Recovered> done;
    std::set<fs::path> kept;  // copies that stay with their notes
    std::error_code ec;
    std::vector<fs::path> notes;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > kNoteSuffix.size() && name.substr(name.size() - kNoteSuffix.size()) == kNoteSuffix &&
            name.front() != '.')
            notes.push_back(it->path());
    }
    for (const fs::path& path : notes) {
        std::string text;
        bool own = false;
        if (!ReadNoteText(path, text, own)) continue;
        const std::optional<Note> note = own ? ParseNote(text) : std::nullopt;
        if (!note) {
            // Not a note this program wrote whole: nothing is done to the file it may name, and the
            // user hears of it; a copy it names is kept where he finds it.
            Recovered r{NoteValue(text, "file"), Recovered::Damaged, {}, {}};
            if (r.file.empty()) r.file = path;
            const fs::path copy = NoteValue(text, "copy");
            if (own) {
                const int fd = OpenCopy(folder, copy, nullptr);
                if (fd >= 0) {
                    ::close(fd);
                    r.kept = KeepCopy(copy, {});
                    if (r.kept.empty()) r.kept = copy;
                }
            }
            if (r.kept == copy && !copy.empty()) kept.insert(copy);
            else ::unlink(path.c_str());
            done.push_back(r);
            continue;
        }
        // A run of a process still at work is left to it.
        const bool here = note->host == tempfiles::HostTag();
        if (here && tempfiles::ProcessRuns(note->pid)) {
            kept.insert(note->copy);
            continue;
        }
        Recovered r{note->file, Recovered::OtherHost, {}, here ? std::string() : note->host};
        const int noteFd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (here) r.outcome = noteFd < 0 ? Recovered::Failed : Recover(folder, noteFd, *note);
        if (noteFd >= 0) ::close(noteFd);
        const bool putBack = r.outcome == Recovered::CutBack || r.outcome == Recovered::Removed ||
                             r.outcome == Recovered::Restored;
        bool keepNote = r.outcome == Recovered::Failed || r.outcome == Recovered::InUse;
        if (!note->copy.empty()) {
            const int copy = OpenCopy(folder, note->copy, note.operator->());
            if (copy >= 0) ::close(copy);
            if (putBack) {
                if (copy >= 0) ::unlink(note->copy.c_str());
            } else if (keepNote) {
                if (copy >= 0) r.kept = note->copy;
            } else if (copy >= 0) {
                // The file is left as it is: its old contents go where the user finds them.
                r.kept = KeepCopy(note->copy, note->file);
                if (r.kept.empty()) {
                    r.kept = note->copy;
                    keepNote = true;
                }
            }
        }
        if (keepNote) kept.insert(note->copy);
        else ::unlink(path.c_str());
        done.push_back(r);
    }
    // A copy whose run was killed before its note was in place holds nothing to put back.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        if (path.extension() != kCopySuffix || kept.count(path) > 0) continue;
        const std::string stem = path.stem().string();
        const std::size_t first = stem.find('-'), second = stem.find('-', first + 1);
        pid_t pid = 0;
        if (first == std::string::npos || second == std::string::npos || stem.substr(0, first) != tempfiles::HostTag() ||
            !ParseNumber(std::string_view(stem).substr(first + 1, second - first - 1), pid) || tempfiles::ProcessRuns(pid))
            continue;
        ::unlink(path.c_str());
    }
    return done;
}

}  // namespace qv
