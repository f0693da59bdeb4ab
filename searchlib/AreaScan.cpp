// The area search engine's scans of the master: where a scan starts and the four search modes, the
// forward scan record by record or split over the library's threads (ScanPool.h) in lanes of
// blocks (AreaLanes.h), the backward scan and the page at a house number, and the record filter
// with its keywords and the rows it builds. One file, so that the filter stays inline in the scans.
#include "searchlib/AreaSearchEngine.h"

namespace zelmot {
namespace areasearch {

std::int32_t TAreaSearchEngine::StartScan(Scan scan) {
    std::int64_t start = 0;
    const std::int32_t found = FindStartBlock(dataPath_, areaCode_, call_.fax, start);
    if (found != kOk) return found;
    if (!master_.Open(dataPath_, call_.fax)) return kAreaMasterError;
    return scan == Scan::Count ? ScanForward<Scan::Count>(start, false, true) : ScanForward<Scan::Page>(start, false, true);
}

std::int32_t TAreaSearchEngine::Dispatch() {
    switch (request_.SearchMode) {
    case 0:
        return PageAtHouseNumber(StartScan(Scan::Page));
    case 1:
        if (!master_.Open(dataPath_, call_.fax)) return kAreaMasterError;
        return ScanForward<Scan::Page>(cursor_.NextBlock, true, false);
    case 3: {
        const TAreaSearchCursor kept = cursor_;
        cursor_.NextBlock = cursor_.PageBlock;
        cursor_.NextNumber = cursor_.PageNumber;
        cursor_.NextOrdinal = cursor_.PageOrdinal;
        std::int32_t result = kAreaMasterError;
        if (master_.Open(dataPath_, call_.fax)) result = ScanForward<Scan::Page>(cursor_.NextBlock, true, false);
        cursor_ = kept;
        return result;
    }
    case 2:
        if (!master_.Open(dataPath_, call_.fax)) return kAreaMasterError;
        return ScanBackward();
    default:
        return kInvalidRequest;
    }
}

// Whether a record before this one in the current block carries its number and ordinal. A cursor
// names a record by block, number and ordinal, and a resumed scan stops at the first record that
// fits: a position naming a later twin would hand out the same page for ever, so the block counts
// as damaged.
bool TAreaSearchEngine::NamedEarlierInBlock(const TAreaRecord& record) const {
    TAreaBlockDecoder walker;
    walker.Start(master_.Block());
    TAreaRecord earlier;
    while (walker.Next(earlier) == TAreaBlockDecoder::Step::Record && earlier.AreaBytes != record.AreaBytes)
        if (earlier.Number == record.Number && earlier.Ordinal == record.Ordinal) return true;
    return false;
}

// The split scans' shape and parts: this file's own.
namespace {

std::atomic<std::int64_t> splitChunkBlocks{TScanSplitShape{}.chunkBlocks};
std::atomic<std::int64_t> splitPageLead{TScanSplitShape{}.pageLead};

// The blocks a thread examines side by side, descrambled, each followed by its zero slack.
struct alignas(64) TLaneBlocks {
    TLaneBlocks() { std::memset(bytes, 0, sizeof bytes); }
    std::uint8_t bytes[kAreaLanes * kAreaLaneBytes];
};

// A condition variable that is told only when someone waits on it: a split scan tells about every
// chunk, and a wake-up call with nobody to wake still costs a system call. A waiter sleeps at once:
// it waits for a chunk being examined (about 0.1 ms) or for a quarter of the ring, and looking
// again in a loop for 50 microseconds first took more processor time than the wake-ups it saved
// (eight threads spent half as much again as one).
class TSignal {
public:
    template <typename Ready>
    void WaitUntil(std::mutex& mutex, Ready ready) {
        if (ready()) return;
        std::unique_lock<std::mutex> lock(mutex);
        waiting_.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);  // pairs with Tell's: one sees the other
        condition_.wait(lock, ready);
        waiting_.fetch_sub(1, std::memory_order_relaxed);
    }
    // After the change that may make a waiter ready is stored.
    void Tell(std::mutex& mutex) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (waiting_.load(std::memory_order_relaxed) == 0) return;
        {
            const std::lock_guard<std::mutex> lock(mutex);  // the waiter is asleep or has not looked yet
        }
        condition_.notify_all();
    }

private:
    std::condition_variable condition_;
    std::atomic<int> waiting_{0};
};

// A forward scan's blocks from `from` to `end`, cut into chunks that helpers and the caller examine
// in any order, each into a slot of a ring, while the caller merges the slots in block order. A
// chunk is taken only while its slot is free (at most kSlots chunks after the last one merged), so
// the memory stays a window, the lanes and a few verdicts a thread, whatever the area holds.
class TAreaSplit final : public TScanJob {
public:
    // Eight chunks a thread ahead of the merge, so that helpers seldom find the ring full while the
    // caller examines a chunk of its own or a thread is held up (with two a thread, eight threads
    // spent most of a scan waiting for room).
    static constexpr std::int64_t kSlots = 8 * kMaxScanThreads;
    // A helper that found the ring full sleeps until this many slots are free again: woken at every
    // merged chunk, the helpers took turns waking up for one chunk each.
    static constexpr std::int64_t kRefill = kSlots / 4;

