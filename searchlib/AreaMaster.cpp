#include "AreaMaster.h"

#include "Scramble.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace zelmot {
namespace {

// Blocks read by one pread while the scan moves in one direction: 64 KiB, so a whole-country scan
// makes few system calls, and a page that ends early has read little more than it needed.
constexpr std::size_t kReadAhead = 32;

// The reader thread starts after this many windows read one right after the other (a page that
// ends within them starts none), and reads windows of kAheadBlocks blocks into kAheadSlots
// buffers: large, so that the two threads hand few windows over.
constexpr int kWindowsBeforeReadAhead = 4;
constexpr std::size_t kAheadBlocks = 128;
constexpr std::size_t kAheadSlots = 4;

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

#if defined(__x86_64__) && defined(__GNUC__)
// The same with 32 bytes a step, for processors that have AVX2 (most): a tenth of a count is here.
__attribute__((target("avx2"))) void DescrambleAvx2(const std::uint8_t* from, std::uint8_t* to, const std::uint8_t* key) {
    for (std::size_t i = 0; i < kAreaBlockSize; i += 32) {
        const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_xor_si256(data, mask));
    }
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

// from and to may be the same block.
void DescrambleInto(const std::uint8_t* from, std::uint8_t* to) {
    const std::uint8_t* key = Keystream().data();
#if defined(__x86_64__) && defined(__GNUC__)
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

namespace {

// Reads the window from block first on: at most the window's size, the end of the file or a read
// error ending it early.
void ReadWindow(TAreaFile& file, std::int64_t first, TAreaWindow& window) {
    bool failed = false;
    const std::size_t bytes = file.ReadUpTo(first * static_cast<std::int64_t>(kAreaBlockSize), window.bytes.data(),
                                            window.bytes.size(), failed);
    window.first = first;
    window.wholeBlocks = bytes / kAreaBlockSize;
    // A read error, or the end of the file inside a block, makes the block after the whole ones short.
    window.cutAfter = failed || bytes % kAreaBlockSize != 0;
}

// A reader thread's window holds its blocks descrambled, each followed by kAreaBlockSlack zero
// bytes, so that the scan reads them where they lie.
constexpr std::size_t kPlainStride = kAreaBlockSize + kAreaBlockSlack;

// The blocks a window's buffer has room for.
std::size_t BlocksHeld(const TAreaWindow& w) { return w.bytes.size() / (w.plain ? kPlainStride : kAreaBlockSize); }

// The reader threads' buffers (a reader's read buffer and its plain windows), kept for the next
// scan: fresh ones would be faulted in and cleared on every call. Holds at most one reader's worth.
class TWindowPool {
public:
    explicit TWindowPool(std::size_t bytes) : bytes_(bytes) {}
    std::vector<std::uint8_t> Take() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                std::vector<std::uint8_t> bytes = std::move(free_.back());
                free_.pop_back();
                return bytes;
            }
        }
        return std::vector<std::uint8_t>(bytes_);
    }
    void Give(std::vector<std::uint8_t> bytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_.size() < kAheadSlots) free_.push_back(std::move(bytes));
    }

private:
    const std::size_t bytes_;
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> free_;
};

TWindowPool& WindowPool() {
    static TWindowPool pool(kAheadBlocks * kPlainStride);
    return pool;
}

TWindowPool& ReadPool() {
    static TWindowPool pool(kAheadBlocks * kAreaBlockSize);
    return pool;
}

}  // namespace

// The reader thread of a forward scan: reads the windows from block first on, one after the other,
// into a ring of slots, and stops after a window that is not full (the end of the data or an error:
// nothing follows it) or when it is destroyed. The scan takes the windows in order; the window it
// took last stays untouched until it takes the next.
class TAreaReadAhead {
public:
    TAreaReadAhead(TAreaFile& file, std::int64_t first) : file_(file), first_(first) {
        read_.bytes = ReadPool().Take();
        for (auto& slot : slots_) {
            slot.bytes = WindowPool().Take();
            slot.plain = true;
        }
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (...) {
            GiveBuffers();
            throw;
        }
    }
    ~TAreaReadAhead() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
        GiveBuffers();
    }
    TAreaReadAhead(const TAreaReadAhead&) = delete;
    TAreaReadAhead& operator=(const TAreaReadAhead&) = delete;

    // The next window; the one taken before is given back. Null when the reader ended before it
    // (the scan asks for a window only after a full one, after which no reader ends).
    const TAreaWindow* Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        const std::uint64_t n = taken_++;
        changed_.notify_all();  // a slot came free
        changed_.wait(lock, [&] { return filled_ > n || ended_; });
        return filled_ > n ? &slots_[n % kAheadSlots] : nullptr;
    }

