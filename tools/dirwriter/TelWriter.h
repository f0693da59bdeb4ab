// Writers of the files the telephone search reads: the telephone index and master, the name and
// address-detail masters with their indexes, the address-code rows and the fax kind files.
//
// Every writer reads the entries in telephone master order (PreparedDirectory::telephoneOrder):
// one number's entries last-given first, so the search, which delivers them in the reverse of
// master order, gives entry k of a number with n entries the position n-1-k, which is the
// entry's ordinal (PreparedEntry::ordinal) and the position its fax kind is filed under. The area
// records carry the same ordinal, so a row of an area search fetches its own entry.
//
// A directory without entries (or without fax entries) still gets one empty page per index level
// and one empty master block, which the search reads as "not found".
#pragma once

#include "tools/dirwriter/OutputFiles.h"
#include "tools/dirwriter/PreparedDirectory.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::dirwriter {

// corpti1, corpti2, corptm
void WriteTelephoneFiles(const PreparedDirectory& directory, OutputFileSet& files);
// corpci1, corpci2, corpcm
void WriteNameFiles(const PreparedDirectory& directory, OutputFileSet& files);
// corpbi1, corpbi2, corpbm
void WriteDetailFiles(const PreparedDirectory& directory, OutputFileSet& files);
// corpkm
void WriteAddressRows(const PreparedDirectory& directory, OutputFileSet& files);
// corpfti1, corpfti2, corpftm
void WriteFaxKindFiles(const PreparedDirectory& directory, OutputFileSet& files);

// Writes a two-level index of 4-byte big-endian keys, keysPerPage to a page: page i of the second
// level holds the first keys of blocks i x keysPerPage on, the one page of the first level the
// first key of each second-level page. Empty slots are 0. Throws when there are more blocks than
// keysPerPage squared.
void WriteTwoLevelIndex(std::span<const std::uint32_t> blockKeys, std::size_t keysPerPage, OutputFile& level1,
                        OutputFile& level2);

// Packs telephone master entries into 2-bit units, most significant unit first.
class TelMasterEncoder {
public:
    static constexpr std::size_t kUnits = 2048 * 4;

    struct Entry {
        std::uint32_t number = 0;
        int form = 0;
        std::uint32_t nameOrdinal = 0;
        bool sameNumberFollows = false;
        std::uint32_t detailKey = 0;
        std::uint32_t addressRow = 0;
        std::uint32_t month = 0;
    };

    // Appends the entries of one number to the block when they fit whole; false (and nothing
    // appended) when they do not.
    bool AppendGroup(std::span<const Entry> group);
    bool Empty() const { return units_.empty(); }
    // The block's bytes (units packed, the tail zero); the encoder starts a new block.
    std::vector<std::uint8_t> TakeBlock();

private:
    void Put(std::vector<std::uint8_t>& units, int count, std::uint64_t value) const;
    std::vector<std::uint8_t> units_;  // one unit per element
    Entry previous_;
};

}  // namespace qv::dirwriter