    TAreaSplit(const TAreaSearchEngine& engine, TAreaFile& file, std::uint8_t* callerWindow, std::int64_t from,
               std::int64_t end, std::int64_t chunkBlocks, bool skipBefore)
        : engine_(engine), file_(file), from_(from), end_(end), chunkBlocks_(chunkBlocks), skipBefore_(skipBefore),
          chunks_((end - from + chunkBlocks - 1) / chunkBlocks), limit_(chunks_), room_(Rooms().Take()),
          callerWindow_(callerWindow) {
        for (Slot& slot : room_->slots) slot.chunk.store(-1, std::memory_order_relaxed);
    }
    ~TAreaSplit() override { Rooms().Give(std::move(room_)); }

    std::int64_t Chunks() const { return chunks_; }
    std::int64_t FirstBlock(std::int64_t chunk) const { return from_ + chunk * chunkBlocks_; }

    // The verdicts of chunk c in block order, up to the first that ends the scan, once they are
    // there; the caller examines later chunks itself while it waits. Chunks are awaited in order.
    std::span<const TBlockVerdict> Await(std::int64_t c) {
        Slot& slot = SlotOf(c);
        while (slot.chunk.load(std::memory_order_acquire) != c) {
            std::int64_t mine = 0;
            if (TryClaim(mine) == Claim::Taken) {
                ExamineChunk(mine, callerWindow_, room_->lanes);
                continue;
            }
            // Chunk c is taken (it is the first unmerged one, and there was no room or none was
            // left) and whoever took it fills it: only its filling wakes the caller.
            awaited_.store(c, std::memory_order_relaxed);
            ready_.WaitUntil(mutex_, [&] { return slot.chunk.load(std::memory_order_acquire) == c; });
        }
        return {slot.verdicts.data(), slot.count};
    }

    // Chunk c is merged: its slot may take a later chunk.
    void Merged(std::int64_t c) {
        merged_.store(c + 1, std::memory_order_release);
        if (c + 1 + kSlots - next_.load(std::memory_order_acquire) >= kRefill) freed_.Tell(mutex_);
    }

    // No chunk is taken from now on.
    void Cancel() { Limit(0); }

    void Release() override {
        released_.store(true, std::memory_order_release);
        freed_.Tell(mutex_);
    }

    void Help() override {
        // A helper keeps its window for its life: fresh memory would be faulted in at every scan.
        thread_local const std::unique_ptr<TAreaWindow> window(new TAreaWindow);
        thread_local const std::unique_ptr<TLaneBlocks> lanes(new TLaneBlocks);
        while (!released_.load(std::memory_order_acquire)) {
            std::int64_t c = 0;
            switch (TryClaim(c)) {
            case Claim::Taken:
                ExamineChunk(c, window->bytes, *lanes);
                break;
            case Claim::None:
                return;
            case Claim::Wait:
                freed_.WaitUntil(mutex_, [&] {
                    const std::int64_t next = next_.load(std::memory_order_acquire);
                    return next >= limit_.load(std::memory_order_acquire) ||
                           next + kRefill <= merged_.load(std::memory_order_acquire) + kSlots ||
                           released_.load(std::memory_order_acquire);
                });
                break;
            }
        }
    }

private:
    enum class Claim { Taken, Wait, None };

