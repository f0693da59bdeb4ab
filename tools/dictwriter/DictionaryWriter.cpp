/*
 * Checks dictionary records and packs them into binary files: the hyphenation table, its
 * additions, the masked numbers and the address-code dictionary. Each writer builds its bytes in
 * memory and touches the file only at the end, so a refused record throws DictionaryWriteError
 * before anything is written. The address dictionary is assembled in stages: city records and name
 * pairs first, then the coded town blocks, whose offsets are filled in afterwards, and the section
 * offsets last. The sample functions at the end feed two of the writers with sample data.
 */
#include "tools/dictwriter/DictionaryWriter.h"

#include "tools/sampledata/AreaCodes.h"

#include "platform/text/Cp932.h"
#include "searchlib/Huffman.h"
#include "platform/tempfiles/TempFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace qv::dictwriter {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw DictionaryWriteError(what); }

// The dictionaries are ordinary files that every user of the program reads.
void WriteWhole(const std::filesystem::path& file, const std::string& bytes) {
    if (!tempfiles::ReplaceFile(file, bytes, 0644)) Fail("cannot write " + file.string());
}

// True for an empty string, so callers that need digits check the length themselves.
bool AllDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Writes three bytes per record in ascending order of value. The input may come in any order,
// since a copy is sorted.
void WriteHyphenTable(const std::filesystem::path& file, std::span<const HyphenRecord> records) {
    std::vector<HyphenRecord> sorted(records.begin(), records.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const HyphenRecord& a, const HyphenRecord& b) { return a.value < b.value; });
    std::string out;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const HyphenRecord& r = sorted[i];
        if (r.value > 99999) Fail("hyphenation value " + std::to_string(r.value) + " has more than five digits");
        if (r.codeLength < 0 || r.codeLength > 15)
            Fail("area-code length " + std::to_string(r.codeLength) + " of value " + std::to_string(r.value) +
                 " does not fit its four bits");
        // After sorting, equal values are neighbours, so comparing with the previous record finds
        // every duplicate.
        if (i > 0 && sorted[i - 1].value == r.value)
            Fail("two hyphenation records for the value " + std::to_string(r.value));
        const unsigned d1 = r.value / 10000, d2 = r.value / 1000 % 10, d3 = r.value / 100 % 10,
                       d4 = r.value / 10 % 10, d5 = r.value % 10;
        // Six half-bytes: the area-code length, then the five digits of the value. Length 2 with
        // value 31234 gives 0x23 0x12 0x34; smaller values get leading zeros.
        out += static_cast<char>(static_cast<unsigned>(r.codeLength) << 4 | d1);
        out += static_cast<char>(d2 << 4 | d3);
        out += static_cast<char>(d4 << 4 | d5);
    }
    WriteWhole(file, out);
}

// Writes five bytes per addition, in the order given: three for length and prefix, two for the
// effective date.
void WriteHyphenAdditions(const std::filesystem::path& file, std::span<const HyphenAddition> additions) {
    std::string out;
    for (const HyphenAddition& a : additions) {
        const std::string what = "hyphenation addition for prefix \"" + a.prefix + "\"";
        if (a.prefix.size() > 5 || !AllDigits(a.prefix)) Fail(what + ": the prefix is not 0 to 5 digits");
        if (a.codeLength < 0 || a.codeLength > 15) Fail(what + ": the area-code length does not fit its four bits");
        // The year is stored as its distance from 1997 in four bits, so 2012, stored as 15, is the
        // last that fits.
        if (a.year < 1997 || a.year > 2012)
            Fail(what + ": the year " + std::to_string(a.year) + " is outside 1997 to 2012, which the file can hold");
        // The check needs the whole date, because the last day depends on month and year: 29
        // February passes for 2000 and fails for 2001.
        const std::chrono::year_month_day date{std::chrono::year(a.year),
                                               std::chrono::month(static_cast<unsigned>(a.month)),
                                               std::chrono::day(static_cast<unsigned>(a.day))};
        if (a.month < 1 || a.day < 1 || !date.ok()) Fail(what + ": the effective date is not a date");
        // 15 fills the places after a short prefix and cannot be mistaken for a digit. Prefix "03"
        // with length 2 gives 0x20 0x3F 0xFF; an empty prefix is all 15s.
        unsigned nibbles[5] = {15, 15, 15, 15, 15};
        for (std::size_t i = 0; i < a.prefix.size(); ++i) nibbles[i] = static_cast<unsigned>(a.prefix[i] - '0');
        out += static_cast<char>(static_cast<unsigned>(a.codeLength) << 4 | nibbles[0]);
        out += static_cast<char>(nibbles[1] << 4 | nibbles[2]);
        out += static_cast<char>(nibbles[3] << 4 | nibbles[4]);
        out += static_cast<char>(static_cast<unsigned>(a.year - 1997) << 4 | static_cast<unsigned>(a.month));
        out += static_cast<char>(a.day);
    }
    WriteWhole(file, out);
}

