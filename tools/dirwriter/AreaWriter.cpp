/*
 * Turns a prepared directory into the area files: a master of compressed, fixed-size blocks and a
 * three-level index over them. The entries are first sorted by area code, house key and address;
 * that one order then feeds the root set, the fax set and a set for each category in use. For each
 * set the encoder packs records until a block is full, and the area code of each block's first
 * record becomes its index key. The block keys, thinned out twice, make the upper two index
 * levels. Neighbouring records share address text, so the sort also decides how well the blocks
 * compress.
 */
#include "tools/dirwriter/AreaWriter.h"

#include "searchlib/AddressCodes.h"
#include "searchlib/AreaIndex.h"
#include "searchlib/AreaSearch.h"
#include "searchlib/CorpAffix.h"
#include "platform/text/Cp932.h"
#include "searchlib/FileHelpers.h"
#include "searchlib/RecordFields.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace qv::dirwriter {
namespace {

// A cut at 41 bytes of double-byte text keeps 20 characters and the first byte of the next, so a
// tail can end in half a character.
constexpr std::size_t kHouseTailBytes = 41;
// Level 1 is a single page, and each of its entries covers a full page of level 2 and, through
// that, of level 3; hence the cube.
constexpr std::size_t kMaxBlocks = zelmot::kAreaIndexEntries * zelmot::kAreaIndexEntries * zelmot::kAreaIndexEntries;

struct FileSetNames {
    std::string index1, index2, index3, master;
};

FileSetNames NamesIn(const std::string& folder, bool fax) {
    const auto& names = zelmot::AreaFiles(fax);
    return {folder + names.index1, folder + names.index2, folder + names.index3, folder + names.master};
}

// The code padded to five digits with a closing slash, so that NamesIn can put it straight before
// a file name: 13001 gives "13001/".
std::string CategoryFolder(int category) {
    char name[8];
    std::snprintf(name, sizeof name, "%05d/", category);
    return name;
}

// Writes at least one page even without keys, so an empty set still gets an all-zero page at each
// level.
void WriteIndexPages(OutputFile& file, std::span<const std::string> keys, std::size_t pages) {
    std::vector<std::uint8_t> page(zelmot::kAreaIndexPageSize);
    for (std::size_t p = 0; p < std::max<std::size_t>(pages, 1); ++p) {
        // The buffer serves every page; without this the unused slots of the last page would
        // repeat keys of the page before.
        std::fill(page.begin(), page.end(), 0);
        for (std::size_t e = 0; e < zelmot::kAreaIndexEntries; ++e) {
            const std::size_t k = p * zelmot::kAreaIndexEntries + e;
            if (k >= keys.size()) break;
            if (!zelmot::EncodeIndexEntry(keys[k], page.data() + e * zelmot::kAreaIndexEntrySize))
                throw DirWriterError("area code " + keys[k] + " cannot be put in the area index");
        }
        file.Write(page);
    }
}

// Writes one set of area files for the entries at positions (telephoneOrder), in that order.
void WriteAreaSet(const PreparedDirectory& directory, std::span<const std::size_t> positions, const FileSetNames& names,
                  OutputFileSet& files) {
    OutputFile& index1 = files.Create(names.index1);
    OutputFile& index2 = files.Create(names.index2);
    OutputFile& index3 = files.Create(names.index3);
    BlockWriter master(files.Create(names.master), zelmot::kAreaBlockSize, true);

    // One key per master block, in block order: the position of a key in level 3 is the number of
    // its block.
    std::vector<std::string> blockKeys;  // area code of each block's first record
    AreaMasterEncoder encoder;
    AreaMasterEncoder::Record record;
    for (const std::size_t position : positions) {
        const PreparedEntry& p = directory.telephoneOrder[position];
        const DirectoryEntry& e = directory.entries[p.entry];
        record.number = p.number;
        record.areaCode = e.areaCode;
        record.telKind = e.telKind;
        record.ordinal = p.ordinal;
        record.form = e.corpForm;
        record.month = e.pubMonth;
        record.address = e.address;
        record.name = e.name;
        // Asked before Append, since afterwards the encoder is no longer empty and the first block
        // would get no key.
        bool startsBlock = encoder.Empty();
        if (!encoder.Append(record)) {
            master.WriteBlock(encoder.Bytes());
            encoder.Clear();
            encoder.Append(record);  // an empty block holds any record the format allows
            startsBlock = true;
        }
        if (startsBlock) blockKeys.push_back(e.areaCode);
    }
    if (!encoder.Empty()) master.WriteBlock(encoder.Bytes());
    // The number of blocks is known only after packing, so the limit is checked here, before the
    // first index page is written.
    if (blockKeys.size() > kMaxBlocks)
        throw DirWriterError("the area master needs " + std::to_string(blockKeys.size()) + " blocks; the index holds " +
                             std::to_string(kMaxBlocks));

    // Level 3 names every block; levels 2 and 1 repeat the key of the first block they cover.
    const std::size_t n = zelmot::kAreaIndexEntries;
    // With n + 1 blocks, level 3 has n + 1 keys on two pages, level 2 has the keys of blocks 0 and
    // n, and level 1 has that of block 0 alone.
    std::vector<std::string> level2Keys;
    std::vector<std::string> level1Keys;
    for (std::size_t b = 0; b < blockKeys.size(); b += n) level2Keys.push_back(blockKeys[b]);
    for (std::size_t b = 0; b < blockKeys.size(); b += n * n) level1Keys.push_back(blockKeys[b]);
    WriteIndexPages(index3, blockKeys, (blockKeys.size() + n - 1) / n);
    WriteIndexPages(index2, level2Keys, (level2Keys.size() + n - 1) / n);
    WriteIndexPages(index1, level1Keys, 1);
}

// Counts equal leading characters by comparing byte pairs, so two characters that agree in one
// byte only do not count. Strings that first differ in their sixth byte share 2 characters.
std::size_t SharedChars(const std::string& a, const std::string& b) {
    std::size_t pos = 0;
    while (pos + 1 < a.size() && pos + 1 < b.size() && a[pos] == b[pos] && a[pos + 1] == b[pos + 1]) pos += 2;
    return pos / 2;
}

}  // namespace