    struct Slot {
        std::atomic<std::int64_t> chunk{-1};  // the chunk whose verdicts the slot holds
        std::size_t count = 0;
        std::array<TBlockVerdict, kAreaWindowBlocks> verdicts;
    };

    // What a split needs besides the helpers' own: kept from one scan to the next.
    struct Room {
        std::array<Slot, kSlots> slots;
        TLaneBlocks lanes;  // the caller's
    };

    static TKeptBuffers<Room>& Rooms() {
        static auto* rooms = new TKeptBuffers<Room>(2);  // never destroyed: a scan may end while the process does
        return *rooms;
    }

    Slot& SlotOf(std::int64_t c) { return room_->slots[static_cast<std::size_t>(c % kSlots)]; }

    Claim TryClaim(std::int64_t& c) {
        c = next_.load(std::memory_order_relaxed);
        for (;;) {
            if (c >= limit_.load(std::memory_order_acquire)) return Claim::None;
            if (c >= merged_.load(std::memory_order_acquire) + kSlots) return Claim::Wait;
            if (next_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) return Claim::Taken;
        }
    }

    // No chunk at or after `chunks` is taken (the scan ends before it).
    void Limit(std::int64_t chunks) {
        std::int64_t limit = limit_.load(std::memory_order_relaxed);
        while (chunks < limit && !limit_.compare_exchange_weak(limit, chunks, std::memory_order_acq_rel)) {
        }
        freed_.Tell(mutex_);
    }

    void ExamineChunk(std::int64_t c, std::uint8_t* window, TLaneBlocks& lanes) {
        Slot& slot = SlotOf(c);
        const std::int64_t first = FirstBlock(c);
        const auto blocks = static_cast<std::size_t>(std::min(chunkBlocks_, end_ - first));
        const TBlockRun run = ReadBlockRun(file_, first, blocks, window);
        std::size_t n = 0;
        bool ended = false;
        for (std::size_t group = 0; group < run.whole && !ended; group += kAreaLanes) {
            const std::size_t count = std::min(kAreaLanes, run.whole - group);
            for (std::size_t l = 0; l < kAreaLanes; ++l) {
                std::uint8_t* lane = lanes.bytes + l * kAreaLaneBytes;
                if (l < count) {
                    DescrambleAreaBlockInto(window + (group + l) * kAreaBlockSize, lane);
                } else {
                    lane[0] = 0;
                }
            }
            std::array<TBlockVerdict, kAreaLanes> verdicts;
            engine_.Examine(lanes.bytes, count, skipBefore_, verdicts.data());
            for (std::size_t l = 0; l < count && !ended; ++l) {
                slot.verdicts[n++] = verdicts[l];
                ended = verdicts[l].end != TBlockVerdict::End::None;
            }
        }
        if (!ended && n < blocks) {
            TBlockVerdict& v = slot.verdicts[n++];
            v = TBlockVerdict{};
            v.end = run.cutAfter ? TBlockVerdict::End::Short : TBlockVerdict::End::File;
            ended = true;
        }
        if (ended) Limit(c + 1);
        slot.count = n;
        slot.chunk.store(c, std::memory_order_release);
        std::atomic_thread_fence(std::memory_order_seq_cst);  // pairs with the caller's before it sleeps
        if (awaited_.load(std::memory_order_relaxed) == c) ready_.Tell(mutex_);
    }

