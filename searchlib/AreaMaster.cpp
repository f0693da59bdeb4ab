#include "searchlib/AreaMaster.h"

#include "searchlib/KeptBuffers.h"
#include "searchlib/Scramble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

namespace zelmot {
namespace {

// Blocks read by one pread: a scan's first read takes kFirstWindow blocks (64 KiB), so that a page
// that ends early has read little more than it needed; each read right after the one before takes
// twice as many, up to kLargestWindow (512 KiB), so that a whole-country count makes few system
// calls: a system call costs dearly on this kind of machine (pread of the whole master moved about
// 9 GB/s in pieces of 64 KiB, 15 GB/s in pieces of 512 KiB). Larger windows gained nothing
// measurable.
constexpr std::size_t kFirstWindow = 32;
constexpr std::size_t kLargestWindow = kAreaWindowBlocks;

static_assert(kAreaBlockSize <= kKeystreamBytes);

#if defined(__x86_64__) && defined(__GNUC__)
// The keystream XORed 32 bytes a step, for processors that have AVX2 (most): a tenth of a count is
// here.
__attribute__((target("avx2"))) void DescrambleAvx2(const std::uint8_t* from, std::uint8_t* to, const std::uint8_t* key) {
    for (std::size_t i = 0; i < kAreaBlockSize; i += 32) {
        const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_xor_si256(data, mask));
    }
}

// And 64 bytes a step where AVX-512 is there.
__attribute__((target("avx512f"))) void DescrambleAvx512(const std::uint8_t* from, std::uint8_t* to, const std::uint8_t* key) {
    for (std::size_t i = 0; i < kAreaBlockSize; i += 64) {
        const __m512i data = _mm512_loadu_si512(from + i);
        const __m512i mask = _mm512_loadu_si512(key + i);
        _mm512_storeu_si512(to + i, _mm512_xor_si512(data, mask));
    }
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
const bool kHaveAvx512 = __builtin_cpu_supports("avx512f");
#endif

// from and to may be the same block.
void DescrambleInto(const std::uint8_t* from, std::uint8_t* to) {
    // The keystream depends only on the position inside the block: computed once.
    const std::uint8_t* key = Keystream();
#if defined(__x86_64__) && defined(__GNUC__)
    if (kHaveAvx512) {
        DescrambleAvx512(from, to, key);
        return;
    }
    if (kHaveAvx2) {
        DescrambleAvx2(from, to, key);
        return;
    }
#endif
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

std::int64_t TAreaFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

void TAreaFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::size_t TAreaFile::ReadUpTo(std::int64_t position, void* buffer, std::size_t size, bool& failed) {
    return zelmot::ReadUpTo(fd_, position, buffer, size, failed);
}

ReadStatus TAreaFile::ReadAt(std::int64_t position, void* buffer, std::size_t size) {
    bool failed = false;
    const std::size_t n = ReadUpTo(position, buffer, size, failed);
    if (n == size) return ReadStatus::Whole;
    return n == 0 && !failed ? ReadStatus::EndOfFile : ReadStatus::Short;
}

void DescrambleAreaBlock(std::uint8_t* block) { DescrambleInto(block, block); }

void DescrambleAreaBlockInto(const std::uint8_t* from, std::uint8_t* to) { DescrambleInto(from, to); }

TBlockRun ReadBlockRun(TAreaFile& file, std::int64_t first, std::size_t count, std::uint8_t* buffer) {
    bool failed = false;
    const std::size_t bytes = file.ReadUpTo(first * static_cast<std::int64_t>(kAreaBlockSize), buffer, count * kAreaBlockSize, failed);
    // A read error, or the end of the file inside a block, makes the block after the whole ones short.
    return {bytes / kAreaBlockSize, failed || bytes % kAreaBlockSize != 0};
}

namespace {

// The windows of finished scans: two, for the scans of the program's two search windows.
TKeptBuffers<TAreaWindow>& WindowPool() {
    static auto* pool = new TKeptBuffers<TAreaWindow>(2);  // never destroyed: a scan may end while the process does
    return *pool;
}

}  // namespace

TAreaMaster::TAreaMaster() : block_(kAreaBlockSize + kAreaBlockSlack) {}

TAreaMaster::~TAreaMaster() {
    WindowPool().Give(std::move(window_));
}

bool TAreaMaster::Open(std::string_view folder, bool fax) {
    first_ = -1;
    wholeBlocks_ = 0;
    cutAfter_ = false;
    return file_.Open(folder, AreaFiles(fax).master);
}

void TAreaMaster::ReadWindow(std::int64_t first, std::size_t blocks) {
    if (!window_) window_ = WindowPool().Take();
    const TBlockRun run = ReadBlockRun(file_, first, blocks, window_->bytes);
    first_ = first;
    windowBlocks_ = blocks;
    wholeBlocks_ = run.whole;
    cutAfter_ = run.cutAfter;
}

std::uint8_t* TAreaMaster::Window() {
    if (!window_) window_ = WindowPool().Take();
    first_ = -1;
    wholeBlocks_ = 0;
    cutAfter_ = false;
    return window_->bytes;
}

ReadStatus TAreaMaster::ReadOne(std::int64_t block) {
    current_ = nullptr;
    if (block < 0) return ReadStatus::EndOfFile;
    if (!file_.IsOpen()) return ReadStatus::Short;
    const ReadStatus status = file_.ReadAt(block * static_cast<std::int64_t>(kAreaBlockSize), block_.data(), kAreaBlockSize);
    if (status != ReadStatus::Whole) return status;
    DescrambleInto(block_.data(), block_.data());
    current_ = block_.data();
    return status;
}

ReadStatus TAreaMaster::ReadBlock(std::int64_t block) {
    current_ = nullptr;
    if (block < 0 || !file_.IsOpen()) return block < 0 ? ReadStatus::EndOfFile : ReadStatus::Short;
    const bool buffered = first_ >= 0 && block >= first_ && block - first_ < static_cast<std::int64_t>(wholeBlocks_);
    if (!buffered) {
        // The block right after a full window: the scan moves forward and the window grows.
        const bool onward = first_ >= 0 && block == first_ + static_cast<std::int64_t>(wholeBlocks_) &&
                            wholeBlocks_ == windowBlocks_ && !cutAfter_;
        if (onward) {
            ReadWindow(block, std::min(2 * windowBlocks_, kLargestWindow));
        } else if (first_ >= 0 && block < first_) {
            // Moving backward: the window that ends at the block.
            const std::int64_t start = std::max<std::int64_t>(0, block - static_cast<std::int64_t>(kFirstWindow) + 1);
            ReadWindow(start, kFirstWindow);
        } else {
            ReadWindow(block, kFirstWindow);
        }
    }
    const std::int64_t index = block - first_;
    if (index < static_cast<std::int64_t>(wholeBlocks_)) {
        DescrambleInto(window_->bytes + static_cast<std::size_t>(index) * kAreaBlockSize, block_.data());
        current_ = block_.data();
        return ReadStatus::Whole;
    }
    if (index == static_cast<std::int64_t>(wholeBlocks_) && cutAfter_) return ReadStatus::Short;
    return ReadStatus::EndOfFile;
}

}  // namespace zelmot