// Adds one record to the block, or returns false when it does not fit. False leaves the block and
// the remembered address untouched, so the caller can write the block, call Clear and append the
// same record again. A record that breaks the format throws, whether or not there is room. An
// empty address is accepted, an empty name is not.
bool AreaMasterEncoder::Append(const Record& r) {
    const std::size_t addressChars = r.address.size() / 2;
    const std::size_t nameChars = r.name.size() / 2;
    if (r.address.size() % 2 != 0 || addressChars > zelmot::kMaxAreaAddressChars)
        throw DirWriterError("an address of more than " + std::to_string(zelmot::kMaxAreaAddressChars) +
                             " double-byte characters does not fit the area master");
    if (r.name.empty() || r.name.size() % 2 != 0 || nameChars > zelmot::kMaxAreaNameChars)
        throw DirWriterError("a name of more than " + std::to_string(zelmot::kMaxAreaNameChars) +
                             " double-byte characters does not fit the area master");
    // The number is stored high byte first, so the smallest value accepted is 0x01000000.
    if ((r.number >> 24) == 0) throw DirWriterError("a number whose stored value begins with a zero byte");

    std::uint8_t head[zelmot::kAreaRecordHeader];
    head[0] = static_cast<std::uint8_t>(r.number >> 24);
    head[1] = static_cast<std::uint8_t>(r.number >> 16);
    head[2] = static_cast<std::uint8_t>(r.number >> 8);
    head[3] = static_cast<std::uint8_t>(r.number);
    if (!zelmot::PackAreaCode(r.areaCode, r.telKind, head + 4))
        throw DirWriterError("area code " + r.areaCode + " cannot be packed into the area master");
    if (r.ordinal < 0 || r.ordinal > 15 || r.form < 0 || r.form > 15)
        throw DirWriterError("ordinal and legal-form code must be 0-15");
    // Two values in one byte, which is why both must stay within 0-15: ordinal 2 with form 5 gives
    // 0x25.
    head[10] = static_cast<std::uint8_t>(r.ordinal << 4 | r.form);
    const std::string bcd = zelmot::PackBcd(r.month);
    if (r.month.size() != 6 || bcd.size() != 3) throw DirWriterError("month " + r.month + " is not YYYYMM");
    std::copy(bcd.begin(), bcd.end(), head + 11);

    std::size_t e = 0;
    std::size_t fresh = addressChars;
    // The first record of a block carries its whole address, so a block can be read without the
    // one before it.
    if (!bytes_.empty()) {
        if (r.address == previousAddress_) {
            e = zelmot::kRepeatAddress;
            fresh = 0;
        } else {
            // The cap keeps the count within the one byte of head[14]. An address that is only the
            // beginning of the previous one gets fresh = 0 here, yet still takes the longer layout
            // with a separate name length.
            e = std::min<std::size_t>(SharedChars(r.address, previousAddress_), 254);
            fresh = addressChars - e;
        }
    }
    // A repeated address needs no address text, and its name length moves into head[15]. Otherwise
    // one more byte follows the new characters: 20 characters with 15 shared take the header, 10
    // bytes of address, 1 length byte and the name.
    const std::size_t length = e == zelmot::kRepeatAddress ? zelmot::kAreaRecordHeader + r.name.size()
                                                            : zelmot::kAreaRecordHeader + 2 * fresh + 1 + r.name.size();
    if (bytes_.size() + length > zelmot::kAreaBlockSize) return false;

    head[14] = static_cast<std::uint8_t>(e);
    if (e == zelmot::kRepeatAddress) {
        head[15] = static_cast<std::uint8_t>(nameChars);
        bytes_.insert(bytes_.end(), head, head + zelmot::kAreaRecordHeader);
    } else {
        head[15] = static_cast<std::uint8_t>(fresh);
        bytes_.insert(bytes_.end(), head, head + zelmot::kAreaRecordHeader);
        bytes_.insert(bytes_.end(), r.address.begin() + static_cast<std::ptrdiff_t>(2 * e), r.address.end());
        bytes_.push_back(static_cast<std::uint8_t>(nameChars));
    }
    bytes_.insert(bytes_.end(), r.name.begin(), r.name.end());
    previousAddress_ = r.address;
    return true;
}

