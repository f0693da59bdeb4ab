/*
 * Reads a CP932 text file, cuts it into lines and comma separated fields, and adds or updates one
 * address book entry per line. ImportLineReader loads the whole file and finds the line bounds at
 * once; Runner then takes line by line, puts the item values together and calls AddEntry or
 * UpdateEntry. All lines share one transaction: a refused line goes to the error file and the run
 * continues, while a RunAbort or other escaping exception rolls everything back. The history lists
 * change in memory during the run and are saved only after the commit.
 */
#include "ImportRun.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <ios>
#include <set>

#include "AppSubText.h"
#include "Cp932.h"
#include "FileOpen.h"
#include "EntrySaving.h"
#include "HisInfo.h"
#include "SjisLiteral.h"
#include "Table.h"
#include "TrimBlanks.h"

namespace qv {

namespace fs = std::filesystem;
using text::Sjis;

// ---- the lines ----

ImportLineReader::ImportLineReader(const fs::path& file) {
    int fd = -1;
    if (OpenRegularForReading(file, fd) != ReadOpen::Opened) throw std::ios_base::failure(file.string());
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) data_.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (ok) {
        // The buffer also has to grow when the file kept its size: a read of zero bytes returns 0
        // just as the end of the file does, so room is needed to tell the two apart.
        if (got == data_.size()) data_.resize(got + 65536);  // the file grew meanwhile
        const ssize_t n = ::read(fd, data_.data() + got, data_.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok) throw std::ios_base::failure(file.string());
    data_.resize(got);
    // LF counts as the line end only when the file has no CRLF at all. In a file with a CRLF, a
    // lone LF is ordinary text.
    if (data_.find("\r\n") == std::string::npos) eol_ = "\n";
    // Each line is kept as a begin and end offset without its line end. A line end at the very end
    // of the file opens no further empty line, but an empty line in the middle is kept as one.
    for (std::size_t p = 0; p < data_.size();) {
        const std::size_t e = LineEnd(p);
        lines_.emplace_back(p, e);
        p = e + eol_.size();
    }
}

// Finds the end of the line starting at from, or the size of the data when no line end follows. A
// quoted field may hold line ends: a,"b(CRLF)c",d is one line. In "b(CRLF)c"d the text after the
// closing quote shows a stray quote, and the line ends at the first CRLF.
std::size_t ImportLineReader::LineEnd(std::size_t from) const {
    const std::size_t size = data_.size();
    // The characters as SplitImportLine walks them; a line end is never part of one.
    auto charLength = [&](std::size_t i) {
        const std::size_t n = cp932::CharLength(data_, i);
        // A lead byte just before CR or LF counts as a single byte. Taken as a pair, it would
        // swallow the line end and join two lines.
        return n == 2 && (data_[i + 1] == '\r' || data_[i + 1] == '\n') ? 1 : n;
    };
    auto plainEnd = [&](std::size_t i) {
        const std::size_t e = data_.find(eol_, i);
        return e == std::string::npos ? size : e;
    };
    bool fieldStart = true;
    for (std::size_t i = from; i < size;) {
        if (EolAt(i)) return i;
        const char c = data_[i];
        if (fieldStart && c == '"') {
            // A quoted field runs to its closing quote, "" standing for one.
            bool spansLines = false;
            std::size_t j = i + 1;
            for (;;) {
                // Without this fallback, one unclosed quote would draw the rest of the file into a
                // single line.
                if (j >= size) return plainEnd(i);  // never closes
                if (data_[j] == '"') {
                    if (j + 1 < size && data_[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                if (EolAt(j)) spansLines = true;
                j += charLength(j);
            }
            // A line end inside the quotes belongs to the field only when the quotes close the
            // field where a field ends; otherwise the quote was a stray one.
            if (spansLines && j < size && data_[j] != ',' && !EolAt(j)) return plainEnd(i);
            i = j;
            fieldStart = false;
            continue;
        }
        fieldStart = c == ',';
        i += charLength(i);
    }
    return size;
}

// Copies out the next line found by the constructor. At the end it returns false and leaves line
// as it was.
bool ImportLineReader::Next(std::string& line) {
    if (next_ >= lines_.size()) return false;
    const auto [begin, end] = lines_[next_++];
    line.assign(data_, begin, end - begin);
    return true;
}

// Gives at least one field, since an empty line is one empty field, and "a," gives two. A quote
// counts only at the start of a field: "a""b",c gives a"b and c, and text after a closing quote is
// joined on, so "a"b gives ab. A quote that never closes gives nullopt, which Runner::Line reports
// as a wrong field count.
std::optional<std::vector<std::string>> SplitImportLine(std::string_view line) {
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    bool fieldStart = true;
    while (i < line.size()) {
        const char c = line[i];
        if (fieldStart && c == '"') {
            // A quoted field: to the closing quote, "" standing for one quote.
            ++i;
            for (;;) {
                if (i >= line.size()) return std::nullopt;
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        fields.back() += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // Whole characters are copied, so the second byte of a double-byte character is
                // never compared with a quote or comma.
                const std::size_t n = cp932::CharLength(line, i);
                fields.back().append(line.substr(i, n));
                i += n;
            }
            fieldStart = false;
            continue;
        }
        if (c == ',') {
            fields.emplace_back();
            fieldStart = true;
            ++i;
            continue;
        }
        const std::size_t n = cp932::CharLength(line, i);
        fields.back().append(line.substr(i, n));
        i += n;
        fieldStart = false;
    }
    return fields;
}

// The text becomes the second field of a line in the error file. Codes met when matching by record
// number share the text of their counterparts.
std::string ImportResultReason(int code) {
    switch (code) {
    case kImportFieldCount: return Sjis("１件目と項目数が不一致");
    case kImportBadCode:
    case kImportBadCodeRecNo: return Sjis("顧客コードに使用不可な文字が含まれていた");
    case kImportCodeUsed:
    case kImportCodeUsedRecNo: return Sjis("同じ顧客コードのデータが登録済み");
    case kImportAddFailed: return Sjis("アドレス帳登録失敗");
    case kImportSame: return Sjis("内容が同じなので更新の必要が無い");
    case kImportNoMatch: return Sjis("突き合わす項目と一致するデータが無い");
    case kImportUpdateFailed: return Sjis("アドレス帳更新失敗");
    default: return Sjis("その他のエラー");
    }
}

// Returns 0 when the code may be used or is blank, -1 for a character not allowed and -2 when
// another entry has it. " A-1 " is checked as A-1, while A_1 gives -1. The table is left on the
// CustomCode index and perhaps on another record, so a caller must position it again before
// editing.
int CheckCustomCode(table::Table& adrs, std::string_view value, std::optional<std::int32_t> recNo) {
    const std::string code(TrimBlanks(value));
    if (code.empty()) return 0;
    for (char ch : code) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool ok = c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        c == '-' || c == '/';
        if (!ok) return -1;
    }
    adrs.SetIndexName("CustomCode");
    if (!adrs.FindKey({code})) return 0;
    // In an update, the entry being updated may already carry this code, which is no clash.
    if (recNo && adrs.GetInteger("RecNo") == *recNo) return 0;
    return -2;
}

namespace {

// A failure that ends the whole run.
struct RunAbort {};

class Runner {
public:
    // Only references are kept, so the table, the job and its assignment must outlive the runner,
    // and job.assign must not be null.
    Runner(table::Table& adrs, const TImportJob& job) : t_(adrs), job_(job), a_(*job.assign) {}

    TImportOutcome Run(ImportLineReader& reader);

private:
    int Line(std::string& line);
    int AddEntry();
    int UpdateEntry();
    std::optional<std::int32_t> FindTarget();
    void AddToHistory();
    void Learn(THistoryData* list, const std::string& value);
    void WriteErrorLine(int code, const std::string& line);
    // The table back in browse state after a refused line; the run ends when the engine gave the
    // transaction up.
    void Abandon();

    table::Table& t_;
    const TImportJob& job_;
    const ImportAssignment& a_;
    // Indexed by item number from 1. It is reused for each line, so Line clears each item before
    // filling it.
    TImportValues values_;
    std::string matchValue_;
    int readCount_ = 0;
    int recordCount_ = 0;
    bool errorFileWritten_ = false;
    // The lists touched in this run: saved after a commit, loaded again from their files after a
    // failure.
    std::set<THistoryData*> changed_;
};

void Runner::Abandon() {
    try {
        if (t_.GetState() != table::Table::State::Browse) t_.Cancel();
    } catch (const std::exception&) {
        throw RunAbort{};
    }
    // A nonzero autocommit state means that no transaction is open any more: SQLite rolled it back
    // itself and the lines stored so far are gone. Going on would store later lines outside the
    // transaction.
    if (sqlite3_get_autocommit(t_.Handle()) != 0) throw RunAbort{};
}

TImportOutcome Runner::Run(ImportLineReader& reader) {
    TImportOutcome out;
    try {
        recordCount_ = t_.RecordCount();
        t_.StartTransaction();
        std::string line;
        while (reader.Next(line)) {
            ++readCount_;
            const int code = Line(line);
            // Reaching the limit is no failure, and the lines stored so far are committed. The
            // line that met the limit is counted as read but not as done: with room for five
            // entries, a longer file gives 6 read and 5 done.
            if (code == kImportDone) ++out.doneCount;
            else if (code == kImportLimit) break;
            else WriteErrorLine(code, line);
            if (job_.onLine) job_.onLine(readCount_);
        }
        t_.Commit();
    } catch (...) {
        try {
            // A pending append or edit is dropped before the rollback. Errors here are swallowed,
            // so that the remaining clean-up still runs and the caller gets a Failed outcome
            // instead of an exception.
            if (t_.GetState() != table::Table::State::Browse) t_.Cancel();
        } catch (...) {
        }
        try {
            if (t_.InTransaction()) t_.Rollback();
        } catch (...) {
        }
        // The lists learnt nothing from a run that is not stored.
        for (THistoryData* list : changed_) {
            try {
                list->LoadFromFile();
            } catch (...) {
            }
        }
        out.status = TImportOutcome::Failed;
        out.readCount = readCount_;
        out.doneCount = 0;
        return out;
    }
    out.readCount = readCount_;
    // The entries are committed by now, so a list that cannot be saved is only reported by its
    // file name and does not undo the import.
    for (THistoryData* list : changed_) {
        bool saved = false;
        try {
            saved = list->SaveToFile();
        } catch (...) {
        }
        if (!saved) out.unsavedHistories.push_back(list->FileName());
    }
    return out;
}

// Turns one line into item values and stores them. The line is changed when it is short: with five
// columns, a,b,c gains two commas, and an error file line shows it in that form. More fields than
// columns refuse the line.
int Runner::Line(std::string& line) {
    const std::size_t columns = a_.Columns().size();
    auto fields = SplitImportLine(line);
    if (!fields || fields->size() > columns) return kImportFieldCount;
    if (fields->size() < columns) {
        line.append(columns - fields->size(), ',');
        fields->resize(columns);
    }
    // A negative matchColumn turns into a huge unsigned number, fails the range test and leaves
    // the match value empty.
    const std::size_t match = static_cast<std::size_t>(job_.matchColumn);
    matchValue_ = match < fields->size() ? (*fields)[match] : std::string();
    for (int item = 1; item <= kImportItemCount; ++item) {
        std::string& v = values_[std::size_t(item)];
        v.clear();
        // An item is its parts joined in order up to the first empty one: column value "12", fixed
        // text "-" and column value "3" give "12-3". A column outside the line adds nothing.
        for (const ImportPart& p : a_.Parts(item)) {
            if (p.Empty()) break;
            if (p.kind == ImportPartKind::Fixed) v += p.text;
            else if (p.column >= 0 && std::size_t(p.column) < fields->size()) v += (*fields)[std::size_t(p.column)];
        }
    }
    return job_.ctx.options.updateMode ? UpdateEntry() : AddEntry();
}

int Runner::AddEntry() {
    // recordCount_ starts from the table's count and rises with each stored entry, so the limit
    // covers old and new entries together. It is tested before anything else is done with the
    // line.
    if (recordCount_ >= job_.maxRecords) {
        if (job_.onLimit) job_.onLimit();
        return kImportLimit;
    }
    try {
        switch (CheckCustomCode(t_, values_[2], std::nullopt)) {
        case -1: return kImportBadCode;
        case -2: return kImportCodeUsed;
        default: break;
        }
        TAdrsRecord r;
        BuildEntry(values_, job_.ctx, r);
        t_.Append();
        try {
            PutAdrsFields(t_, r);
            t_.SetString("Note", ImportMemoText(values_[63]));
            t_.SetString("ExtLink", ImportMemoText(values_[75]));
            t_.SetDateTime("AddDateTime", r.AddDateTime);
            t_.SetDateTime("UpdDateTime", r.UpdDateTime);
            // Exactly one print flag is set: the plain JointPrint field when JointOwner is 0,
            // otherwise the field numbered after the owner.
            if (r.JointOwner == 0) t_.SetBoolean("JointPrint", true);
            else t_.SetBoolean(NumberedField("JointPrint", r.JointOwner), true);
            t_.Post();
        } catch (const table::TableError& e) {
            // A failed field check concerns this entry alone, so the line is refused and the run
            // continues. Other table errors end the whole run.
            if (!table::IsFieldCheck(e)) throw RunAbort{};
            Abandon();
            return kImportAddFailed;
        }
        ++recordCount_;
        AddToHistory();
        return kImportDone;
    } catch (const RunAbort&) {
        throw;
    } catch (const table::TableError& e) {
        if (!table::IsFieldCheck(e)) throw RunAbort{};
    } catch (const std::exception&) {
    }
    // Reached after an error that does not end the run. Abandon must drop a half-filled entry
    // before the next line uses the table.
    Abandon();
    return kImportOther;
}

// Finds the RecNo of the entry to update, by customer code or by record number. nullopt means no
// match, which includes an empty match value.
std::optional<std::int32_t> Runner::FindTarget() {
    if (job_.ctx.options.matchByCustomCode) {
        // Stored codes are trimmed: the file's code is matched the same way.
        const std::string code(TrimBlanks(matchValue_));
        if (code.empty()) return std::nullopt;
        t_.SetIndexName("CustomCode");
        if (!t_.FindKey({code})) return std::nullopt;
        return t_.GetInteger("RecNo");
    }
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(matchValue_.data(), matchValue_.data() + matchValue_.size(), n);
    // The whole value must be a number that fits 32 bits: "12" matches, while "12a", " 12" and
    // "+12" do not.
    if (matchValue_.empty() || ec != std::errc() || end != matchValue_.data() + matchValue_.size()) return std::nullopt;
    t_.SetIndexName("");
    if (!t_.FindKey({n})) return std::nullopt;
    return n;
}

int Runner::UpdateEntry() {
    try {
        const std::optional<std::int32_t> recNo = FindTarget();
        if (!recNo) return kImportNoMatch;
        // When entries are matched by code this check is skipped, because the target was found
        // through that very code.
        if (!job_.ctx.options.matchByCustomCode) {
            switch (CheckCustomCode(t_, values_[2], recNo)) {
            case -1: return kImportBadCodeRecNo;
            case -2: return kImportCodeUsedRecNo;
            default: break;
            }
        }
        // The code check may have changed both index and record, so the target is looked up again
        // before Edit.
        t_.SetIndexName("");
        if (!t_.FindKey({*recNo})) return kImportOther;
        t_.Edit();
        // When the line changes nothing, the edit is cancelled without a Post and the line is
        // reported as kImportSame.
        if (!ApplyToEntry(values_, a_, job_.ctx, t_)) {
            t_.Cancel();
            return kImportSame;
        }
        try {
            t_.Post();
        } catch (const table::TableError& e) {
            if (!table::IsFieldCheck(e)) throw RunAbort{};
            Abandon();
            return kImportUpdateFailed;
        }
        AddToHistory();
        return kImportDone;
    } catch (const RunAbort&) {
        throw;
    } catch (const table::TableError& e) {
        if (!table::IsFieldCheck(e)) throw RunAbort{};
    } catch (const std::exception&) {
    }
    Abandon();
    return kImportOther;
}

// Keeps the list newest first and without doubles: learning C in A, B, C gives C, A, B. A value
// already in front is left alone, its time included. Missing lists and blank values are passed
// over.
void Runner::Learn(THistoryData* list, const std::string& value) {
    if (!list || TrimBlanks(value).empty()) return;
    // The list keeps its items cut to its size: a longer value is found by its kept form.
    const std::string kept = CopyMbcsSafe(value, static_cast<std::size_t>(list->ItemSize()));
    const int at = list->IndexOf(kept);
    if (at == 0) return;
    if (at > 0) list->Delete(at);
    list->Insert(0, kept, job_.ctx.now);
    changed_.insert(list);
}

// Called only after a successful Post, so refused lines teach the lists nothing. The six Honor
// items go into one list, and the last one learnt ends up in front.
void Runner::AddToHistory() {
    const TImportHistories& h = job_.histories;
    Learn(h.Dptmnt, values_[21]);
    Learn(h.Post, values_[22]);
    for (int item : {26, 36, 37, 38, 39, 40}) Learn(h.Honor, values_[std::size_t(item)]);
    for (std::size_t k = 0; k < 3; ++k) Learn(h.Keyword[k], values_[60 + k]);
}

// Writes the line's number, the reason and the line itself, as in 3,reason,a,b. The first refused
// line of a run replaces an older error file and later ones are appended; a run without refusals
// leaves an older file untouched. A failed write ends the run, and so undoes the import.
void Runner::WriteErrorLine(int code, const std::string& line) {
    const std::string text = std::to_string(readCount_) + "," + ImportResultReason(code) + "," + line + "\r\n";
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (errorFileWritten_ ? O_APPEND : O_TRUNC);
    const int fd = ::open(job_.errorFile.c_str(), flags, 0600);
    if (fd < 0) throw RunAbort{};
    ::fchmod(fd, 0600);
    bool ok = true;
    // write() may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // close() can still report a write that failed late, so its result counts too.
    if (::close(fd) != 0) ok = false;
    if (!ok) throw RunAbort{};
    errorFileWritten_ = true;
}

}  // namespace

// The runner lives for this one call, so counts, touched lists and the error file state start
// afresh with each run.
TImportOutcome RunImport(ImportLineReader& reader, table::Table& adrs, const TImportJob& job) {
    Runner runner(adrs, job);
    return runner.Run(reader);
}

}  // namespace qv
