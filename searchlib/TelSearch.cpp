#include "searchlib/TelSearch.h"

#include "searchlib/CorpAffix.h"
#include "searchlib/FileHelpers.h"
#include "searchlib/MaskedNumbers.h"
#include "searchlib/NumberText.h"
#include "searchlib/RecordFields.h"
#include "searchlib/Scramble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zelmot {
namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A two-level index over a master: the files, their sizes and the codes of their failures.
struct IndexedMaster {
    const char* level1;
    const char* level2;
    const char* master;
    std::size_t keysPerPage;
    std::size_t blockSize;
    bool scrambled;
    int level1Error, level2Error, masterError;
};

constexpr IndexedMaster kTelephones{"corpti1", "corpti2", "corptm", 512, TelMasterBlock::kBytes, false,
                                    kTelIndex1Error, kTelIndex2Error, kTelMasterError};
constexpr IndexedMaster kNames{"corpci1", "corpci2", "corpcm", 256, 4096, true,
                               kNameIndex1Error, kNameIndex2Error, kNameMasterError};
constexpr IndexedMaster kDetails{"corpbi1", "corpbi2", "corpbm", 256, 2048, true,
                                 kDetailIndex1Error, kDetailIndex2Error, kDetailMasterError};
constexpr IndexedMaster kFaxKinds{"corpfti1", "corpfti2", "corpftm", 1024, 2000, false,
                                  TFaxKindReader::kIndex1Unreadable, TFaxKindReader::kIndex2Unreadable,
                                  TFaxKindReader::kMasterUnreadable};

// Room for the largest master block (the name master's), on the caller's stack: a lookup reads one
// block of each master, and neither a fresh allocation nor zeros are needed under what pread fills.
using MasterBlock = std::array<std::uint8_t, 4096>;
static_assert(kTelephones.blockSize <= sizeof(MasterBlock) && kNames.blockSize <= sizeof(MasterBlock) &&
              kDetails.blockSize <= sizeof(MasterBlock) && kFaxKinds.blockSize <= sizeof(MasterBlock));

// Finds the master block of value through both index levels and reads it (descrambled) into
// block, files.blockSize bytes. firstKey receives the key of the block's index entry: the first
// ordinal of a name or detail block.
int ReadIndexedBlock(const IndexedMaster& files, TDataFiles& data, std::uint32_t value, MasterBlock& block,
                     std::uint32_t* firstKey = nullptr) {
    std::array<std::uint8_t, 4096> scratch;
    const std::size_t pageSize = files.keysPerPage * 4;
    static_assert(sizeof scratch >= 1024 * 4);
    const std::uint8_t* page = data.Page(files.level1, 0, pageSize, scratch.data());
    if (!page) return files.level1Error;
    const std::size_t i = FindKeyPosition(page, files.keysPerPage, value);
    if (!(page = data.Page(files.level2, i, pageSize, scratch.data()))) return files.level2Error;
    const std::size_t j = FindKeyPosition(page, files.keysPerPage, value);
    if (firstKey) *firstKey = Be32(page + j * 4);
    if (!data.Read(files.master, std::uint64_t{i} * files.keysPerPage + j, files.blockSize, block.data()))
        return files.masterError;
    if (files.scrambled) DescrambleBlock(block.data(), files.blockSize);
    return 0;
}

bool IsLead(std::uint8_t c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

constexpr std::size_t kNameMax = 125;
constexpr std::size_t kReadingMax = 61;
constexpr std::size_t kDetailMax = 81;

// A text of at most kMax bytes built by a walk: in place, since a walk passes every record of the
// block before its own, a character at a time.
template <std::size_t kMax>
struct WalkText {
    char bytes[kMax];
    std::size_t size = 0;

    // Appends a double-byte character if it fits whole.
    void AddPair(const std::uint8_t* c) {
        if (size + 2 > kMax) return;
        bytes[size] = static_cast<char>(c[0]);
        bytes[size + 1] = static_cast<char>(c[1]);
        size += 2;
    }
    void Add(std::uint8_t c) {
        if (size < kMax) bytes[size++] = static_cast<char>(c);
    }
    void Keep(std::size_t n) { size = std::min(size, n); }
    void Into(std::string& text) const { text.assign(bytes, size); }
};

// Walks a name block from its first ordinal to the record of ordinal (or to the block's end).
// A record's double-byte characters are the name, its bytes 0x20-0x7E and 0xA1-0xDF the reading;
// between records stand the reading prefix (below 0x20: that many bytes; 0x7F, 0xA0: all) and the
// name prefix (below 0x26: that many characters; any other value: all).
void WalkNames(const std::uint8_t* block, std::size_t size, std::uint32_t current, std::uint32_t ordinal,
               std::string& name, std::string& reading) {
    WalkText<kNameMax> n;
    WalkText<kReadingMax> r;
    for (std::size_t pos = 0; pos < size;) {
        const std::uint8_t c = block[pos];
        if (IsLead(c)) {
            if (pos + 1 < size) n.AddPair(block + pos);
            pos += 2;
        } else if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF)) {
            r.Add(c);
            ++pos;
        } else {  // a separator
            if (current == ordinal) break;
            ++current;
            if (c < 0x20) r.Keep(c);
            if (++pos >= size) break;
            const std::uint8_t prefix = block[pos++];
            if (prefix < 0x26) n.Keep(2 * std::size_t{prefix});
        }
    }
    n.Into(name);
    r.Into(reading);
}

