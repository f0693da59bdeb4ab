/*
 * Walks the records of 16 master blocks, one block per lane, and notes for each record where it
 * lies and which filter tests it passes. WalkAreaLanes picks the walk: AVX-512 takes all lanes at
 * once, AVX2 takes two halves of eight, and WalkOneLane handles a single lane in plain code.
 * Results go to the caller's TAreaLaneRecords, whose arrays are interleaved by lane. The one
 * changeable shared state is the walk chosen through ChooseAreaLaneWalk, which is limited to what
 * the processor supports.
 */
#include "searchlib/AreaLanes.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZELMOT_VECTOR_LANES 1
// The walks of one instruction set are compiled for it alone; clang knows no GCC target regions.
#if defined(__clang__)
#define ZELMOT_TARGET_BEGIN(set) _Pragma(ZELMOT_STRING(clang attribute push(__attribute__((target(set))), apply_to = function)))
#define ZELMOT_TARGET_END _Pragma("clang attribute pop")
#else
#define ZELMOT_TARGET_BEGIN(set) _Pragma("GCC push_options") _Pragma(ZELMOT_STRING(GCC target(set)))
#define ZELMOT_TARGET_END _Pragma("GCC pop_options")
#endif
// The outer macro has already put its set in place when this one turns the text into a string, so
// _Pragma receives the finished target name with its quotes.
#define ZELMOT_STRING(x) #x
#endif

#include <algorithm>
#include <atomic>

namespace zelmot {
namespace {

static_assert(kAreaBlockSize < 0x2000, "a record's offset leaves bits 13-15 of a place free");

void WalkOneLane(const std::uint8_t* block, const TQuickFilter& filter, TAreaLaneRecords& out, std::size_t lane) {
    TAreaRecordWalker<false> walker;
    walker.Start(block);
    TAreaRecord record;
    std::size_t n = 0;
    // Four words of 32 bits are enough for a lane: a record takes at least its 16-byte header, so
    // a block of 2048 bytes holds at most 128. They are cleared first because bits are only ORed
    // in below.
    for (std::size_t w = 0; w < 4; ++w) out.passing[w * kAreaLanes + lane] = out.sure[w * kAreaLanes + lane] = 0;
    for (;;) {
        const auto step = walker.Next(record);
        // Set on every step, so the value left is that of the step that ended the walk; records
        // noted before the damage stay counted.
        out.damaged[lane] = step == TAreaRecordWalker<false>::Step::Damaged;
        if (step != TAreaRecordWalker<false>::Step::Record) break;
        // The area bytes begin at byte 4 of a record, so this is the record's first byte.
        const std::uint8_t* p = record.AreaBytes - 4;
        const auto at = static_cast<std::uint32_t>(p - block);
        const auto name = static_cast<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(record.Name) - block);
        const bool quick = filter.Passes(p) != 0;
        const bool form = filter.FormPasses(p[10] & 0x0F);
        const bool mayBeMasked = filter.masked.MayHoldStored(record.Number);
        // One word holds the record's offset in the low bits, the three test results above it and
        // the name's offset from bit 16 up.
        out.places[n * kAreaLanes + lane] = at | (quick ? TAreaLaneRecords::kPassesQuick : 0) |
                                            (form ? TAreaLaneRecords::kFormPasses : 0) |
                                            (mayBeMasked ? TAreaLaneRecords::kMayBeMasked : 0) | name << 16;
        // Words of the same rank lie side by side for all lanes: record 37 of lane 3 is bit 5 of
        // word 1 x 16 + 3 = 19.
        const std::size_t word = n / 32 * kAreaLanes + lane;
        out.passing[word] |= std::uint32_t{quick} << (n % 32);
        // A subset of passing: the form must pass too, and the number must not be one that may be
        // masked.
        out.sure[word] |= std::uint32_t{quick && form && !mayBeMasked} << (n % 32);
        ++n;
    }
    out.counts[lane] = static_cast<int>(n);
}

#if defined(ZELMOT_VECTOR_LANES)

// Code from here to ZELMOT_TARGET_END may use AVX2 instructions, so it must run only where
// Available has reported them.
ZELMOT_TARGET_BEGIN("avx2")
namespace avx2 {
constexpr int kLanes = 8;
typedef int V __attribute__((vector_size(32)));
typedef unsigned U __attribute__((vector_size(32)));
// The scale of 1 makes at a vector of byte offsets. Each lane loads four bytes, so up to three
// bytes after the addressed one must be readable as well.
inline V Gather(const std::uint8_t* base, V at) {
    return reinterpret_cast<V>(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(base),
                                                           reinterpret_cast<__m256i>(at), _mm256_set1_epi32(-1), 1));
}
// Looks at the top bit of each byte, so it suits masks whose lanes are all ones or all zeros, as
// vector comparisons give; a lane holding just 1 would count as empty.
inline bool Any(V mask) { return _mm256_movemask_epi8(reinterpret_cast<__m256i>(mask)) != 0; }
inline void Store(std::uint32_t* to, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), reinterpret_cast<__m256i>(v)); }
#include "searchlib/AreaLanesWalk.inc"

