#include "AreaMaster.h"

#include "Scramble.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// block's worth is computed once and XORed over every block: as bytes, each word little-endian.
const std::array<std::uint8_t, kAreaBlockSize>& Keystream() {
    static const std::array<std::uint8_t, kAreaBlockSize> keystream = [] {
        std::array<std::uint8_t, kAreaBlockSize> bytes{};
        std::uint32_t state = kScrambleSeed;
        for (std::size_t i = 0; i < kKeyWords; ++i) {
            if (state == 0) state = kScrambleReseed;
            state = state * kScrambleMultiplier + kScrambleAddend;
            if (state >= kScrambleModulus) state %= kScrambleModulus;
            for (std::size_t k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<std::uint8_t>(state >> (8 * k));
        }
        return bytes;
    }();
    return keystream;
}

// from and to may be the same block.
void DescrambleInto(const std::uint8_t* from, std::uint8_t* to) {
    const std::uint8_t* key = Keystream().data();
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i < kAreaBlockSize; i += 16) {
        const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_xor_si128(data, mask));
    }
#endif
    for (; i < kAreaBlockSize; ++i) to[i] = static_cast<std::uint8_t>(from[i] ^ key[i]);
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

TAreaMaster::TAreaMaster() : buffer_(kReadAhead * kAreaBlockSize), block_(kAreaBlockSize + kAreaBlockSlack) {}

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

}  // namespace zelmot
