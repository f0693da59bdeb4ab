// The note of a line file's run in place, kept in the run-notes folder while the run lives: what
// the next start needs to put the file back as the run would have, had it not been killed.
//
// A note is the reach block, then one entry "<key> <length> <value>\n" for each key of its table
// (kNoteKeys in RunNote.cpp, in its order), then "sum <checksum>\n" of those entries, and nothing
// after. Every value is framed by its length and the whole note is checked, so that a cut or an
// added byte makes the note damaged, never a note of another file:
//
//   reach  "<low> <high> <low sum> <high sum> <n>\n" (lengths in 20 digits, n in 3), the n checksums
//          at the page boundaries between low and high, one a line, the change time the run gave
//          the file before its first byte changed (16 hex digits: 8 of seconds, 8 of nanoseconds,
//          by the clock of the file's own disk), '.' up to the block's own checksum and '\n' at
//          its last byte: the lengths the run's next write may leave the file at, and the checksum
//          of the run's bytes up to each. Rewritten in place before each write, inside the note's
//          first page, so that a kill never leaves half of it. A file whose change time is before
//          that one is not one the run changed: a copy of its disk from before the run. The builds
//          before this rule noted the change time after the first change, or not at all.
//   way    "append", "new" or "overwrite"
//   host, machine, pid  the machine (its whole host name and its machine id) and process of the run
//   start  when that process started (ProcessFacts.h; none where the system does not say), so that
//          a process that has its number later is not taken for it
//   pidns  the process namespace its number counts in (process::OwnPidSpace; none where the system
//          does not say): the same number in another namespace is another process
//   disk   the lasting name of the file's disk (DiskId.h); of its folder's for a new file noted
//          before it was made
//   disk-born  when that disk was made (DiskBornOf), where it tells: a disk formatted again under
//          the same name is another
//   folder-changed  a new file's: the change time the run gave the folder it is made in before it
//          made it (as the reach's); a folder whose change time is before that one, the file not
//          in it, is a copy of its disk from before the run, not the folder the file went from
//   ino, born, gen  the file's inode, birth time and generation ("-": not kept by its file system);
//          none for a new file noted before it was made
//   place  where the file lies on its disk (PlaceOnDisk, DiskId.h), on a file system whose inode
//          numbers do not last across mounts (InodesLast): there the inode proves nothing, and the
//          file is known by its place, its times and its bytes; none elsewhere
//   before the change time the file had before the run gave it its own (as the reach's): a file
//          whose change time is still that one is not one the run changed, however the clock
//          stood; none where the run's mark left it the same (a disk of coarse times)
//   base   where the run's bytes begin             old        the file's length before the run
//   copy-sum  an overwrite's: the checksum of its private copy, which bears the note's name with
//          kRunCopySuffix
//   file   the file, absolute
//
// The reader trusts nothing it reads: a note over kRunNoteLimit, a key it does not know or twice,
// a value out of range, a combination no run writes, a checksum that fails or any text its writer
// would not write to the byte refuses the whole note. A note of the build before, in its own layout
// (no checksums, no machine id, the disk by its device number), is read as that build wrote it
// (ReadPreviousRunNote), so that an update never turns a run that could be put back into a guess.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <time.h>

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
    // The checksum of bytes.
    static std::string Of(std::string_view bytes);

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
// A note's name and its private copy's: "<host tag>-<pid>-<unique>" (the pid "<number>.<pid
// namespace>" where the system tells it; the builds before wrote the number alone) and these; and, once the copy
// is kept where the user finds it, the record of where (KeepCopy, NotedWrite.h), until it is told.
inline constexpr std::string_view kRunNoteSuffix = ".run";
inline constexpr std::string_view kRunCopySuffix = ".old";
inline constexpr std::string_view kRunKeptSuffix = ".kept";
// No note of a run comes near this; a bigger one is refused unread.
inline constexpr std::size_t kRunNoteLimit = 64 * 1024;

struct RunNote {
    // The reach: the lengths the run may leave the file at, with the checksum of its bytes up to each.
    off_t low = 0, high = 0;
    std::string lowSum = RunSum::Empty(), highSum = RunSum::Empty();
    std::vector<std::string> between;  // at the page boundaries between low and high (or none)
    std::string changed;  // the change time the run gave the file before its first byte (RunChangeTime); empty: none
    RunKind kind = RunKind::Append;
    std::string host, machine;
    pid_t pid = 0;
    std::uint64_t start = 0;  // the process's start time; 0: not told
    std::uint64_t pidSpace = 0;  // the process namespace its number counts in; 0: not told
    std::string disk;
    std::string diskBorn;  // DiskBornOf; empty: not told
    std::string folderChanged;  // New: the change time the run gave the file's folder before it made the file; empty: none
    bool made = false;  // the file's inode is known (else a new file noted before it was made)
    unsigned long long ino = 0;
    std::string born = "-", generation = "-";
    std::string place;   // made, on a file system whose inode numbers do not last; else empty
    std::string before;  // made: the change time before the run's own (RunChangeTime); empty: none
    off_t base = 0, old = 0;
    std::string copySum;  // Overwrite
    std::filesystem::path file;
    // Read from the build before's layout: host is that build's tag of the machine (the letters and
    // digits of its host name, at most 24), disk its device number ("dev <n>").
    bool previous = false;
    bool operator==(const RunNote&) const = default;
};

// A change time as the reach block keeps it: 16 hex digits, 8 of seconds and 8 of nanoseconds.
inline constexpr std::size_t kRunChangeHex = 16;
std::string RunChangeTime(const struct timespec& time);

// The reach block alone, as it is rewritten in place at the note's start.
std::string RunReachBlock(off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                          const std::vector<std::string>& between = {}, const std::string& changed = {});
inline constexpr std::size_t kRunReachBytes = 20 + 1 + 20 + 1 + kRunSumHex + 1 + kRunSumHex + 1 + 3 + 1 +
                                              static_cast<std::size_t>(kRunWritePages) * (kRunSumHex + 1) +
                                              kRunChangeHex + kRunSumHex + 1;
static_assert(kRunReachBytes <= static_cast<std::size_t>(kRunPage));

std::string RunNoteText(const RunNote& note);
// The note text is, read whole.
std::optional<RunNote> ReadRunNote(std::string_view text);
// The note text is in the build before's layout, read whole as that build wrote it; previous is set.
std::optional<RunNote> ReadPreviousRunNote(std::string_view text);
// The machine's tag as the build before wrote it into its notes' host.
std::string PreviousHostTag(std::string_view hostName);

// What a note that does not read whole says of its file, for what the user is told of it: the
// value of its "file" entry where that entry is whole as its own length frames it and names an
// absolute path; nothing else (a note of the previous layout frames no value). Not proven: the
// note may be damaged anywhere.
std::optional<std::filesystem::path> FileNamedIn(std::string_view damaged);

// The checksum a note gives for a length the run may have left, or none.
std::optional<std::string> NotedSum(const RunNote& note, off_t length);

}  // namespace qv