void AreaMasterEncoder::Clear() {
    bytes_.clear();
    previousAddress_.clear();
}

// Copies of the returned function share one cache, which has no lock. Codes that are not found are
// cached too, as an empty prefix, so each code is looked up only once.
std::function<std::string(const std::string&)> AddressPrefixFromDictionary(const std::filesystem::path& folder) {
    auto cache = std::make_shared<std::unordered_map<std::string, std::string>>();
    return [folder = folder.string(), cache](const std::string& code) {
        const auto hit = cache->find(code);
        if (hit != cache->end()) return hit->second;
        std::string prefix;
        zelmot::TAddressCodeRecord place{};
        if (zelmot::LookupAddressCode(code, &place, folder)) {
            prefix.append(zelmot::FieldText(place.Tdfkn)).append(zelmot::FieldText(place.City));
            prefix.append(zelmot::FieldText(place.Town)).append(zelmot::FieldText(place.Chome));
        }
        cache->emplace(code, prefix);
        return prefix;
    };
}

// Returns positions in telephoneOrder, not indexes of entries. The house keys are worked out once
// per position beforehand, because the sort compares each of them many times.
std::vector<std::size_t> AreaMasterOrder(const PreparedDirectory& directory) {
    const auto& order = directory.telephoneOrder;
    std::unordered_map<std::string, std::size_t> prefixLengths;
    std::vector<zelmot::HouseKey> houseKeys(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const DirectoryEntry& e = directory.entries[order[i].entry];
        auto [it, added] = prefixLengths.try_emplace(e.areaCode, 0);
        // Asked once per area code. Without an addressPrefix function the length stays 0, and the
        // tail starts at the prefecture name.
        if (added && directory.addressPrefix) it->second = directory.addressPrefix(e.areaCode).size();
        // The row address as the search builds it, and the tail its paging reads.
        std::string address(zelmot::GetPrefectureName(std::stoi(e.areaCode.substr(0, 2))));
        // The prefix length includes the prefecture name, so that name must stand in front before
        // the cut. A prefix of 24 bytes in an address of 30 leaves a tail of 6; an address no
        // longer than its prefix leaves an empty one.
        address += e.address;
        const std::string_view tail = it->second < address.size()
                                          ? std::string_view(address).substr(it->second, kHouseTailBytes)
                                          : std::string_view();
        houseKeys[i] = zelmot::HouseNumberKey(tail);
    }
    std::vector<std::size_t> positions(order.size());
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
    // Area code comes first so that the block keys ascend. Comparing the address before the number
    // brings equal addresses together, where the encoder stores them as repeats. Number and
    // ordinal settle the remaining ties, as std::sort does not keep equal elements in their given
    // order.
    std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        const DirectoryEntry& ea = directory.entries[order[a].entry];
        const DirectoryEntry& eb = directory.entries[order[b].entry];
        if (const int c = ea.areaCode.compare(eb.areaCode); c != 0) return c < 0;
        if (houseKeys[a] != houseKeys[b]) return houseKeys[a] < houseKeys[b];
        if (const int c = cp932::CompareBytes(ea.address, eb.address); c != 0) return c < 0;
        if (order[a].number != order[b].number) return order[a].number < order[b].number;
        return order[a].ordinal < order[b].ordinal;
    });
    return positions;
}

// The fax and category lists are picked from the sorted positions in one pass, so they keep the
// area order without a sort of their own.
void WriteAreaFiles(const PreparedDirectory& directory, OutputFileSet& files) {
    const std::vector<std::size_t> all = AreaMasterOrder(directory);
    const auto entryOf = [&](std::size_t position) -> const DirectoryEntry& {
        return directory.entries[directory.telephoneOrder[position].entry];
    };
    WriteAreaSet(directory, all, NamesIn("", false), files);

    std::vector<std::size_t> fax;
    std::map<int, std::vector<std::size_t>> categories;
    for (const std::size_t position : all) {
        const DirectoryEntry& e = entryOf(position);
        // Kind 2 is telephone and fax on one number, so it belongs here as well as the pure fax
        // lines of kind 1.
        if (e.telKind == 1 || e.telKind == 2) fax.push_back(position);
        // The set drops repeated codes; an entry listing 13001 twice would otherwise stand twice
        // in that category's master.
        for (const int category : std::set<int>(e.categories.begin(), e.categories.end()))
            categories[category].push_back(position);
    }
    // Written even when no entry has a fax, whereas a category without entries gets no files.
    WriteAreaSet(directory, fax, NamesIn("", true), files);
    for (const auto& [category, positions] : categories)
        WriteAreaSet(directory, positions, NamesIn(CategoryFolder(category), false), files);
}

}  // namespace qv::dirwriter