    const TAreaSearchEngine& engine_;
    TAreaFile& file_;
    const std::int64_t from_, end_, chunkBlocks_;
    const bool skipBefore_;
    const std::int64_t chunks_;
    std::atomic<std::int64_t> next_{0};    // the next chunk to take
    std::atomic<std::int64_t> limit_;      // chunks from here on are not taken
    std::atomic<std::int64_t> merged_{0};  // chunks merged
    std::atomic<bool> released_{false};    // helpers leave (Release)
    std::atomic<std::int64_t> awaited_{-1};  // the chunk the caller waits for
    std::mutex mutex_;
    TSignal ready_;  // a slot was filled (the caller waits)
    TSignal freed_;  // a slot was freed, or the limit lowered (helpers wait)
    std::unique_ptr<Room> room_;
    std::uint8_t* callerWindow_;
};

}  // namespace

// Forward scan of search modes 0, 1 and 3 and of the count. resume: skip records up to the one the
// cursor's Next fields name (modes 1 and 3), which also means records before the area are not
// skipped. firstPage: the first match starts the search (mode 0).
//
// Once past its resume record (and, for a page, past its first blocks, within which most pages
// fill), a scan without
// a progress window splits the blocks that may still hold its area among the library's threads
// (ScanSplit); a progress window wants every record on this thread, and a scan that never finds
// its resume record (a stale cursor) reads on alone.
template <TAreaSearchEngine::Scan kScan>
std::int32_t TAreaSearchEngine::ScanForward(std::int64_t block, bool resume, bool firstPage) {
    const ObservedScan observed(observer_);
    ForwardScan scan{resume, !resume, firstPage};
    bool maySplit = observer_ == nullptr && splitChunkBlocks.load(std::memory_order_relaxed) > 0;
    std::int64_t lead = kScan == Scan::Page ? splitPageLead.load(std::memory_order_relaxed) : 0;
    for (;; ++block) {
        if (maySplit && !scan.resume && lead-- <= 0) {
            maySplit = false;
            if (const auto code = ScanSplit<kScan>(block, scan)) return *code;
        }
        const ReadStatus status = master_.ReadBlock(block);
        if (status == ReadStatus::EndOfFile) return Finish<kScan>();
        if (status != ReadStatus::Whole) return kAreaMasterError;
        if (const auto code = ScanRecords<kScan>(block, scan)) return *code;
    }
}

template <TAreaSearchEngine::Scan kScan>
std::int32_t TAreaSearchEngine::Finish() {
    if constexpr (kScan == Scan::Page) cursor_.AreaEnded = 1;
    return rowCount_ > 0 ? kOk : kNotFound;
}

// The records of the block in master_, one by one: the code that ends the scan, or none to go on.
template <TAreaSearchEngine::Scan kScan>
std::optional<std::int32_t> TAreaSearchEngine::ScanRecords(std::int64_t block, ForwardScan& scan) {
    using Walker = TAreaRecordWalker<kScan == Scan::Page>;  // a count shows no address
    Walker decoder;
    TAreaRecord record;
    const std::string_view areaCode = areaCode_;  // kept in a register over the records
    decoder.Start(master_.Block());
    for (;;) {
        const auto step = decoder.Next(record);
        if (step == Walker::Step::End) return std::nullopt;
        if (step == Walker::Step::Damaged) return kAreaMasterError;
        if (scan.resume) {
            if (record.Number == static_cast<std::uint32_t>(cursor_.NextNumber) && record.Ordinal == cursor_.NextOrdinal) {
                scan.resume = false;
            } else {
                if (!Tick(record.AreaBytes)) return Stopped(kScan);
                continue;
            }
        }
        const int kind = AreaKind(record.AreaBytes);
        const int area = areaCode.empty() ? 0 : CompareAreaCode(areaCode, record.AreaBytes);
        if (area < 0) return Finish<kScan>();
        if ((area == 0 || !scan.skipBefore) && Accepts(record)) {
            if constexpr (kScan == Scan::Count) {
                ++rowCount_;
            } else {
                if (scan.firstMatch) {
                    scan.firstMatch = false;
                    if (NamedEarlierInBlock(record)) return kAreaMasterError;
                    cursor_.PageBlock = static_cast<std::int32_t>(block);
                    cursor_.PageNumber = static_cast<std::int32_t>(record.Number);
                    cursor_.PageOrdinal = record.Ordinal;
                    if (scan.firstPage) {
                        cursor_.FirstBlock = cursor_.PageBlock;
                        cursor_.FirstNumber = cursor_.PageNumber;
                        cursor_.FirstOrdinal = cursor_.PageOrdinal;
                        cursor_.FirstPage = 1;
                    } else {
                        cursor_.FirstPage = 0;
                    }
                }
                if (rowCount_ == pageSize_) {
                    // The page is full: this match begins the next one.
                    if (NamedEarlierInBlock(record)) return kAreaMasterError;
                    cursor_.NextBlock = static_cast<std::int32_t>(block);
                    cursor_.NextNumber = static_cast<std::int32_t>(record.Number);
                    cursor_.NextOrdinal = record.Ordinal;
                    cursor_.AreaEnded = 0;
                    return kOk;
                }
                BuildRow(rows_[static_cast<std::size_t>(rowCount_)], record, kind);
                ++rowCount_;
            }
        }
        if (!Tick(record.AreaBytes)) return Stopped(kScan);
    }
}

