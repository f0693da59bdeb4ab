// The run of the text import without its window: the data lines of the source file, their fields,
// one entry added or updated per line, the refused lines in the error file, the input histories.
//
// The whole run is one transaction of the address table: it lands whole or not at all. A line that
// the table refuses (a field check) leaves nothing and gets its result code; any other failure of
// the table or of the file ends the run and rolls every line of it back.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ios>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataexchange/textmodel/ImportAssignment.h"
#include "dataexchange/textmodel/ImportConvert.h"

namespace qv {

class THistoryData;

namespace table {
class Table;
}

// A line of the source file longer than kMaxImportLineBytes (line counts from 1); the file is
// refused whole, before more of it is read.
struct ImportLineTooLong : std::ios_base::failure {
    explicit ImportLineTooLong(std::size_t lineNo) : std::ios_base::failure("import line too long"), line(lineNo) {}
    std::size_t line;
};

// The lines of a source file, read whole in one go. A line ends at CR LF only, so a lone CR or LF
// stays inside its field, and a CR LF inside a quoted field (as the export writes a memo of several
// lines) stays there too; a file without any CR LF is read with LF as the line end. A quote that
// does not close before a separator leaves its line ending at the next line end, as a line without
// quotes does. Throws std::ios_base::failure when the file cannot be read: missing, unreadable or
// not a regular file (never waiting on a named pipe), and ImportLineTooLong at the first line
// longer than kMaxImportLineBytes: a file of one huge line is refused after its first megabytes.
class ImportLineReader {
public:
    explicit ImportLineReader(const std::filesystem::path& file);
    virtual ~ImportLineReader() = default;
    // The next line without its end; false at the end of the file.
    virtual bool Next(std::string& line);
    std::size_t LineCount() const { return lines_.size(); }
    // The file as read.
    std::string_view Bytes() const { return data_; }

protected:
    ImportLineReader() = default;

private:
    // The end of the line that begins at `from`: the position of its line end, or the file's size.
    std::size_t LineEnd(std::size_t from) const;

    std::unique_ptr<char[]> buffer_;
    std::string_view data_;  // the file, in buffer_
    std::string eol_ = "\r\n";
    std::vector<std::pair<std::size_t, std::size_t>> lines_;  // begin and end of each line
    std::size_t next_ = 0;
};

// Splits a data line at the commas outside double quotes. A field that begins with a double quote
// runs to its closing quote, a doubled quote inside standing for one; the enclosing pair is
// removed. nullopt when a quote never closes.
std::optional<std::vector<std::string>> SplitImportLine(std::string_view line);
// The same into fields, whose strings are reused; false when a quote never closes.
bool SplitImportLine(std::string_view line, std::vector<std::string>& fields);

// Result codes of one line.
enum : int {
    kImportDone = 0,
    kImportFieldCount = 1,
    kImportLimit = 9,
    kImportBadCode = 11,
    kImportCodeUsed = 12,
    kImportAddFailed = 19,
    kImportSame = 21,
    kImportNoMatch = 22,
    kImportBadCodeRecNo = 23,
    kImportCodeUsedRecNo = 24,
    kImportUpdateFailed = 29,
    kImportNotCp932 = 31,
    kImportNulByte = 32,
    kImportOther = 99,
};
// The reason the error file gives for a code (CP932).
std::string ImportResultReason(int code);

// The history lists the run teaches: department, post, honorific and keywords 6-8.
struct TImportHistories {
    THistoryData* Dptmnt = nullptr;
    THistoryData* Post = nullptr;
    THistoryData* Honor = nullptr;
    std::array<THistoryData*, 3> Keyword{};
};

struct TImportJob {
    const ImportAssignment* assign = nullptr;
    TImportContext ctx;
    int matchColumn = 0;                    // the matching column (update mode)
    std::filesystem::path errorFile;        // InError.txt in the data folder
    TImportHistories histories;
    int maxRecords = kMaxAdrsRecords;
    // Called when the book is full, before the run stops (the message).
    std::function<void()> onLimit;
    // Called after each line (the progress bar).
    std::function<void(int read)> onLine;
};

struct TImportOutcome {
    enum Status { Completed, Failed } status = Completed;
    int readCount = 0;
    int doneCount = 0;
    // The lines refused (each in the error file), by their result code.
    std::map<int, int> refused;
    // The values of the lines stored that were stored cut to their field's width.
    int cutValues = 0;
    // The values of the lines stored that were not stored at all, by why.
    TDroppedValues droppedValues;
    // Lists changed by the run whose file could not be written after the commit.
    std::vector<std::filesystem::path> unsavedHistories;
};

// Runs the import over the lines of reader (the skipped first line already taken) into adrs,
// which is open. Failed: nothing of the run is stored. Adding to an empty book, the book's indexes
// are built once after the last line rather than entry by entry (the rows and the codes refused
// come out the same).
TImportOutcome RunImport(ImportLineReader& reader, table::Table& adrs, const TImportJob& job);

// Returns 0, -1 (a character outside the allowed set) or -2 (another entry has the code).
int CheckCustomCode(table::Table& adrs, std::string_view code, std::optional<std::int32_t> recNo);

}  // namespace qv
