/*
 * Finds the master block where the records of an area code can begin, and converts area codes
 * between text and their stored forms. FindStartBlock descends three index levels with one page
 * read per level: FindInIndexPage searches the page through the keys that IndexEntryKey builds,
 * and the entry found selects the next page and finally the block. EncodeIndexEntry writes what
 * IndexEntryKey reads, and PackAreaCode writes what UnpackAreaCode reads. The functions share only
 * constant data, so no call has to come before another.
 */
#include "searchlib/AreaIndex.h"

#include "searchlib/AreaMaster.h"
#include "searchlib/Engine.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zelmot {
namespace {

constexpr AreaFileNames kOrdinaryFiles = {"corpai1", "corpai2", "corpai3", "corpam"};
constexpr AreaFileNames kFaxFiles = {"corpfai1", "corpfai2", "corpfai3", "corpfam"};

constexpr AreaCodeText kEmptyEntryKey = {'9', '9', '9', '9', '9', '9', '9', '9', '9', '\0', '\0'};

// Reads page `page` of one index file, which is closed again right away.
bool ReadIndexPage(std::string_view folder, const char* name, std::int64_t page, std::uint8_t* buffer) {
    TAreaFile file;
    if (!file.Open(folder, name)) return false;
    // A short page counts as a failure, so a search never runs over bytes left from the previous
    // level.
    return file.ReadAt(page * static_cast<std::int64_t>(kAreaIndexPageSize), buffer, kAreaIndexPageSize) ==
           ReadStatus::Whole;
}

}  // namespace

const AreaFileNames& AreaFiles(bool fax) { return fax ? kFaxFiles : kOrdinaryFiles; }

// As a number N has lost its leading zero, so the digits are collected backwards, turned round and
// padded: bytes 04 4D give N = 1101 and the text "01101". Unused places of the key stay zero,
// which keeps the 11-byte comparison defined.
AreaCodeText IndexEntryKey(const std::uint8_t* entry) {
    if (entry[0] == 0) return kEmptyEntryKey;
    AreaCodeText key{};
    const unsigned n = static_cast<unsigned>(entry[0]) << 8 | entry[1];
    char digits[8];
    std::size_t len = 0;
    if (n <= 9999) digits[len++] = '0';
    char reversed[6];
    std::size_t r = 0;
    for (unsigned v = n; v != 0; v /= 10) reversed[r++] = static_cast<char>('0' + v % 10);
    while (r > 0) digits[len++] = reversed[--r];
    std::size_t k = 0;
    for (std::size_t i = 0; i < len && k < key.size(); ++i) key[k++] = digits[i];
    // The six characters as text: a zero byte ends them, as it ended the key's string.
    for (std::size_t i = 0; i < 6 && entry[2 + i] != 0 && k < key.size(); ++i) key[k++] = static_cast<char>(entry[2 + i]);
    return key;
}

bool EncodeIndexEntry(std::string_view areaCode, std::uint8_t* entry) {
    if (areaCode.size() != kAreaCodeLength) return false;
    unsigned n = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        if (areaCode[i] < '0' || areaCode[i] > '9') return false;
        n = n * 10 + static_cast<unsigned>(areaCode[i] - '0');
    }
    if (n < 1000) return false;  // its key would not have 11 characters
    // Nothing is written before the checks are done, so a refused code leaves the entry as it was.
    entry[0] = static_cast<std::uint8_t>(n >> 8);
    entry[1] = static_cast<std::uint8_t>(n);
    std::memcpy(entry + 2, areaCode.data() + 5, 6);
    return true;
}