// The block after the last that may hold records of the area: for an area, the block after the
// last whose index key lies before the next area; never past the master's last whole block. The
// index only says how far to split: the scan's own tests decide where the area ends.
std::int64_t TAreaSearchEngine::SplitEnd(std::int64_t from) {
    const std::int64_t size = master_.File().Size();
    if (size < 0) return from;
    std::int64_t end = size / static_cast<std::int64_t>(kAreaBlockSize);
    if (!areaCode_.empty() && static_cast<unsigned char>(areaCode_.back()) < 0xFF) {
        std::string next(areaCode_);
        next.back() = static_cast<char>(next.back() + 1);
        std::int64_t last = 0;
        if (FindStartBlock(dataPath_, next, call_.fax, last) == kOk) end = std::min(end, last + 1);
    }
    return end;
}

// The blocks from `block` to SplitEnd examined by the library's threads and merged here in block
// order, so that rows, counts, cursor and progress reports are those of the scan record by record:
// a count takes each block's verdict; a page passes over blocks without a match and reads a block
// with one (or with the scan's end) again record by record. On going on, `block` is the block after
// the split ones.
template <TAreaSearchEngine::Scan kScan>
std::optional<std::int32_t> TAreaSearchEngine::ScanSplit(std::int64_t& block, ForwardScan& scan) {
    const std::int64_t end = SplitEnd(block);
    // A page may end at any block, and the helpers finish the chunks they have taken before the
    // call returns: its chunks are smaller.
    constexpr std::int64_t kPageChunkBlocks = 64;
    std::int64_t chunkBlocks = splitChunkBlocks.load(std::memory_order_relaxed);
    if constexpr (kScan == Scan::Page) chunkBlocks = std::min(chunkBlocks, kPageChunkBlocks);
    if (end <= block || chunkBlocks <= 0) return std::nullopt;
    TAreaSplit split(*this, master_.File(), master_.Window(), block, end, chunkBlocks, scan.skipBefore);
    const auto helpers = std::min<std::int64_t>(ScanThreads() - 1, split.Chunks() - 1);
    const TScanHelp help(split, static_cast<int>(helpers));
    for (std::int64_t c = 0; c < split.Chunks(); ++c) {
        const std::span<const TBlockVerdict> verdicts = split.Await(c);
        for (std::size_t i = 0; i < verdicts.size(); ++i) {
            const std::int64_t at = split.FirstBlock(c) + static_cast<std::int64_t>(i);
            if (const auto code = MergeBlock<kScan>(at, verdicts[i], scan)) {
                split.Cancel();
                return code;
            }
        }
        split.Merged(c);
    }
    block = end;
    return std::nullopt;
}

