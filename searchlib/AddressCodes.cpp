#include "searchlib/AddressCodes.h"

#include "searchlib/FileCache.h"
#include "searchlib/FileHelpers.h"
#include "searchlib/Huffman.h"
#include "searchlib/NumberText.h"
#include "searchlib/RecordFields.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <list>
#include <mutex>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelmot {
namespace {

constexpr std::int64_t kPrefectureTable = 24;
constexpr std::int64_t kPrefectureRecord = 22;
constexpr std::size_t kCityRecord = 18;
constexpr std::size_t kTownRecord = 49;
constexpr std::size_t kTownKeyLength = 6;
constexpr std::size_t kCityPairRead = 50;
constexpr std::size_t kPlacePairRead = 74;
constexpr std::size_t kNameField = 8;     // prefecture reading and name in their record
constexpr std::size_t kSlack = 10;        // every level buffer has 10 zero bytes behind its data
constexpr std::size_t kFirstBlockRead = 64 * 1024;

std::int32_t Le32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

std::int16_t Le16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(std::uint16_t{p[0]} | std::uint16_t{p[1]} << 8);
}

// Reads a level: up to size bytes at pos (from the base, which is the start of the file) into a
// zero-filled buffer with room to spare; gives the number of bytes read, 0 for a position outside
// the file. Throws std::bad_alloc when the buffer cannot be had.
std::size_t ReadLevel(TDicFile& file, std::int64_t pos, std::size_t size, std::vector<std::uint8_t>& buf) {
    buf.assign(size + kSlack, 0);
    if (pos < 0 || size == 0 || pos >= file.Length() || !file.Seek(file.GetBase() + pos)) return 0;
    return file.Read(buf.data(), 1, size);
}

// The levels of a lookup share one way to search their sorted records.
class TDicSectionReader {
public:
    virtual ~TDicSectionReader() = default;
    // The record at index compared with the sought key: negative when the record is smaller.
    virtual int CompareKey(std::size_t index) const { return -1; }
    // Finds and reads the sought record in the loaded data.
    virtual int SearchRecord() { return kAddressNotFound; }

protected:
    // Index of the record equal to the sought key among count records, or -1.
    std::ptrdiff_t BinarySearch(std::size_t count) const {
        std::size_t low = 0, high = count;
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            const int c = CompareKey(middle);
            if (c == 0) return static_cast<std::ptrdiff_t>(middle);
            if (c < 0) low = middle + 1;
            else high = middle;
        }
        return -1;
    }
};

class TCityReader : public TDicSectionReader {
public:
    // The block size of the last city of a table runs to the end of section 3.
    TCityReader(const std::uint8_t* table, std::size_t bytes, std::int16_t sought, std::int64_t section3Size)
        : table_(table), count_(bytes / kCityRecord), sought_(sought), section3Size_(section3Size) {}

    int CompareKey(std::size_t index) const override {
        const std::int16_t code = Le16(table_ + index * kCityRecord);
        return code < sought_ ? -1 : code > sought_ ? 1 : 0;
    }

    int SearchRecord() override {
        const std::ptrdiff_t i = BinarySearch(count_);
        if (i < 0) return kAddressNotFound;
        const std::uint8_t* r = table_ + static_cast<std::size_t>(i) * kCityRecord;
        pairOffset = Le32(r + 10);
        blockOffset = Le32(r + 14);
        const std::int64_t end = static_cast<std::size_t>(i) + 1 < count_
                                     ? Le32(r + kCityRecord + 14)
                                     : section3Size_;
        blockSize = end - blockOffset;
        return blockSize > 0 && blockOffset >= 0 ? kAddressFound : kAddressDamaged;
    }

    std::int64_t pairOffset = 0;
    std::int64_t blockOffset = 0;
    std::int64_t blockSize = 0;

private:
    const std::uint8_t* table_;
    std::size_t count_;
    std::int16_t sought_;
    std::int64_t section3Size_;
};

