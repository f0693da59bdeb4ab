// The records of many master blocks found side by side, for the split scans (AreaScan.cpp).
//
// Walking one block is a chain of loads from record to record (where a record ends depends on the
// bytes of the record before it), so a walk of one block at a time leaves the processor waiting
// on each load. Here kAreaLanes blocks are walked at once, one lane of a vector register each,
// with the same checks as DecodeAreaRecord: every step takes the next record of every lane, and a
// lane whose block has ended repeats its last place until the longest walk ends. The tests of the
// record filter that need no text (telephone kind, period, legal-form code, and the masked-number
// list's filter) ride along, since the walk reads those bytes anyway. On a processor without AVX2 the blocks are walked one after another with
// TAreaRecordWalker, with the same result.
#pragma once

#include "searchlib/AreaMaster.h"
#include "searchlib/MaskedNumbers.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zelmot {

inline constexpr std::size_t kAreaLanes = 16;
// The bytes of one lane: a descrambled block and the slack of TAreaMaster after it (zero bytes).
inline constexpr std::size_t kAreaLaneBytes = kAreaBlockSize + kAreaBlockSlack;

// The tests of the record filter that need no text, as masks: bit k of kindBits for telephone kind
// k, the packed months firstMonth + 0 to monthSpan (the month's three BCD bytes read as a
// big-endian number), bit c of formBits for the legal-form codes that pass the legal-form test
// without a look at the name, and the filter in front of the masked-number list.
struct TQuickFilter {
    std::uint32_t kindBits = 0;
    std::int32_t firstMonth = 0;
    std::uint32_t monthSpan = 0;
    std::uint32_t formBits = 0xFFFF;
    TMaskFilter masked;

    bool FormPasses(int formCode) const { return (formBits >> formCode & 1u) != 0; }

    // 1 when the record (as DecodeAreaRecord reads it) passes both tests, else 0.
    std::uint32_t Passes(const std::uint8_t* record) const {
        const std::uint32_t month = std::uint32_t{record[11]} << 16 | std::uint32_t{record[12]} << 8 | record[13];
        const auto offset = static_cast<std::uint32_t>(static_cast<std::int32_t>(month) - firstMonth);
        return (kindBits >> (record[9] & 3)) & static_cast<std::uint32_t>(offset <= monthSpan);
    }
};

// Where the records of the lanes stand: record k of lane l is places[k * kAreaLanes + l] for
// k < counts[l]: its low 12 bits the offset of the record in its block, bit 15 set when it passes
// the kind and period tests (Passes), bit 14 when its legal-form code passes (FormPasses), bit 13
// when its number may be masked (the filter's MayHoldStored), its high 16 bits the offset of its
// name's characters (the byte before them holds their number). damaged[l]: the record after the
// counted ones is damaged.
struct TAreaLaneRecords {
    static constexpr std::uint32_t kPassesQuick = 0x8000;
    static constexpr std::uint32_t kFormPasses = 0x4000;
    static constexpr std::uint32_t kMayBeMasked = 0x2000;
    using Bits = std::array<std::uint64_t, 2>;  // one bit for each record of a block

    std::array<std::uint32_t, (kMaxBlockRecords + 1) * kAreaLanes> places;
    std::array<int, kAreaLanes> counts;
    std::array<bool, kAreaLanes> damaged;
    // The same bits gathered for each lane, 32 records a word: word w of lane l at [w * kAreaLanes
    // + l]. passing: the records that pass the quick tests; sure: those that also pass by their
    // legal-form code with a number the masked list's filter lets go.
    std::array<std::uint32_t, 4 * kAreaLanes> passing, sure;

    std::uint32_t Place(std::size_t lane, std::size_t k) const { return places[k * kAreaLanes + lane]; }
    static std::size_t RecordAt(std::uint32_t place) { return place & 0xFFF; }
    static std::size_t NameAt(std::uint32_t place) { return place >> 16; }
    static Bits BitsOf(const std::array<std::uint32_t, 4 * kAreaLanes>& words, std::size_t lane) {
        return {words[lane] | std::uint64_t{words[kAreaLanes + lane]} << 32,
                words[2 * kAreaLanes + lane] | std::uint64_t{words[3 * kAreaLanes + lane]} << 32};
    }
};

// Walks the kAreaLanes blocks at lanes + l x kAreaLaneBytes (each followed by its zero slack); a
// lane whose first byte is zero holds no record.
void WalkAreaLanes(const std::uint8_t* lanes, const TQuickFilter& filter, TAreaLaneRecords& out);

// The same one block after another, whatever the processor: what the vector walks must give.
void WalkAreaLanesOneByOne(const std::uint8_t* lanes, const TQuickFilter& filter, TAreaLaneRecords& out);

// The vector walks this processor can run, for tests: 0 none, 2 AVX2, 3 AVX2 and AVX-512. The walk
// WalkAreaLanes uses is the best of them, or the one a test chose (ChooseAreaLaneWalk, 0 to 3).
int AreaLaneWalksAvailable();
void ChooseAreaLaneWalk(int walk);

}  // namespace zelmot
