/*
 * Packs the prepared directory into blocks and notes the first key of each block, from which
 * WriteTwoLevelIndex builds the index once the last block is written. Three packings are used:
 * 2-bit units holding differences between entries, front-coded texts, and plain five-byte fax
 * records; the address rows have neither blocks nor index. In the first two a block begins with a
 * record written whole, so it can be decoded without the block before it. The telephone and fax
 * writers keep all records of one number in one block.
 */
#include "tools/dirwriter/TelWriter.h"

#include "tools/dirwriter/DirectoryEntry.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace qv::dirwriter {
namespace {

constexpr std::size_t kTelKeysPerPage = 512;
constexpr std::size_t kTextKeysPerPage = 256;   // names and details
constexpr std::size_t kFaxKeysPerPage = 1024;
constexpr std::size_t kNameBlock = 4096;
constexpr std::size_t kDetailBlock = 2048;
constexpr std::size_t kFaxBlock = 2000;
constexpr std::size_t kFaxEntry = 5;

std::uint32_t MonthValue(const std::string& month) { return static_cast<std::uint32_t>(std::stoul(month)); }

// The runs of telephoneOrder that share one number: [first, last).
template <typename F>
void ForEachNumber(const PreparedDirectory& directory, F&& f) {
    // Relies on equal numbers being adjacent, as Prepare leaves them. An empty directory gives no
    // call of f.
    const auto& order = directory.telephoneOrder;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && order[last].number == order[first].number) ++last;
        f(first, last);
        first = last;
    }
}

// Shared length of two texts in units of unitBytes (characters of 2 bytes, or bytes).
std::size_t SharedUnits(std::string_view a, std::string_view b, std::size_t unitBytes) {
    std::size_t n = 0;
    while ((n + 1) * unitBytes <= std::min(a.size(), b.size()) &&
           a.substr(n * unitBytes, unitBytes) == b.substr(n * unitBytes, unitBytes))
        ++n;
    return n;
}

// The control byte that makes the next text start with part of the previous one: `whole` when the
// whole previous text begins the next one, else the shared length capped at `cap`. Gives the
// number of bytes kept.
std::uint8_t PrefixByte(std::string_view previous, std::string_view next, std::size_t unitBytes, std::uint8_t whole,
                        std::uint8_t cap, std::size_t& kept) {
    const std::size_t shared = SharedUnits(previous, next, unitBytes);
    // The cap does not apply when all of the previous text is shared. With two-byte units and cap
    // 37, a 40-character previous text that begins the next one gives `whole` and keeps 80 bytes;
    // sharing 40 of 41 characters gives 37 and keeps 74. An empty previous text also gives
    // `whole`, with nothing kept.
    if (shared * unitBytes == previous.size()) {
        kept = previous.size();
        return whole;
    }
    const std::size_t n = std::min<std::size_t>(shared, cap);
    kept = n * unitBytes;
    return static_cast<std::uint8_t>(n);
}

void Append(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// Fills blocks with front-coded records; a record that does not fit starts the next block whole.
class FrontCodedMaster {
public:
    FrontCodedMaster(OutputFile& file, std::size_t blockSize) : blocks_(file, blockSize, true) {}

    // record(first, out) appends the record's bytes: whole texts when first, else with the
    // control bytes against the previous record.
    template <typename R>
    void Add(std::uint32_t ordinal, R&& record) {
        // record may run twice, first against the previous record and then as the first of a new
        // block, so it must only append to its argument and change no other state.
        std::vector<std::uint8_t> bytes;
        record(block_.empty(), bytes);
        if (!block_.empty() && block_.size() + bytes.size() > blocks_.BlockSize()) {
            Flush();
            bytes.clear();
            record(true, bytes);
        }
        if (block_.empty()) keys_.push_back(ordinal);
        block_.insert(block_.end(), bytes.begin(), bytes.end());
    }

    // Writes the last block (an empty block when there was no record) and gives the block keys.
    std::vector<std::uint32_t> Finish() {
        // The open block reaches the file only here, so this must follow the last Add. Without any
        // record, key 0 stands for the empty block.
        if (!block_.empty() || keys_.empty()) {
            if (keys_.empty()) keys_.push_back(0);
            Flush();
        }
        return keys_;
    }

private:
    void Flush() {
        blocks_.WriteBlock(block_);
        block_.clear();
    }

    BlockWriter blocks_;
    std::vector<std::uint8_t> block_;
    std::vector<std::uint32_t> keys_;
};

}  // namespace