// The same for a detail block: one double-byte text per record; a separator below 0x26 keeps that
// many characters of the previous text, 0xA0 all of it; other single bytes are skipped.
void WalkDetails(const std::uint8_t* block, std::size_t size, std::uint32_t current, std::uint32_t key, std::string& text) {
    WalkText<kDetailMax> t;
    for (std::size_t pos = 0; pos < size;) {
        const std::uint8_t c = block[pos];
        if (IsLead(c)) {
            if (pos + 1 < size) t.AddPair(block + pos);
            pos += 2;
        } else if (c < 0x26 || c == 0xA0) {
            if (current == key) break;
            ++current;
            if (c < 0x26) t.Keep(2 * std::size_t{c});
            ++pos;
        } else {
            ++pos;
        }
    }
    t.Into(text);
}

void CopyAddressFields(const TTelSearchResult& from, TTelSearchResult& to) {
    std::memcpy(to.Pos, from.Pos, sizeof to.Pos);
    std::memcpy(to.Tdfkn, from.Tdfkn, sizeof to.Tdfkn);
    std::memcpy(to.City, from.City, sizeof to.City);
    std::memcpy(to.Town, from.Town, sizeof to.Town);
    std::memcpy(to.Chome, from.Chome, sizeof to.Chome);
    std::memcpy(to.TdfknKana, from.TdfknKana, sizeof to.TdfknKana);
    std::memcpy(to.CityKana, from.CityKana, sizeof to.CityKana);
    std::memcpy(to.TownKana, from.TownKana, sizeof to.TownKana);
    std::memcpy(to.ChomeKana, from.ChomeKana, sizeof to.ChomeKana);
    to.Latitude = from.Latitude;
    to.Longitude = from.Longitude;
}

}  // namespace

std::size_t FindKeyPosition(const std::uint8_t* page, std::size_t keyCount, std::uint32_t value) {
    std::size_t low = 0;
    std::size_t high = keyCount * 4;
    std::size_t probe = 0;
    for (std::size_t span = keyCount; span > 1; span /= 2) {
        probe = (low + high) / 2;
        std::uint32_t key = Be32(page + probe);
        if (key == 0) key = 0xFFFFFFFFu;
        if (span == 2) {  // the last probe
            if (value < key) probe -= 4;
            break;
        }
        if (key == value) break;
        (value >= key ? low : high) = probe;
    }
    return probe / 4;
}

bool TelMasterBlock::Units(int n, std::uint32_t& value) {
    // n (1-16) two-bit units, the first the highest, taken from the eight bytes at the first unit's
    // byte (fewer at the block's end: the rest count as zeros, which no unit asked for reaches).
    if (n < 1 || n > 16 || unit_ + static_cast<std::size_t>(n) > kBytes * 4) return false;
    const std::size_t first = unit_ / 4;
    std::uint64_t window = 0;
    if (first + sizeof window <= kBytes) {  // all but the block's last seven bytes
        std::memcpy(&window, data_ + first, sizeof window);
        if constexpr (std::endian::native == std::endian::little) window = __builtin_bswap64(window);
    } else {
        for (std::size_t k = 0; k < sizeof window; ++k) window = window << 8 | (first + k < kBytes ? data_[first + k] : 0);
    }
    value = static_cast<std::uint32_t>(window << (2 * (unit_ % 4)) >> (64 - 2 * n));
    unit_ += static_cast<std::size_t>(n);
    return true;
}

