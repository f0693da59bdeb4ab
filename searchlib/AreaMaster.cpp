#include "AreaMaster.h"

#include "Scramble.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace zelmot {
namespace {

// Blocks read by one pread while the scan moves in one direction: 64 KiB, so a whole-country scan
// makes few system calls, and a page that ends early has read little more than it needed.
constexpr std::size_t kReadAhead = 32;

constexpr std::size_t kKeyWords = kAreaBlockSize / 4;

// The scrambler's keystream depends only on the position inside the block, so one 2048-byte
// block's worth is computed once and XORed over every block.
const std::array<std::uint32_t, kKeyWords>& Keystream() {
    static const std::array<std::uint32_t, kKeyWords> keystream = [] {
        std::array<std::uint32_t, kKeyWords> words{};
        std::uint32_t state = kScrambleSeed;
        for (auto& word : words) {
            if (state == 0) state = kScrambleReseed;
            state = state * kScrambleMultiplier + kScrambleAddend;
            if (state >= kScrambleModulus) state %= kScrambleModulus;
            word = state;  // XORed over the little-endian word of the block
        }
        return words;
    }();
    return keystream;
}

void DescrambleInto(const std::uint8_t* from, std::uint8_t* to) {
    const auto& keystream = Keystream();
    for (std::size_t i = 0; i < kKeyWords; ++i) {
        std::uint32_t word;
        std::memcpy(&word, from + 4 * i, 4);
        word ^= keystream[i];
        std::memcpy(to + 4 * i, &word, 4);
    }
}

}  // namespace

TAreaFile::~TAreaFile() { Close(); }

bool TAreaFile::Open(std::string_view folder, std::string_view name) {
    Close();
    const std::string path = JoinPath(folder, name);
    if (path.empty()) return false;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

void TAreaFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::size_t TAreaFile::ReadUpTo(std::int64_t position, void* buffer, std::size_t size, bool& failed) {
    failed = fd_ < 0;
    if (fd_ < 0 || position < 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd_, out + got, size - got, static_cast<off_t>(position) + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

ReadStatus TAreaFile::ReadAt(std::int64_t position, void* buffer, std::size_t size) {
    bool failed = false;
    const std::size_t n = ReadUpTo(position, buffer, size, failed);
    if (n == size) return ReadStatus::Whole;
    return n == 0 && !failed ? ReadStatus::EndOfFile : ReadStatus::Short;
}

void DescrambleAreaBlock(std::uint8_t* block) { DescrambleInto(block, block); }

TAreaMaster::TAreaMaster() : buffer_(kReadAhead * kAreaBlockSize), block_(kAreaBlockSize) {}

bool TAreaMaster::Open(std::string_view folder, bool fax) {
    first_ = -1;
    wholeBlocks_ = 0;
    return file_.Open(folder, AreaFiles(fax).master);
}

ReadStatus TAreaMaster::ReadBlock(std::int64_t block) {
    current_ = nullptr;
    if (block < 0 || !file_.IsOpen()) return block < 0 ? ReadStatus::EndOfFile : ReadStatus::Short;
    const bool buffered = first_ >= 0 && block >= first_ && block - first_ < static_cast<std::int64_t>(wholeBlocks_);
    if (!buffered) {
        // Moving backward, read the window that ends at the block; otherwise the one it begins.
        std::int64_t start = block;
        if (first_ >= 0 && block < first_) start = std::max<std::int64_t>(0, block - static_cast<std::int64_t>(kReadAhead) + 1);
        bool failed = false;
        const std::size_t bytes =
            file_.ReadUpTo(start * static_cast<std::int64_t>(kAreaBlockSize), buffer_.data(), buffer_.size(), failed);
        first_ = start;
        wholeBlocks_ = bytes / kAreaBlockSize;
        // A read error, or the end of the file inside a block, makes the block after the whole ones short.
        cutAfter_ = failed || bytes % kAreaBlockSize != 0;
    }
    const std::int64_t index = block - first_;
    if (index < static_cast<std::int64_t>(wholeBlocks_)) {
        DescrambleInto(buffer_.data() + static_cast<std::size_t>(index) * kAreaBlockSize, block_.data());
        current_ = block_.data();
        return ReadStatus::Whole;
    }
    if (index == static_cast<std::int64_t>(wholeBlocks_) && cutAfter_) return ReadStatus::Short;
    return ReadStatus::EndOfFile;
}

std::size_t DecodeRecord(const std::uint8_t* block, std::size_t pos, TAreaAddressText& previous, TAreaRecord& record) {
    if (pos >= kAreaBlockSize) return 0;
    const std::size_t room = kAreaBlockSize - pos;
    if (room < kAreaRecordHeader) return 0;
    const std::uint8_t* p = block + pos;
    record.Number = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    record.AreaBytes = p + 4;
    record.Ordinal = p[10] >> 4;
    record.FormCode = p[10] & 0x0F;
    record.MonthBcd = p + 11;

    const std::size_t e = p[14];
    std::size_t length = 0;
    std::size_t nameChars = 0;
    const std::uint8_t* name = nullptr;
    if (e == kRepeatAddress) {
        nameChars = p[15];
        name = p + kAreaRecordHeader;
        length = kAreaRecordHeader + 2 * nameChars;
    } else {
        const std::size_t f = p[15];
        if (2 * e > previous.Length || e + f > kMaxAreaAddressChars) return 0;
        if (kAreaRecordHeader + 2 * f + 1 > room) return 0;
        nameChars = p[kAreaRecordHeader + 2 * f];
        name = p + kAreaRecordHeader + 2 * f + 1;
        length = kAreaRecordHeader + 2 * f + 1 + 2 * nameChars;
        if (nameChars <= kMaxAreaNameChars && length <= room) {
            std::memcpy(previous.Text + 2 * e, p + kAreaRecordHeader, 2 * f);
            previous.Length = 2 * (e + f);
        }
    }
    if (nameChars > kMaxAreaNameChars || length > room) return 0;

    record.AdrsText = previous.Text;
    record.AdrsLength = previous.Length;
    record.Name = reinterpret_cast<const char*>(name);
    record.NameLength = 2 * nameChars;
    return length;
}

}  // namespace zelmot