// One field of a decoded town record, read as atol reads it but never past the field.
std::int64_t TownNumber(const std::uint8_t* record, std::size_t offset, std::size_t width) {
    return LeadingDecimal(std::string_view(reinterpret_cast<const char*>(record) + offset, width));
}

class TTownReader : public TDicSectionReader {
public:
    TTownReader(std::span<const std::uint8_t> records, std::string_view sought)
        : records_(records), sought_(sought) {}

    int CompareKey(std::size_t index) const override {
        return std::memcmp(records_.data() + index * kTownRecord, sought_.data(), kTownKeyLength);
    }

    int SearchRecord() override {
        const std::ptrdiff_t i = BinarySearch(records_.size() / kTownRecord);
        if (i < 0) return kAddressNotFound;
        const std::uint8_t* r = records_.data() + static_cast<std::size_t>(i) * kTownRecord;
        postalCode.assign(reinterpret_cast<const char*>(r) + 6, 7);
        const std::int64_t lat = TownNumber(r, 13, 10);
        const std::int64_t lon = TownNumber(r, 23, 10);
        townPair = TownNumber(r, 33, 7);
        blockPair = TownNumber(r, 40, 7);
        constexpr auto lo = std::numeric_limits<std::int32_t>::min();
        constexpr auto hi = std::numeric_limits<std::int32_t>::max();
        if (lat < lo || lat > hi || lon < lo || lon > hi || townPair < 0 || blockPair < 0) return kAddressDamaged;
        latitude = static_cast<std::int32_t>(lat);
        longitude = static_cast<std::int32_t>(lon);
        return kAddressFound;
    }

    std::string postalCode;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::int64_t townPair = 0;
    std::int64_t blockPair = 0;

private:
    std::span<const std::uint8_t> records_;
    std::string_view sought_;
};

class TNamePairReader : public TDicSectionReader {
public:
    TNamePairReader(const std::vector<std::uint8_t>& buf, std::size_t got) : buf_(buf), got_(got) {}

    // A pair must lie whole inside what was read.
    int SearchRecord() override {
        if (got_ < 2) return kAddressDamaged;
        const std::size_t r = buf_[0], n = buf_[1];
        if (2 + r + n > got_) return kAddressDamaged;
        const char* p = reinterpret_cast<const char*>(buf_.data()) + 2;
        reading = std::string(p, r);
        name = std::string(p + r, n);
        return kAddressFound;
    }

    std::string reading;
    std::string name;

private:
    const std::vector<std::uint8_t>& buf_;
    std::size_t got_;
};

// What lookups keep of one dbmtad.dat between calls, while the file stays the same (FileCache.h):
// the file's bytes when it is at most kKeptBytesLimit (a larger file keeps nothing), its code tree
// ready to decode, and for town blocks a mark every kMarkRecords records (the record's key and where
// its codes begin): set for the blocks in city-table order when the file is kept (within half the
// budget), and up to the farthest town asked for in the others. A lookup decodes from the mark
// before its town at most kMarkRecords records, or, past the marks, on from the last one to its
// town, setting marks as it goes. The marks stay within kMarksBudget bytes: the least recently used
// block loses its marks first.
class TKeptDictionary {
public:
    static constexpr std::size_t kKeptBytesLimit = 16u << 20;
    static constexpr std::size_t kMarkRecords = 16;
    static constexpr std::size_t kMarksBudget = 2u << 20;

