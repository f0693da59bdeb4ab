// What a table is made of: its fields and its indexes, as the program declares them when it creates
// a table and as the table layer reads them back from the file when it opens one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::table {

enum class FieldType : std::uint8_t {
    Text,      // CP932 text of at most Width bytes
    Memo,      // CP932 text of any length (Width is kept as declared; it limits nothing)
    Integer,   // 32-bit signed
    AutoInc,   // 32-bit signed, given by the table when a row is appended; read-only
    Boolean,
    Float,     // 64-bit floating point
    DateTime,  // days since 30 December 1899, the fraction being the time of day; may be empty
};

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Text;
    int width = 0;          // bytes, for Text (1-255) and Memo; 0 for the other types
    bool required = false;  // a row cannot be posted while the field is empty
};

enum IndexOption : unsigned {
    ixPrimary = 1,          // the one primary index: a single Integer or AutoInc field, unique
    ixUnique = 2,
    ixCaseInsensitive = 4,  // text fields compare with a-z folded to A-Z
};

struct IndexDef {
    std::string name;                 // empty for the primary index
    std::vector<std::string> fields;  // in key order
    unsigned options = 0;
};

struct TableDef {
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;  // the primary index first

    // Adding in declaration order, as the definitions are written down.
    TableDef& Field(std::string name, FieldType type, int width = 0, bool required = false);
    // fields: names separated by ';', as in "JisCode;Adrs2;Adrs3".
    TableDef& Index(std::string name, std::string_view fields, unsigned options = 0);

    // Position of a field (names compare case-insensitively), or -1.
    int FieldIndex(std::string_view name) const;
    // The primary index, or nullptr.
    const IndexDef* Primary() const;
    // A secondary index by name (case-insensitive); nullptr for an unknown name.
    const IndexDef* FindIndex(std::string_view name) const;
};

// Splits "A;B;C" into its names; blanks around names are dropped.
std::vector<std::string> SplitFieldList(std::string_view fields);

// Throws TableError(InvalidDefinition) unless the definition can be stored: names of letters,
// digits and '_' starting with a letter, unique without regard to case; text widths 1-255; exactly
// one primary index on one Integer or AutoInc field, listed first; at most one AutoInc field, the
// primary one; secondary indexes named, unique, on existing fields other than memos.
void ValidateDefinition(const TableDef& def);

bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace qv::table