std::optional<TelMasterEntry> TelMasterBlock::Next() {
    TelMasterEntry e = entry_;
    std::uint32_t v = 0;
    if (first_) {
        first_ = false;
        std::uint32_t name = 0;
        if (!Units(16, e.number) || !Units(2, v)) return std::nullopt;
        e.form = static_cast<int>(v);
        if (!Units(12, name) || !Units(10, e.detailKey) || !Units(9, e.addressRow) || !Units(9, e.month))
            return std::nullopt;
        e.nameOrdinal = name & 0x7FFFFFu;
        e.sameNumberFollows = (name & 0x800000u) != 0;
        return entry_ = e;
    }
    if (!entry_.sameNumberFollows) {
        std::uint64_t increase = 0;
        std::uint32_t unit = 0;
        if (!Units(1, unit)) return std::nullopt;
        if (unit == 3) {
            increase = 1;
        } else {
            for (bool firstDigit = true; unit != 3; firstDigit = false) {
                std::uint32_t low = 0;
                if (!Units(1, low)) return std::nullopt;
                const std::uint32_t digit = unit << 2 | low;
                if (firstDigit && digit == 0) return std::nullopt;  // the zero tail
                increase = increase * 10 + digit;
                if (increase > 0xFFFFFFFFu || !Units(1, unit)) return std::nullopt;
            }
        }
        if (e.number + increase > 0xFFFFFFFFu) return std::nullopt;
        e.number = static_cast<std::uint32_t>(e.number + increase);
    }
    std::uint32_t flags1 = 0, flags2 = 0, name = 0;
    if (!Units(1, flags1) || !Units(1, flags2)) return std::nullopt;
    if (flags1 & 2) {
        if (!Units(2, v)) return std::nullopt;
        e.form = static_cast<int>(v);
    }
    if (!Units(12, name)) return std::nullopt;
    if ((flags1 & 1) && !Units(10, e.detailKey)) return std::nullopt;
    if ((flags2 & 2) && !Units(9, e.addressRow)) return std::nullopt;
    if (!Units(9, e.month)) return std::nullopt;
    e.nameOrdinal = name & 0x7FFFFFu;
    e.sameNumberFollows = (name & 0x800000u) != 0;
    return entry_ = e;
}

TDataFiles::File& TDataFiles::Named(const char* name) {
    const auto used = files_.begin() + static_cast<std::ptrdiff_t>(fileCount_);
    const auto file = std::find_if(files_.begin(), used, [&](const File& f) { return f.name == name; });
    if (file != used) return *file;
    assert(fileCount_ < files_.size() && "a file name the engine does not know");
    if (fileCount_ < files_.size()) ++fileCount_;
    File& named = files_[fileCount_ - 1];
    named = File{};
    named.name = name;
    return named;
}

const TKeptFile* TDataFiles::Opened(File& f) {
    if (!f.opened) {
        f.opened = true;
        f.file = kept_.Open(f.name.data());
    }
    return f.file.get();
}

const std::uint8_t* TDataFiles::Page(const char* name, std::uint64_t index, std::size_t size, std::uint8_t* scratch) {
    File& f = Named(name);
    if (size == 0 || index > static_cast<std::uint64_t>(INT64_MAX) / size) return nullptr;
    if (!f.lookedForWhole) {
        f.lookedForWhole = true;
        f.whole = WholeIndexFile(f);
    }
    if (!f.whole) return Read(name, index, size, scratch) ? scratch : nullptr;
    return index * size + size <= f.whole->size() ? f.whole->data() + index * size : nullptr;
}

namespace {

// Reads size bytes at position; false when the file ends before them or a read fails.
bool ReadAt(int fd, std::uint8_t* buffer, std::size_t size, off_t position) {
    bool failed = false;
    return ReadUpTo(fd, position, buffer, size, failed) == size && !failed;
}

// The largest file kept in memory: the format's largest index (1,024 pages of 4 kB) is 4 MB, and
// the address rows, numbered in 18 bits, 1.5 MB; a larger one is damaged, and read part by part as
// any file of an unwatched folder.
constexpr std::int64_t kLargestKeptIndex = 4 << 20;

// The index files kept, by name, each with the generation of its folder before it was read (which
// names the folder too: no two folders share a generation).
class TKeptIndexes {
public:
    static TKeptIndexes& Instance() {
        static TKeptIndexes* kept = new TKeptIndexes;  // never destroyed, as the kept files
        return *kept;
    }

