// The text output of directory search results (SearchResultTextFile): the header and row lines,
// the choice of the output file, and the output of all hits that the search worker runs.
//
// A line holds the values of the items output, in the user's order, joined by ","; a value that
// holds ",", a double quote or a line break is written in double quotes with its quotes doubled,
// so that it stays one column; every other value is written byte for byte, but for bytes that are
// no CP932 character (a damaged directory record), each written as '?' so that the file stays
// Shift-JIS text and a stray lead byte cannot swallow the "," after it. The writers count the
// values that held such bytes, for their completion messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entry/DestFile.h"
#include "platform/LineFile.h"
#include "entry/OutputItems.h"
#include "search/SearchWorker.h"
#include "searchlib/include/ZelmotRecords.h"

class QWidget;

namespace qv {

class ISaveDialog;
class IniFile;

// The 15 values of a full record, by item table row; every text trimmed.
std::vector<std::string> ResultRecordValues(const TTelSearchResult& rec);
// The 15 values a result row gives alone (the items of the full record empty).
std::vector<std::string> ResultRowValues(const TAreaSearchRow& row);
// True when an item output needs the full record.
bool NeedsFullRecord(const TOutputItems& items);
// The captions of the items output, joined by ",".
std::string ResultHeaderLine(const TOutputItems& items);
// The values (by table row) of the items output, in order, joined by ","; replacedValues, when
// given, counts the values that held bytes written as '?'.
std::string ResultLine(const TOutputItems& items, const std::vector<std::string>& values,
                       std::int64_t* replacedValues = nullptr);
// One value as a column: quoted when it holds ",", a double quote or a line break.
std::string CsvColumn(std::string_view value);

// Fetches the full record of a row; false when it cannot (the row's own values are then written).
using ResultRecordFetch = std::function<bool(const TAreaSearchRow& row, TTelSearchResult& rec)>;
// The row's line: from its full record when an item output needs it and the fetch succeeds.
std::string ResultRowLine(const TOutputItems& items, const TAreaSearchRow& row, const ResultRecordFetch& fetch,
                          std::int64_t* replacedValues = nullptr);

// The fetch the worker uses: corp_search_tel_one with the row's number (trimmed, at most 14
// characters) in the telephone search's folders, the record's number rebuilt from its digits and
// hyphenated.
ResultRecordFetch LibraryRecordFetch(std::string telDataPath, std::string dicPath, std::string hyphenDicFolder);

// ---- the output file ----

// Asks where the output goes, starting from remembered (empty: none), which becomes the file
// chosen. dataFolder: the folder proposed when nothing usable is remembered (UserFileFolder).
// form: the owner of the questions; the save dialog opens 15 pixels inside its corner.
OutputFileChoice ChooseOutputFile(QWidget* form, std::filesystem::path& remembered,
                                  const std::filesystem::path& dataFolder, ISaveDialog& dialog);

// The form's output settings in its section of Quvarn215.ini ("CATEGORY SEARCH",
// "NAMEADRS SEARCH"): the items and the last output file.
TOutputItems ReadResultOutputItems(const IniFile& ini, std::string_view section);
void WriteResultOutputItems(IniFile& ini, std::string_view section, const TOutputItems& items);
std::filesystem::path ReadResultOutputFile(const IniFile& ini, std::string_view section);
void WriteResultOutputFile(IniFile& ini, std::string_view section, const std::filesystem::path& file);

// The header (when due) and the lines of rows into file; the number of row lines written, or -1
// when a write failed. replacedValues, when given, counts the values of the lines written that
// held bytes written as '?'.
std::int64_t WriteResultRows(TLineFile& file, bool header, const TOutputItems& items,
                             const std::vector<const TAreaSearchRow*>& rows, const ResultRecordFetch& fetch,
                             std::int64_t* replacedValues = nullptr);
// The completion message of an output: the lines written, and the values written as '?'.
std::string ResultOutputDoneText(std::int64_t lines, std::int64_t replacedValues);

// The output of the selected rows of the page shown, on the interface thread: the question, the
// file choice (from exportFile, which becomes the file chosen), the header when due and the rows'
// lines, and the message of the lines written. started runs once the user said yes, finished
// before the message (the form's status). The lines written, or -1 when the user cancelled or the file could not be written
// (a message names it; the file keeps its old state).
std::int64_t OutputSelectedRows(QWidget* form, const std::vector<const TAreaSearchRow*>& rows, const TOutputItems& items,
                                std::filesystem::path& exportFile, const std::filesystem::path& dataFolder,
                                ISaveDialog& dialog, const ResultRecordFetch& fetch,
                                const std::function<void()>& started,
                                const std::function<void(std::int64_t lines)>& finished);

// The output of all hits, run by the search worker: opened by Prepare, every hit of every area
// written, and the file put in place when the job ends (after a stop or a library error too, with
// the lines written so far). A file that cannot be opened or written ends the job with
// kOutputFileError, and a new or overwritten file then keeps its old state.
class TSearchResultFileOutput final : public TSearchOutput {
public:
    TSearchResultFileOutput(OutputFileChoice choice, TOutputItems items, ResultRecordFetch fetch);
    bool Open() override;
    bool Busy() const override { return file_.Busy(); }
    // Writes the hits, then puts the file in place.
    std::int32_t Run(TSearchOutputJob& job) override;
    void Close() override;
    // Run's two halves: every hit written (the library's result, or kOutputFileError), and the
    // file put in place after that result (kOutputFileError when a write or the rename failed).
    std::int32_t WriteHits(TSearchOutputJob& job);
    std::int32_t Finish(std::int32_t result);
    const std::filesystem::path& File() const { return choice_.file; }
    const TLineFile* Written() const override { return &file_; }

private:
    bool WriteRows(const std::vector<TAreaSearchRow>& rows, std::int32_t n, TSearchOutputJob& job);

    OutputFileChoice choice_;
    TOutputItems items_;
    ResultRecordFetch fetch_;
    bool headerDue_;
    TLineFile file_;
};

}  // namespace qv