template <TAreaSearchEngine::Scan kScan>
std::optional<std::int32_t> TAreaSearchEngine::MergeBlock(std::int64_t block, const TBlockVerdict& verdict,
                                                          ForwardScan& scan) {
    using End = TBlockVerdict::End;
    if (verdict.end == End::Short) return kAreaMasterError;
    if (verdict.end == End::File) return Finish<kScan>();
    if constexpr (kScan == Scan::Page) {
        if (verdict.end != End::None || verdict.AnyMatch()) {
            if (master_.ReadOne(block) != ReadStatus::Whole) return kAreaMasterError;
            return ScanRecords<kScan>(block, scan);
        }
        if (!PassOver(verdict.records, nullptr)) return Stopped(kScan);
    } else {
        if (!PassOver(verdict.records, &verdict.matches)) return Stopped(kScan);
        if (verdict.end == End::Area) return Finish<kScan>();
        if (verdict.end == End::Damaged) return kAreaMasterError;
    }
    return std::nullopt;
}

// Counts records examined elsewhere as Tick counts them one by one, with the matches among them
// (when given) added before each record's report: false when a report stops the scan.
bool TAreaSearchEngine::PassOver(std::int32_t records, const std::array<std::uint64_t, 2>* matches) {
    std::int32_t done = 0;
    while (records - done >= untilReport_) {
        const std::int32_t through = done + untilReport_;
        if (matches) rowCount_ += CountMatches(*matches, done, through);
        done = through;
        if (!Report(nullptr)) return false;
    }
    if (matches) rowCount_ += CountMatches(*matches, done, records);
    untilReport_ -= records - done;
    return true;
}

// The walk of the blocks side by side with the quick tests (AreaLanes.h), then for each block the
// area test and the rest of the tests for the few records that passed.
void TAreaSearchEngine::Examine(const std::uint8_t* lanes, std::size_t blocks, bool skipBefore, TBlockVerdict* verdicts) const {
    using Bits = TAreaLaneRecords::Bits;
    TAreaLaneRecords found;
    WalkAreaLanes(lanes, quick_, found);
    const bool plain = keywords_ == Keywords::None;
    for (std::size_t l = 0; l < blocks; ++l) {
        const std::uint8_t* block = lanes + l * kAreaLaneBytes;
        TBlockVerdict& verdict = verdicts[l];
        verdict = TBlockVerdict{};
        verdict.end = found.damaged[l] ? TBlockVerdict::End::Damaged : TBlockVerdict::End::None;
        const auto records = static_cast<std::size_t>(found.counts[l]);
        std::size_t examined = records;
        Bits inArea = {~std::uint64_t{0}, ~std::uint64_t{0}};
        if (!areaCode_.empty()) {
            for (std::size_t k = 0; k < records; ++k) {
                const int area = CompareAreaCode(areaCode_, block + TAreaLaneRecords::RecordAt(found.Place(l, k)) + 4);
                if (area < 0) {
                    examined = k;
                    verdict.end = TBlockVerdict::End::Area;
                    break;
                }
                if (area > 0 && skipBefore) inArea[k / 64] &= ~(std::uint64_t{1} << (k % 64));
            }
        }
        verdict.records = static_cast<std::uint16_t>(examined);
        // Most records are decided by the walk's bits alone: they fail the quick tests, or they are
        // sure to pass when no keyword is asked for. The others go through the remaining tests.
        const Bits passing = TAreaLaneRecords::BitsOf(found.passing, l);
        const Bits sure = TAreaLaneRecords::BitsOf(found.sure, l);
        std::uint64_t matches[2] = {0, 0};
        for (std::size_t w = 0; w < 2; ++w) {
            const std::size_t below = std::min<std::size_t>(examined - std::min(examined, 64 * w), 64);
            const std::uint64_t examinedBits = below == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << below) - 1;
            const std::uint64_t candidates = passing[w] & examinedBits & inArea[w];
            const std::uint64_t decided = plain ? sure[w] & candidates : 0;
            matches[w] = decided;
            for (std::uint64_t others = candidates & ~decided; others != 0; others &= others - 1) {
                const std::size_t k = 64 * w + static_cast<std::size_t>(std::countr_zero(others));
                const std::uint32_t place = found.Place(l, k);
                const bool byName = (place & TAreaLaneRecords::kFormPasses) == 0;
                matches[w] |= std::uint64_t{Takes(block, place, byName)} << (k % 64);
            }
        }
        verdict.matches = {matches[0], matches[1]};
    }
}

