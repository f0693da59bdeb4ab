// Sample address books: a book of generated entries with plausible Japanese companies and people,
// addresses from the sample places (so postal codes, address codes, positions and telephone area
// codes agree with the sample dictionaries), groups, keywords, notes and some protected fields
// enciphered as the program stores them. The same seed gives the same entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/books/DBInfo.h"
#include "platform/table/Table.h"

namespace qv::samplebook {

struct SampleBookOptions {
    int count = 1000;                      // entries, 0 to 100,000
    std::uint32_t seed = 1;
    std::string tablePassword = kBuiltInTablePassword;
    std::string protectKey;                // empty: the program's protect key setting
    bool myNumbers = true;                 // false: no entry holds a My Number (the same entries else)
};

// Makes one entry after another into an open Adrs.DB (Append, fields, Post).
class SampleEntries {
public:
    SampleEntries(std::uint32_t seed, std::string protectKey, bool myNumbers = true);
    void AppendNext(table::Table& adrs);

private:
    std::uint32_t Pick(std::uint32_t n) { return rng_() % n; }
    bool Chance(int percent) { return Pick(100) < static_cast<std::uint32_t>(percent); }
    std::string Digits(int n);
    std::string NumberWithCheckDigit(int kind);
    void FieldNumbers(const table::Table& adrs);

    std::mt19937 rng_;
    std::string key_;
    bool myNumbers_;
    int serial_ = 0;
    std::vector<int> fields_;  // field numbers, looked up once
    const table::Table* numbered_ = nullptr;
};

// Writes folder/Adrs.DB (the folder is made when missing) with options.count entries: created
// without its secondary indexes, filled in one transaction, then indexed. Refused with TableError
// AlreadyExists when the book has a table already; std::invalid_argument for a count out of range.
void WriteSampleBook(const std::filesystem::path& folder, const SampleBookOptions& options);

}  // namespace qv::samplebook
