// The note of a line file's run in place, kept in the run-notes folder while the run lives: what
// the next start needs to put the file back as the run would have, had it not been killed.
//
// A note is the reach block, then one "<key> <value>" line for each key of its table (kNoteKeys in
// RunNote.cpp, in its order), "file" last and unended (a name may hold any byte but NUL):
//
//   reach  "<low> <high> <low sum> <high sum> <n>\n" (lengths in 20 digits, n in 3), the n checksums
//          at the page boundaries between low and high, one a line, then '.' up to the block's last
//          byte and '\n': the lengths the run's next write may leave the file at, and the checksum of
//          the run's bytes up to each. Rewritten in place before each write, inside the note's first
//          page, so that a kill never leaves half of it.
//   way    "append", "new" or "overwrite"          host, pid  the machine and process of the run
//   dev, ino, born, gen  the file's identity ("-": not kept by its file system); without dev and ino
//          a new file noted before it was made
//   base   where the run's bytes begin             old        the file's length before the run
//   copy, copy-dev, copy-ino, copy-sum  an overwrite's private copy: its name in the notes folder
//          (an older note gives a path: its last part is taken), its identity and checksum
//   file   the file, absolute
//
// The reader trusts nothing it reads: a note over kRunNoteLimit, a key it does not know or twice,
// a value out of range or a combination no run writes refuses the whole note.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

struct evp_md_ctx_st;

namespace qv {

// A checksum of the bytes a run wrote (the first 128 bits of their SHA-256), kept as it goes so
// that the checksum of every length the run reaches costs only the bytes written.
class RunSum {
public:
    RunSum();
    RunSum(const RunSum& other);
    RunSum& operator=(const RunSum& other);
    ~RunSum();
    void Reset();
    void Add(std::string_view bytes);
    std::string Hex() const;
    // The checksum of no bytes.
    static const std::string& Empty();

private:
    evp_md_ctx_st* ctx_;
};

// The kind of a line file's run. A companion is written beside its file and never noted.
enum class RunKind { Companion, Append, New, Overwrite };

inline constexpr off_t kRunPage = 4096;
// A kill stops a write only between pages of the file; a write spans at most this many pages, so
// that the checksums at the boundaries it crosses fit into the reach block.
inline constexpr off_t kRunWritePages = 64;
inline constexpr std::size_t kRunSumHex = 32;
// A note's name and its private copy's: "<host>-<pid>-<unique>" and these.
inline constexpr std::string_view kRunNoteSuffix = ".run";
inline constexpr std::string_view kRunCopySuffix = ".old";
// No note of a run comes near this; a bigger one is refused unread.
inline constexpr std::size_t kRunNoteLimit = 64 * 1024;

struct RunNote {
    // The reach: the lengths the run may leave the file at, with the checksum of its bytes up to each.
    off_t low = 0, high = 0;
    std::string lowSum = RunSum::Empty(), highSum = RunSum::Empty();
    std::vector<std::string> between;  // at the page boundaries between low and high (or none)
    RunKind kind = RunKind::Append;
    std::string host;
    pid_t pid = 0;
    bool made = false;  // the file's identity is known (else a new file noted before it was made)
    unsigned long long dev = 0, ino = 0;
    std::string born = "-", generation = "-";
    off_t base = 0, old = 0;
    std::string copy;  // Overwrite: the private copy's name in the notes folder
    unsigned long long copyDev = 0, copyIno = 0;
    std::string copySum;
    std::filesystem::path file;
    bool operator==(const RunNote&) const = default;
};

// The reach block alone, as it is rewritten in place at the note's start.
std::string RunReachBlock(off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                          const std::vector<std::string>& between = {});
inline constexpr std::size_t kRunReachBytes =
    20 + 1 + 20 + 1 + kRunSumHex + 1 + kRunSumHex + 1 + 3 + 1 + static_cast<std::size_t>(kRunWritePages) * (kRunSumHex + 1) + 16;
static_assert(kRunReachBytes <= static_cast<std::size_t>(kRunPage));

std::string RunNoteText(const RunNote& note);
std::optional<RunNote> ReadRunNote(std::string_view text);

// The checksum a note gives for a length the run may have left, or none.
std::optional<std::string> NotedSum(const RunNote& note, off_t length);

// A value of a note that cannot be read whole, for what is told of it ("" when it has none).
std::string RunNoteValue(std::string_view text, std::string_view key);

}  // namespace qv
