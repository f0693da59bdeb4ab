// Reading the area master (layout in AreaIndex.h): its blocks, read with pread into reused buffers
// and descrambled with a keystream computed once, and its front-coded records, decoded in the block
// buffer. Nothing here allocates per block or per record.
#pragma once

#include "searchlib/AreaIndex.h"
#include "searchlib/FileHelpers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace zelmot {

// Readable zero bytes after every block that TAreaMaster hands out, so that a scan may read 16
// bytes at a time up to the end of any text of the block, and a count's record walk may read the
// byte where a new address's name length would stand before it knows that the address is new
// (DecodeAreaRecord): at most 16 + 2 * 255 bytes into a record that starts a header before the end.
inline constexpr std::size_t kAreaBlockSlack = 544;
static_assert(kAreaBlockSize - kAreaRecordHeader + 16 + 2 * 255 < kAreaBlockSize + kAreaBlockSlack);

// The most blocks TAreaMaster reads at once (512 KiB).
inline constexpr std::size_t kAreaWindowBlocks = 256;

// A window of blocks as read. It begins on a page: the kernel copies a pread into such a buffer
// faster (the whole master in 512 KiB pieces took 15-20 % less time here than at an offset of 16).
struct alignas(4096) TAreaWindow {
    std::uint8_t bytes[kAreaWindowBlocks * kAreaBlockSize];
};

// A data file opened read-only for positioned reads; closed by its destruction.
class TAreaFile {
public:
    TAreaFile() = default;
    ~TAreaFile();
    TAreaFile(const TAreaFile&) = delete;
    TAreaFile& operator=(const TAreaFile&) = delete;

    bool Open(std::string_view folder, std::string_view name);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The size in bytes, or -1 when it cannot be told.
    std::int64_t Size() const;

    // Whole: every byte; EndOfFile: none, the position is at or after the end; Short: some but
    // not all, or a read error. A negative position reads as the end of the file.
    ReadStatus ReadAt(std::int64_t position, void* buffer, std::size_t size);
    // As many bytes as there are, up to size; failed tells that a read error stopped it early.
    std::size_t ReadUpTo(std::int64_t position, void* buffer, std::size_t size, bool& failed);

private:
    int fd_ = -1;
};

// Descrambles one 2048-byte master block in place; the same as DescrambleBlock over the block.
void DescrambleAreaBlock(std::uint8_t* block);
// The same from one buffer into another (which may be the same).
void DescrambleAreaBlockInto(const std::uint8_t* from, std::uint8_t* to);

// Blocks first, first + 1, ... of a master read by one pread into buffer (room for count blocks):
// how many came whole, and whether the block after them is cut short (the end of the file inside
// it, or a read error) rather than lying past the end of the file.
struct TBlockRun {
    std::size_t whole = 0;
    bool cutAfter = false;
};
TBlockRun ReadBlockRun(TAreaFile& file, std::int64_t first, std::size_t count, std::uint8_t* buffer);

// The blocks of corpam or corpfam. Reads a window of blocks at a time, larger while the scan keeps
// moving forward, and descrambles a block only when it is asked for.
//
// One thread does it all: a reader thread that read the next windows ahead made a count hardly
// faster and took a third more processor time, its windows going from one core to another.
class TAreaMaster {
public:
    TAreaMaster();
    ~TAreaMaster();
    TAreaMaster(const TAreaMaster&) = delete;
    TAreaMaster& operator=(const TAreaMaster&) = delete;

    bool Open(std::string_view folder, bool fax);

    // Reads block b: Whole (Block() holds it descrambled, followed by kAreaBlockSlack zero bytes),
    // EndOfFile (b lies after the data; also for a negative b) or Short (a block cut by the end of
    // the file, or a read error).
    ReadStatus ReadBlock(std::int64_t block);
    // Reads block b by itself, as ReadBlock answers, leaving the window as it was: for a scan that
    // takes a block here and there while others read the ones between.
    ReadStatus ReadOne(std::int64_t block);
    const std::uint8_t* Block() const { return current_; }
    // The open file, for further readers of the same scan (pread leaves no position behind).
    TAreaFile& File() { return file_; }
    // The window buffer (kAreaWindowBlocks blocks), lent to a scan that reads runs of blocks itself;
    // the blocks it held are read again when asked for.
    std::uint8_t* Window();

private:
    void ReadWindow(std::int64_t first, std::size_t blocks);