// Six probes halve the range from 1024 bytes to 16, so the seventh falls on an odd entry and
// decides between it and its left neighbour. Each probe stays a multiple of 8, and entry 0 is
// never compared. If the target equals entry 5 of an ascending page, the probes visit entries 64,
// 32, 16, 8, 4, 6 and 5, and the result is 4.
std::size_t FindInIndexPage(const std::uint8_t* page, const AreaCodeText& target) {
    std::size_t low = 0;
    std::size_t high = kAreaIndexPageSize;
    std::size_t probe = 0;
    for (int n = 1; n <= 7; ++n) {
        probe = (low + high) / 2;
        const AreaCodeText key = IndexEntryKey(page + probe);
        const int cmp = std::memcmp(target.data(), key.data(), key.size());
        if (n == 7) {
            // An equal key is not taken: records of the area may end the block before it.
            if (cmp <= 0) probe -= kAreaIndexEntrySize;
            break;
        }
        if (cmp > 0) {
            low = probe;
        } else {
            high = probe;
        }
    }
    return probe / kAreaIndexEntrySize;
}

std::int32_t FindStartBlock(std::string_view folder, std::string_view areaCode, bool fax, std::int64_t& block) {
    AreaCodeText target;
    // "0" is the lowest character a packed code can hold, so padding makes a prefix sort no later
    // than the codes it begins.
    target.fill('0');
    std::copy_n(areaCode.begin(), std::min(areaCode.size(), target.size()), target.begin());

    const AreaFileNames& files = AreaFiles(fax);
    std::uint8_t page[kAreaIndexPageSize];
    if (!ReadIndexPage(folder, files.index1, 0, page)) return kAreaIndex1Error;
    const std::size_t i1 = FindInIndexPage(page, target);
    if (!ReadIndexPage(folder, files.index2, static_cast<std::int64_t>(i1), page)) return kAreaIndex2Error;
    const std::size_t i2 = FindInIndexPage(page, target);
    if (!ReadIndexPage(folder, files.index3, static_cast<std::int64_t>(i1 * kAreaIndexEntries + i2), page))
        return kAreaIndex3Error;
    const std::size_t i3 = FindInIndexPage(page, target);
    // The entry numbers act as digits in base 128: entries 1, 2 and 3 give (1 x 128 + 2) x 128 + 3
    // = 16643. On an index error block keeps its old value.
    block = static_cast<std::int64_t>((i1 * kAreaIndexEntries + i2) * kAreaIndexEntries + i3);
    return kOk;
}

void UnpackAreaCode(const std::uint8_t* areaBytes, AreaCodeText& code, int& kind) {
    for (std::size_t i = 0; i < kAreaCodeLength; ++i) {
        const std::uint8_t byte = areaBytes[i / 2];
        code[i] = static_cast<char>(0x30 + (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
    }
    const int last = areaBytes[5] & 0x0F;
    // One nibble is too small for letters, so character 6 takes two more bits from the last
    // nibble: nibble 1 with k = 1 gives 0x30 + 1 + 16 = 0x41, "A".
    code[5] = static_cast<char>(code[5] + 16 * (last >> 2));
    kind = last & 0x03;
}

bool PackAreaCode(std::string_view code, int kind, std::uint8_t* areaBytes) {
    if (code.size() != kAreaCodeLength || kind < 0 || kind > 3) return false;
    std::uint8_t nibbles[12];
    int k = 0;
    for (std::size_t i = 0; i < kAreaCodeLength; ++i) {
        const int value = static_cast<unsigned char>(code[i]) - 0x30;
        const int limit = i == 5 ? 0x3F : 0x0F;
        if (value < 0 || value > limit) return false;
        nibbles[i] = static_cast<std::uint8_t>(value & 0x0F);
        // The part above the low nibble is kept for nibble 12; the limit 0x3F holds it to 0-3,
        // which fits the two bits beside the kind.
        if (i == 5) k = value >> 4;
    }
    nibbles[11] = static_cast<std::uint8_t>(k << 2 | kind);
    for (std::size_t i = 0; i < 6; ++i) areaBytes[i] = static_cast<std::uint8_t>(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
    return true;
}

// Writes exactly six characters and no terminator: bytes 20 24 05 become "202405". Nibbles above 9
// are not refused.
void UnpackMonth(const std::uint8_t* bcd, char* month6) {
    for (int i = 0; i < 3; ++i) {
        month6[2 * i] = static_cast<char>(0x30 + (bcd[i] >> 4));
        month6[2 * i + 1] = static_cast<char>(0x30 + (bcd[i] & 0x0F));
    }
}

}  // namespace zelmot
