#include "app/books/BlockMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace qv {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks of 64 KiB and more come from huge pages: a fault costs some 10 microseconds on a virtual
// machine, where faults are dear, and a block of 16 small pages already pays more than its share
// of a huge page does. The copy's slots for a book's first 65,536 RecNos are such a block.
constexpr std::size_t kSmallestBlock = kHugePage / 32;
constexpr int kOrders = 6;  // blocks of 1, 2, 4, ... 32 thirty-seconds of a huge page
constexpr std::size_t BlockSize(int order) { return kSmallestBlock << order; }

// Whole huge pages from the system. The advice is a hint: without it the pages work the same.
char* NewHugePages(std::size_t bytes) {
    void* pages = std::aligned_alloc(kHugePage, bytes);
    if (!pages) throw std::bad_alloc();
    ::madvise(pages, bytes, MADV_HUGEPAGE);
    return static_cast<char*>(pages);
}

// A page that was touched once is cheap to touch again; a fresh one costs its zeroing, and on a
// virtual machine at times the host's own faults on top: some milliseconds. The arrays of a
// book's open come and go in a row (the RecNo slots, the RecNos and groups, a sort order, the
// rows), up to a few hundred kilobytes each, so they share huge pages cut in halves, quarters and
// so on (a buddy system) instead of each taking a fresh page of its own. A book of 100,000
// entries opens in one page where it took six. Whole pages freed are kept, up to two, for the
// next open.
class HugePagePool {
public:
    void* Allocate(int order) {
        std::lock_guard<std::mutex> lock(mutex_);
        int from = order;
        while (from < kOrders && free_[from].empty()) ++from;
        char* block = nullptr;
        if (from == kOrders) {
            // Straight from the system, not through a free list whose growth could fail and lose it.
            block = NewHugePages(kHugePage);
            from = kOrders - 1;
        } else {
            block = free_[from].back();
            free_[from].pop_back();
        }
        // The upper halves go back to the free lists on the way down.
        while (from > order) {
            --from;
            Keep(from, block + BlockSize(from));
        }
        return block;
    }

    void Free(void* p, int order) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* block = static_cast<char*>(p);
        // A block and its buddy make the block of the next order when both are free.
        for (; order < kOrders - 1; ++order) {
            char* buddy = BuddyOf(block, order);
            std::vector<char*>& list = free_[order];
            const auto at = std::find(list.begin(), list.end(), buddy);
            if (at == list.end()) break;
            *at = list.back();
            list.pop_back();
            block = std::min(block, buddy);
        }
        if (order == kOrders - 1 && free_[order].size() >= kKeptPages) {
            std::free(block);
            return;
        }
        Keep(order, block);
    }

private:
    // A free list that cannot grow (no memory left even for it) leaves the block unused: memory
    // lost to the pool until the end, never a block given out twice. Freeing must not throw.
    void Keep(int order, char* block) noexcept {
        try {
            free_[order].push_back(block);
        } catch (const std::bad_alloc&) {
        }
    }

    static constexpr std::size_t kKeptPages = 2;

    static char* BuddyOf(char* block, int order) {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t page = address & ~(std::uintptr_t{kHugePage} - 1);
        return reinterpret_cast<char*>(page + ((address - page) ^ BlockSize(order)));
    }

    std::mutex mutex_;
    std::vector<char*> free_[kOrders];
};

HugePagePool& Pool() {
    // Never destroyed: blocks of static objects may be freed after the pool would have been.
    static auto* pool = new HugePagePool;
    return *pool;
}

// The order of the pool's block for a size, or -1 when the size is not the pool's.
int OrderOf(std::size_t bytes) {
    if (bytes < kSmallestBlock || bytes > kHugePage) return -1;
    int order = 0;
    while (BlockSize(order) < bytes) ++order;
    assert(order < kOrders);
    return order;
}

}  // namespace

void* AllocateBlock(std::size_t bytes) {
    if (bytes < kSmallestBlock) return ::operator new(bytes);
    if (const int order = OrderOf(bytes); order >= 0) return Pool().Allocate(order);
    return NewHugePages((bytes + kHugePage - 1) / kHugePage * kHugePage);
}

void FreeBlock(void* block, std::size_t bytes) {
    if (!block) return;
    if (bytes < kSmallestBlock) ::operator delete(block);
    else if (const int order = OrderOf(bytes); order >= 0) Pool().Free(block, order);
    else std::free(block);
}

}  // namespace qv