// Search mode 2: the page before the cursor's page, gathered block by block backward from the
// page's first row and filled from the bottom up.
std::int32_t TAreaSearchEngine::ScanBackward() {
    // No page lies before the first one; and a page of no rows has nothing to gather.
    if (cursor_.FirstPage == 1 || pageSize_ == 0) return kNotFound;
    std::vector<RingEntry> ring(static_cast<std::size_t>(pageSize_));
    const std::size_t capacity = ring.size();
    std::int32_t filled = 0;
    TAreaBlockDecoder decoder;
    TAreaRecord record;
    for (std::int64_t block = cursor_.PageBlock;; --block) {
        if (block < 0) return kNotFound;
        if (master_.ReadBlock(block) != ReadStatus::Whole) return kAreaMasterError;
        decoder.Start(master_.Block());
        std::size_t oldest = 0;
        std::size_t kept = 0;
        for (;;) {
            const auto step = decoder.Next(record);
            if (step == TAreaBlockDecoder::Step::End) break;
            if (step == TAreaBlockDecoder::Step::Damaged) return kAreaMasterError;
            if (record.Number == static_cast<std::uint32_t>(cursor_.PageNumber) && record.Ordinal == cursor_.PageOrdinal)
                break;
            if (CompareAreaCode(areaCode_, record.AreaBytes) != 0) continue;
            const int kind = AreaKind(record.AreaBytes);
            if (!Accepts(record)) continue;
            RingEntry& slot = ring[(oldest + kept) % capacity];
            if (kept == capacity) {
                oldest = (oldest + 1) % capacity;
            } else {
                ++kept;
            }
            BuildRow(slot.row, record, kind);
            slot.number = record.Number;
            slot.ordinal = record.Ordinal;
        }
        for (std::size_t k = kept; k-- > 0;) {
            const RingEntry& entry = ring[(oldest + k) % capacity];
            rows_[static_cast<std::size_t>(pageSize_ - 1 - filled)] = entry.row;
            ++filled;
            if (filled == pageSize_) {
                cursor_.NextBlock = cursor_.PageBlock;
                cursor_.NextNumber = cursor_.PageNumber;
                cursor_.NextOrdinal = cursor_.PageOrdinal;
                cursor_.PageBlock = static_cast<std::int32_t>(block);
                cursor_.PageNumber = static_cast<std::int32_t>(entry.number);
                cursor_.PageOrdinal = entry.ordinal;
                cursor_.AreaEnded = 0;
                cursor_.FirstPage =
                    cursor_.PageNumber == cursor_.FirstNumber && cursor_.PageOrdinal == cursor_.FirstOrdinal ? 1 : 0;
                rowCount_ = pageSize_;
                return kOk;
            }
        }
    }
}

// After a first page of an 11-character area with a house number: moves on page by page until the
// page whose last address reaches the house number.
std::int32_t TAreaSearchEngine::PageAtHouseNumber(std::int32_t result) {
    const std::string_view houseNo = FieldText(request_.HouseNo);
    // A page of no rows has no last address to compare.
    if (result != kOk || areaCode_.size() != kFullAreaCode || houseNo.empty() || cursor_.AreaEnded != 0 || pageSize_ == 0)
        return result;
    std::size_t prefixLength = 0;
    TAddressCodeRecord place{};
    if (LookupAddressCode(areaCode_, &place, dicPath_))
        prefixLength = FieldText(place.Tdfkn).size() + FieldText(place.City).size() + FieldText(place.Town).size() +
                       FieldText(place.Chome).size();
    const HouseKey target = HouseNumberKey(houseNo);
    for (;;) {
        const std::string_view address = FieldText(rows_[static_cast<std::size_t>(pageSize_ - 1)].Address);
        const std::string_view tail =
            prefixLength < address.size() ? address.substr(prefixLength).substr(0, kHouseTailBytes) : std::string_view();
        if (HouseNumberKey(tail) >= target) break;
        request_.SearchMode = 1;
        ClearRows();
        result = ScanForward<Scan::Page>(cursor_.NextBlock, true, false);
        if (result != kOk || cursor_.AreaEnded == 1) break;
    }
    return result;
}

