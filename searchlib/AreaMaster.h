// Reading the area master (layout in AreaIndex.h): its blocks, read with pread into reused buffers
// and descrambled with a keystream computed once, and its front-coded records, decoded in the block
// buffer. Nothing here allocates per block or per record.
#pragma once

#include "AreaIndex.h"
#include "FileHelpers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace zelmot {

// Readable zero bytes after every block that TAreaMaster hands out, so that a scan may read 16
// bytes at a time up to the end of any text of the block.
inline constexpr std::size_t kAreaBlockSlack = 32;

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

// Blocks of the master as one pread brought them: where they start and what came back; a reader
// thread's windows hold them descrambled.
struct TAreaWindow {
    std::vector<std::uint8_t> bytes;  // as read, scrambled; or descrambled with slack (plain)
    bool plain = false;               // each block descrambled and followed by kAreaBlockSlack zero bytes
    std::int64_t first = -1;          // block number of bytes[0]; -1 before the first read
    std::size_t wholeBlocks = 0;      // whole blocks read
    bool cutAfter = false;            // the block after them was cut short or could not be read
};

class TAreaReadAhead;  // AreaMaster.cpp

// The blocks of corpam or corpfam. Reads a window of blocks at a time, and descrambles a block only
// when it is asked for. A scan that keeps moving forward past a few windows gets a reader thread
// that reads the next windows while the scan works through the current one (copying the blocks out
// of the page cache takes a third of a whole-country count); any other move stops it. The scan's
// own thread sees every block in the same order and with the same status as without the reader.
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
    const std::uint8_t* Block() const { return current_; }

private:
    TAreaFile file_;
    TAreaWindow own_;                      // windows read by the scan's thread
    const TAreaWindow* window_ = &own_;    // the window blocks come from
    int forwardWindows_ = 0;               // windows read one right after the other
    std::vector<std::uint8_t> block_;      // the block asked for, descrambled, and the slack
    const std::uint8_t* current_ = nullptr;
    std::unique_ptr<TAreaReadAhead> readAhead_;  // declared last: stops before the file closes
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

// Decodes the record at pos of a block, whose address text builds on previous (updated in place).
// Gives the record's length, or 0 when the record is damaged (runs past the block, a text beyond
// its limit, a prefix longer than the previous address). With kAddress false only the address
// text's length is carried (a count never shows an address): the record is checked the same way,
// its AdrsText is null and its Ordinal is not set (a count names no record).
template <bool kAddress>
[[gnu::always_inline]] inline std::size_t DecodeAreaRecord(const std::uint8_t* block, std::size_t pos, TAreaAddressText& previous,
                                    TAreaRecord& record) {
    if (pos >= kAreaBlockSize) return 0;
    const std::size_t room = kAreaBlockSize - pos;
    if (room < kAreaRecordHeader) return 0;
    const std::uint8_t* p = block + pos;
    record.Number = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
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
    const std::size_t at = 15 + fresh * (1 + 2 * f);
    const std::size_t badPrefix = fresh & ((2 * e > previous.Length) | (e + f > kMaxAreaAddressChars));
    if (badPrefix | (at + 1 > room)) return 0;
    const std::size_t nameChars = p[at];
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

}  // namespace zelmot