    TAreaFile file_;
    std::unique_ptr<TAreaWindow> window_;   // blocks as read, scrambled; from a pool kept between scans
    std::int64_t first_ = -1;               // block number of window_[0]; -1 before the first read
    std::size_t windowBlocks_ = 0;          // blocks the last read asked for
    std::size_t wholeBlocks_ = 0;           // whole blocks it brought
    bool cutAfter_ = false;                 // the block after them was cut short or could not be read
    std::vector<std::uint8_t> block_;       // the block asked for, descrambled, and the slack
    const std::uint8_t* current_ = nullptr;
};

// A decoded record. The name points into the block, the address text into the decoder's buffer;
// both stay valid until the next record is decoded. A zero byte inside a text ends it, as it ended
// the strings the texts were copied into; the users that need the text cut it there (TextOf).
struct TAreaRecord {
    std::uint32_t Number = 0;
    const std::uint8_t* AreaBytes = nullptr;  // 6 bytes as stored
    std::int32_t Ordinal = 0;                 // high nibble of byte 10
    std::int32_t FormCode = 0;                // low nibble of byte 10
    const std::uint8_t* MonthBcd = nullptr;   // 3 bytes
    const char* AdrsText = nullptr;
    std::size_t AdrsLength = 0;
    const char* Name = nullptr;
    std::size_t NameLength = 0;
};

// A record text up to its first zero byte.
inline std::string_view TextOf(const char* text, std::size_t length) {
    const void* zero = std::memchr(text, 0, length);
    return {text, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : length};
}

// The address text that the front coding of one block carries from record to record.
struct TAreaAddressText {
    char Text[2 * kMaxAreaAddressChars] = {};
    std::size_t Length = 0;  // bytes
};

// The telephone number a record starts with (its first four bytes, big-endian).
inline std::uint32_t AreaRecordNumber(const std::uint8_t* record) {
    return std::uint32_t{record[0]} << 24 | std::uint32_t{record[1]} << 16 | std::uint32_t{record[2]} << 8 | record[3];
}

// Decodes the record at pos of a block, whose address text builds on previous (updated in place).
// Gives the record's length, or 0 when the record is damaged (runs past the block, a text beyond
// its limit, a prefix longer than the previous address). With kAddress false only the address
// text's length is carried (a count never shows an address): the record is checked the same way,
// its AdrsText is null and its Ordinal is not set (a count names no record); and the block must be
// one that TAreaMaster handed out, as the walk reads into its slack (kAreaBlockSlack).
template <bool kAddress>
[[gnu::always_inline]] inline std::size_t DecodeAreaRecord(const std::uint8_t* block, std::size_t pos, TAreaAddressText& previous,
                                    TAreaRecord& record) {
    if (pos >= kAreaBlockSize) return 0;
    const std::size_t room = kAreaBlockSize - pos;
    if (room < kAreaRecordHeader) return 0;
    const std::uint8_t* p = block + pos;
    record.Number = AreaRecordNumber(p);
    record.AreaBytes = p + 4;
    if constexpr (kAddress) record.Ordinal = p[10] >> 4;  // only pages name records
    record.FormCode = p[10] & 0x0F;
    record.MonthBcd = p + 11;

    // Where the name's length stands: byte 15 for a repeated address (E = 255), else after the F
    // new address characters. Chosen without a branch: which one a record takes is not predictable.
    const std::size_t e = p[14];
    const std::size_t fresh = e != kRepeatAddress;  // 1: new address characters follow; 0: E = 255
    const std::size_t all = 0 - fresh;              // all bits set when fresh
    const std::size_t f = p[15] & all;
    std::size_t at;
    std::size_t nameChars;
    if constexpr (kAddress) {
        at = 15 + fresh * (1 + 2 * f);
    } else {
        // The count's walk is one chain of loads from record to record, so it reads both places
        // at once (the slack keeps the new-address one readable) and picks afterwards.
        const std::size_t freshAt = 16 + 2 * std::size_t{p[15]};
        const std::size_t freshChars = p[freshAt];
        at = fresh ? freshAt : 15;
        nameChars = fresh ? freshChars : p[15];
    }
    const std::size_t badPrefix = fresh & ((2 * e > previous.Length) | (e + f > kMaxAreaAddressChars));
    if (badPrefix | (at + 1 > room)) return 0;
    if constexpr (kAddress) nameChars = p[at];
    const std::size_t length = at + 1 + 2 * nameChars;
    if (nameChars > kMaxAreaNameChars || length > room) return 0;
    if constexpr (kAddress) {
        if (fresh) std::memcpy(previous.Text + 2 * e, p + kAreaRecordHeader, 2 * f);
    }
    previous.Length ^= (previous.Length ^ 2 * (e + f)) & all;
    const std::uint8_t* name = p + at + 1;

    record.AdrsText = kAddress ? previous.Text : nullptr;
    record.AdrsLength = kAddress ? previous.Length : 0;
    record.Name = reinterpret_cast<const char*>(name);
    record.NameLength = 2 * nameChars;
    return length;
}

