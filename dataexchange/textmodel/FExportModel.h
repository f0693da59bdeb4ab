// The rules of the text export ("テキストファイルの出力") apart from its window: the 81 export items
// and their values, the chosen item rows (output columns and the items joined to them), the
// options, the header and record lines of the AddressTextFile, and the settings of FILE EXPORT.
//
// A line's columns are joined by ","; with quoting every column is put in double quotes. A value
// that holds "," or a double quote is always written in double quotes with its quotes doubled, so
// that the text import reads it back whole; every other value is written as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/Table.h"

namespace qv {

class IniFile;

inline constexpr int kExportItemCount = 81;
inline constexpr int kMaxExportRows = 150;

// Items holding protected data: written only into the enciphered export.
bool IsProtectedExportItem(int item);

// The captions of the 81 items (CP932), with the user's keyword (54-61) and protected-memo (63-72)
// names.
std::vector<std::string> FileExportCaptions(const std::array<std::string, 8>& keywordNames,
                                            const std::array<std::string, 10>& protectMemoNames);

struct TExportItemRow {
    int Position = 0;  // the output column (1..n) of an item's first row; 0 for a joined row
    int Item = 0;      // 0-80
};

// The chosen rows ("出力する項目"). Row indexes are those of the list, whose row after the last
// chosen one is the blank append row. Every edit keeps the first row an output item and the
// positions running 1, 2, 3 ...
class TExportItemRows {
public:
    const std::vector<TExportItemRow>& Rows() const { return rows_; }
    int Count() const { return static_cast<int>(rows_.size()); }
    bool Full() const { return Count() >= kMaxExportRows; }

    // An output item inserted at row (at the end from the blank row); the row after it.
    int Set(int row, int item);
    // A row joined after row (from the blank row: at the end); the row below the cursor.
    int Join(int row, int item);
    // Every item in order, each its own column.
    void SetAll();
    // Removes row (the blank row: the last chosen row); a joined row after a removed output item
    // becomes an output item. The row removed, or -1 when there was none.
    int Delete(int row);
    void Clear() { rows_.clear(); }
    // Moves; the row the cursor follows to.
    int Up(int row);
    int Down(int row);
    bool CanUp(int row) const;
    bool CanDown(int row) const;
    void Renumber();

    // Columns as stored ("Layout1" ...): each the column's own item then its joined items.
    std::vector<std::vector<int>> Columns() const;
    // From stored columns; reading stops at the first empty one, and items outside 0-80 or
    // texts that are not numbers end it too.
    void SetColumns(const std::vector<std::string>& layouts);
    bool HasProtected() const;

private:
    std::vector<TExportItemRow> rows_;
};

struct TExportOptions {
    bool outHeader = true;
    bool bindDblQuote = false;
    bool editHyphen = true;
    bool editTel = true, editFax = true, editPos = true, editPortable1 = true, editPortable2 = true;
};

// What the values need besides the entry.
struct TExportContext {
    std::array<std::string, 11> groupNames;  // CP932; 0 unused
    std::map<std::int32_t, std::string> senderTitles;  // by sender RecNo
    std::string protectKey;
    std::string hyphenDicFolder;  // empty: the hyphenation's own
};

// The fields of the address table the chosen items read, and the line of one entry from a bulk
// read of them. A protected value that cannot be deciphered ends with SilentAbort.
class TExportLineBuilder {
public:
    TExportLineBuilder(const table::Table& adrs, const TExportItemRows& rows, const TExportOptions& options,
                       const TExportContext& context);
    // The table fields to read, in the order Line expects them; the first is RecNo.
    const std::vector<int>& Fields() const { return fields_; }
    // The line; replacedValues, when given, counts the columns that held a character the file
    // cannot hold (written as '?').
    std::string Line(const table::Table::ColumnRow& row, std::int64_t* replacedValues = nullptr) const;
    // One item's value (CP932) from the row.
    std::string ItemValue(int item, const table::Table::ColumnRow& row) const;

private:
    // The value; replaced is set when a character of it became '?'.
    std::string Value(int item, const table::Table::ColumnRow& row, bool& replaced) const;
    struct Source {
        int kind;
        int column;   // in Fields()
        int column2;  // a second field (連名主: the name fields start here)
        int option;   // hyphen option
    };
    // The value by the item's kind.
    std::string SourceValue(const Source& s, const table::Table::ColumnRow& row, bool& replaced) const;
    std::vector<int> fields_;
    std::array<Source, kExportItemCount> sources_{};
    std::vector<std::vector<int>> columns_;
    TExportOptions options_;
    const TExportContext& context_;
};

// The header line: each column's captions, blanks removed, joined by "＋"; never quoted.
std::string ExportHeaderLine(const TExportItemRows& rows, const std::vector<std::string>& captions);
// A column as written: quoted when the options ask or when its value holds "," or a double quote.
std::string ExportColumn(std::string_view value, bool quote);

// The settings of the section FILE EXPORT.
struct TFileExportSettings {
    TExportItemRows rows;
    int dataSelect = 0;
    int beginPos = 0, endPos = 0;
    int outputType = 0;  // 0 enciphered, 1 normal
    TExportOptions options;
    std::string encryptFile, normalFile;  // CP932 as stored
};
inline constexpr const char* kFileExportSection = "FILE EXPORT";
TFileExportSettings ReadFileExportSettings(const IniFile& ini);
void WriteFileExportSettings(IniFile& ini, const TFileExportSettings& s);

}  // namespace qv

namespace qv {

// The writing of an export: the header when the options ask (also before appended records), then
// the line of each entry of recNos in that order; an entry no longer in the table is skipped. The
// fields are read in one pass over the table. Any failure leaves the file as it was (a new file
// gone, an overwritten one unchanged, an appended one cut back).
struct TExportWriteResult {
    enum Status { Written, FileError, Undecipherable } status = Written;
    int lines = 0;             // record lines written
    std::int64_t replacedValues = 0;  // values that held a character the file cannot hold
    std::int32_t recNo = 0;    // Undecipherable: the entry whose protected value did not decipher
};
// Where an export's lines go, each ended by CR LF, then kept whole (Commit) or dropped (Abandon): a
// line file the user chose, or the private text of the enciphered type.
class TExportLines {
public:
    virtual ~TExportLines() = default;
    virtual bool WriteLine(std::string_view line) = 0;
    virtual bool Commit() = 0;
    virtual void Abandon() = 0;
};
TExportWriteResult WriteAddressTextFile(TExportLines& out, table::Table& adrs, const std::vector<std::int32_t>& recNos,
                                        const TExportItemRows& rows, const TExportOptions& options,
                                        const TExportContext& context, const std::vector<std::string>& captions);
// The same into a line file.
class TLineFile;
TExportWriteResult WriteAddressTextFile(TLineFile& file, table::Table& adrs, const std::vector<std::int32_t>& recNos,
                                        const TExportItemRows& rows, const TExportOptions& options,
                                        const TExportContext& context, const std::vector<std::string>& captions);

}  // namespace qv
