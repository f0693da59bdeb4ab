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
// questions with one word read (a "blocked Bloom filter": three bits of one word per value), and
// only the few that it lets through look into the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zelmot {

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
        // "0" and the value have 9 or 10 characters only for values of 8 or 9 digits.
        return value >= 10'000'000 && value <= 999'999'999 && Holds(value);
    }

    // Opens the folder's list, answers as Contains and closes it again.
    static bool IsMasked(std::string_view number, std::string_view folder);

    // The values of one list as read: the filter and the table.
    struct Values {
        explicit Values(const std::vector<std::uint32_t>& values);

        static std::uint64_t Hash(std::uint32_t value) { return value * 0x9E3779B97F4A7C15ull; }
        // The word of the filter for a hash (its top bits) and the three bits in it (three groups
        // of six bits below them).
        std::size_t WordOf(std::uint64_t h) const { return static_cast<std::size_t>(h >> wordShift); }
        static std::uint64_t BitsOf(std::uint64_t h) {
            return std::uint64_t{1} << (h >> 20 & 63) | std::uint64_t{1} << (h >> 26 & 63) | std::uint64_t{1} << (h >> 32 & 63);
        }
        bool MayHold(std::uint64_t h) const {
            const std::uint64_t bits = BitsOf(h);
            return (filter[WordOf(h)] & bits) == bits;
        }
        bool Holds(std::uint32_t value, std::uint64_t h) const;

        unsigned wordShift = 64;
        std::vector<std::uint64_t> filter;  // a power of two of words
        std::vector<std::uint32_t> table;   // open addressing from the hash's low bits; 0 is a free slot
    };

private:
    bool Holds(std::uint32_t value) const {
        if (!values_) return false;
        const std::uint64_t h = Values::Hash(value);
        return values_->MayHold(h) && values_->Holds(value, h);
    }

    std::shared_ptr<const Values> values_;  // null: no list open
};

}  // namespace zelmot