    std::shared_ptr<const std::vector<std::uint8_t>> Find(std::uint64_t generation, std::string_view name) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : entries_)
            if (e.generation == generation && e.name == name) return e.bytes;
        return nullptr;
    }

    void Keep(std::uint64_t generation, std::string_view name, std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Files of older generations or other folders go: a program searches one directory at a time.
        std::erase_if(entries_, [&](const Entry& e) { return e.generation != generation || e.name == name; });
        entries_.push_back({generation, name, std::move(bytes)});
    }

private:
    struct Entry {
        std::uint64_t generation;
        std::string_view name;  // one of the engine's constant file names
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace

std::shared_ptr<const std::vector<std::uint8_t>> TDataFiles::WholeIndexFile(File& f) {
    const std::uint64_t generation = kept_.Generation();
    if (generation == 0) return nullptr;
    if (auto kept = TKeptIndexes::Instance().Find(generation, f.name)) return kept;
    const TKeptFile* file = Opened(f);
    if (!file) return nullptr;
    // Only a file that the folder's watch hears of when it changes, and the one the descriptor reads.
    struct stat named {}, open {};
    if (!ChangesReachItsFolder(JoinPath(kept_.Folder(), f.name), named) || ::fstat(file->Descriptor(), &open) != 0 ||
        open.st_dev != named.st_dev || open.st_ino != named.st_ino || open.st_size > kLargestKeptIndex)
        return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(open.st_size));
    // Shorter than it was a moment ago: read page by page this time.
    if (!ReadAt(file->Descriptor(), bytes->data(), bytes->size(), 0)) return nullptr;
    TKeptIndexes::Instance().Keep(generation, f.name, bytes);
    return bytes;
}

bool TDataFiles::Read(const char* name, std::uint64_t index, std::size_t size, std::uint8_t* buffer) {
    File& f = Named(name);
    const TKeptFile* file = Opened(f);
    if (!file || size == 0 || index > static_cast<std::uint64_t>(INT64_MAX) / size) return false;
    if (f.kept && f.index == index && f.part.size() == size) {
        std::memcpy(buffer, f.part.data(), size);
        return true;
    }
    if (!ReadAt(file->Descriptor(), buffer, size, static_cast<off_t>(index * size))) return false;
    f.part.assign(buffer, buffer + size);
    f.index = index;
    f.kept = true;
    return true;
}

int TNameReader::Read(std::uint32_t ordinal, std::string& name, std::string& reading, TDataFiles& files) {
    name.clear();
    reading.clear();
    MasterBlock block;
    std::uint32_t first = 0;
    if (int rc = ReadIndexedBlock(kNames, files, ordinal, block, &first)) return rc;
    WalkNames(block.data(), kNames.blockSize, first, ordinal, name, reading);
    return 0;
}

int TDetailReader::Read(std::uint32_t key, std::string& text, TDataFiles& files) {
    text.clear();
    if (key == 0) return 0;
    MasterBlock block;
    std::uint32_t first = 0;
    if (int rc = ReadIndexedBlock(kDetails, files, key, block, &first)) return rc;
    WalkDetails(block.data(), kDetails.blockSize, first, key, text);
    return 0;
}

int TAddressRowReader::Read(std::uint32_t row, std::string& code, TDataFiles& files) {
    code.clear();
    std::uint8_t scratch[6];
    const std::uint8_t* r = row == 0 ? nullptr : files.Page("corpkm", row - 1, sizeof scratch, scratch);
    if (!r) return kRowUnreadable;
    char text[12];
    std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(r[0] << 8 | r[1]));
    code.assign(text, 5);
    code += static_cast<char>(0x30 + (r[2] >> 4) + 16 * (r[5] >> 6));
    for (const int nibble : {r[2] & 15, r[3] >> 4, r[3] & 15, r[4] >> 4, r[4] & 15})
        code += static_cast<char>(0x30 + nibble);
    return 0;
}

int TFaxKindReader::Read(std::uint32_t value, std::array<std::int32_t, kTelResultSlots>& kinds,
                         TDataFiles& files) {
    kinds.fill(0);
    MasterBlock block;
    if (int rc = ReadIndexedBlock(kFaxKinds, files, value, block)) return rc;
    for (std::size_t pos = 0; pos + 5 <= kFaxKinds.blockSize; pos += 5) {
        const std::uint32_t number = Be32(&block[pos]);
        const std::uint8_t flags = block[pos + 4];
        if (number > value) break;
        if (number != value) continue;
        kinds[flags & 7] = (flags >> 4) & 3;
        if (!(flags & 0x40)) break;
    }
    return 0;
}