private:
    void GiveBuffers() {
        ReadPool().Give(std::move(read_.bytes));
        for (auto& slot : slots_) WindowPool().Give(std::move(slot.bytes));
    }

    void Run() {
        for (std::uint64_t n = 0;; ++n) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Slot n % kAheadSlots is free once the scan took window n - kAheadSlots + 1, which
                // gave back the window the slot held.
                changed_.wait(lock, [&] { return stop_ || n + 1 < taken_ + kAheadSlots; });
                if (stop_) {
                    ended_ = true;
                    return;
                }
            }
            TAreaWindow& window = slots_[n % kAheadSlots];
            ReadWindow(file_, first_ + static_cast<std::int64_t>(n * kAheadBlocks), read_);
            // Descrambled here, the blocks cost the scan's thread nothing more.
            for (std::size_t b = 0; b < read_.wholeBlocks; ++b) {
                std::uint8_t* plain = window.bytes.data() + b * kPlainStride;
                DescrambleInto(read_.bytes.data() + b * kAreaBlockSize, plain);
                std::memset(plain + kAreaBlockSize, 0, kAreaBlockSlack);
            }
            window.first = read_.first;
            window.wholeBlocks = read_.wholeBlocks;
            window.cutAfter = read_.cutAfter;
            const bool last = window.wholeBlocks < kAheadBlocks || window.cutAfter;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                filled_ = n + 1;
                ended_ = last;
            }
            changed_.notify_all();
            if (last) return;
        }
    }

    TAreaFile& file_;
    const std::int64_t first_;
    TAreaWindow read_;  // the window as read, before it is descrambled into its slot
    std::array<TAreaWindow, kAheadSlots> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t filled_ = 0;  // windows read
    std::uint64_t taken_ = 0;   // windows the scan took
    bool stop_ = false;
    bool ended_ = false;
    std::thread thread_;
};

TAreaMaster::TAreaMaster() : block_(kAreaBlockSize + kAreaBlockSlack) { own_.bytes.resize(kReadAhead * kAreaBlockSize); }

TAreaMaster::~TAreaMaster() = default;

bool TAreaMaster::Open(std::string_view folder, bool fax) {
    readAhead_.reset();
    own_.first = -1;
    own_.wholeBlocks = 0;
    window_ = &own_;
    forwardWindows_ = 0;
    return file_.Open(folder, AreaFiles(fax).master);
}

ReadStatus TAreaMaster::ReadBlock(std::int64_t block) {
    current_ = nullptr;
    if (block < 0 || !file_.IsOpen()) return block < 0 ? ReadStatus::EndOfFile : ReadStatus::Short;
    const TAreaWindow* w = window_;
    const bool buffered = w->first >= 0 && block >= w->first && block - w->first < static_cast<std::int64_t>(w->wholeBlocks);
    if (!buffered) {
        const std::int64_t from = w->first;  // w may go with the reader below
        // The block right after a full window: the scan moves forward.
        const bool onward = from >= 0 && block == from + static_cast<std::int64_t>(w->wholeBlocks) &&
                            w->wholeBlocks == BlocksHeld(*w) && !w->cutAfter;
        forwardWindows_ = onward ? forwardWindows_ + 1 : 0;
        if (onward && !readAhead_ && forwardWindows_ >= kWindowsBeforeReadAhead) {
            try {
                readAhead_ = std::make_unique<TAreaReadAhead>(file_, block);
            } catch (const std::exception&) {
                // No thread or buffers to be had: the scan reads on by itself.
            }
        }
        const TAreaWindow* ahead = onward && readAhead_ ? readAhead_->Next() : nullptr;
        if (ahead && ahead->first == block) {
            window_ = ahead;
        } else {
            readAhead_.reset();
            // Moving backward, read the window that ends at the block; otherwise the one it begins.
            std::int64_t start = block;
            if (from >= 0 && block < from) start = std::max<std::int64_t>(0, block - static_cast<std::int64_t>(kReadAhead) + 1);
            ReadWindow(file_, start, own_);
            window_ = &own_;
        }
        w = window_;
    }
    const std::int64_t index = block - w->first;
    if (index < static_cast<std::int64_t>(w->wholeBlocks)) {
        if (w->plain) {
            current_ = w->bytes.data() + static_cast<std::size_t>(index) * kPlainStride;
        } else {
            DescrambleInto(w->bytes.data() + static_cast<std::size_t>(index) * kAreaBlockSize, block_.data());
            current_ = block_.data();
        }
        return ReadStatus::Whole;
    }
    if (index == static_cast<std::int64_t>(w->wholeBlocks) && w->cutAfter) return ReadStatus::Short;
    return ReadStatus::EndOfFile;
}

}  // namespace zelmot
