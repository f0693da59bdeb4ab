// The entries checked as a whole and given the numbers that tie the files together.
//
// Prepare takes the entries in any order and
// - checks every entry (CheckEntry) and the limits that span entries: at most kMaxEntriesPerNumber
//   entries per telephone number, and the bit widths of the telephone master's fields;
// - orders the entries by telephone number. Entries of one number keep the order they were given
//   in: the first given is Index 0 of the telephone search's result list (the area record's
//   ordinal). The telephone search delivers its results in the reverse of master order, so the
//   telephone master lists them last-given first; telephoneOrder is that master order;
// - gives every entry a name ordinal (1, 2, ... in telephone master order), every distinct
//   non-empty detail text a detail key (1, 2, ... by first appearance in that order; identical
//   texts share one key; no detail is key 0), and every distinct area code an address row (1, 2,
//   ... likewise).
// Ordinals, keys and rows start at 1 because 0 marks an empty slot in the index pages.
#pragma once

#include "tools/dirwriter/DirectoryEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::dirwriter {

struct PreparedEntry {
    std::size_t entry = 0;         // position in PreparedDirectory::entries
    std::uint32_t number = 0;      // stored value of the telephone number
    int ordinal = 0;               // Index in the telephone search's result list, 0-7
    bool sameNumberFollows = false;  // the next entry in telephone master order has the same number
    std::uint32_t nameOrdinal = 0;   // 1-based
    std::uint32_t detailKey = 0;     // 0 when the entry has no detail
    std::uint32_t addressRow = 0;    // 1-based
};

struct PreparedDirectory {
    std::vector<DirectoryEntry> entries;       // as given
    std::vector<PreparedEntry> telephoneOrder;  // one per entry, in telephone master order
    std::vector<std::string> details;          // details[key - 1]
    std::vector<std::string> addressCodes;     // addressCodes[row - 1]
    // The names the address-code dictionary gives an area code (prefecture, city, town and block
    // joined), which the area search's house-number paging skips; the area masters order one
    // code's entries by the house number after them (AreaWriter.h). Not set by Prepare; unset: the
    // house number is read from the address's start.
    std::function<std::string(const std::string& areaCode)> addressPrefix;
};

// Throws DirWriterError naming the entry (its position counted from 1 and its number) and the
// field at fault.
PreparedDirectory Prepare(std::vector<DirectoryEntry> entries);

}  // namespace qv::dirwriter
