// Writers of the search library's dictionary files, for the sample data and for test fixtures:
// the hyphenation table DBHYP and its additions DBHYPADD, the masked-number list Dbzormsk and the
// address-code dictionary dbmtad.dat. Their layouts are described in searchlib/FORMAT.md and at
// the top of the library's readers.
//
// Every writer checks its whole input before it writes and throws DictionaryWriteError with a
// message naming the offending item; a file is written whole or not at all (temporary file and
// rename).
#pragma once

#include "tools/sampledata/AddressSet.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::dictwriter {

class DictionaryWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One record of DBHYP: for the five-digit value (the digits after the leading zero of a 10-digit
// number, or the first five digits of a 9-digit number and so below 10,000) the length of the area
// code, its leading zero included. The record holds up to the next record's value.
struct HyphenRecord {
    std::uint32_t value = 0;  // 0 to 99999
    int codeLength = 0;       // 0 to 15; 0 writes the number unhyphenated
};

// One record of DBHYPADD: numbers beginning with the prefix (after the leading zero of a 10-digit
// number) have an area code of codeLength digits from the effective date on.
struct HyphenAddition {
    std::string prefix;       // 0 to 5 digits; empty matches every number
    int codeLength = 0;       // 0 to 15
    int year = 0;             // 1997 to 2012: the year field holds year - 1997 in four bits
    int month = 0;
    int day = 0;
};

// Writes DBHYP. The records are written ascending by value; two records with one value are refused.
void WriteHyphenTable(const std::filesystem::path& file, std::span<const HyphenRecord> records);

// Writes DBHYPADD in the order given (the first matching record wins).
void WriteHyphenAdditions(const std::filesystem::path& file, std::span<const HyphenAddition> additions);

// Writes Dbzormsk in the order given. Each number is its bare digits: 9 or 10 of them, beginning
// with "0" (no other number can be masked).
void WriteMaskedNumbers(const std::filesystem::path& file, std::span<const std::string> numbers);

// Writes dbmtad.dat from a set of places (ascending prefecture numbers 1 to 47, city codes and
// town keys; prefectures left out have no cities). Texts must fit the dictionary's fields.
void WriteAddressDictionary(const std::filesystem::path& file,
                            const std::vector<qv::sampledata::SamplePrefecture>& places);

// The hyphenation table of the sample area codes.
std::vector<HyphenRecord> SampleHyphenRecords();

// Writes DBHYP and dbmtad.dat of the sample data into a folder.
void WriteSampleDictionaries(const std::filesystem::path& folder);

}  // namespace qv::dictwriter