void TAreaSearchEngine::ClearRows() {
    std::fill(rows_.begin(), rows_.end(), TAreaSearchRow{});
    rowCount_ = 0;
}


// False when the stored name cannot match whatever its normalised form: a name of double-byte
// characters only that holds no keyword's anchor (see KeywordAnchor). Without anchors any name may.
bool TAreaSearchEngine::NameMayMatch(std::string_view stored) const {
    if (anchors_.empty()) return true;
    for (const auto anchor : anchors_)
        if (NameContains(stored.data(), stored.size(), anchor)) return true;
    return !IsPlainDoubleByte(stored);
}

bool TAreaSearchEngine::KeywordsMatch(int formCode, std::string_view stored) const {
    if (!NameMayMatch(stored)) return false;
    char name[kNormaliseBuffer] = {};
    std::memcpy(name, stored.data(), std::min(stored.size(), kNormaliseBuffer - 1));
    NormaliseKeyword(name);
    const std::string_view normalised(name, std::strlen(name));

    if (keywords_ == Keywords::Single) {
        const std::string_view keyword = include_.front().View();
        const std::size_t p = qv::text::FindAtCharBoundary(normalised, keyword);
        switch (request_.MatchKind) {
        case 0: return p == 0;
        case 1: return p != std::string_view::npos;
        case 2: return p != std::string_view::npos && p + keyword.size() == normalised.size();
        default: return p == 0 && normalised.size() == keyword.size();
        }
    }
    char affixed[kNormaliseBuffer + kAffixBytes];
    const std::string_view text(affixed, AffixInto(formCode, normalised, affixed));
    const auto occurs = [&](const Keyword& k) { return qv::text::ContainsAtCharBoundary(text, k.View()); };
    return std::any_of(include_.begin(), include_.end(), occurs) && std::none_of(exclude_.begin(), exclude_.end(), occurs);
}

void TAreaSearchEngine::BuildRow(TAreaSearchRow& row, const TAreaRecord& record, int kind) const {
    char tel[12];
    tel[0] = '0';
    SetField(row.Tel, std::string_view(tel, 1 + DecimalInto(record.Number, tel + 1)));
    row.TelKind = kind;
    row.Index = record.Ordinal;

    const std::string_view stored = TextOf(record.Name, record.NameLength);
    char name[2 * kMaxAreaNameChars + kAffixBytes];
    if (request_.AddAffix == 1) {
        SetField(row.Name, std::string_view(name, AffixInto(record.FormCode, stored, name)));
    } else {
        SetField(row.Name, stored);
    }

    const std::string_view prefecture = GetPrefectureName(AreaPrefecture(record.AreaBytes));
    const std::string_view text = TextOf(record.AdrsText, record.AdrsLength);
    char address[16 + 2 * kMaxAreaAddressChars];
    const std::size_t prefLength = std::min(prefecture.size(), std::size_t{16});
    // A damaged record's prefecture outside 1-47 has no name (and no bytes to copy from).
    if (prefLength != 0) std::memcpy(address, prefecture.data(), prefLength);
    if (!text.empty()) std::memcpy(address + prefLength, text.data(), text.size());
    SetField(row.Address, std::string_view(address, prefLength + text.size()));

    char month[6];
    UnpackMonth(record.MonthBcd, month);
    SetField(row.PubDate, std::string_view(month, sizeof month));
}

}  // namespace areasearch

void SetScanSplitShape(const TScanSplitShape& shape) {
    areasearch::splitChunkBlocks.store(std::clamp<std::int64_t>(shape.chunkBlocks, 0, kAreaWindowBlocks), std::memory_order_relaxed);
    areasearch::splitPageLead.store(std::max<std::int64_t>(shape.pageLead, 0), std::memory_order_relaxed);
}

}  // namespace zelmot