inline std::size_t DecodeRecord(const std::uint8_t* block, std::size_t pos, TAreaAddressText& previous,
                                TAreaRecord& record) {
    return DecodeAreaRecord<true>(block, pos, previous, record);
}

// Walks the records of one block from its first byte; with kAddress false without the address
// texts, as DecodeAreaRecord<false>.
template <bool kAddress>
class TAreaRecordWalker {
public:
    enum class Step { Record, End, Damaged };

    void Start(const std::uint8_t* block) {
        block_ = block;
        pos_ = 0;
        address_.Length = 0;
    }
    // Inlined into the scans: a call per record costs a tenth of a count.
    [[gnu::always_inline]] Step Next(TAreaRecord& record) {
        if (pos_ >= kAreaBlockSize || block_[pos_] == 0) return Step::End;
        const std::size_t length = DecodeAreaRecord<kAddress>(block_, pos_, address_, record);
        if (length == 0) return Step::Damaged;
        pos_ += length;
        return Step::Record;
    }

private:
    const std::uint8_t* block_ = nullptr;
    std::size_t pos_ = 0;
    TAreaAddressText address_;
};

using TAreaBlockDecoder = TAreaRecordWalker<true>;

// Where a record of a block starts and where its name's characters start (the byte before them
// holds their number), as offsets into the block.
struct TAreaRecordPlace {
    std::uint16_t record;
    std::uint16_t name;
};

// At most this many records fit in a block: a record takes at least its header.
inline constexpr std::size_t kMaxBlockRecords = kAreaBlockSize / kAreaRecordHeader;

// The places of the records of a block, checked as the walker checks them, for a scan that then
// looks at each record on its own: finding a record needs the one before it, testing it does not,
// so the two run as separate loops and the tests' branches never hold up the walk. The number of
// records before the first damaged one; damaged tells whether one stopped the walk.
inline int LocateAreaRecords(const std::uint8_t* block, TAreaRecordPlace* places, bool& damaged) {
    TAreaRecordWalker<false> walker;
    walker.Start(block);
    TAreaRecord record;
    int n = 0;
    for (;;) {
        const auto step = walker.Next(record);
        damaged = step == TAreaRecordWalker<false>::Step::Damaged;
        if (step != TAreaRecordWalker<false>::Step::Record) return n;
        places[n++] = {static_cast<std::uint16_t>(record.AreaBytes - 4 - block),
                       static_cast<std::uint16_t>(reinterpret_cast<const std::uint8_t*>(record.Name) - block)};
    }
}

// The same for a whole block: the number of records, or -1 when the block is damaged.
inline int LocateAreaRecords(const std::uint8_t* block, TAreaRecordPlace* places) {
    bool damaged = false;
    const int n = LocateAreaRecords(block, places, damaged);
    return damaged ? -1 : n;
}

}  // namespace zelmot
