// The masked-number list: telephone numbers that must never be shown.
//
// File `Dbzormsk` in the dictionary folder (optional): a run of 4-byte big-endian unsigned
// integers in no particular order, no header. Each is the decimal value of a masked number's
// digits, so the leading zero drops out (0312345678 is stored as 312345678). Bytes after the last
// whole integer are ignored. A missing or unreadable list masks nothing.
//
// A number is looked up by its characters (NumberCharacters): it is valid only with 9 or 10
// characters beginning with "0", and its value is theirs as atol reads them. An invalid number is
// never masked, whatever the list holds.
//
// The list is read once when it is opened and kept in a hash table, so that a scan over a whole
// area asks for every record without reading the file again. The table is kept between calls too
// (FileCache.h says when a file counts as unchanged), so a warm call neither reads nor builds it.
// A scan asks for nearly every record and nearly none is listed: a small filter answers most
// questions with one word read (a "blocked Bloom filter": three bits of one word per value,
// TMaskFilter), and only the few that it lets through look into the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zelmot {

// The filter in front of a list's table, as a scan reads it for every record: a value may be
// listed only when the three bits that BitsOf gives are set in the word that WordOf gives. Written
// with 32-bit products only, so that a vector walk (AreaLanes.h) takes it for sixteen records at
// once.
struct TMaskFilter {
    static constexpr std::uint32_t kWordMultiplier = 0x9E3779B1u;
    static constexpr std::uint32_t kBitMultiplier = 0x85EBCA77u;

    // No list: two words of zeros, in which no value's bits are set.
    static constexpr std::uint32_t kNone[2] = {0, 0};

    const std::uint32_t* words = kNone;
    std::uint32_t wordShift = 31;  // 32 - log2 of the number of words

    std::size_t WordOf(std::uint32_t value) const { return (value * kWordMultiplier) >> wordShift; }
    static std::uint32_t BitsOf(std::uint32_t value) {
        const std::uint32_t h = value * kBitMultiplier;
        return std::uint32_t{1} << (h & 31) | std::uint32_t{1} << (h >> 5 & 31) | std::uint32_t{1} << (h >> 10 & 31);
    }
    bool MayHold(std::uint32_t value) const {
        const std::uint32_t bits = BitsOf(value);
        return (words[WordOf(value)] & bits) == bits;
    }
    // A stored number that may be on the list: one of 8 or 9 digits (see ContainsStored) that
    // passes the filter.
    bool MayHoldStored(std::uint32_t value) const { return value - 10'000'000u <= 999'999'999u - 10'000'000u && MayHold(value); }
};

class TMaskedNumberList {
public:
    // Reads folder + "Dbzormsk"; the file name is joined directly, so the folder ends in a path
    // delimiter (a folder without one finds no list). A list already open is closed first.
    void Open(std::string_view folder);
    void Close();
    bool IsOpen() const { return values_ != nullptr; }

    // True when the number is valid, the list is open and holds its value.
    bool Contains(std::string_view number) const;

    // The same for a number as the directory stores it: the digits after the leading zero as a
    // value, which the searches write as "0" followed by its decimal digits.
    bool ContainsStored(std::uint32_t value) const {
        return Filter().MayHoldStored(value) && values_->Holds(value);
    }

    // The filter of the open list (of no list: nothing passes it).
    TMaskFilter Filter() const { return values_ ? TMaskFilter{values_->filter.data(), values_->wordShift} : TMaskFilter{}; }

    // Opens the folder's list, answers as Contains and closes it again.
    static bool IsMasked(std::string_view number, std::string_view folder);

    // The values of one list as read: the filter and the table.
    struct Values {
        explicit Values(const std::vector<std::uint32_t>& values);
        bool Holds(std::uint32_t value) const;

        std::uint32_t wordShift = 32;
        std::vector<std::uint32_t> filter;  // a power of two of words (TMaskFilter)
        std::vector<std::uint32_t> table;   // open addressing from the hash's low bits; 0 is a free slot
    };

private:
    std::shared_ptr<const Values> values_;  // null: no list open
};

}  // namespace zelmot
