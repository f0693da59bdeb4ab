#include "BlockMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace qv {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From a quarter of a huge page on: the first touch of a huge page costs what 10 to 25 faults of
// small pages do (measured on a virtual machine, where faults are dear), so that a block of 64
// small pages and more gains by it, the RecNos and groups of a book of 64,000 entries among them.
constexpr std::size_t kHugeBlock = kHugePage / 8;

}  // namespace

void* AllocateBlock(std::size_t bytes) {
    if (bytes < kHugeBlock) return ::operator new(bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block) throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);  // a hint: without it the block works the same
    return block;
}

void FreeBlock(void* block, std::size_t bytes) {
    if (bytes < kHugeBlock)
        ::operator delete(block);
    else
        std::free(block);
}

}  // namespace qv