    // The kept dictionary of a file whose header and tree read well, or null.
    static std::shared_ptr<TKeptDictionary> Make(TDicFile& file) {
        const std::int64_t length = file.Length();
        if (length < 24 || static_cast<std::uint64_t>(length) > kKeptBytesLimit) return nullptr;
        auto kept = std::make_shared<TKeptDictionary>();
        const auto size = static_cast<std::size_t>(length);
        if (ReadLevel(file, 0, size, kept->bytes_) != size) return nullptr;
        kept->bytes_.resize(size);
        std::array<std::int64_t, 6> section{};
        for (int k = 0; k < 6; ++k) {
            section[k] = Le32(kept->bytes_.data() + 4 * k);
            if (section[k] < (k == 0 ? 0 : section[k - 1]) || section[k] > length) return nullptr;
        }
        if (section[3] <= section[2] ||
            kept->codec_.ReadTree(kept->bytes_.data() + section[2], static_cast<std::size_t>(section[3] - section[2])) !=
                HuffmanResult::Ok)
            return nullptr;
        kept->MarkBlocks(section);
        return kept;
    }

    std::int64_t Length() const { return static_cast<std::int64_t>(bytes_.size()); }

    // As ReadLevel over the file.
    std::size_t Read(std::int64_t pos, std::size_t size, std::vector<std::uint8_t>& buf) const {
        buf.assign(size + kSlack, 0);
        if (pos < 0 || size == 0 || pos >= Length()) return 0;
        const std::size_t got = std::min(size, bytes_.size() - static_cast<std::size_t>(pos));
        std::memcpy(buf.data(), bytes_.data() + pos, got);
        return got;
    }

    // Looks the town key up in the town block of size bytes at pos: kAddressFound with the record
    // copied out, kAddressNotFound, or kAddressDamaged (also for a block cut by the end of the file).
    // The block is decoded no further than the run of kMarkRecords records that holds the key's place.
    int FindTown(std::int64_t pos, std::int64_t size, std::string_view key, std::uint8_t (&record)[kTownRecord]) const {
        if (pos < 0 || size <= 0 || pos >= Length()) return kAddressDamaged;
        const std::uint8_t* coded = bytes_.data() + pos;
        const auto length = static_cast<std::size_t>(std::min<std::int64_t>(size, Length() - pos));
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = Enter(pos, coded, length);
        if (found == blocks_.end()) return kAddressDamaged;
        TTownBlock& block = found->second;
        const auto before = [&](const TMark& m) { return std::memcmp(m.key, key.data(), kTownKeyLength) <= 0; };
        // Behind the frontier: decode the run of the last mark at or before the key.
        if (block.frontier.done == block.frontier.count ||
            (!block.marks.empty() && std::memcmp(block.lastKey, key.data(), kTownKeyLength) >= 0)) {
            const auto next = std::partition_point(block.marks.begin(), block.marks.end(), before);
            if (next == block.marks.begin()) return kAddressNotFound;  // before the block's first town
            THuffmanCodec::DecodeState state = std::prev(next)->state;
            const int rc = DecodeRun(coded, length, state);
            if (rc != kAddressFound) return rc;
            return SearchRun(key, record);
        }
        if (const int rc = Onward(found, coded, length, key); rc != kAddressFound) return rc;
        return SearchRun(key, record);
    }

private:
private:
    struct TMark {
        THuffmanCodec::DecodeState state;  // at the first code of the run
        char key[kTownKeyLength];           // of the run's first record
    };
    struct TTownBlock {
        THuffmanCodec::DecodeState frontier;  // at the first code not decoded yet
        char lastKey[kTownKeyLength] = {};     // of the last record before the frontier
        std::vector<TMark> marks;
        std::list<std::int64_t>::iterator used;
    };
    static constexpr std::size_t kBlockBytes = sizeof(TTownBlock) + 64;  // with its map and list nodes

    using Blocks = std::unordered_map<std::int64_t, TTownBlock>;

    // The block at pos, made the most recently used; end() when its count is damaged.
    Blocks::iterator Enter(std::int64_t pos, const std::uint8_t* coded, std::size_t length) const {
        auto found = blocks_.find(pos);
        if (found != blocks_.end()) {
            order_.splice(order_.begin(), order_, found->second.used);
            return found;
        }
        TTownBlock fresh;
        if (codec_.DecodeStart(coded, length, fresh.frontier) != HuffmanResult::Ok) return blocks_.end();
        order_.push_front(pos);
        fresh.used = order_.begin();
        marksBytes_ += kBlockBytes;
        return blocks_.emplace(pos, std::move(fresh)).first;
    }