void WriteTwoLevelIndex(std::span<const std::uint32_t> blockKeys, std::size_t keysPerPage, OutputFile& level1,
                        OutputFile& level2) {
    if (blockKeys.size() > keysPerPage * keysPerPage)
        throw DirWriterError(std::to_string(blockKeys.size()) + " blocks; the index leads to at most " +
                             std::to_string(keysPerPage * keysPerPage));
    // Rounds up: 513 keys at 512 per page take two pages, the second with one key and 511 zeros.
    const std::size_t pages = std::max<std::size_t>(1, (blockKeys.size() + keysPerPage - 1) / keysPerPage);
    std::vector<std::uint8_t> top;
    for (std::size_t i = 0; i < pages; ++i) {
        std::vector<std::uint8_t> page;
        for (std::size_t j = 0; j < keysPerPage; ++j) {
            const std::size_t b = i * keysPerPage + j;
            PutBe32(page, b < blockKeys.size() ? blockKeys[b] : 0);
        }
        level2.Write(page);
        PutBe32(top, i * keysPerPage < blockKeys.size() ? blockKeys[i * keysPerPage] : 0);
    }
    top.resize(keysPerPage * 4, 0);
    level1.Write(top);
}

void TelMasterEncoder::Put(std::vector<std::uint8_t>& units, int count, std::uint64_t value) const {
    // Writes the low 2 x count bits, high unit first: count 2 and value 6 give units 1, 2. Higher
    // bits are dropped, so a value must fit its count.
    for (int k = count - 1; k >= 0; --k) units.push_back(static_cast<std::uint8_t>((value >> (2 * k)) & 3));
}

bool TelMasterEncoder::AppendGroup(std::span<const Entry> group) {
    // Works on local copies, so a group that does not fit leaves units_ and previous_ as they were
    // and can be appended again after TakeBlock.
    std::vector<std::uint8_t> units;
    Entry previous = previous_;
    bool first = units_.empty();
    for (const Entry& e : group) {
        // Twelve units hold 24 bits and the top bit carries sameNumberFollows, so a name ordinal
        // must stay below 0x800000.
        const std::uint32_t name = e.nameOrdinal | (e.sameNumberFollows ? 0x800000u : 0);
        if (first) {
            Put(units, 16, e.number);
            Put(units, 2, static_cast<std::uint32_t>(e.form));
            Put(units, 12, name);
            Put(units, 10, e.detailKey);
            Put(units, 9, e.addressRow);
            Put(units, 9, e.month);
            first = false;
            previous = e;
            continue;
        }
        // Within one number nothing is written for the number itself. Otherwise numbers must
        // ascend, because the difference is unsigned.
        if (!previous.sameNumberFollows) {
            const std::uint32_t increase = e.number - previous.number;
            if (increase == 1) {
                Put(units, 1, 3);
            } else {
                // Each decimal digit takes two units, the first at most 2, so a single 3 can end
                // the digits unambiguously. An increase of 12 becomes 0, 1, 0, 2, 3; an increase
                // of 1 is shortened to the 3 alone.
                for (char digit : std::to_string(increase)) Put(units, 2, static_cast<std::uint32_t>(digit - '0'));
                Put(units, 1, 3);
            }
        }
        const bool form = e.form != previous.form;
        const bool detail = e.detailKey != previous.detailKey;
        const bool row = e.addressRow != previous.addressRow;
        // Two flag units tell which of form, detail key and address row follow; a field left out
        // repeats the previous entry's value. Name and month are written every time.
        Put(units, 1, (form ? 2u : 0u) | (detail ? 1u : 0u));
        Put(units, 1, row ? 2u : 0u);
        if (form) Put(units, 2, static_cast<std::uint32_t>(e.form));
        Put(units, 12, name);
        if (detail) Put(units, 10, e.detailKey);
        if (row) Put(units, 9, e.addressRow);
        Put(units, 9, e.month);
        previous = e;
    }
    if (units_.size() + units.size() > kUnits) return false;
    units_.insert(units_.end(), units.begin(), units.end());
    previous_ = previous;
    return true;
}

