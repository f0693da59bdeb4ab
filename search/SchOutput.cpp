/*
 * Turns search results into CSV lines and writes them to a text file, either for selected rows on
 * the form or for every hit of a worker job. Both ways meet in WriteResultRows, which builds each
 * line from a vector of values indexed by item table row, fetching the full record only when an
 * output item needs it. The worker's object must be opened before Run, which pages through the
 * areas and then commits or abandons the file. The settings functions keep the item choice and the
 * last file between sessions.
 */
#include "search/SchOutput.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <QWidget>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "app/shared/FieldText.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/TelHyphen.h"
#include "platform/text/TrimBlanks.h"
#include "dictionaries/Zelmot17.h"

namespace qv {
using text::Sjis;

namespace {

// The item table's rows.
enum : int {
    // An item's Index selects a value by these numbers, so their order must match the table
    // SearchExportItems returns.
    kTel = 0, kMainTel, kFax, kPostal, kAdrsKana, kTdfkn, kAdrs1, kAdrs2, kCityCode,
    kCorpKana, kCorpName, kNameKana, kName, kCorpDiv, kPubDate, kItemCount
};

// The CorpForm value that marks a person; every other value is output as a company.
constexpr int kPrivatePerson = 99;

template <std::size_t N>
std::string Field(const char (&f)[N]) {
    // The length is bounded by the array, so a field filled to its last byte without a NUL is not
    // read beyond its end.
    return std::string(TrimBlanks(std::string_view(f, strnlen(f, N))));
}

// The number columns of a telephone kind: 0 and 3 the telephone, 1 the FAX, 2 both.
void TelValues(std::vector<std::string>& v, const std::string& tel, std::int32_t kind) {
    const std::string t = cp932::CutBytes(tel, 14);
    // Kind 1 leaves the telephone column empty and fills the FAX column, kind 2 fills both, and
    // kind 3 fills the telephone and adds the 代表 mark.
    v[kTel] = kind == 1 ? std::string() : t;
    v[kFax] = kind == 1 || kind == 2 ? t : std::string();
    v[kMainTel] = kind == 3 ? Sjis("代表") : std::string();
}

std::string PubDateText(const std::string& d) {
    // "202403" becomes "2024年03月". The size test matters because substr throws when its start lies
    // beyond the end of a shorter text.
    return d.substr(0, std::min<std::size_t>(4, d.size())) + Sjis("年") + (d.size() > 4 ? d.substr(4, 2) : "") +
           Sjis("月");
}

std::string PostalText(const std::string& p) {
    // "1234567" becomes "123-4567" and "12345" becomes "123-45"; a text of another length stays as
    // it is.
    if (p.size() == 5 || p.size() == 7) return p.substr(0, 3) + "-" + p.substr(3);
    return p;
}

}  // namespace

std::vector<std::string> ResultRecordValues(const TTelSearchResult& rec) {
    std::vector<std::string> v(kItemCount);
    TelValues(v, Field(rec.Tel), rec.TelKind);
    v[kPostal] = PostalText(Field(rec.Pos));
    v[kAdrsKana] = Field(rec.TdfknKana) + Field(rec.CityKana) + Field(rec.TownKana) + Field(rec.ChomeKana) +
                   Field(rec.DetailKana);
    v[kTdfkn] = Field(rec.Tdfkn);
    v[kAdrs1] = Field(rec.City);
    v[kAdrs2] = Field(rec.Town) + Field(rec.Chome) + Field(rec.AdrsDetail);
    v[kCityCode] = Field(rec.AdrsCode).substr(0, 5);
    // Only one pair of name columns is filled, the person's or the company's; the other pair stays
    // empty.
    const bool person = rec.CorpForm == kPrivatePerson;
    (person ? v[kNameKana] : v[kCorpKana]) = Field(rec.NameKana);
    (person ? v[kName] : v[kCorpName]) = Field(rec.Name);
    v[kCorpDiv] = Sjis(person ? "個人" : "会社");
    v[kPubDate] = PubDateText(Field(rec.PubDate));
    return v;
}

std::vector<std::string> ResultRowValues(const TAreaSearchRow& row) {
    std::vector<std::string> v(kItemCount);
    TelValues(v, Field(row.Tel), row.TelKind);
    std::string prefecture, rest;
    SplitPrefecture(Field(row.Address), prefecture, rest);
    v[kTdfkn] = prefecture;
    // No person or company decision is made from a row alone, so the name goes into both columns
    // and appears whichever of them the user outputs.
    v[kCorpName] = v[kName] = Field(row.Name);
    v[kPubDate] = PubDateText(Field(row.PubDate));
    return v;
}

// Items that are switched off or whose index lies outside the table do not count, so they cause no
// fetch.
bool NeedsFullRecord(const TOutputItems& items) {
    const auto& table = SearchExportItems();
    return std::any_of(items.begin(), items.end(), [&](const TOutputItem& i) {
        return i.Output && i.Index >= 0 && static_cast<std::size_t>(i.Index) < table.size() &&
               table[static_cast<std::size_t>(i.Index)].Detail == "1";
    });
}

// The value a"b becomes "a""b" inside its quotes. Scanning single bytes is enough, because no
// second byte of a CP932 character has the value of a comma, a double quote or a line break.
std::string CsvColumn(std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string ResultHeaderLine(const TOutputItems& items) {
    const auto& table = SearchExportItems();
    std::vector<std::string> captions(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) captions[i] = table[i].Caption;
    // The captions go through the same function as the rows, so header and data columns keep the
    // same order and quoting.
    return ResultLine(items, captions);
}

std::string ResultLine(const TOutputItems& items, const std::vector<std::string>& values,
                       std::int64_t* replacedValues) {
    std::string line;
    bool first = true;
    for (const TOutputItem& item : items) {
        if (!item.Output) continue;
        // The comma is written before the index is checked, so an item without a value still
        // leaves an empty column and the later columns do not shift.
        if (!first) line += ',';
        first = false;
        if (item.Index < 0 || static_cast<std::size_t>(item.Index) >= values.size()) continue;
        const std::string& value = values[static_cast<std::size_t>(item.Index)];
        if (cp932::IsValid(value)) {
            line += CsvColumn(value);
            continue;
        }
        // The replacement works on a copy, as the caller's values are const. The count goes up
        // once per value, however many bytes were replaced in it.
        std::string written = value;
        cp932::ReplaceInvalid(written);
        if (replacedValues) ++*replacedValues;
        line += CsvColumn(written);
    }
    return line;
}

// A missing fetch function, items that need no full record, and a failed fetch all lead to the
// row's own values, so a row is not lost when its record cannot be read.
std::string ResultRowLine(const TOutputItems& items, const TAreaSearchRow& row, const ResultRecordFetch& fetch,
                          std::int64_t* replacedValues) {
    if (fetch && NeedsFullRecord(items)) {
        TTelSearchResult rec{};
        if (fetch(row, rec)) return ResultLine(items, ResultRecordValues(rec), replacedValues);
    }
    return ResultLine(items, ResultRowValues(row), replacedValues);
}

ResultRecordFetch LibraryRecordFetch(std::string telDataPath, std::string dicPath, std::string hyphenDicFolder) {
    // The closure owns its copies of the three paths, so it can be called after the arguments are
    // gone.
    return [data = std::string(TrimBlanks(telDataPath)), dic = std::string(TrimBlanks(dicPath)),
            hyphen = std::move(hyphenDicFolder)](const TAreaSearchRow& row, TTelSearchResult& rec) {
        // The request starts zeroed and each copy stops one byte short of its field, which leaves
        // a NUL at the end even when a text is cut.
        TTelSearchRequest req{};
        const std::string tel = std::string(TrimBlanks(cp932::CutBytes(Field(row.Tel), 14)));
        std::memcpy(req.Tel, tel.data(), std::min(tel.size(), sizeof req.Tel - 1));
        req.AddAffix = 1;
        std::memcpy(req.DataPath, data.data(), std::min(data.size(), sizeof req.DataPath - 1));
        std::memcpy(req.DicPath, dic.data(), std::min(dic.size(), sizeof req.DicPath - 1));
        if (CorpSearchTelOne(req, rec, row.Index) != zelmot::kOk) return false;
        std::string t = ExtractNumChars(Field(rec.Tel), kNumDigits);
        GetTelHyphen(t, hyphen);
        // The whole field is cleared first, or the tail of a longer old number would remain behind
        // a shorter new one.
        std::memset(rec.Tel, 0, sizeof rec.Tel);
        std::memcpy(rec.Tel, t.data(), std::min(t.size(), sizeof rec.Tel - 1));
        return true;
    };
}

OutputFileChoice ChooseOutputFile(QWidget* form, std::filesystem::path& remembered,
                                  const std::filesystem::path& dataFolder, ISaveDialog& dialog) {
    static const DestinationType type{{{QString::fromUtf8("テキストファイル (*.txt)"), "*.txt"},
                                       {QString::fromUtf8("CSVファイル (*.csv)"), "*.csv"},
                                       {QString::fromUtf8("すべてのファイル (*.*)"), "*.*"}},
                                      {".txt", ".csv", ".txt"},
                                      false,
                                      QString::fromUtf8("検索結果"),
                                      false};
    return ChooseDestinationFile(form, remembered, dataFolder, dialog, type);
}

TOutputItems ReadResultOutputItems(const IniFile& ini, std::string_view section) {
    return ReadOutputItems(ini.ReadString(section, "ExportItemIndex", ""), ini.ReadString(section, "ExportItemExport", ""),
                           SearchExportNumbers());
}

void WriteResultOutputItems(IniFile& ini, std::string_view section, const TOutputItems& items) {
    // The two lists describe the same items side by side, so they must be written together and
    // read back as a pair.
    ini.WriteString(section, "ExportItemIndex", OutputItemIndexList(items));
    ini.WriteString(section, "ExportItemExport", OutputItemFlagList(items));
}

std::filesystem::path ReadResultOutputFile(const IniFile& ini, std::string_view section) {
    const std::string stored = ini.ReadString(section, "ExportFile", "");
    const auto utf8 = cp932::ToUtf8(std::string(TrimBlanks(stored)));
    // The setting is held in CP932; a text that cannot be converted gives an empty path, which
    // counts as no remembered file.
    return utf8 ? std::filesystem::path(*utf8) : std::filesystem::path();
}

// A path with a character the settings file cannot hold is not remembered.
void WriteResultOutputFile(IniFile& ini, std::string_view section, const std::filesystem::path& file) {
    const auto sjis = cp932::FromUtf8(file.string());
    if (sjis) ini.WriteString(section, "ExportFile", *sjis);
}

std::int64_t WriteResultRows(TLineFile& file, bool header, const TOutputItems& items,
                             const std::vector<const TAreaSearchRow*>& rows, const ResultRecordFetch& fetch,
                             std::int64_t* replacedValues) {
    if (header && !file.WriteLine(ResultHeaderLine(items))) return -1;
    std::int64_t lines = 0;
    for (const TAreaSearchRow* row : rows) {
        // The count is kept per line and added to the caller's total only after the line is
        // written, so skipped or failed lines add nothing.
        std::int64_t replaced = 0;
        const std::string line = ResultRowLine(items, *row, fetch, &replaced);
        // The line is empty when no item is output, or when the single output item has an empty
        // value. Such a row is neither written nor counted.
        if (line.empty()) continue;
        if (!file.WriteLine(line)) return -1;
        ++lines;
        if (replacedValues) *replacedValues += replaced;
    }
    return lines;
}

std::string ResultOutputDoneText(std::int64_t lines, std::int64_t replacedValues) {
    return std::to_string(lines) + Sjis(" 件のデータを出力しました  ") + ReplacedValuesLine(replacedValues);
}

std::int64_t OutputSelectedRows(QWidget* form, const std::vector<const TAreaSearchRow*>& rows, const TOutputItems& items,
                                std::filesystem::path& exportFile, const std::filesystem::path& dataFolder,
                                ISaveDialog& dialog, const ResultRecordFetch& fetch,
                                const std::function<void()>& started,
                                const std::function<void(std::int64_t lines)>& finished) {
    if (rows.empty()) return -1;
    if (ShowMsgBoxPos(form,
                      std::to_string(rows.size()) + Sjis(" 件のデータを  \r\nCSV形式でテキストファイルに出力します  \r\n"
                                                         "よろしいですか？  "),
                      "", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return -1;
    // From here a cancelled file choice or a failed write returns -1 without calling finished, so
    // the caller must end its started state from the return value too.
    if (started) started();
    const OutputFileChoice choice = ChooseOutputFile(form, exportFile, dataFolder, dialog);
    if (choice.kind == OutputFileChoice::Cancelled) return -1;
    TLineFile file;
    std::int64_t lines = -1;
    std::int64_t replaced = 0;
    // lines stays -1 when the file cannot be opened, so one branch below handles a failed open,
    // write and commit alike.
    if (file.Open(choice.file, choice.Mode())) {
        lines = WriteResultRows(file, choice.Header(), items, rows, fetch, &replaced);
        if (lines < 0 || !file.Commit()) lines = -1;
    }
    if (lines < 0) {
        file.Abandon();
        ShowOutputFailed(form, choice.file, file);
        return -1;
    }
    // Both finished and the message come only after the commit, when the file is in place.
    if (finished) finished(lines);
    ShowMsgBoxPos(form, ResultOutputDoneText(lines, replaced), "", MB_OK | MB_ICONINFORMATION);
    return lines;
}

// headerDue_ reads the member choice_, not the moved-from parameter, so choice_ must stay declared
// before it in the class.
TSearchResultFileOutput::TSearchResultFileOutput(OutputFileChoice choice, TOutputItems items, ResultRecordFetch fetch)
    : choice_(std::move(choice)), items_(std::move(items)), fetch_(std::move(fetch)), headerDue_(choice_.Header()) {}

bool TSearchResultFileOutput::Open() {
    // The header becomes due again with each opening, so an object used for a second output does
    // not lose it.
    headerDue_ = choice_.Header();
    return file_.Open(choice_.file, choice_.Mode());
}

void TSearchResultFileOutput::Close() {
    // A file still open at this point was not completed by Finish, and is dropped instead of being
    // put in place.
    if (file_.IsOpen()) file_.Abandon();
}

// The header goes before the first page that has rows.
bool TSearchResultFileOutput::WriteRows(const std::vector<TAreaSearchRow>& rows, std::int32_t n,
                                        TSearchOutputJob& job) {
    // An empty page succeeds without touching headerDue_, so the header still waits for the first
    // page with rows.
    if (n <= 0) return true;
    std::vector<const TAreaSearchRow*> page(static_cast<std::size_t>(n));
    // The pointers refer to the caller's page buffer and are used only before this call returns,
    // as the next page overwrites the buffer.
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = &rows[i];
    std::int64_t replaced = 0;
    const std::int64_t written = WriteResultRows(file_, headerDue_, items_, page, fetch_, &replaced);
    // The job's totals change only after the whole page is written; a page that fails halfway adds
    // nothing to them.
    if (written < 0) return false;
    headerDue_ = false;
    job.linesWritten += static_cast<std::int32_t>(written);
    job.replacedValues += static_cast<std::int32_t>(replaced);
    return true;
}

std::int32_t TSearchResultFileOutput::Run(TSearchOutputJob& job) { return Finish(WriteHits(job)); }

// The outer loop goes through the areas and the inner one through the pages of an area, with one
// cursor carried from page to page. An area without hits does not end the job, but a stop, a
// library error or a failed write does. The file stays open afterwards, so Finish must follow.
std::int32_t TSearchResultFileOutput::WriteHits(TSearchOutputJob& job) {
    // This is also the answer when there are no requests, as the loop then does not run.
    std::int32_t result = zelmot::kNotFound;
    // One buffer sized from the first request serves all areas, so no later request may have a
    // larger MaxCount. The minimum of 1 keeps a zero or negative MaxCount from giving an empty
    // buffer.
    const std::int32_t pageSize =
        job.requests.empty() ? 0 : std::max<std::int32_t>(job.requests.front().MaxCount, 1);
    std::vector<TAreaSearchRow> rows(static_cast<std::size_t>(pageSize));
    auto newCursor = [] {
        TAreaSearchCursor c{};
        c.FirstPage = -1;
        c.AreaEnded = -1;
        return c;
    };
    bool written = true;
    for (std::size_t area = 0; written && area < job.requests.size();) {
        TAreaSearchRequest& request = job.requests[area];
        request.SearchMode = 0;
        // The first area starts from the new-search cursor, every later one from a zero cursor,
        // as the page search does.
        TAreaSearchCursor cursor = area == 0 ? newCursor() : TAreaSearchCursor{};
        for (;;) {
            std::int32_t n = 0;
            result = CorpSearchArea(request, rows.data(), n, cursor, kSearchProgressInterval, job.progress);
            // The stop flag overrides whatever the library answered, so a page that completed just
            // as the user stopped still ends the job.
            if (job.stop) result = zelmot::kStopped;
            // The reported number is held within the buffer before it is used to index rows.
            n = std::clamp(n, 0, pageSize);
            job.foundCount += n;
            if (result == zelmot::kOk) {
                written = WriteRows(rows, n, job);
                if (!written || cursor.AreaEnded != 0) break;
                // Mode 0 asks for the first page of an area, mode 1 for the pages after it with
                // the same cursor.
                request.SearchMode = 1;
            } else {
                // Rows delivered with a stop are still written; with any other result but kOk they
                // are counted in foundCount and not written.
                if (result == zelmot::kStopped) written = WriteRows(rows, n, job);
                break;
            }
        }
        if (!written) break;
        if (result != zelmot::kOk && result != zelmot::kNotFound) break;
        ++area;
    }
    if (!written) return kOutputFileError;
    // The result is that of the last area searched. With 30 hits in the first area and none in the
    // second it would be kNotFound, so earlier hits turn it into kOk.
    if (result == zelmot::kNotFound && job.foundCount > 0) result = zelmot::kOk;
    return result;
}

// The job ends here, whatever the library answered: the lines written so far stay in the file.
std::int32_t TSearchResultFileOutput::Finish(std::int32_t result) {
    // After a write error the commit is not tried, so an incomplete file does not replace the old
    // one.
    if (result == kOutputFileError || !file_.Commit()) {
        file_.Abandon();
        return kOutputFileError;
    }
    return result;
}

}  // namespace qv
