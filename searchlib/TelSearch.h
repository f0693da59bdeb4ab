// The telephone search: every directory entry that carries one number, as full result records.
//
// The files, all in the request's data folder (integers big-endian; FORMAT.md has the details):
//
//   corpti1, corpti2   pages of 2048 bytes, 512 keys of 4 bytes: the first number of master block
//                      i x 512 + j is entry j of page i of corpti2; corpti1 is one page whose entry
//                      i is the first key of page i of corpti2. A key of 0 is an empty slot and
//                      counts as the largest value.
//   corptm             blocks of 2048 bytes (8192 two-bit units, bits 7-6 of a byte first), not
//                      scrambled: the bit-packed entries, ascending by number (TelMasterBlock).
//   corpci1, corpci2   name index: pages of 1024 bytes, 256 keys; entry j of page i of corpci2 is
//   corpcm             the first ordinal of name block i x 256 + j (4096 bytes, scrambled).
//   corpbi1, corpbi2   detail index and master: as the names, with 2048-byte blocks.
//   corpbm
//   corpkm             rows of 6 bytes, row r at (r - 1) x 6: the 11-character address code.
//   corpfti1, corpfti2 fax kind index: pages of 4096 bytes, 1024 keys; entry j of page i of
//   corpftm            corpfti2 is the first number of block i x 1024 + j of corpftm (2000 bytes:
//                      400 entries of a 4-byte number and a flag byte).
//
// A page position is found by a fixed number of halvings (FindKeyPosition): the last entry whose
// key is at or below the sought value, entry 0 when every key is above it.
//
// Readers trust nothing: a file that is short, missing or inconsistent gives an error code or an
// empty field, never a read or a write outside a buffer.
#pragma once

#include "searchlib/Engine.h"
#include "searchlib/Hyphenation.h"
#include "searchlib/KeptFiles.h"
#include "searchlib/ResultCompleter.h"
#include "searchlib/include/ZelmotRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmot {

// The position in a page of keyCount 4-byte keys (keyCount a power of two) that the index search
// takes for value.
std::size_t FindKeyPosition(const std::uint8_t* page, std::size_t keyCount, std::uint32_t value);

// One entry of the telephone master as decoded.
struct TelMasterEntry {
    std::uint32_t number = 0;      // digits after the leading zero, as a value
    int form = 0;                  // legal-form code 0-15
    std::uint32_t nameOrdinal = 0;
    bool sameNumberFollows = false;  // bit 23 of the name field
    std::uint32_t detailKey = 0;   // 0: no detail
    std::uint32_t addressRow = 0;  // row of corpkm, from 1
    std::uint32_t month = 0;       // YYYYMM
};

// Walks the entries of one telephone master block.
//
// First entry: number (16 units), form (2), name (12), detail (10), row (9), month (9). Every
// further entry: unless the previous one had bit 23 set, the increase of the number (a unit 3 for
// 1; else decimal digits of two units each, ended by a unit 3; a first digit 0 ends the block);
// then flag unit 1 (bit 1 form follows, bit 0 detail follows), flag unit 2 (bit 1 row follows),
// form (2, when it follows), name (12), detail (10, when it follows), row (9, when it follows),
// month (9). A field that does not follow keeps the previous entry's value.
class TelMasterBlock {
public:
    static constexpr std::size_t kBytes = 2048;
    explicit TelMasterBlock(const std::uint8_t* block) : data_(block) {}

    // The next entry; nullopt at the end of the block's entries (or where they stop making sense).
    std::optional<TelMasterEntry> Next();

private:
    bool Units(int n, std::uint32_t& value);

    const std::uint8_t* data_;
    std::size_t unit_ = 0;
    bool first_ = true;
    TelMasterEntry entry_;
};

// The directory files of one search, each opened on its first read and closed with the object.
// The part read last of each file is kept: the entries of one number mostly have their names and
// details in one block, which is then read once.
//
// The index levels and the address rows are read on every lookup, and are small (the format
// bounds them to a few megabytes together): in a watched folder (FolderWatch.h) each is read whole
// once and kept in memory for the following calls while the folder does not change.
class TDataFiles {
public:
    explicit TDataFiles(std::string folder) : kept_(std::move(folder)) {}
    TDataFiles(const TDataFiles&) = delete;
    TDataFiles& operator=(const TDataFiles&) = delete;