TTelSearchEngine::TTelSearchEngine(const TTelSearchRequest& request, DateSource today)
    : request_(request),
      dataPath_(FieldText(request_.DataPath)),
      dicPath_(FieldText(request_.DicPath)),
      files_(dataPath_),
      tel_(FieldText(request_.Tel)),
      completer_(today),
      hyphenTable_(dicPath_ + "DBHYP") {}

int TTelSearchEngine::Search(TelResults& results, std::int32_t& count) {
    count = 0;
    const std::string digits = NumberCharacters(tel_);
    if (digits.size() > 10 || digits.empty() || digits[0] != '0') return kNotFound;
    // Beginning with "0" and at most 10 characters, the value is below 10^9.
    const auto value = static_cast<std::uint32_t>(LeadingDecimal(digits));
    if (TMaskedNumberList::IsMasked(tel_, dicPath_)) return kMasked;

    MasterBlock block;
    if (int rc = ReadIndexedBlock(kTelephones, files_, value, block)) return rc;

    // The results in the order they are found, that is master order.
    TelResults found{};
    std::int32_t n = 0;
    TelMasterBlock entries(block.data());
    bool groupEnded = false;
    for (bool first = true; auto entry = entries.Next(); first = false) {
        // A block whose first number is 0 holds no entry (an empty directory's only block).
        if (first && (entry->number == 0 || entry->number > value)) return kNotFound;
        if (entry->number != value) continue;
        if (int rc = BuildResult(*entry, found[static_cast<std::size_t>(n)])) return rc;
        // Data with more entries than result slots end the group when the slots are full.
        if (++n == kTelResultSlots || !entry->sameNumberFollows) {
            groupEnded = true;
            break;
        }
    }
    if (!groupEnded) return kNotFound;

    std::array<std::int32_t, kTelResultSlots> kinds{};
    TFaxKindReader().Read(value, kinds, files_);  // a failure leaves every kind 0
    for (std::int32_t p = 0; p < n; ++p) {
        TTelSearchResult& out = results[static_cast<std::size_t>(p)];
        out = found[static_cast<std::size_t>(n - 1 - p)];
        out.Index = p;
        out.TelKind = kinds[static_cast<std::size_t>(p)];
    }
    count = n;
    return kOk;
}

int TTelSearchEngine::BuildResult(const TelMasterEntry& entry, TTelSearchResult& result) {
    result = TTelSearchResult{};
    std::string name, reading;
    if (int rc = names_.Read(entry.nameOrdinal, name, reading, files_)) return rc;
    if (request_.AddAffix == 1) name = AppendCorpAffix(entry.form, name);
    SetField(result.Name, name);  // cut at a character boundary, the field stays terminated
    SetField(result.NameKana, reading);
    result.CorpForm = entry.form;

    std::string code;
    if (rows_.Read(entry.addressRow, code, files_) == 0) {
        CompleteAddress(code, result);
        SetField(result.AdrsCode, code + "000");
    }

    std::string detail;
    if (int rc = details_.Read(entry.detailKey, detail, files_)) return rc;
    SetField(result.AdrsDetail, detail);

    if (!telText_) {
        telText_.emplace();
        completer_.CompleteTel(tel_, telText_->data(), telText_->size(), dicPath_, hyphenTable_);
    }
    std::memcpy(result.Tel, telText_->data(), sizeof result.Tel);
    SetField(result.PubDate, std::to_string(entry.month));
    return 0;
}

void TTelSearchEngine::CompleteAddress(const std::string& code, TTelSearchResult& result) {
    auto known = std::find_if(addresses_.begin(), addresses_.end(), [&](const auto& a) { return a.first == code; });
    if (known == addresses_.end()) {
        TTelSearchResult completed{};
        completer_.CompleteAddress(code, &completed, dicPath_);
        known = addresses_.insert(addresses_.end(), {code, completed});
    }
    CopyAddressFields(known->second, result);
}

std::int32_t SearchTelephone(const TTelSearchRequest& request, TelResults& results, std::int32_t& count) {
    return TTelSearchEngine(request).Search(results, count);
}

}  // namespace zelmot