// The second pass shifts every output pointer by eight, so both halves fill their own columns of
// the same 16-wide rows.
void Walk(const std::uint8_t* lanes, const TQuickFilter& filter, TAreaLaneRecords& out) {
    for (std::size_t half = 0; half < kAreaLanes; half += kLanes)
        WalkVector(lanes + half * kAreaLaneBytes, filter, out.places.data() + half, out.passing.data() + half,
                   out.sure.data() + half, out.counts.data() + half, out.damaged.data() + half);
}
}  // namespace avx2
ZELMOT_TARGET_END

ZELMOT_TARGET_BEGIN("avx2,avx512f")
namespace avx512 {
constexpr int kLanes = 16;
static_assert(kLanes == kAreaLanes);
typedef int V __attribute__((vector_size(64)));
typedef unsigned U __attribute__((vector_size(64)));
inline V Gather(const std::uint8_t* base, V at) {
    // The masked form: the plain one leaves GCC 12 warning about its own header.
    return reinterpret_cast<V>(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, reinterpret_cast<__m512i>(at), base, 1));
}
inline bool Any(V mask) {
    return _mm512_test_epi32_mask(reinterpret_cast<__m512i>(mask), reinterpret_cast<__m512i>(mask)) != 0;
}
inline void Store(std::uint32_t* to, V v) { _mm512_storeu_si512(to, reinterpret_cast<__m512i>(v)); }
#include "searchlib/AreaLanesWalk.inc"

void Walk(const std::uint8_t* lanes, const TQuickFilter& filter, TAreaLaneRecords& out) {
    WalkVector(lanes, filter, out.places.data(), out.passing.data(), out.sure.data(), out.counts.data(), out.damaged.data());
}
}  // namespace avx512
ZELMOT_TARGET_END

int Available() {
    // The processor is asked once. The AVX-512 walk is compiled for both sets, so 3 requires both.
    static const int walks = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") ? 3
                             : __builtin_cpu_supports("avx2")                                   ? 2
                                                                                                : 0;
    return walks;
}

#else

int Available() { return 0; }

#endif

// A negative value means that no walk was chosen. Relaxed access is enough, because no other data
// is published with it.
std::atomic<int> chosen{-1};

}  // namespace

void WalkAreaLanesOneByOne(const std::uint8_t* lanes, const TQuickFilter& filter, TAreaLaneRecords& out) {
    for (std::size_t l = 0; l < kAreaLanes; ++l) WalkOneLane(lanes + l * kAreaLaneBytes, filter, out, l);
}

void WalkAreaLanes(const std::uint8_t* lanes, const TQuickFilter& filter, TAreaLaneRecords& out) {
    const int choice = chosen.load(std::memory_order_relaxed);
    // The choice is read once per call, so a change made meanwhile affects later calls only. A
    // value of 1 matches neither vector walk and ends in the plain one.
    const int walk = choice < 0 ? Available() : choice;
#if defined(ZELMOT_VECTOR_LANES)
    if (walk == 3) return avx512::Walk(lanes, filter, out);
    if (walk == 2) return avx2::Walk(lanes, filter, out);
#endif
    WalkAreaLanesOneByOne(lanes, filter, out);
}

int AreaLaneWalksAvailable() { return Available(); }

// The limit keeps a request from reaching unsupported instructions: 3 becomes 2 where only AVX2 is
// present. A negative walk restores the automatic choice.
void ChooseAreaLaneWalk(int walk) { chosen.store(walk < 0 ? -1 : std::min(walk, Available()), std::memory_order_relaxed); }

}  // namespace zelmot