void WriteMaskedNumbers(const std::filesystem::path& file, std::span<const std::string> numbers) {
    std::string out;
    for (const std::string& n : numbers) {
        if ((n.size() != 9 && n.size() != 10) || n[0] != '0' || !AllDigits(n))
            Fail("masked number \"" + n + "\" is not 9 or 10 digits beginning with 0");
        // Ten digits beginning with 0 are at most 999,999,999, so the value fits 32 bits. It is
        // written high byte first, unlike the numbers of the address dictionary.
        const auto v = static_cast<std::uint32_t>(std::stoul(n));
        out += static_cast<char>(v >> 24);
        out += static_cast<char>(v >> 16);
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v);
    }
    WriteWhole(file, out);
}

// The address-code dictionary dbmtad.dat (layout in searchlib/AddressCodes.h and FORMAT.md).
namespace {

// Six section offsets of 4 bytes, then 47 prefecture rows of 22: two length bytes, 8 for the
// reading, 8 for the name and 4 for the city offset. The first section therefore starts at byte
// 1058.
constexpr std::size_t kPrefectureTableEnd = 24 + 47 * 22;

void PutLe16(std::string& out, std::int32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Stores the low 32 bits, low byte first; negative positions come out in two's complement.
void PutLe32(std::string& out, std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Overwrites four bytes already in place. The length of out does not change, so offsets taken
// earlier stay valid.
void SetLe32(std::string& out, std::size_t at, std::int64_t v) {
    std::string bytes;
    PutLe32(bytes, v);
    out.replace(at, 4, bytes);
}

// A text for a field of the dictionary: valid CP932, no zero byte, at most limit bytes.
void CheckText(const std::string& text, std::size_t limit, const std::string& what) {
    if (text.size() > limit)
        Fail(what + " has " + std::to_string(text.size()) + " bytes; the dictionary holds " + std::to_string(limit));
    if (text.find('\0') != std::string::npos || !qv::cp932::IsValid(text)) Fail(what + " is not valid CP932 text");
}

// A section of name pairs; identical pairs are stored once.
class PairSection {
public:
    // maxPair counts the two length bytes as well: 50 leaves 48 for reading and name together.
    PairSection(std::size_t maxPair, std::int64_t maxOffset) : maxPair_(maxPair), maxOffset_(maxOffset) {}

    // Returns the offset of the pair in this section, adding it only when it is new. The combined
    // limit is stricter than the callers' separate ones: a city reading and name of 25 bytes each
    // pass those, but together exceed 48.
    std::int64_t Add(const std::string& reading, const std::string& name, const std::string& what) {
        if (2 + reading.size() + name.size() > maxPair_)
            Fail(what + ": reading and name together exceed the " + std::to_string(maxPair_ - 2) + " bytes of a name pair");
        std::string pair;
        pair += static_cast<char>(reading.size());
        pair += static_cast<char>(name.size());
        pair += reading + name;
        // The key includes the two length bytes, so "ab" with "c" and "a" with "bc" remain
        // different pairs.
        auto [it, added] = offsets_.try_emplace(pair, static_cast<std::int64_t>(bytes_.size()));
        if (added) {
            if (it->second > maxOffset_) Fail(what + ": the name section outgrows its offset field");
            bytes_ += pair;
        }
        return it->second;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::size_t maxPair_;
    std::int64_t maxOffset_;
    std::map<std::string, std::int64_t> offsets_;
    std::string bytes_;
};

// Pads with zeros to width, the minus sign included: -5 at width 10 is "-000000005". A longer
// number would not be cut and would shift the fields after it, so the range must be checked
// beforehand.
std::string Decimal(std::int64_t v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
    return buf;
}

bool KeyCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Only the lower side needs a test: the largest 32-bit value has ten digits, while -1,000,000,000
// would take eleven characters.
void CheckPosition(std::int32_t v, const std::string& what) {
    if (v < -999'999'999) Fail(what + ": the position does not fit its 10 characters");
}

void CheckCoded(zelmot::HuffmanResult rc, const std::string& what) {
    if (rc != zelmot::HuffmanResult::Ok) Fail(what + ": the town data cannot be coded");
}

}  // namespace

// Writes the header, the prefecture table and six sections. Prefectures, the cities in each and
// the town keys in each city must arrive in ascending order; the function refuses other input
// instead of sorting it.
void WriteAddressDictionary(const std::filesystem::path& file,
                            const std::vector<qv::sampledata::SamplePrefecture>& places) {
    using qv::sampledata::CityCode;
    std::string prefTable;
    std::string cities;                 // section 0
    PairSection cityPairs(50, INT32_MAX);   // section 1
    PairSection townPairs(74, 9'999'999);   // section 4
    PairSection blockPairs(74, 9'999'999);  // section 5
    std::vector<std::string> blocks;    // the decoded town block of every city, in city order
    // Runs parallel to blocks: entry i of both belongs to the same city.
    std::vector<std::size_t> blockOffsetAt;  // where each city record keeps its block offset

    std::size_t next = 0;
    // Visits all 47 numbers even when places has fewer, because the table has a fixed row for
    // each. A missing prefecture gets empty texts and the current city offset.
    for (int p = 1; p <= 47; ++p) {
        const qv::sampledata::SamplePrefecture* pref = nullptr;
        // next moves on only when the number matches. With 1, 5, 3 it stops at 3, since p has
        // already passed it, and the test after the loop reports that.
        if (next < places.size() && places[next].number == p) pref = &places[next++];
        std::string reading, name;
        if (pref) {
            const std::string what = "prefecture " + std::to_string(p);
            CheckText(pref->kana, 8, what + " reading");
            CheckText(pref->name, 8, what + " name");
            reading = pref->kana;
            name = pref->name;
        }
        prefTable += static_cast<char>(reading.size());
        prefTable += static_cast<char>(name.size());
        // CheckText has limited both texts to 8 bytes; without that the padding length would wrap
        // around.
        prefTable += reading + std::string(8 - reading.size(), '\0');
        prefTable += name + std::string(8 - name.size(), '\0');
        PutLe32(prefTable, static_cast<std::int64_t>(cities.size()));
        if (!pref) continue;

        int lastCity = -1;
        for (const auto& city : pref->cities) {
            const std::string where = "city " + CityCode(*pref, city);
            if (city.code < 0 || city.code > 999) Fail(where + ": the city code is not 3 digits");
            // Also refuses a repeated code, as an equal one does not ascend.
            if (city.code <= lastCity) Fail(where + ": city codes must ascend");
            lastCity = city.code;
            if (city.towns.empty()) Fail(where + " has no towns");
            CheckText(city.kana, 25, where + " reading");
            CheckText(city.name, 25, where + " name");
            PutLe16(cities, city.code);
            PutLe32(cities, city.latitude);
            PutLe32(cities, city.longitude);
            PutLe32(cities, cityPairs.Add(city.kana, city.name, where));
            // The offset of the coded block is unknown until all towns are collected and the tree
            // is built, so its place is remembered and zero is written for now.
            blockOffsetAt.push_back(cities.size());
            PutLe32(cities, 0);

            std::string block;
            std::string lastKey;
            for (const auto& town : city.towns) {
                const std::string code = CityCode(*pref, city) + town.key;
                if (town.key.size() != 6 || !std::all_of(town.key.begin(), town.key.end(), KeyCharacter))
                    Fail("address code " + code + ": the town key is not 6 digits or letters");
                // Compared as bytes, so digits come before capitals and capitals before small
                // letters.
                if (!lastKey.empty() && town.key <= lastKey) Fail("address code " + code + ": town keys must ascend");
                lastKey = town.key;
                if (town.postalCode.size() != 7 || !AllDigits(town.postalCode))
                    Fail("address code " + code + ": the postal code is not 7 digits");
                CheckText(town.townKana, 37, "address code " + code + " town reading");
                CheckText(town.town, 37, "address code " + code + " town name");
                CheckText(town.chomeKana, 33, "address code " + code + " block reading");
                CheckText(town.chome, 37, "address code " + code + " block name");
                CheckPosition(town.latitude, "address code " + code);
                CheckPosition(town.longitude, "address code " + code);
                // Each town is a line of 49 bytes: key 6, postal code 7, two positions of 10, two
                // pair offsets of 7 and the line end. The 9,999,999 limit of the pair sections
                // keeps their offsets within seven digits.
                block += town.key + town.postalCode + Decimal(town.latitude, 10) + Decimal(town.longitude, 10) +
                         Decimal(townPairs.Add(town.townKana, town.town, "address code " + code), 7) +
                         Decimal(blockPairs.Add(town.chomeKana, town.chome, "address code " + code), 7) + "\r\n";
            }
            blocks.push_back(std::move(block));
        }
    }
    if (next != places.size())
        Fail("prefecture numbers must ascend from 1 to 47");

    // One code tree for all town blocks, then each city's block coded with it.
    std::string all;
    for (const auto& b : blocks) all += b;
    std::string tree;
    std::string towns;  // section 3
    // Without any town there is nothing to code, and the tree and town sections stay empty.
    if (!all.empty()) {
        auto codec = std::make_unique<zelmot::THuffmanCodec>();
        CheckCoded(codec->EncodeTree(reinterpret_cast<const std::uint8_t*>(all.data()), all.size()), "the tree");
        tree.assign(reinterpret_cast<const char*>(codec->Output().data()), codec->Output().size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // The current size of towns is where this block will start, so it must be stored
            // before the append.
            SetLe32(cities, blockOffsetAt[i], static_cast<std::int64_t>(towns.size()));
            CheckCoded(codec->EncodeData(reinterpret_cast<const std::uint8_t*>(blocks[i].data()), blocks[i].size()),
                    "a town block");
            towns.append(reinterpret_cast<const char*>(codec->Output().data()), codec->Output().size());
        }
    }

    // The position in this array is the section number and fixes both the order of the header
    // offsets and that of the data.
    const std::string* sections[] = {&cities, &cityPairs.Bytes(), &tree, &towns, &townPairs.Bytes(),
                                     &blockPairs.Bytes()};
    std::string out;
    // These offsets count from the start of the file, while those in the prefecture and city
    // records count from the start of their section.
    std::int64_t offset = kPrefectureTableEnd;
    for (const std::string* s : sections) {
        PutLe32(out, offset);
        offset += static_cast<std::int64_t>(s->size());
    }
    // offset is now the end of the file. Summing in 64 bits keeps it from wrapping, so this one
    // test covers all the offsets written above.
    if (offset > INT32_MAX) Fail("the address dictionary outgrows its 32-bit offsets");
    out += prefTable;
    for (const std::string* s : sections) out += *s;
    WriteWhole(file, out);
}

std::vector<HyphenRecord> SampleHyphenRecords() {
    std::vector<HyphenRecord> out;
    for (const auto& run : qv::sampledata::HyphenRuns()) out.push_back({run.value, run.codeLength});
    return out;
}

// Writes the two files one after the other; if the second fails, the first has already been
// replaced.
void WriteSampleDictionaries(const std::filesystem::path& folder) {
    const auto records = SampleHyphenRecords();
    WriteHyphenTable(folder / "DBHYP", records);
    WriteAddressDictionary(folder / "dbmtad.dat", qv::sampledata::AddressSet());
}

}  // namespace qv::dictwriter