    // Reads block number index of size bytes of folder/name. False when the file cannot be opened
    // or the read comes back short.
    bool Read(const char* name, std::uint64_t index, std::size_t size, std::uint8_t* buffer);

    // Page number index of size bytes of the index or address-row file folder/name: in the kept
    // file, or read into scratch (size bytes). Null when the file cannot be opened or the page is
    // not whole.
    const std::uint8_t* Page(const char* name, std::uint64_t index, std::size_t size, std::uint8_t* scratch);

private:
    // Four indexed masters and the address rows; kept in the object, which lives on the stack.
    static constexpr std::size_t kMostFiles = 13;

    struct File {
        std::string_view name;
        bool opened = false;
        std::shared_ptr<const TKeptFile> file;  // null: not opened yet, or it cannot be opened
        bool kept = false;  // part holds part number index
        std::uint64_t index = 0;
        std::vector<std::uint8_t> part;
        bool lookedForWhole = false;
        std::shared_ptr<const std::vector<std::uint8_t>> whole;  // an index file kept in memory
    };

    File& Named(const char* name);
    const TKeptFile* Opened(File& f);
    std::shared_ptr<const std::vector<std::uint8_t>> WholeIndexFile(File& f);

    TKeptFolder kept_;
    std::array<File, kMostFiles> files_;
    std::size_t fileCount_ = 0;
};

// The name record of an ordinal: name (double-byte, at most 125 bytes) and reading (at most 61).
class TNameReader {
public:
    // 0, or 63, 64, 65 when corpci1, corpci2 or corpcm cannot be read.
    int Read(std::uint32_t ordinal, std::string& name, std::string& reading, TDataFiles& files);
};

// The address-detail text of a key (at most 81 bytes).
class TDetailReader {
public:
    // 0, or 66, 67, 68 when corpbi1, corpbi2 or corpbm cannot be read; key 0 gives an empty text
    // without reading anything.
    int Read(std::uint32_t key, std::string& text, TDataFiles& files);
};

// The address code of a row of corpkm.
class TAddressRowReader {
public:
    static constexpr int kRowUnreadable = 69;
    // 0 and the 11 characters, or kRowUnreadable.
    int Read(std::uint32_t row, std::string& code, TDataFiles& files);
};

// The telephone kinds of the result positions of a number.
class TFaxKindReader {
public:
    static constexpr int kIndex1Unreadable = 90;  // corpfti1
    static constexpr int kIndex2Unreadable = 91;  // corpfti2
    static constexpr int kMasterUnreadable = 92;  // corpftm
    // 0, or 90, 91, 92; on failure every kind is 0.
    int Read(std::uint32_t value, std::array<std::int32_t, kTelResultSlots>& kinds, TDataFiles& files);
};

// One telephone search: the engine of corp_search_tel and corp_search_tel_one.
//
// Within the call each directory file is opened once, the hyphenation table is searched by binary
// search (and kept between calls, as the masked-number list and the address-code answers are:
// FileCache.h), and each address code is looked up in the dictionary once, however many results
// share it.
class TTelSearchEngine {
public:
    explicit TTelSearchEngine(const TTelSearchRequest& request, DateSource today = CurrentUtcDate);
    TTelSearchEngine(const TTelSearchEngine&) = delete;  // tel_ views the engine's own request
    TTelSearchEngine& operator=(const TTelSearchEngine&) = delete;

    // Every entry that carries the number, delivered in the reverse of master order: slot p holds
    // the entry found as number n-1-p, with Index p and the telephone kind of position p.
    // 0 with count >= 1; 1 (invalid number or none found), 2 (masked) or a file error code.
    int Search(TelResults& results, std::int32_t& count);

private:
    int BuildResult(const TelMasterEntry& entry, TTelSearchResult& result);
    void CompleteAddress(const std::string& code, TTelSearchResult& result);

    TTelSearchRequest request_;
    std::string dataPath_;
    std::string dicPath_;
    TDataFiles files_;
    std::string_view tel_;
    TResultCompleter completer_;
    THyphenTable hyphenTable_;
    std::optional<std::array<char, sizeof(TTelSearchResult::Tel)>> telText_;
    std::vector<std::pair<std::string, TTelSearchResult>> addresses_;  // code -> completed fields
    TNameReader names_;
    TDetailReader details_;
    TAddressRowReader rows_;
};

}  // namespace zelmot