    // Decodes on from the block's frontier, run by run, marking each, until a run reaches the key
    // (an empty key: to the block's end); that run is left in run_. kAddressNotFound when the block
    // ends in part of a record; a damaged block is dropped.
    int Onward(Blocks::iterator found, const std::uint8_t* coded, std::size_t length, std::string_view key) const {
        TTownBlock& block = found->second;
        for (;;) {
            const THuffmanCodec::DecodeState start = block.frontier;
            if (const int rc = DecodeRun(coded, length, block.frontier); rc != kAddressFound) {
                Drop(found);
                return rc;
            }
            const std::size_t records = run_.size() / kTownRecord;
            if (records == 0) return kAddressNotFound;
            TMark& mark = block.marks.emplace_back();
            mark.state = start;
            std::memcpy(mark.key, run_.data(), kTownKeyLength);
            std::memcpy(block.lastKey, run_.data() + (records - 1) * kTownRecord, kTownKeyLength);
            marksBytes_ += sizeof(TMark);
            while (marksBytes_ > kMarksBudget && order_.back() != found->first) Drop(blocks_.find(order_.back()));
            if (block.frontier.done == block.frontier.count ||
                (!key.empty() && std::memcmp(block.lastKey, key.data(), kTownKeyLength) >= 0))
                return kAddressFound;
        }
    }

    // Marks the town blocks of the cities in city-table order while the marks take at most half
    // their budget, so that most first lookups decode one run. A block that runs past the next
    // city's is left to the lookups.
    void MarkBlocks(const std::array<std::int64_t, 6>& section) {
        std::vector<std::int64_t> starts;
        for (std::int64_t r = section[0]; r + static_cast<std::int64_t>(kCityRecord) <= section[1];
             r += static_cast<std::int64_t>(kCityRecord))
            starts.push_back(Le32(bytes_.data() + r + 14));
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        const std::int64_t blocksSize = section[4] - section[3];
        for (std::size_t i = 0; i < starts.size() && marksBytes_ < kMarksBudget / 2; ++i) {
            const std::int64_t end = i + 1 < starts.size() ? starts[i + 1] : blocksSize;
            if (starts[i] < 0 || end <= starts[i] || end > blocksSize) continue;
            const std::int64_t pos = section[3] + starts[i];
            const auto found = Enter(pos, bytes_.data() + pos, static_cast<std::size_t>(end - starts[i]));
            if (found != blocks_.end()) Onward(found, bytes_.data() + pos, static_cast<std::size_t>(end - starts[i]), {});
        }
    }

    // Decodes the run that starts at state into run_ and moves state past it.
    int DecodeRun(const std::uint8_t* coded, std::size_t length, THuffmanCodec::DecodeState& state) const {
        run_.clear();
        const std::size_t first = state.done;
        state.done = 0;  // run_ holds this run only
        const std::size_t count = state.count;
        state.count = std::min(count - first, kMarkRecords * kTownRecord);
        const HuffmanResult rc = codec_.DecodeMore(coded, length, state, run_, state.count);
        state.done = first + state.done;
        state.count = count;
        if (rc == HuffmanResult::Ok) return kAddressFound;
        return rc == HuffmanResult::OutOfMemory ? kAddressNoMemory : kAddressDamaged;
    }

