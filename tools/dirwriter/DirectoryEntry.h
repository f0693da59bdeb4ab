// One entry of the directory as the data writer takes it, and the limits the data format puts on
// entries. A generator fills DirectoryEntry values in memory (millions of them, no text file in
// between); the TSV reader fills them from a hand-made file. Every per-file writer reads the same
// entries, so the files agree with each other.
//
// Texts are CP932. The masters hold double-byte text only: the name, the address and the address
// detail may contain no single-byte character (the readers take single bytes as readings and
// separators). The reading is half-width: single bytes 0x20-0x7E and 0xA1-0xDF only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::dirwriter {

struct DirectoryEntry {
    std::string tel;        // "0", a digit 1-9, then 7 or 8 more digits (9 or 10 digits), no hyphens
    int telKind = 0;        // 0 line, 1 fax, 2 telephone and fax, 3 main number
    std::string areaCode;   // 11 characters: prefecture 01-47, city, town and block
    int corpForm = 0;       // legal-form code 0-15 (1-14 carry an affix)
    std::string pubMonth;   // month of first publication, YYYYMM
    std::string name;       // double-byte, 1 to kMaxNameChars characters
    std::string nameKana;   // half-width reading, at most kMaxReadingBytes bytes
    std::string address;    // the address after the prefecture name, double-byte
    std::string detail;     // house number and building, double-byte; empty when none
    std::vector<int> categories;  // business sub-categories (main x 1000 + sub, such as 13001) whose
                                  // folders list the entry; none: the data root only
};

// Limits of the format.
inline constexpr int kMaxEntriesPerNumber = 8;            // result slots of the telephone search
inline constexpr std::uint32_t kMinNineDigitValue = 1u << 24;  // a record's first byte must not be 0
inline constexpr std::size_t kMaxNameChars = 56;          // room for the affix in the result's name
inline constexpr std::size_t kMaxReadingBytes = 61;
inline constexpr std::size_t kMaxAddressBytes = 105;      // prefecture name and address together
inline constexpr std::size_t kMaxDetailBytes = 81;
inline constexpr std::uint32_t kMaxNameOrdinal = (1u << 23) - 1;  // telephone master: 23 bits
inline constexpr std::uint32_t kMaxDetailKey = (1u << 20) - 1;    // 20 bits
inline constexpr std::uint32_t kMaxAddressRow = (1u << 18) - 1;   // 18 bits
inline constexpr std::uint32_t kMaxMonthValue = (1u << 18) - 1;   // 18 bits: YYYYMM up to 262143

// A problem with the data, in words a person who made the data can act on.
class DirWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The field at fault and what is wrong with it.
struct EntryProblem {
    std::string field;  // "tel", "kind", "area", "form", "month", "name", "reading", "address", "detail",
                        // "category"
    std::string message;
};

// The first problem of one entry taken alone; nullopt when it is fine.
std::optional<EntryProblem> CheckEntry(const DirectoryEntry& entry);

// The stored value of a valid telephone number: its digits after the leading zero.
std::uint32_t TelValue(std::string_view tel);

}  // namespace qv::dirwriter