std::vector<std::uint8_t> TelMasterEncoder::TakeBlock() {
    std::vector<std::uint8_t> block(kUnits / 4, 0);
    // Four units make a byte, the first in the top bits: 0, 1, 0, 2 becomes 0x12.
    for (std::size_t k = 0; k < units_.size(); ++k)
        block[k / 4] |= static_cast<std::uint8_t>(units_[k] << (6 - 2 * (k % 4)));
    units_.clear();
    previous_ = Entry{};
    return block;
}

void WriteTelephoneFiles(const PreparedDirectory& directory, OutputFileSet& files) {
    OutputFile& level1 = files.Create("corpti1");
    OutputFile& level2 = files.Create("corpti2");
    BlockWriter master(files.Create("corptm"), TelMasterEncoder::kUnits / 4, false);
    std::vector<std::uint32_t> keys;
    TelMasterEncoder encoder;
    ForEachNumber(directory, [&](std::size_t first, std::size_t last) {
        std::vector<TelMasterEncoder::Entry> group;
        for (std::size_t k = first; k < last; ++k) {
            const PreparedEntry& p = directory.telephoneOrder[k];
            const DirectoryEntry& e = directory.entries[p.entry];
            group.push_back({p.number, e.corpForm, p.nameOrdinal, p.sameNumberFollows, p.detailKey, p.addressRow,
                             MonthValue(e.pubMonth)});
        }
        // Read before appending, since a successful append leaves the encoder non-empty.
        bool startsBlock = encoder.Empty();
        if (!encoder.AppendGroup(group)) {
            master.WriteBlock(encoder.TakeBlock());
            encoder.AppendGroup(group);  // a group of at most 8 entries always fits an empty block
            startsBlock = true;
        }
        if (startsBlock) keys.push_back(group.front().number);
    });
    // The last block is still in the encoder after the walk. With no entries the block is all
    // zeros and gets key 0.
    if (!encoder.Empty() || keys.empty()) master.WriteBlock(encoder.TakeBlock());
    if (keys.empty()) keys.push_back(0);
    WriteTwoLevelIndex(keys, kTelKeysPerPage, level1, level2);
}

void WriteNameFiles(const PreparedDirectory& directory, OutputFileSet& files) {
    OutputFile& level1 = files.Create("corpci1");
    OutputFile& level2 = files.Create("corpci2");
    FrontCodedMaster master(files.Create("corpcm"), kNameBlock);
    const DirectoryEntry* previous = nullptr;
    for (const PreparedEntry& p : directory.telephoneOrder) {
        const DirectoryEntry& e = directory.entries[p.entry];
        // Add runs this before previous moves on, so previous is the preceding record; it is null
        // only for the very first entry, where first is true. The control bytes come reading
        // before name, but the remaining texts come name before reading.
        master.Add(p.nameOrdinal, [&](bool first, std::vector<std::uint8_t>& out) {
            std::size_t keptReading = 0, keptName = 0;
            if (!first) {
                // The reading is compared by byte and the name by two-byte character. Both caps,
                // 31 and 37, lie below 0x7F, so the marker for a whole text cannot be taken for a
                // length.
                out.push_back(PrefixByte(previous->nameKana, e.nameKana, 1, 0x7F, 0x1F, keptReading));
                out.push_back(PrefixByte(previous->name, e.name, 2, 0x7F, 0x25, keptName));
            }
            Append(out, std::string_view(e.name).substr(keptName));
            Append(out, std::string_view(e.nameKana).substr(keptReading));
        });
        previous = &e;
    }
    WriteTwoLevelIndex(master.Finish(), kTextKeysPerPage, level1, level2);
}