    int SearchRun(std::string_view key, std::uint8_t (&record)[kTownRecord]) const {
        std::size_t low = 0, high = run_.size() / kTownRecord;
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            const int c = std::memcmp(run_.data() + middle * kTownRecord, key.data(), kTownKeyLength);
            if (c == 0) {
                std::memcpy(record, run_.data() + middle * kTownRecord, kTownRecord);
                return kAddressFound;
            }
            if (c < 0) low = middle + 1;
            else high = middle;
        }
        return kAddressNotFound;
    }

    void Drop(Blocks::iterator block) const {
        marksBytes_ -= kBlockBytes + block->second.marks.size() * sizeof(TMark);
        order_.erase(block->second.used);
        blocks_.erase(block);
    }

    std::vector<std::uint8_t> bytes_;
    THuffmanCodec codec_;
    mutable std::mutex mutex_;
    mutable std::vector<std::uint8_t> run_;   // the run decoded last; reused, so lookups allocate nothing
    mutable std::list<std::int64_t> order_;  // block positions, most recently used first
    mutable Blocks blocks_;
    mutable std::size_t marksBytes_ = 0;
};

TFileCache<TKeptDictionary>& KeptDictionaries() {
    static TFileCache<TKeptDictionary> cache(1);
    return cache;
}

bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// 11 bytes of digits (half- or full-width) and ASCII letters.
bool IsWellFormedCode(std::string_view code) {
    if (code.size() != 11) return false;
    for (std::size_t i = 0; i < code.size();) {
        const auto c = static_cast<unsigned char>(code[i]);
        if (IsAsciiDigit(c) || IsAsciiLetter(c)) {
            ++i;
        } else if (c == 0x82 && i + 1 < code.size() && static_cast<unsigned char>(code[i + 1]) >= 0x4F &&
                   static_cast<unsigned char>(code[i + 1]) <= 0x58) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// One lookup: the dictionary file, the collected texts and the section offsets.
class TAddressCodeDic {
public:
    TAddressCodeDic(std::string_view folder, const FileIdentity* statted) : folder_(folder), statted_(statted) {}

    int Lookup(std::string_view code, TAddressCodeRecord& out) {
        try {
            return Run(code, out);
        } catch (const std::bad_alloc&) {
            return kAddressNoMemory;
        }
    }

private:
    int Run(std::string_view code, TAddressCodeRecord& out);
    bool OpenFile();
    void TakeKeptDictionary();
    // As ReadLevel over the file, from the kept bytes where they hold the range.
    std::size_t Read(std::int64_t pos, std::size_t size, std::vector<std::uint8_t>& buf);
    std::int64_t Length() const { return kept_ ? kept_->Length() : file_.Length(); }
    int ReadHeader();
    int ReadPair(std::int64_t pos, std::size_t size, std::string& reading, std::string& name);
    int DecodeTownBlock(const THuffmanCodec& codec, std::int64_t pos, std::int64_t size, std::vector<std::uint8_t>& out);

    std::string_view folder_;
    const FileIdentity* statted_;
    TDicFile file_;
    std::shared_ptr<const TKeptDictionary> kept_;
    bool haveHeader_ = false;
    std::array<std::int64_t, 6> section_{};
    std::vector<std::uint8_t> buf_;
};

bool TAddressCodeDic::OpenFile() {
    if (file_.IsOpen()) return true;
    if (!file_.Open(folder_, "dbmtad.dat")) return false;
    file_.SetBase(-1);
    return true;
}

// The kept dictionary of the file when its identity is the one it was made from; else one made now
// from a file that has settled, kept when the file read is still the one stat named.
void TAddressCodeDic::TakeKeptDictionary() {
    const std::string path = JoinPath(folder_, "dbmtad.dat");
    FileIdentity id;
    if (statted_) {
        id = *statted_;
    } else if (StatFile(path, id) != FileState::Regular) {
        return;
    }
    kept_ = KeptDictionaries().Find(path, id);
    const std::int64_t readStart = WallClockNow();
    if (kept_ || !HasSettled(id, readStart) || !OpenFile()) return;
    std::shared_ptr<TKeptDictionary> made = TKeptDictionary::Make(file_);
    struct stat st {};
    if (!made || ::fstat(file_.Descriptor(), &st) != 0 || IdentityOf(st) != id) return;
    KeptDictionaries().Keep(path, id, readStart, made);
    kept_ = std::move(made);
}

std::size_t TAddressCodeDic::Read(std::int64_t pos, std::size_t size, std::vector<std::uint8_t>& buf) {
    return kept_ ? kept_->Read(pos, size, buf) : ReadLevel(file_, pos, size, buf);
}

int TAddressCodeDic::ReadHeader() {
    if (haveHeader_) return kAddressFound;
    if (Read(0, 24, buf_) < 24) return kAddressDamaged;
    for (int k = 0; k < 6; ++k) {
        section_[k] = Le32(buf_.data() + 4 * k);
        const std::int64_t before = k == 0 ? 0 : section_[k - 1];
        if (section_[k] < before || section_[k] > Length()) return kAddressDamaged;
    }
    haveHeader_ = true;
    return kAddressFound;
}

int TAddressCodeDic::ReadPair(std::int64_t pos, std::size_t size, std::string& reading, std::string& name) {
    const std::size_t got = Read(pos, size, buf_);
    TNamePairReader pair(buf_, got);
    if (int rc = pair.SearchRecord(); rc != kAddressFound) return rc;
    reading = std::move(pair.reading);
    name = std::move(pair.name);
    return kAddressFound;
}

// Decodes the town block at pos. The size of a table's last block runs to the end of section 3, so
// the block is read in growing pieces until it decodes: a lookup never reads the blocks of the
// cities behind it.
int TAddressCodeDic::DecodeTownBlock(const THuffmanCodec& codec, std::int64_t pos, std::int64_t size,
                                     std::vector<std::uint8_t>& out) {
    std::size_t want = kFirstBlockRead;
    for (;;) {
        const bool whole = static_cast<std::int64_t>(want) >= size;
        if (whole) want = static_cast<std::size_t>(size);
        const std::size_t got = Read(pos, want, buf_);
        if (got == 0) return kAddressDamaged;
        switch (codec.DecodeInto(buf_.data(), got, out)) {
        case HuffmanResult::Ok: out.pop_back(); return kAddressFound;  // without DecodeInto's zero
        case HuffmanResult::OutOfMemory: return kAddressNoMemory;
        default:
            if (whole || got < want) return kAddressDamaged;
            want *= 4;
        }
    }
}

int TAddressCodeDic::Run(std::string_view code, TAddressCodeRecord& out) {
    // 1. The code.
    if (!IsWellFormedCode(code)) return kAddressBadCode;

    // 2. The prefecture: its record and the next one give its city table's place and size.
    const int p = IsAsciiDigit(code[0]) && IsAsciiDigit(code[1]) ? (code[0] - '0') * 10 + (code[1] - '0') : 0;
    if (p < 1 || p > 47) return kAddressNotFound;
    TakeKeptDictionary();
    if (!kept_ && !OpenFile()) return kAddressDamaged;
    if (Read(kPrefectureTable + (p - 1) * kPrefectureRecord, 44, buf_) < 44) return kAddressDamaged;
    const std::size_t readingLength = buf_[0], nameLength = buf_[1];
    if (readingLength > kNameField || nameLength > kNameField) return kAddressDamaged;
    const std::string prefReading(reinterpret_cast<const char*>(buf_.data()) + 2, readingLength);
    const std::string prefName(reinterpret_cast<const char*>(buf_.data()) + 10, nameLength);
    const std::int64_t cityTable = Le32(buf_.data() + 18);
    const std::int64_t nextTable = Le32(buf_.data() + 22 + 18);
    if (int rc = ReadHeader(); rc != kAddressFound) return rc;
    const std::int64_t tableEnd = p < 47 ? nextTable : section_[1] - section_[0];
    const std::int64_t tableSize = tableEnd - cityTable;
    if (cityTable < 0 || tableSize < 0 || tableSize > Length()) return kAddressDamaged;

    // 3. The city.
    const std::size_t tableRead = Read(section_[0] + cityTable, static_cast<std::size_t>(tableSize), buf_);
    if (tableRead == 0) return kAddressDamaged;
    const std::vector<std::uint8_t> table = std::move(buf_);
    TCityReader city(table.data(), tableRead, static_cast<std::int16_t>(LeadingDecimal(code.substr(2, 3))),
                     section_[4] - section_[3]);
    if (int rc = city.SearchRecord(); rc != kAddressFound) return rc;
    std::string cityReading, cityName;
    if (int rc = ReadPair(section_[1] + city.pairOffset, kCityPairRead, cityReading, cityName); rc != kAddressFound)
        return rc;

    // 4. The town: the code tree, then the city's block; a kept dictionary decodes the block only
    // as far as the town.
    if (city.blockSize > Length()) return kAddressDamaged;
    const std::int64_t blockPos = section_[3] + city.blockOffset;
    const std::string_view townKey = code.substr(5, kTownKeyLength);
    std::uint8_t townRecord[kTownRecord];
    std::vector<std::uint8_t> decoded;
    std::span<const std::uint8_t> records;
    if (kept_) {
        if (int rc = kept_->FindTown(blockPos, city.blockSize, townKey, townRecord); rc != kAddressFound) return rc;
        records = townRecord;
    } else {
        const std::int64_t treeSize = section_[3] - section_[2];
        if (treeSize <= 0) return kAddressDamaged;
        const std::size_t treeRead = Read(section_[2], static_cast<std::size_t>(treeSize), buf_);
        if (treeRead == 0) return kAddressDamaged;
        auto codec = std::make_unique<THuffmanCodec>();
        if (const auto rc = codec->ReadTree(buf_.data(), treeRead); rc != HuffmanResult::Ok)
            return rc == HuffmanResult::OutOfMemory ? kAddressNoMemory : kAddressDamaged;
        if (int rc = DecodeTownBlock(*codec, blockPos, city.blockSize, decoded); rc != kAddressFound) return rc;
        records = decoded;
    }
    TTownReader town(records, townKey);
    if (int rc = town.SearchRecord(); rc != kAddressFound) return rc;

    // 5. The names of the town and the block.
    std::string townReading, townName, blockReading, blockName;
    if (int rc = ReadPair(section_[4] + town.townPair, kPlacePairRead, townReading, townName); rc != kAddressFound)
        return rc;
    if (int rc = ReadPair(section_[5] + town.blockPair, kPlacePairRead, blockReading, blockName); rc != kAddressFound)
        return rc;

    // 6. The record.
    TAddressCodeRecord r{};
    r.Latitude = town.latitude;
    r.Longitude = town.longitude;
    SetField(r.Pos, town.postalCode);
    SetField(r.TdfknKana, prefReading);
    SetField(r.Tdfkn, prefName);
    SetField(r.CityKana, cityReading);
    SetField(r.City, cityName);
    SetField(r.TownKana, townReading);
    SetField(r.Town, townName);
    SetField(r.ChomeKana, blockReading);
    SetField(r.Chome, blockName);
    out = r;
    return kAddressFound;
}

}  // namespace

int LookupAddressCodeWithResult(std::string_view code, TAddressCodeRecord* record, std::string_view folder,
                                const FileIdentity* statted) {
    if (!record || folder.empty()) return kAddressDamaged;
    TAddressCodeDic dic(folder, statted);
    return dic.Lookup(code.substr(0, code.find('\0')), *record);
}

bool LookupAddressCode(std::string_view code, TAddressCodeRecord* record, std::string_view folder) {
    return LookupAddressCodeWithResult(code, record, folder) == kAddressFound;
}

}  // namespace zelmot
