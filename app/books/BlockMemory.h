// Memory for the large arrays of the open book's copy and its row index. A book of 100,000
// entries takes megabytes per reading of its fields, written once, page by page; blocks of 64 KiB
// and more come from huge pages, shared among the arrays, which saves most of the cost of
// touching them the first time (BlockMemory.cpp says how).
#pragma once

#include <cstddef>
#include <vector>

namespace qv {

void* AllocateBlock(std::size_t bytes);
void FreeBlock(void* block, std::size_t bytes);

template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const {
        return true;
    }
};

// A vector in such memory.
template <class T>
using TBlockVector = std::vector<T, BlockAllocator<T>>;

}  // namespace qv
