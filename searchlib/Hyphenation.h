// Telephone hyphenation: a number of bare digits written as area code, local exchange and
// subscriber number ("03-1234-5678").
//
// File `DBHYP` (dictionary folder): 3-byte records, ascending by value, no header.
//   byte 0: bits 7-4 L, the length of the area code in digits (its leading zero included);
//           bits 3-0 digit 1
//   byte 1: digits 2 and 3 (high, low nibble)    byte 2: digits 4 and 5
// The value is the five BCD digits read as a decimal number: for a 10-digit number the five digits
// after its leading zero; for a 9-digit number its first five (so below 10,000). A record holds
// for its value and every value up to the next record.
//
// File `DBHYPADD` (dictionary folder, optional): 5-byte records in no particular order.
//   byte 0: bits 7-4 L; bits 3-0 prefix digit 1
//   byte 1: prefix digits 2 and 3    byte 2: prefix digits 4 and 5
//   byte 3: bits 7-4 effective year minus 1997; bits 3-0 effective month 1-12
//   byte 4: effective day of month 1-31
// A prefix digit 15 ends the prefix (which may be empty and then matches every number). The first
// record in file order whose prefix begins the number and whose date has come wins over DBHYP.
//
// Service numbers have fixed forms without a table: 11 digits 0800-1234567 or 090-1234-5678;
// 10 digits 0120-123456, 0990-1-23456, 0180-12-3456 and 0570-12-3456.
//
// Every call opens and closes the files itself and keeps its state in locals, so hyphenations may
// run side by side; THyphenTable shares what it read through a cache with a lock of its own.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmot {

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const CivilDate&) const = default;
};

// Today's date in coordinated universal time.
CivilDate CurrentUtcDate();

// The date in coordinated universal time of a time in seconds since 1970-01-01 00:00 UTC, without
// the C library's time-zone lock (gmtime_r takes it on every call).
CivilDate UtcDateOf(std::int64_t seconds);

// Where the completion of results takes today's date from; tests pass a fixed one.
using DateSource = CivilDate (*)();

enum HyphenCode : int {
    kHyphenated = 0,       // the output holds the number in its groups
    kNotHyphenated = 1,    // the output is empty
    kTableMissing = 6,     // DBHYP does not exist
    kTableUnreadable = 51, // DBHYP cannot be opened or read
    kTableCut = 52,        // DBHYP ends inside a record that the lookup reached
};

inline constexpr std::size_t kHyphenOutputSize = 14;

// Hyphenates the number (its first 14 characters without "-", see NumberCharacters) into output,
// kHyphenOutputSize bytes, zero-terminated and zero-filled. Any code but kHyphenated leaves the
// output empty. A number of 5 or 6 digits is taken as the beginning of a number and comes out as
// its area code and exchange ("03-1234").
int HyphenateTel(std::string_view number, char* output, const std::string& dbhypPath,
                 const std::string& dbhypaddPath, CivilDate date);

// Where the hyphenation finds DBHYP's answer for a sought five-digit value: the area-code length
// of the record with that value, else of the last record below it (0 when none is), else of the
// last record. Gives kHyphenated with len, or kTableMissing, kTableUnreadable or kTableCut.
class THyphenLookup {
public:
    virtual ~THyphenLookup() = default;
    virtual int Length(std::int64_t sought, int& len) = 0;
};

// DBHYP read whole on its first lookup and searched by binary search, for a caller that
// hyphenates more than once. It answers as the record-by-record scan does, kTableCut included
// when the search runs into a record cut short by the end of the file; a table out of order is
// scanned as the file would be. The table read is kept between calls while the file stays the
// same (FileCache.h), so a warm lookup costs one stat.
class THyphenTable final : public THyphenLookup {
public:
    explicit THyphenTable(std::string dbhypPath) : path_(std::move(dbhypPath)) {}
    int Length(std::int64_t sought, int& len) override;

    struct Table {
        std::vector<std::int32_t> values;
        std::vector<std::uint8_t> lengths;
        bool cutTail = false;  // the file ends inside a record
        bool ascending = true;
    };

private:
    void Load();

    std::string path_;
    bool loaded_ = false;
    int status_ = kHyphenated;  // of reading the file
    std::shared_ptr<const Table> table_;
};

// HyphenateTel with DBHYP reached through table; the path overload above reads the file record by
// record on every call.
int HyphenateTel(std::string_view number, char* output, THyphenLookup& table, const std::string& dbhypaddPath,
                 CivilDate date);

}  // namespace zelmot