void WriteDetailFiles(const PreparedDirectory& directory, OutputFileSet& files) {
    OutputFile& level1 = files.Create("corpbi1");
    OutputFile& level2 = files.Create("corpbi2");
    FrontCodedMaster master(files.Create("corpbm"), kDetailBlock);
    for (std::size_t k = 0; k < directory.details.size(); ++k) {
        const std::string& text = directory.details[k];
        master.Add(static_cast<std::uint32_t>(k + 1), [&](bool first, std::vector<std::uint8_t>& out) {
            std::size_t kept = 0;
            // k - 1 is valid here, since the first text opens a block and has first set.
            if (!first) out.push_back(PrefixByte(directory.details[k - 1], text, 2, 0xA0, 0x25, kept));
            Append(out, std::string_view(text).substr(kept));
        });
    }
    WriteTwoLevelIndex(master.Finish(), kTextKeysPerPage, level1, level2);
}

void WriteAddressRows(const PreparedDirectory& directory, OutputFileSet& files) {
    OutputFile& file = files.Create("corpkm");
    std::vector<std::uint8_t> rows;
    // A row takes six bytes, so row r begins at byte (r - 1) x 6. Code 13101001001 gives 33 2D 00
    // 10 01 00.
    for (const std::string& code : directory.addressCodes) {
        const auto digit = [&](std::size_t i) { return static_cast<std::uint8_t>(code[i] - '0'); };
        // The sixth character may go beyond 9. Its low nibble goes into the third byte and its
        // upper two bits to the top of the sixth, so "A" (value 17) gives nibble 1 and a last byte
        // of 0x40.
        const int c6 = static_cast<unsigned char>(code[5]) - 0x30;  // 0-63: nibble and k
        PutBe16(rows, static_cast<std::uint16_t>(std::stoi(code.substr(0, 5))));
        rows.push_back(static_cast<std::uint8_t>((c6 & 15) << 4 | digit(6)));
        rows.push_back(static_cast<std::uint8_t>(digit(7) << 4 | digit(8)));
        rows.push_back(static_cast<std::uint8_t>(digit(9) << 4 | digit(10)));
        rows.push_back(static_cast<std::uint8_t>((c6 >> 4) << 6));
    }
    file.Write(rows);
}

void WriteFaxKindFiles(const PreparedDirectory& directory, OutputFileSet& files) {
    OutputFile& level1 = files.Create("corpfti1");
    OutputFile& level2 = files.Create("corpfti2");
    BlockWriter master(files.Create("corpftm"), kFaxBlock, false);
    std::vector<std::uint32_t> keys;
    std::vector<std::uint8_t> block;
    ForEachNumber(directory, [&](std::size_t first, std::size_t last) {
        std::vector<const PreparedEntry*> faxes;
        for (std::size_t k = first; k < last; ++k)
            if (directory.entries[directory.telephoneOrder[k].entry].telKind != 0)
                faxes.push_back(&directory.telephoneOrder[k]);
        if (faxes.empty()) return;
        // Closes the block early rather than split a number's records over two blocks, since the
        // index holds only the number a block starts with.
        if (block.size() + faxes.size() * kFaxEntry > kFaxBlock) {
            master.WriteBlock(block);
            block.clear();
        }
        if (block.empty()) keys.push_back(faxes.front()->number);
        for (std::size_t f = 0; f < faxes.size(); ++f) {
            const PreparedEntry& p = *faxes[f];
            PutBe32(block, p.number);
            const int kind = directory.entries[p.entry].telKind;
            // Bits 0-2 hold the ordinal, stored because entries of kind 0 are skipped and position
            // alone would not tell it. The kind starts at bit 4 and must stay below 4 to keep
            // clear of 0x40, which says that another record of this number follows. Ordinal 2,
            // kind 1 and a successor give 0x52.
            block.push_back(static_cast<std::uint8_t>((p.ordinal & 7) | kind << 4 | (f + 1 < faxes.size() ? 0x40 : 0)));
        }
    });
    if (!block.empty() || keys.empty()) master.WriteBlock(block);
    if (keys.empty()) keys.push_back(0);
    WriteTwoLevelIndex(keys, kFaxKeysPerPage, level1, level2);
}

}  // namespace qv::dirwriter
